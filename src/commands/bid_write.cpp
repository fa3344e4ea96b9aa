// Writing one chapter with the model: registration in GenJobs, the streamed
// reply with up to two continuations, the whole-reply fall-back, cancellation
// (the transfer is aborted, so a stalled service cannot hold the run), and the
// merge of the cleaned section into the document.
#include <spdlog/spdlog.h>

#include "commands/bid_plan.hpp"
#include "commands/bid_write.hpp"
#include "store/longgen/plan.hpp"
#include "ipc/dispatch.hpp"
#include "ipc/progress.hpp"
#include "jobs/pools.hpp"
#include "json/json_write.hpp"
#include "llm/stream.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/snapshot.hpp"
#include "store/formtpl/form.hpp"
#include "store/formtpl/own_forms.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace {

namespace job = store::job;
namespace gen = store::gen;
using job::GenProgress;

constexpr const char* kLog = "telka_desktop_lib::commands";
constexpr const char* kContinuePrompt =
    "上一条回复因长度上限被截断了。请**紧接着**上次中断的位置继续写完，不要重复已经写过的内容，不要重新开头，"
    "同样只返回正文 HTML 片段。";
constexpr const char* kEmptyBody = "模型没有返回可用的正文内容（清洗后为空），请重试或换用其它模型";
constexpr int kMaxAttempts = 3;
constexpr const char* kDeviationNote =
    "偏离表里后来的应答、判定会在导出时自动刷新进本章；偏离表增删了条目则需重新生成本章（否则导出时在文末另附最新偏离表）。";

bool is_length(std::string_view reason) { return util::lower_ascii(reason) == "length"; }

std::string output_limit_message(std::uint64_t n, const gen::GenSection& section) {
    const std::string prefix = "模型输出被截断(finish_reason=length)";
    std::string inner =
        n >= 50 ? prefix + "：本次只写出约 " + std::to_string(n) +
                      " 字就顶到了输出上限，后半部分内容会缺失。请缩小单次生成范围（如逐章生成），或在「系统设置 · AI 模型」换用输出上限更大的模型。"
                : prefix + "：几乎没写出正文（约 " + std::to_string(n) +
                      " 字）就顶到了输出上限，多半是模型的「思考 / 推理」过程占满了输出额度。请在「系统设置 · AI 模型」换用非思考（非推理）模型，或在服务商控制台关闭该模型的深度思考后重试。";
    return inner + "（本章已续写 2 次仍未写完）。建议把「第" + std::to_string(section.idx + 1) + "章 " +
           gen::strip_chapter_prefix(section.title) + "」在大纲里拆成两章后分别生成，或换用输出上限更大的模型。";
}

std::uint32_t clamp32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, UINT32_MAX)); }

// The document of (project, kind) when it exists; none otherwise.
Result<std::optional<std::int64_t>> find_document(store::Conn& c, std::int64_t project_id, std::string_view doc_type) {
    VORLA_TRY(auto st, c.prepare("SELECT id FROM bid_document WHERE project_id=? AND doc_type=?"));
    st.bind(1, project_id).bind(2, std::string(doc_type));
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<std::int64_t>{};
    VORLA_TRY(std::int64_t id, st.i64(0));
    return std::optional<std::int64_t>{id};
}

}  // namespace

std::string SectionGenResult::to_json() const {
    ipc::json::Writer w;
    w.begin_object();
    w.key("cancelled"), w.value(cancelled);
    w.key("sectionIndex"), w.value(std::uint64_t{section_index});
    w.key("sectionTitle"), w.value(section_title);
    w.key("anchor"), w.value(anchor);
    w.key("sectionHtml"), w.value(section_html);
    w.key("docHtml"), w.value(doc_html);
    w.key("genSource"), w.value(gen_source);
    w.key("warnings");
    w.begin_array();
    for (const auto& x : warnings) w.value(x);
    w.end_array();
    w.key("llmCalls"), w.value(std::uint64_t{llm_calls});
    w.key("version"), w.value(version);
    w.end_object();
    return std::move(w).take();
}

Status GenStreamSink::operator()(std::string_view piece) {
    if (job) VORLA_CHECK(job::check_cancelled(*job));
    call_chars += util::utf8_length(piece);
    if (job) {
        GenProgress e = GenProgress::make("streaming", section_number, section_total, title,
                                          "正在撰写「" + title + "」…",
                                          clamp32(12 + std::min<std::uint64_t>(call_chars, 2000) * 78 / 2000));
        e.delta = std::string(piece);
        e.chars = clamp32(base_chars + call_chars);
        job::emit_section_progress(*job, std::move(e));
    }
    return {};
}

Result<SectionGenResult> gen_section_job(std::optional<std::uint64_t> target_chars, const store::AppDb& db,
                                         std::int64_t project_id, std::string_view doc_type, const gen::GenPlan& plan,
                                         const gen::GenSection& section, const GenHandle& handle) {
    VORLA_CHECK(job::check_cancelled(handle));
    const std::uint32_t number = section.idx + 1;
    const auto total = static_cast<std::uint32_t>(plan.sections.size());
    auto emit = [&](const char* phase, std::string message, std::uint32_t percent) {
        job::emit_section_progress(handle, GenProgress::make(phase, number, total, section.title, std::move(message), percent));
    };
    emit("planning", "正在准备本章素材…", 5);

    SectionGenResult out;
    out.section_index = section.idx;
    out.section_title = section.title;
    out.anchor = section.anchor;

    // A chapter the tender prescribes a form for is that form, filled from the
    // records; the model is not asked.
    std::optional<store::formtpl::ChapterForm> form;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(form, store::formtpl::chapter_form(g.get(), project_id, section.title));
    }
    if (form) {
        emit("merging", "按招标文件格式填写本章…", 92);
        std::string finished = gen::finalize_section_html(section, gen::sanitize_html(form->html), gen::GenSources{});
        gen::MergeResult merged;
        {
            VORLA_TRY(auto g, db.conn());
            VORLA_TRY(merged, gen::merge_section_into_doc(g.get(), project_id, doc_type, plan, section, finished));
        }
        emit("done", "本章已按招标格式写入正文", 100);
        // The note says what was filled from the records and which blanks were left, and why.
        out.warnings.push_back(form->note + (form->has_deviation_rows ? kDeviationNote : ""));
        out.section_html = std::move(finished);
        out.doc_html = std::move(merged.body);
        out.version = merged.version;
        return out;
    }
    // One of the bidder's own forms that the tender gives no format for: left for the writer, never
    // written by the model (a letter in its words could carry a price or a promise nobody gave).
    if (doc_type != "technical" && store::formtpl::is_own_form_chapter(section.title)) {
        emit("merging", "招标文件没有给出本章格式，留待人工填写…", 92);
        std::string finished = gen::finalize_section_html(section, store::formtpl::missing_form_html(section.title),
                                                          gen::GenSources{});
        gen::MergeResult merged;
        {
            VORLA_TRY(auto g, db.conn());
            VORLA_TRY(merged, gen::merge_section_into_doc(g.get(), project_id, doc_type, plan, section, finished));
        }
        emit("done", "本章已留待人工填写", 100);
        out.warnings.push_back(store::formtpl::missing_form_note(section.title));
        out.section_html = std::move(finished);
        out.doc_html = std::move(merged.body);
        out.version = merged.version;
        return out;
    }

    // Every model call and retrieval of the run is logged under "gen"; the
    // job's flag aborts a transfer in flight.
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of("gen", project_id);
    ctx.cancel = handle.cancel.get();

    VORLA_TRY(auto req, build_section_request(ctx, db, project_id, doc_type, section, target_chars, handle, total,
                                              out.warnings));

    llm::ChatRequest opts;
    opts.temperature = req.temperature;
    opts.max_tokens = req.max_tokens;
    std::vector<llm::ChatMessage> messages = req.messages;
    std::string body;
    GenStreamSink sink{&handle, number, total, section.title, 0, 0};
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        VORLA_CHECK(job::check_cancelled(handle));
        if (attempt > 0)
            emit("continuing", "本章内容较长，正在续写第 " + std::to_string(attempt) + " 段…",
                 std::min<std::uint32_t>((70 * attempt + 70) / 4 + 12, 100));
        sink.call_chars = 0;
        sink.base_chars = util::utf8_length(body);
        auto reply = llm::chat_stream(ctx, req.config, messages, opts,
                                      [&sink](std::string_view piece) { return sink(piece); });
        if (!reply.ok()) {
            if (job::is_cancelled_error(reply.error())) return err(job::kCancelledMarker);
            if (!llm::stream_unsupported(reply.error())) return err(reply.error());
            spdlog::warn("[{}] 服务端不支持流式，回落非流式：{}", kLog, reply.error());
            emit("streaming", "当前模型服务不支持流式输出，正在等待整段返回…", 40);
            reply = llm::chat(ctx, req.config, messages, opts);
            if (!reply.ok()) {
                if (handle.cancelled() || job::is_cancelled_error(reply.error())) return err(job::kCancelledMarker);
                return err(reply.error());
            }
        }
        body += reply->content;
        ++out.llm_calls;
        if (!is_length(reply->finish_reason)) break;
        if (attempt == kMaxAttempts - 1) return err(output_limit_message(util::utf8_length(body), section));
        out.warnings.push_back("第 " + std::to_string(attempt + 1) + " 段输出顶到长度上限，已自动续写。");
        messages.push_back({"assistant", reply->content});
        messages.push_back({"user", kContinuePrompt});
    }
    VORLA_CHECK(job::check_cancelled(handle));
    emit("merging", "正在写入正文…", 92);
    std::string html = gen::sanitize_html(gen::strip_code_fences(body));
    // A reply that only repeats the chapter's heading is as empty as none.
    if (util::is_blank(gen::section_body(section, html))) return err(kEmptyBody);
    gen::GenSources sources = req.context.sources;
    sources.scoring = section.scoring_ids;
    std::string finished = gen::finalize_section_html(section, html, sources);
    gen::MergeResult merged;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(merged, gen::merge_section_into_doc(g.get(), project_id, doc_type, plan, section, finished));
    }
    emit("done", "本章已写入正文", 100);
    out.section_html = std::move(finished);
    out.doc_html = std::move(merged.body);
    out.version = merged.version;
    out.gen_source = gen::gen_source_value(sources);
    return out;
}

Result<SectionGenResult> gen_section(const store::AppDb& db, job::GenJobs& jobs, std::int64_t project_id,
                                     std::string_view doc_type, std::uint64_t section_index,
                                     std::optional<std::uint64_t> target_chars,
                                     std::shared_ptr<std::function<void(GenProgress)>> progress) {
    store::bid::BidDocument doc;
    gen::GenPlan plan;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(auto dp, doc_gen_plan(g.get(), project_id, doc_type));
        doc = std::move(dp.first);
        plan = std::move(dp.second);
    }
    const std::size_t n = plan.sections.size();
    if (section_index >= n)
        return err("章节序号 " + std::to_string(section_index) + " 超出范围（本次共 " + std::to_string(n) + " 章）");
    const gen::GenSection section = plan.sections[section_index];

    // Registered first: a refused second run must leave no pin behind.
    VORLA_TRY(job::CancelFlag flag, jobs.begin(doc.id));
    job::JobGuard guard(jobs, doc.id);
    if (store::longgen::drafting(doc.id)) return err(store::longgen::kDraftBusySection);
    GenHandle handle{flag, progress};

    if (gen::locate_section(doc.content, plan, section)) {
        auto g = db.conn();
        if (!g.ok()) return err(g.error());
        auto pin = store::snapshot::pin_current(g->get(), doc.id, "重新生成「" + section.title + "」前", 2);
        if (!pin.ok()) spdlog::warn("[{}] 重新生成前存版本失败（继续生成）：{}", kLog, pin.error());
    }

    auto r = gen_section_job(target_chars, db, project_id, doc_type, plan, section, handle);
    const auto total = static_cast<std::uint32_t>(n);
    const std::uint32_t number = section.idx + 1;
    if (r.ok()) return r;
    if (!job::is_cancelled_error(r.error())) {
        job::emit_section_progress(handle, GenProgress::make("failed", number, total, section.title, r.error(), 0));
        return r;
    }
    job::emit_section_progress(
        handle, GenProgress::make("cancelled", number, total, section.title, "已停止生成，已写好的章节保持不变", 0));
    SectionGenResult out;
    out.cancelled = true;
    out.section_index = section.idx;
    out.section_title = section.title;
    out.anchor = section.anchor;
    VORLA_TRY(auto g, db.conn());
    if (auto stored = store::bid::get(g.get(), doc.id); stored.ok()) {
        out.doc_html = stored->content;
        out.version = stored->version;
    }
    return out;
}

Result<bool> gen_cancel(const store::AppDb& db, job::GenJobs& jobs, std::int64_t project_id, std::string_view doc_type) {
    std::optional<std::int64_t> id;
    {
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(id, find_document(g.get(), project_id, doc_type));
    }
    if (!id) return false;
    return jobs.cancel(*id);
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_bid_write_handlers(Registry& reg) {
    reg.add("bid_gen_section", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.gen_jobs());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(std::uint64_t index, c.arg<std::uint64_t>("sectionIndex"));
        VORLA_TRY(auto target, c.opt<std::uint64_t>("targetChars"));
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([db, jobs, project_id, doc_type, index, target, ch]() -> Reply {
            auto sink = progress_sink<store::job::GenProgress>(ch);
            VORLA_TRY(auto r, commands::gen_section(*db, *jobs, project_id, doc_type, index, target, sink));
            return r.to_json();
        });
    });
    reg.add("bid_gen_cancel", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.gen_jobs());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        return reply(commands::gen_cancel(*db, *jobs, project_id, doc_type));
    });
}

}  // namespace telka_desktop_lib::ipc
