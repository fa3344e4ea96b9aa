// The tender parse pipeline: from a file's stored text through the rule layer
// and the chunk-by-chunk model extraction to the saved items, with the two
// confirmation stops, cancellation, progress and the file's status.
#include "tender_parse/pipeline.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "store/reading/extract.hpp"
#include "store/records/op_log.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::tender_parse {

namespace {

namespace chunk = store::chunk;
namespace parse = store::parse;
namespace tender = store::tender;
namespace rules = store::rules;
using store::job::StepProgress;

constexpr const char* kParseJobLog = "telka_desktop_lib::commands";
// Follows the sentence that says why no text came out.
constexpr const char* kNoTextAdvice = "可在下方「扫描页」处识别这些页（默认本机识别、免费），或改上传文字版 PDF / Word";

Status cancel_point(const ParseJob& job) { return store::job::check_cancelled(job); }

// Pages past the limit are left out without a mark: 3, 4, 9 with a limit of 2 gives "3、4".
std::string join_pages(const std::vector<std::uint32_t>& pages, std::size_t limit) {
    std::string s;
    for (std::size_t i = 0; i < pages.size() && i < limit; ++i) s += (i ? "、" : "") + std::to_string(pages[i]);
    return s;
}

}  // namespace

void parse_emit(const ParseJob& job, const char* phase, std::uint32_t cur, std::uint32_t total, std::string msg,
                std::uint32_t percent) {
    store::job::emit_progress(job, StepProgress::make(phase, cur, total, std::move(msg), percent));
}

// The output allowance is the model's own maximum, or 4096 if unknown, raised to at least 1024 and
// then capped. A maximum of 65536 becomes 32000 with a context window of 128000, but 8000 when the
// window is unknown or below 64000.
llm::ChatRequest parse_chat_request(const llm::ModelLimits& limits) {
    llm::ChatRequest req;
    req.json_mode = true;
    req.temperature = 0.2f;
    std::uint32_t max_tokens = limits.maxOutput.value_or(4096);
    if (max_tokens < 1024) max_tokens = 1024;
    std::uint32_t cap = limits.contextWindow && *limits.contextWindow >= 64000 ? 32000 : 8000;
    req.max_tokens = std::min(max_tokens, cap);
    return req;
}

// Maps the chunk loop onto 40 to 86 percent, between the rule layer at 38 and saving at 88. Index
// 2 of 4 gives 40 + 23 = 63. The inner maximum prevents a division by zero, the outer minimum
// keeps a too large index at 86.
std::uint32_t llm_progress_percent(std::uint32_t index, std::uint32_t count) {
    return 40 + std::min<std::uint32_t>(46, index * 46 / std::max<std::uint32_t>(count, 1));
}

// Both confirmation stops come back as successful results, before a model call has been made. To
// go on, the caller runs the pipeline again with the matching flag set, and that run starts from
// the first stage.
Result<PipelineResult> run_parse_pipeline(const PipelineSources& sources, const store::AppDb& db,
                                          std::int64_t file_id, bool confirm_scanned, bool confirm_cost,
                                          const ParseJob& job, const ParseHooks& hooks) {
    // Without a chat model no chunk can be read: refuse before any work, with the text that names the setting.
    {
        // Serves this check alone and ends with the block; the config used for the chunks is
        // loaded again at the planning stage, after the text has been read.
        VORLA_TRY(llm::LlmConfig early, sources.load_llm_config(db));
        if (auto missing = llm::chat_blocker(early)) return err(*missing);
    }
    // Stage 1: the text.
    {
        // The block ends the connection guard before the text is loaded, so it is not held through
        // a long extraction. The later database steps are scoped in the same way.
        VORLA_TRY(auto g, db.conn());
        VORLA_CHECK(tender::set_file_status(g.get(), file_id, "parsing", 1, ""));
    }
    parse_emit(job, "extract", 0, 0, "准备读取原文…", 1);
    VORLA_CHECK(cancel_point(job));
    VORLA_TRY(auto text, sources.load_tender_text(db, file_id, job));
    const auto& doc = text.doc;
    const std::int64_t project_id = text.file.project_id;
    tender::ScanSummary scan = tender::scan_summary(doc);
    VORLA_CHECK(cancel_point(job));
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_CHECK(tender::set_parse_progress(g.get(), file_id, 36));
    }
    parse_emit(job, "extracted", scan.page_count, scan.page_count,
         scan.summary + "（" + (text.from_cache ? "读自缓存" : "本次抽取") + "）", 36);
    // Stops ahead of the rule layer; the summary goes along so the caller can show what is being
    // confirmed.
    if (scan.needs_confirm && !confirm_scanned) return PipelineResult{ScanConfirmNeeded{scan}};

    // One list collects the notes of all stages and leaves with the finished result. An error
    // return drops it, so a message that must reach the user then has to be in the error text.
    std::vector<std::string> warnings(doc.notes.begin(), doc.notes.end());
    if (!doc.ocr_pages.empty())
        if (auto note = tender::ocr_pages_note(text.file.file_name, scan)) warnings.push_back(*note);

    // Stage 2: the rule layer.
    parse_emit(job, "rules", 0, 0, "正在扫描 ★/废标标记与章节结构…", 38);
    // Runs without the model. Its facts, clauses and sections are held until the model's items are
    // merged, so ruled has to live to the end of the function.
    rules::RuleStage ruled = rules::run_rule_stage(doc);
    if (!ruled.sections.missing.empty() && !ruled.sections.note.empty()) warnings.push_back(ruled.sections.note);
    for (auto& w : ruled.warnings) warnings.push_back(w);
    VORLA_CHECK(cancel_point(job));

    // Stage 3: planning.
    VORLA_TRY(llm::LlmConfig cfg, sources.load_llm_config(db));
    // Chunk size and overlap follow from the input budget of the configured model, so the plan
    // depends on which model is set.
    auto sizing = chunk::chunk_sizing(llm::input_budget(cfg.limits));
    chunk::ChunkPlan plan = chunk::build_coverage(doc, sizing.size, sizing.overlap);
    // A reference into plan: the merge and the later corrections change this same object, which is
    // moved into the result at the end.
    auto& coverage = plan.coverage;
    // Past this point there is at least one chunk, so the comparison of failed chunks with the
    // chunk count further down cannot hold for an empty plan.
    if (plan.chunks.empty()) return err("未抽取到文本：" + tender::no_text_sentence(doc) + kNoTextAdvice);
    VORLA_CHECK(cancel_point(job));
    chunk::ParseEstimate estimate = chunk::plan_parse_cost(plan.chunks, coverage.total_chars);
    // The last stop before paid work. The estimate stays in use afterwards, as the figure the real
    // number of calls is compared with.
    if (estimate.needs_confirm && !confirm_cost) return PipelineResult{CostConfirmNeeded{estimate, scan}};

    ChunkSettings settings;
    // A borrowed pointer: cfg has to outlive each extract_chunk call made with these settings.
    settings.cfg = &cfg;
    settings.req = parse_chat_request(cfg.limits);
    settings.max_page = store::extract::max_page(doc);
    settings.doc_kind = doc.kind;
    settings.project = project_id;
    settings.call = hooks.call;

    // Stage 4: the model, one chunk after another.
    std::vector<chunk::ChunkOutput> outputs;
    outputs.reserve(plan.chunks.size());
    std::uint64_t verified = 0, dropped = 0, paged = 0, calls = 0, unsent_chars = 0;
    std::vector<std::uint32_t> unsent_pages;
    const auto count = static_cast<std::uint32_t>(plan.chunks.size());
    for (const auto& c : plan.chunks) {
        // A cancel during the loop discards the chunks already read, since nothing is saved until
        // all of them are merged.
        VORLA_CHECK(cancel_point(job));
        parse_emit(job, "llm", c.index, count,
             "正在抽取第 " + std::to_string(c.index) + "/" + std::to_string(count) + " 块（约 " +
                 std::to_string(util::utf8_length(c.text)) + " 字原文）…",
             llm_progress_percent(c.index, count));
        // Ends the pipeline on a cancel; a chunk that merely failed arrives as a normal value with
        // its reason inside.
        VORLA_TRY(ChunkExtraction x, extract_chunk(c, settings, job, warnings));
        calls += x.calls;
        unsent_chars += x.unsent_chars;
        for (auto p : x.unsent_pages) unsent_pages.push_back(p);
        chunk::ChunkOutput o;
        o.label = chunk_anchor_label(doc.kind, c.pages);
        o.chars = c.chars;
        o.index = c.index;
        o.total = c.total;
        o.units = static_cast<std::uint32_t>(c.pages.size());
        if (auto* items = std::get_if<ChunkItems>(&x.result)) {
            for (auto& n : items->notes) warnings.push_back(std::move(n));
            verified += items->verified;
            dropped += items->dropped;
            paged += items->paged;
            o.result = std::move(items->items);
        } else {
            // The reason is kept in the output, where the merge sees it and the total-failure
            // message below takes its cause from it.
            o.result = std::get<std::string>(x.result);
        }
        outputs.push_back(std::move(o));
    }

    // Stage 5: merge.
    spdlog::info("[{}] 原文引句核对：核实 {} 条、丢弃 {} 条、按引句定页 {} 条", kParseJobLog, verified, dropped, paged);
    if (dropped > 0)
        warnings.push_back("模型给出的原文引句有 " + std::to_string(dropped) +
                           " 条在原文里找不到（被改写或编造），已丢弃。这些条目内容照常保留，但没有原文引句，请对照原文核对。");
    // Has to come before the reads of coverage.failed_chunks below. The outputs are kept as well,
    // because the failure message still looks through them.
    chunk::ChunkMerge merged = chunk::merge_chunk_outputs(outputs, coverage);
    std::string account;
    // Keeps the first account error found, which takes precedence over other causes if no chunk
    // succeeded.
    for (const auto& w : merged.warnings)
        if (account.empty() && w.find("模型账户不可用") != std::string::npos) account = account_error_excerpt(w);
    for (const auto& w : merged.warnings) warnings.push_back(w);
    // Partial failure goes on and saves what was read; the job ends here only if each chunk
    // failed.
    if (coverage.failed_chunks == count) {
        std::string head = "全部 " + std::to_string(count) + " 块都抽取失败，未产生任何结果。";
        if (!account.empty()) return err(head + account);
        // The warnings never reach the user of a failed parse: the message itself carries the cause.
        std::string cause;
        bool unreachable = false;
        // Quotes the first failed chunk and stops there, so the message stays short however many
        // chunks there are.
        for (const auto& o : outputs) {
            if (const auto* why = std::get_if<std::string>(&o.result)) {
                cause = "第 " + std::to_string(o.index) + " 块的原因：" + util::trim_ws_copy(*why);
                // Closes the sentence if the reason has no full stop, since advice is appended
                // directly after it.
                if (!std::string_view(cause).ends_with("。")) cause += "。";
                unreachable = llm::is_transport_failure(*why);
                break;
            }
        }
        // A service that never answered says nothing about the model: the address or the server is at fault.
        if (unreachable)
            return err(head + cause + std::string(tender::unreachable_parse_advice()));
        return err(head + cause + "多为模型不可用或指令跟随不佳，可换一个模型（如 deepseek-chat / gpt-4o）后重试。");
    }
    if (merged.dedup.merged > 0)
        spdlog::info("[{}] 分块合并：{} 块 → 去重 {} 条、补全 {} 条，最终 {} 条", kParseJobLog, count, merged.dedup.merged,
                     merged.dedup.enriched, merged.dedup.kept);

    std::vector<parse::ExtractedItem> model_basic, rest;
    // Basic facts are split off because they must be compared with the rule layer's values; the
    // other categories go straight to the final list.
    for (auto& it : merged.dedup.items) (it.category == "basic" ? model_basic : rest).push_back(std::move(it));
    std::vector<rules::BasicItem> basic_view;
    for (const auto& b : model_basic) basic_view.push_back({b.title, b.content, b.source_page});
    // What the file keeps and the job answers is the merge: the model's values beside the rules' (a value only
    // the model found, a disagreement), each marked with where it came from.
    rules::KeyFacts checked = rules::merge_model_facts(ruled.facts, basic_view);
    // Needs both the checked facts and the full model items, as the view passed to the merge above
    // carries just title, content and page.
    auto final_basic = parse::basic_fact_items(checked.facts, model_basic);
    auto rule_invalid = parse::invalid_clause_items(ruled.clauses);
    // The earlier merge removed duplicates among model items alone. The rule layer's clauses join
    // here, so a clause found by both sides can now occur twice. The lists are copied in, which
    // leaves rule_invalid usable for the count below; that count is taken before duplicates go.
    auto items = chunk::dedup_items({final_basic, rule_invalid, rest}).items;
    if (!rule_invalid.empty())
        warnings.push_back("规则层从原文里直接抓到 " + std::to_string(rule_invalid.size()) +
                           " 条带 ★/▲ 或「否决投标/废标/视为放弃」标记的条款，已全部归入「无效标与废标项」并自动标星 —— "
                           "导入偏离表后为 ★ 项、判定默认「待应答」，请逐条应答。");
    // The pages without a text layer: those still unread and those whose text OCR recovered since (the OCR run
    // takes them off the first list); only the second can hold items, and theirs are what needs review.
    std::vector<std::uint32_t> scanned = doc.ocr_pages;
    scanned.insert(scanned.end(), doc.ocr_recovered.begin(), doc.ocr_recovered.end());
    // Sorting must come first, because std::unique removes neighbouring duplicates and nothing
    // else.
    std::sort(scanned.begin(), scanned.end());
    scanned.erase(std::unique(scanned.begin(), scanned.end()), scanned.end());
    // Changes the items in place and so has to precede the loop below, which reads from_ocr.
    std::size_t ocr_marked = parse::mark_ocr_items(items, scanned);
    // The note names the pages the marked items stand on: a scanned page never recognised holds none of them.
    std::vector<std::uint32_t> marked_pages;
    for (const auto& it : items)
        if (it.from_ocr && it.source_page) marked_pages.push_back(static_cast<std::uint32_t>(*it.source_page));
    std::sort(marked_pages.begin(), marked_pages.end());
    marked_pages.erase(std::unique(marked_pages.begin(), marked_pages.end()), marked_pages.end());
    if (ocr_marked > 0)
        warnings.push_back("有 " + std::to_string(ocr_marked) + " 条内容来自识别的扫描页（第 " +
                           join_pages(marked_pages, 20) +
                           " 页），已自动标为「存疑」。OCR 可能认错字，分值、时间、「不得/应当」这类词请务必对照原图核一遍。");

    // Text cut off after a context-window error was never read by the model.
    if (unsent_chars > 0) {
        // The figures are unsigned, so the subtraction stops at zero: 5000 covered and 7000 unsent
        // gives 0 instead of wrapping to a huge number. The units below are treated alike.
        coverage.covered_chars = coverage.covered_chars > unsent_chars ? coverage.covered_chars - unsent_chars : 0;
        // Repeated halving appends later pages first: a chunk over pages 1 to 8 may add 5 to 8 and
        // then 3 and 4.
        std::sort(unsent_pages.begin(), unsent_pages.end());
        unsent_pages.erase(std::unique(unsent_pages.begin(), unsent_pages.end()), unsent_pages.end());
        auto units = static_cast<std::uint32_t>(unsent_pages.size());
        coverage.covered_units = coverage.covered_units > units ? coverage.covered_units - units : 0;
        coverage.truncated = true;
        const char* unit = coverage.anchor_kind == "segment" ? "段" : "页";
        std::string where = unsent_pages.empty() ? std::string("所在块的末尾")
                                                 : "第 " + join_pages(unsent_pages, 20) + " " + unit;
        warnings.push_back("因模型上下文窗口不够，约 " + std::to_string(unsent_chars) + " 字原文（" + where +
                           "）没有送给模型，这部分的评分点/废标项可能缺失，请对照原文核对，或换上下文更大的模型后重新解析。");
    }
    if (coverage.failed_chunks > 0) coverage.truncated = true;
    // Runs after the last change to coverage, so that the note read on the next line rests on the
    // corrected figures and the truncated flag.
    chunk::coverage_advice(coverage);
    if (coverage.truncated) warnings.push_back(coverage.note);
    // The estimate assumes one call per chunk. With five chunks, one of which falls back to six
    // single categories, the count is 4 + 1 + 6 = 11 against 5.
    if (calls > estimate.chunks)
        warnings.push_back("本次解析实际调用模型 " + std::to_string(calls) + " 次，多于开始前预估的 " +
                           std::to_string(estimate.chunks) + " 次（部分块回退为逐类抽取或缩块重试），实际开销相应增加。");

    // Stage 6: saving.
    parse_emit(job, "saving", 0, 0, "正在整理抽取结果…", 88);
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_CHECK(tender::set_parse_progress(g.get(), file_id, 88));
    }
    // The last point where a cancel is noticed. Once saving begins, the rest runs through, so
    // saved items are not followed by a cancelled result.
    VORLA_CHECK(cancel_point(job));
    parse::SaveOutcome saved;
    {
        VORLA_TRY(auto g, db.conn());
        // Unlike the trace write further down, a failure here ends the job with an error.
        VORLA_TRY(saved, parse::save_file_results(g.get(), project_id, file_id, items));
    }
    if (auto note = parse::reparse_note(saved)) warnings.push_back(*note);
    // The items are saved: a failed bookkeeping write is reported, not fatal.
    {
        // Held as a plain result instead of going through VORLA_TRY, which would return an error
        // although the items are already stored.
        auto g = db.conn();
        Status trace = g.ok() ? tender::save_analysis_trace(g->get(), file_id, chunk::serialize_coverage(coverage),
                                                            rules::serialize_section_scan(ruled.sections),
                                                            rules::serialize_key_facts(checked))
                              : Status(err(g.error()));
        if (!trace.ok()) warnings.push_back("保存解析分析留痕失败: " + trace.error() + "（解析结果已保存）");
        // Rounded down and limited to 100: 4500 of 6000 characters gives 75. An empty total counts
        // as 100, which also avoids dividing by zero.
        std::uint64_t percent = coverage.total_chars == 0
                                    ? 100
                                    : std::min<std::uint64_t>(100, coverage.covered_chars * 100 / coverage.total_chars);
        // Put together by hand without escaping, which works because the inserted values are all
        // numbers.
        std::string detail = "{\"items\":" + std::to_string(items.size()) +
                             ",\"ocrPages\":" + std::to_string(doc.ocr_pages.size()) +
                             ",\"chunks\":" + std::to_string(count) +
                             ",\"failedChunks\":" + std::to_string(coverage.failed_chunks) +
                             ",\"coveredPercent\":" + std::to_string(percent) + "}";
        if (g.ok())
            (void)store::op_log::write(g->get(), "tender.parse", "解析文件 #" + std::to_string(file_id), detail,
                                       project_id);
    }
    parse_emit(job, "done", 100, 100, "解析完成，抽取 " + std::to_string(items.size()) + " 条", 100);
    ParseFinished fin;
    // From here on the locals are moved out, so any new use of warnings, coverage, ruled.sections,
    // checked or scan belongs above.
    fin.warnings = std::move(warnings);
    fin.coverage = std::move(coverage);
    fin.sections = std::move(ruled.sections);
    fin.facts = std::move(checked);
    fin.scan = std::move(scan);
    return PipelineResult{std::move(fin)};
}

}  // namespace telka_desktop_lib::tender_parse
