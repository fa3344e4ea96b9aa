/*
 * Writes a long tender document with a language model on background threads and merges its
 * chapters into the document body. A saved plan is cut into units whose status and text live in
 * the store. Starting a job syncs those units, registers the job and detaches a thread that queues
 * the pending ones for a few workers. A worker drafts a unit, stores it and, once its chapter has
 * no unfinished unit, assembles that chapter into the body. The workers share one context and one
 * cancel flag, while the job registry and the draft marks keep a running job, plan edits and
 * manual assembly apart.
 */
#include "commands/longgen_job.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

#include "commands/bid_plan.hpp"
#include "commands/llm_config.hpp"
#include "commands/longgen.hpp"
#include "commands/rag.hpp"
#include "base/exit_gate.hpp"
#include "llm/prompts.hpp"
#include "misc/html_to_text.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/brief.hpp"
#include "store/bid/gen.hpp"
#include "store/bid/snapshot.hpp"
#include "store/bid/titles.hpp"
#include "store/materials/digest.hpp"
#include "store/practice/practice_sample.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/factsrc.hpp"
#include "store/records/materials.hpp"
#include "store/records/parse.hpp"
#include "store/records/tender.hpp"
#include "store/writing/anonbid.hpp"
#include "util/iter.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::longgen {

namespace sl = store::longgen;
namespace job = store::job;

namespace {

// Searched for inside error texts by unit_worker, where a hit stops the whole job instead of
// retrying one unit. It has to keep the wording of that error, or an unusable account would be
// handled as an ordinary failure of one unit after another.
constexpr const char* kAccountUnusable = "模型账户不可用";
constexpr const char* kNoPlanStart = "还没有细纲：请先设定目标页数并生成细纲";
constexpr const char* kEmptyUnit = "模型没有返回可用的正文内容";
// Sent as the next user turn after a reply cut off by the length limit. write_unit joins the
// replies with nothing between them, so the text must ask for a continuation from the exact break,
// with no repetition and no new opening.
constexpr const char* kContinueUnit =
    "上一条回复因长度上限被截断了。请**紧接着**上次中断的位置继续写完，不要重复已经写过的内容，不要重新开头，同样只返回正文 "
    "HTML 片段。";
// Pause before the single retry of a failed unit; the worker sleeps it in steps of 50 ms, so a
// cancel cuts it short.
constexpr auto kRetryWait = std::chrono::seconds(5);

// Ignores ASCII case, so a finish reason of "length" and one of "LENGTH" both count as a cut
// reply.
bool ieq_ascii(std::string_view a, std::string_view b) { return util::lower_ascii(a) == util::lower_ascii(b); }


}  // namespace

const std::vector<StandardChapter>& standard_chapters() {
    // Built on the first call and shared from then on; a function-local static is initialised
    // safely even when several workers arrive at once. The order of the entries matters, because
    // chapter_scoring_block takes the first one whose name occurs in the title.
    static const std::vector<StandardChapter> k = {
        {"总体概述", 15,
         "对项目总体有深刻认识，表述清晰、完整、严谨、合理，措施先进、具体、有效、成熟，采用了新技术、新工艺、新材料、新设备；施工段划分呼应总体表述，划分清晰、合理，符合规范要求。"},
        {"施工进度计划和各阶段进度的保证措施及违约责任承诺", 15,
         "关键线路清晰、准确、完整，计划编制合理、可行。关键节点的控制措施有力、合理、可行。进度违约责任承诺具体。"},
        {"劳动力和材料投入计划及其保证措施", 9, "投入计划与进度计划呼应，较好满足施工需要，调配投入计划合理、准确。"},
        {"机械设备投入计划", 8, "投入计划与进度计划呼应，较好满足施工需要，采用先进机械设备。"},
        {"施工平面布置和临时设施布置", 7, "总体布置有针对性、合理，较好满足施工需要，符合安全、文明生产要求。"},
        {"关键施工技术、工艺及工程项目实施的重点、难点分析和解决方案", 15,
         "对项目关键技术、工艺有深入的表述，对重点、难点有先进、合理的建议，解决方案完整、经济、安全、切实可行，措施得力。"},
        {"安全文明施工措施", 10, "针对项目实际情况，有先进、具体、完整、可行的实施措施，采用规范正确、清晰。"},
        {"质量保证和质量违约责任承诺", 15,
         "应用新技术、新工艺、新材料、新设备，针对项目实际提出先进、可行、具体的保证措施。超过招标文件的质量要求。质量违约责任承诺具体。"},
        {"新技术应用与违约责任承诺", 6,
         "针对项目实际，提出采用新技术的具体措施。新技术的验证材料可靠，对节约投资和工期的保证措施得力、具体、严谨。对采用新技术可能产生的风险预见充分，违约承诺具体。"},
    };
    return k;
}

// ---- brief and prompt pieces ------------------------------------------------------

Result<LongGenBrief> tender_brief(store::Conn& c, std::int64_t project_id, std::string_view doc_type) {
    // Results, project and scoring items are required: a failed read of one of them ends the call
    // with its error. run_workers loads the brief once, before its threads exist, and the workers
    // then share it.
    LongGenBrief b;
    b.doc_type = std::string(doc_type);
    VORLA_TRY(auto results, store::parse::list_results(c, project_id));
    VORLA_TRY(auto project, store::tender::get_project(c, project_id));
    b.basics_block = store::gen::project_brief_block(project.name, project.code, project.category, project.budget,
                                                     project.deadline, iter::collect_basic_items(results));
    b.red_line_block = store::gen::bullet_list_block(iter::collect_invalid_items(results));
    VORLA_TRY(b.scoring_items, commands::scoring_items(c, project_id));
    // Tender lines and the materials digest are optional: when a read fails, the field keeps its
    // default and the units are written without that block.
    if (auto l = store::clauses::load_tender_lines(c, project_id); l.ok()) b.tender_lines = std::move(*l);
    if (auto d = store::materials::materials_digest(c, project_id); d.ok()) b.materials_digest = std::move(*d);
    // Three outcomes are kept apart here: text found sets the field, a successful read of nothing
    // leaves it unset, and a failed read sets it to an empty string. write_unit folds the last two
    // together with value_or.
    if (auto d = store::materials::get_drawing_text(c, project_id); d.ok()) {
        if (!d->empty()) b.drawing_text = std::move(*d);
    } else {
        b.drawing_text = std::string();
    }
    b.blind_bid = store::anonbid::detect_blind_bid(c, project_id, doc_type);
    b.skill = store::skills::effective_skill(c, project_id);
    b.brief_block = store::brief::prompt_block(c, project_id);
    return b;
}

std::string chapter_scoring_block(const std::vector<commands::ScoringItem>& items, const std::vector<std::int64_t>& ids,
                                  std::string_view chapter_title) {
    auto plan = commands::plan_items(items);
    std::string out = store::gen::format_item_lines(iter::records_by_id(ids, plan));
    // White space is dropped from the title before the search, and the whole standard name must
    // occur in it. A title such as "四、 机械设备 投入计划" becomes "四、机械设备投入计划" and matches the fourth
    // entry; a title holding just part of a name gets no standard text.
    const std::string title = util::remove_white_space(chapter_title);
    for (const auto& sc : standard_chapters()) {
        if (title.find(sc.name) == std::string::npos) continue;
        out += "\n【本章对应技术评分项「" + std::string(sc.name) + "」，评分标准「优」档原文（照此写，每条都要落到本项目的具体内容上）】" +
               sc.standard;
        break;
    }
    return out;
}

std::string unit_tender_clauses(const LongGenBrief& brief, const std::vector<std::string>& titles, std::size_t budget) {
    return store::clauses::select_relevant_lines(brief.tender_lines, titles, budget);
}

namespace {

std::optional<store::techreq::PageLimit> tender_page_limit(store::Conn& c, std::int64_t project_id) {
    // A failed read is searched as an empty list of lines, so this helper reports no error of its
    // own.
    std::vector<store::clauses::TenderLine> lines;
    if (auto l = store::clauses::load_tender_lines(c, project_id); l.ok()) lines = std::move(*l);
    return store::techreq::page_limit(lines);
}

std::string budget_note_of(store::Conn& c, std::int64_t project_id, const LongGenStatus& s) {
    // Without a plan there is neither a page target nor a number of characters per page to measure
    // against, so the note stays empty.
    if (!s.plan) return {};
    auto lim = tender_page_limit(c, project_id);
    return sl::page_budget_note(s.chars, s.plan->chars_per_page, s.plan->total_pages,
                                lim ? std::optional<std::uint32_t>(lim->pages) : std::nullopt);
}

}  // namespace

Status page_limit_warning(store::Conn& c, std::int64_t project_id, std::uint32_t total_pages, bool ignore) {
    // The caller's override is tested first, so an ignored limit does not even cost a read of the
    // tender lines.
    if (ignore) return {};
    auto lim = tender_page_limit(c, project_id);
    // The limit itself is allowed: with a limit of 100 pages a plan of 100 passes and one of 101
    // is refused.
    if (!lim || lim->pages >= total_pages) return {};
    const std::uint32_t l = lim->pages;
    // Integer division comes before the last multiplication, which rounds about nine tenths of the
    // limit down to a full ten: 150 gives 1350, then 13, then 130. The result is never below 20.
    const std::uint32_t suggest = std::max<std::uint32_t>(l * 9 / 100 * 10, 20);
    return err("[PAGE_LIMIT]招标文件规定技术标不超过 " + std::to_string(l) + " 页（原文：「…" + lim->quote +
               "」），目标页数请不超过 " + std::to_string(l) + " 页（建议 " + std::to_string(suggest) +
               " 页，给封面、目录、图表留余量）");
}

std::uint32_t unit_max_tokens(std::uint32_t target_chars, std::optional<std::uint32_t> max_output) {
    // Room for one reply is two tokens per target character plus 400, computed in 64 bits so the
    // doubling cannot overflow. A target of 1200 asks for 2800; a target of 3000 asks for 6400 but
    // gets 4096 when the model states no output limit. The result always lies between 1024 and
    // 8000.
    const std::uint64_t want = std::max<std::uint64_t>(2ull * target_chars + 400, 1024);
    const std::uint64_t m = std::min<std::uint64_t>(want, max_output.value_or(4096));
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(m, 1024, 8000));
}

// ---- simple commands ------------------------------------------------------------------

Result<LongGenStatus> get_status(const JobEnv& env, std::int64_t project_id, std::string_view doc_type) {
    VORLA_TRY(auto g, env.db->conn());
    // get_or_create means that asking for the status may itself create the document row.
    VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
    VORLA_TRY(auto s, sl::status(g.get(), doc.id, env.jobs->is_running(doc.id)));
    s.page_budget_note = budget_note_of(g.get(), project_id, s);
    return s;
}

Result<bool> cancel(const JobEnv& env, std::int64_t project_id, std::string_view doc_type) {
    std::int64_t id = 0;
    {
        // The connection guard ends with this block, so it is no longer held when the job registry
        // is called.
        VORLA_TRY(auto g, env.db->conn());
        VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
        id = doc.id;
    }
    return env.jobs->cancel(id);
}

Result<std::uint64_t> retry_failed(const JobEnv& env, std::int64_t project_id, std::string_view doc_type) {
    // Starts no job. A job fills its queue from the pending units once, in run_workers, so units
    // that become pending later are written by the next start.
    VORLA_TRY(auto g, env.db->conn());
    VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
    return sl::retry_failed(g.get(), doc.id);
}

Result<std::uint64_t> reset_chapter(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                                    std::uint64_t chapter_idx) {
    VORLA_TRY(auto g, env.db->conn());
    VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
    // A running job may hold units of this chapter in its queue or be writing them, so a reset has
    // to wait until the job has ended.
    if (env.jobs->is_running(doc.id)) return err("这份标书正在生成中，请先停止");
    // An index beyond the signed range would turn negative in the cast below; no chapter can have
    // it, so the answer is zero units reset.
    if (chapter_idx > static_cast<std::uint64_t>(INT64_MAX)) return std::uint64_t{0};
    return sl::reset_chapter(g.get(), doc.id, static_cast<std::int64_t>(chapter_idx));
}

// ---- chapter assembly -------------------------------------------------------------------

namespace {

// The chapter's units joined under their headings, a placeholder for each one not written.
std::string chapter_body(const std::vector<LongGenUnitSpec>& specs, std::int64_t chapter_idx,
                         const std::map<std::int64_t, std::string>& bodies) {
    std::string body;
    // Units arrive in plan order, and a section heading is written just when the title differs
    // from the previous one, so several leaves of one section share a single h3.
    std::string last_section;
    for (const auto& u : specs) {
        if (u.chapter_idx != chapter_idx) continue;
        if (!u.section_title.empty() && u.section_title != last_section) {
            // A unit with a leaf carries the leaf's number, so the section's number is that number
            // without its last part: "2.3.1" gives "2.3" for the h3 and stays whole for the h4. A
            // unit without a leaf already carries the section's own number.
            std::string no = u.number;
            if (!u.leaf_title.empty()) {
                auto dot = no.rfind('.');
                no = dot == std::string::npos ? std::string() : no.substr(0, dot);
            }
            body += "<h3>" + no + " " + util::escape_text(u.section_title) + "</h3>\n";
            last_section = u.section_title;
        }
        if (!u.leaf_title.empty())
            body += "<h4>" + u.number + " " + util::escape_text(u.leaf_title) + "</h4>\n";
        auto it = bodies.find(u.unit_idx);
        // A unit with no stored text and one whose text is blank are treated alike: both get the
        // placeholder, so a partly written chapter still shows its full structure.
        std::string text = it == bodies.end() ? std::string() : util::trim_ws_copy(it->second);
        if (!text.empty()) body += text + "\n";
        else body += "<p>（本节待生成：" + util::escape_text(sl::unit_label(u)) + "）</p>\n";
    }
    return body;
}

// Keyed by the unit's index within this one chapter. A unit missing from the map is one that is
// not done, which chapter_body turns into a placeholder.
Result<std::map<std::int64_t, std::string>> chapter_bodies(store::Conn& c, std::int64_t doc_id, std::int64_t chapter_idx) {
    std::map<std::int64_t, std::string> bodies;
    VORLA_TRY(auto rows, sl::done_bodies(c, doc_id, chapter_idx));
    for (auto& [u, h] : rows) bodies[u] = std::move(h);
    return bodies;
}

// The chapter as it is assembled now, finished as the plan's section at its position.
Result<std::string> finished_chapter(const store::gen::GenPlan& plan, const std::vector<LongGenUnitSpec>& specs,
                                     std::int64_t chapter_idx, const std::map<std::int64_t, std::string>& bodies) {
    // Chapters of the page plan and sections of the outline are matched by position alone, so an
    // outline that has become shorter than the plan is caught here. The message counts from one:
    // index 4 is reported as chapter 5.
    if (chapter_idx < 0 || static_cast<std::size_t>(chapter_idx) >= plan.sections.size())
        return err("大纲里没有第 " + std::to_string(chapter_idx + 1) + " 章（细纲与大纲不一致，请重新保存细纲）");
    const auto& section = plan.sections[static_cast<std::size_t>(chapter_idx)];
    store::gen::GenSources sources;
    sources.scoring = section.scoring_ids;
    return store::gen::finalize_section_html(section, chapter_body(specs, chapter_idx, bodies), sources);
}

// The plain text of a chapter's block in the body.
std::string span_text(std::string_view body, const store::gen::SectionSpan& span) {
    // The span is a half-open range of offsets into the body. Both the remembered text and the
    // later comparison go through this function, so differences in markup alone do not count as
    // edits by the writer.
    return misc::html_to_text(body.substr(span.start, span.end - span.start));
}

// The chapters (positions) the body already holds with other text than their assembly now gives and than
// the job last put there, named
// for the writer: "第2章 施工方案（正文里是「二、施工方案」）".
Result<std::vector<std::string>> replaced_chapters(store::Conn& c, std::int64_t project_id, std::string_view doc_type,
                                                   std::int64_t doc_id, const std::vector<LongGenUnitSpec>& specs,
                                                   const std::vector<std::int64_t>& chapters) {
    // A chapter is left out of the answer when it has no section in the outline, is not in the
    // body yet, already reads the same as its new assembly, or still reads as the job last left
    // it. What remains is text that would be lost by replacing it.
    VORLA_TRY(auto dp, commands::doc_gen_plan(c, project_id, doc_type));
    const std::string& body = dp.first.content;
    const auto& plan = dp.second;
    std::vector<std::string> out;
    for (std::int64_t ch : chapters) {
        if (ch < 0 || static_cast<std::size_t>(ch) >= plan.sections.size()) continue;
        const auto& section = plan.sections[static_cast<std::size_t>(ch)];
        auto span = store::gen::locate_section(body, plan, section);
        if (!span) continue;
        VORLA_TRY(auto bodies, chapter_bodies(c, doc_id, ch));
        VORLA_TRY(auto html, finished_chapter(plan, specs, ch, bodies));
        const std::string text = span_text(body, *span);
        if (text == misc::html_to_text(html)) continue;  // nothing of the body's text would be lost
        // The chapter as the job last put it there (reset to be written again, or its plan edited since):
        // what replaces it is the job's own work again.
        VORLA_TRY(bool own, sl::is_assembled_text(c, doc_id, ch, text));
        if (own) continue;
        std::string name = section.title;
        // The heading found in the body is added just when it differs from the outline title in
        // more than white space, so the writer can recognise a renamed chapter.
        if (!span->heading.empty() && store::squeeze_ws(span->heading) != store::squeeze_ws(section.title))
            name += "（正文里是「" + span->heading + "」）";
        out.push_back(std::move(name));
    }
    return out;
}

Status refuse_replacing(const std::vector<std::string>& names) {
    // No names means nothing would be lost, and the call succeeds. Otherwise the message begins
    // with the replace marker, and both start and assemble return it before they change the body.
    if (names.empty()) return {};
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : "；") + n;
    return err(std::string(kReplaceMarker) + "正文里已有这几章，写好后会替换掉正文里原来的内容：" + list + "。");
}

}  // namespace

Status assemble_chapter(const store::AppDb& db, std::int64_t project_id, std::string_view doc_type,
                        std::int64_t doc_id, const std::vector<LongGenUnitSpec>& specs, std::int64_t chapter_idx) {
    store::gen::GenPlan plan;
    std::map<std::int64_t, std::string> bodies;
    {
        // The plan and the unit texts are read under one connection, which is given back before
        // the HTML is built; a new one is taken for the merge.
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(auto dp, commands::doc_gen_plan(g.get(), project_id, doc_type));
        plan = std::move(dp.second);
        VORLA_TRY(bodies, chapter_bodies(g.get(), doc_id, chapter_idx));
    }
    VORLA_TRY(const std::string html, finished_chapter(plan, specs, chapter_idx, bodies));
    // The index is valid here because finished_chapter has already refused a chapter outside the
    // outline's sections; indexing before that call would lose this check.
    const auto& section = plan.sections[static_cast<std::size_t>(chapter_idx)];
    VORLA_TRY(auto g, db.conn());
    VORLA_TRY(auto merged, store::gen::merge_section_into_doc(g.get(), project_id, doc_type, plan, section, html));
    // Remembered so that a later run replaces this text without asking, and asks once the writer changed it;
    // not kept, the chapter only counts as the writer's.
    if (auto span = store::gen::locate_section(merged.body, plan, section)) {
        // The text is taken from the merged body rather than from the generated HTML, since the
        // later comparison reads it from the body as well. A failure is just logged: the merge
        // itself has already succeeded.
        if (auto kept = sl::keep_assembled_text(g.get(), doc_id, chapter_idx, span_text(merged.body, *span)); !kept.ok())
            spdlog::warn("[{}] 第 {} 章拼入正文后记下其内容失败：{}", kLogTarget, chapter_idx + 1, kept.error());
    }
    return {};
}

Result<sl::AssembleAnswer> assemble(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                                    bool include_partial, bool replace_existing) {
    LongGenPlan plan;
    std::int64_t doc_id = 0;
    {
        VORLA_TRY(auto g, env.db->conn());
        VORLA_TRY(auto doc, store::bid::get_or_create(g.get(), project_id, doc_type));
        doc_id = doc.id;
        VORLA_TRY(auto p, sl::load_plan(g.get(), doc.id));
        if (!p) return err("还没有细纲");
        plan = std::move(*p);
    }
    // A running job assembles its own chapters, and a draft is also at work on this document, so a
    // manual merge is refused while either is active.
    if (env.jobs->is_running(doc_id) || sl::drafting(doc_id))
        return err("这份标书正在生成中：写完的章会自动拼进正文，无需手动");
    const auto specs = sl::plan_units(plan);
    std::vector<std::int64_t> chapters;
    {
        VORLA_TRY(auto g, env.db->conn());
        VORLA_TRY(auto units, sl::list_units(g.get(), doc_id));
        for (std::size_t i = 0; i < plan.chapters.size(); ++i) {
            std::size_t n = 0, done = 0;
            for (const auto& u : units)
                if (u.chapter_idx == static_cast<std::int64_t>(i)) {
                    ++n;
                    done += u.status == sl::kDone;
                }
            // A chapter without units is never whole. With three units of which two are done, it
            // is assembled just when partial chapters are wanted, and the third unit appears as a
            // placeholder.
            const bool whole = n > 0 && done == n;
            if (whole || (include_partial && done > 0)) chapters.push_back(static_cast<std::int64_t>(i));
        }
        // The question about replacing covers the full list before the first merge, so a refusal
        // leaves the body untouched.
        if (!replace_existing) {
            VORLA_TRY(auto names, replaced_chapters(g.get(), project_id, doc_type, doc_id, specs, chapters));
            VORLA_CHECK(refuse_replacing(names));
        }
    }
    std::uint64_t count = 0;
    for (std::int64_t ch : chapters) {
        // The first failure ends the call; chapters merged before it stay in the body.
        VORLA_CHECK(assemble_chapter(*env.db, project_id, doc_type, doc_id, specs, ch));
        ++count;
    }
    sl::AssembleAnswer a;
    a.chapters = count;
    VORLA_TRY(auto g, env.db->conn());
    VORLA_TRY(auto s, sl::status(g.get(), doc_id, false));
    a.chars = s.chars;
    a.pages = s.pages_done;
    a.target_pages = plan.total_pages;
    if (auto lim = tender_page_limit(g.get(), project_id)) a.page_cap = lim->pages;
    a.page_budget_note = budget_note_of(g.get(), project_id, s);
    return a;
}

// ---- plan editing ------------------------------------------------------------------------

Result<LongGenStatus> save_plan(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                                std::vector<OutlineNode> chapters, std::uint32_t total_pages,
                                std::uint32_t chars_per_page, bool ignore_page_limit) {
    // The page total is refused when out of range, while the characters per page further down are
    // silently pulled into 200 to 3000.
    if (total_pages < 10 || total_pages > 2000) return err("目标页数请填 10–2000 页");
    if (chapters.empty()) return err("细纲至少要有一章");
    VORLA_TRY(auto g, env.db->conn());
    store::Conn& c = g.get();
    VORLA_TRY(auto doc, store::bid::get_or_create(c, project_id, doc_type));
    // A job works from its own copy of the plan and its units, so changing the stored plan
    // underneath it would make the two disagree.
    if (env.jobs->is_running(doc.id)) return err("这份标书正在生成中，请先停止再改细纲");
    if (sl::drafting(doc.id)) return err(sl::kDraftBusySave);
    VORLA_CHECK(page_limit_warning(c, project_id, total_pages, ignore_page_limit));
    // Numbers and page shares are settled before the chapters are moved into the plan, because the
    // stored row and the units derived from it both depend on them.
    sl::number_chapters(chapters);
    sl::distribute_pages(chapters, total_pages);
    LongGenPlan plan;
    plan.doc_id = doc.id;
    plan.total_pages = total_pages;
    plan.chars_per_page = std::clamp<std::uint32_t>(chars_per_page, 200, 3000);
    plan.chapters = std::move(chapters);
    VORLA_TRY(auto saved, sl::save_plan_row(c, std::move(plan)));
    // The units are derived from the plan as the store returned it, and must follow each saved
    // change, since jobs queue units by matching the stored rows against the plan.
    VORLA_TRY(auto n, sl::sync_units(c, doc.id, sl::plan_units(saved)));
    (void)n;
    VORLA_TRY(auto s, sl::status(c, doc.id, false));
    s.page_budget_note = budget_note_of(c, project_id, s);
    return s;
}

// ---- the job -------------------------------------------------------------------------------

namespace {

// Shared by the workers through a shared_ptr. Everything but the queue is filled before the first
// thread starts and then just read, which is why it needs no lock; the queue is touched under
// queue_mu while workers run, and assembly_mu lets one chapter check run at a time. The cancel
// flag is the one the registry handed out.
struct JobContext {
    JobEnv env;
    std::int64_t project_id = 0, doc_id = 0;
    std::string doc_type;
    job::CancelFlag cancel;
    llm::LlmConfig cfg;
    LongGenPlan plan;
    LongGenBrief brief;
    std::vector<LongGenUnitSpec> specs;
    std::vector<std::vector<std::int64_t>> chapter_ids;
    std::mutex queue_mu;
    std::deque<LongGenUnitSpec> queue;
    std::mutex assembly_mu;
};

void set_status(JobContext& jc, const LongGenUnitSpec& u, const char* status, std::string_view error) {
    // Best effort: a status that cannot be stored is dropped and the worker carries on. run_job
    // calls reset_running at the end for units still marked as running.
    auto g = jc.env.db->conn();
    if (!g.ok()) return;
    (void)sl::set_unit_status(g->get(), jc.doc_id, u.chapter_idx, u.unit_idx, status, error);
}

// Drafts one unit and returns its cleaned HTML without storing it; unit_worker decides what a
// failure means. Prompt parts shared by the job come from the brief, the rest is selected by the
// unit's title path.
Result<std::string> write_unit(JobContext& jc, const llm::CallCtx& ctx, const LongGenUnitSpec& u) {
    const auto path = sl::unit_title_path(u);
    const std::string clauses = unit_tender_clauses(jc.brief, path, 2500);
    std::vector<commands::RagPoint> points;
    for (const auto& t : path) points.push_back({t, ""});
    auto rag = commands::rag_retrieve(ctx, jc.project_id, *jc.env.db, jc.cfg, points, commands::kGenCompanyBudget,
                                      commands::kGenKnowledgeBudget);
    // Retrieval can take a while, so the flag is read again before more work is spent on a
    // cancelled job.
    if (jc.cancel->load()) return err(job::kCancelledMarker);
    std::string sample, extra;
    // The sample and the guidance are extras: without a connection both stay empty, and the
    // brief's own block is left out too, since it is joined in here.
    if (auto g = jc.env.db->conn(); g.ok()) {
        sample = store::practice::chapter_sample_block(g->get(), jc.project_id, u.chapter_title, path);
        const std::string guidance = store::skills::section_guidance_block(g->get(), jc.project_id, jc.doc_type, path);
        extra = store::brief::join_texts(guidance, jc.brief.brief_block);
    }
    static const std::vector<std::int64_t> kNone;
    const auto ci = static_cast<std::size_t>(u.chapter_idx);
    // The page plan can have more chapters than the outline has sections; such a chapter gets an
    // empty list of scoring ids instead of an index past the end.
    const auto& ids = ci < jc.chapter_ids.size() ? jc.chapter_ids[ci] : kNone;
    const std::string scoring = chapter_scoring_block(jc.brief.scoring_items, ids, u.chapter_title);
    const std::string outline = sl::chapter_outline_text(jc.specs, u.chapter_idx);
    const std::string heading = sl::heading_path(u);
    const std::string drawings =
        store::materials::drawing_excerpt(jc.brief.drawing_text.value_or(std::string()), path, 1500);
    const std::string chapter_title = util::trim_ws_copy(u.chapter_title);

    llm::prompts::UnitPromptInput in;
    in.basics = jc.brief.basics_block;
    in.red_lines = jc.brief.red_line_block;
    in.materials = jc.brief.materials_digest;
    in.drawings = drawings;
    in.clauses = clauses;
    in.company = rag.context;
    in.sample = sample;
    in.chapter_scoring = scoring;
    in.chapter_outline = outline;
    in.chapter_title = chapter_title;
    in.unit_title = heading;
    in.siblings = sl::sibling_labels(jc.specs, u);
    in.blind = jc.brief.blind_bid;
    std::string system = append_block(llm::prompts::unit_system_prompt(!rag.context.empty(), u.target_chars), extra);
    std::vector<llm::ChatMessage> messages = {{"system", std::move(system)},
                                              {"user", llm::prompts::unit_user_prompt(in)}};
    llm::ChatRequest req;
    req.temperature = 0.5f;
    req.max_tokens = unit_max_tokens(u.target_chars, jc.cfg.limits.maxOutput);
    std::string text;
    // At most three calls for one unit. After a cut reply the conversation grows by that reply and
    // the request to go on, so the model sees where it stopped. The third reply is accepted even
    // if it was cut as well, whereas an error in a later call discards the pieces gathered so far.
    for (int call = 0; call < 3; ++call) {
        VORLA_TRY(auto reply, chat_cancellable(ctx, jc.cfg, messages, req, *jc.cancel));
        text += reply.content;
        if (!ieq_ascii(reply.finish_reason, "length") || call == 2) break;
        messages.push_back({"assistant", reply.content});
        messages.push_back({"user", kContinueUnit});
    }
    // Cleaning works on the joined text, not on each reply, because a code fence or a tag may open
    // in one reply and close in the next. Headings are demoted because chapter_body supplies the
    // h3 and h4 above the unit.
    std::string html = sl::demote_headings(store::gen::sanitize_html(store::gen::strip_code_fences(text)));
    // Judged by the plain text, so a reply made of nothing but empty tags counts as a failure and
    // gets the retry.
    if (misc::html_to_text(html).empty()) return err(kEmptyUnit);
    return html;
}

void check_chapter(JobContext& jc, const LongGenUnitSpec& u) {
    // Workers may finish the last units of a chapter at the same moment; the lock keeps their
    // merges into the body from overlapping. A unit is marked done before this call, so whichever
    // worker comes last sees the chapter complete.
    std::lock_guard lk(jc.assembly_mu);
    std::vector<sl::LongGenUnit> units;
    {
        auto g = jc.env.db->conn();
        if (!g.ok()) return;
        auto l = sl::list_units(g->get(), jc.doc_id);
        if (!l.ok()) return;
        units = std::move(*l);
    }
    bool any = false;
    for (const auto& x : units) {
        if (x.chapter_idx != u.chapter_idx) continue;
        any = true;
        // One unit that is pending, running or failed is enough to hold the chapter back; the
        // worker that finishes the last open unit checks again.
        if (x.status != sl::kDone) return;
    }
    if (!any) return;
    auto st = assemble_chapter(*jc.env.db, jc.project_id, jc.doc_type, jc.doc_id, jc.specs, u.chapter_idx);
    if (st.ok()) return;
    const std::string n = std::to_string(u.chapter_idx + 1);
    // The units stay done when the merge fails, so their text is kept and the writer can repeat
    // just the assembly.
    spdlog::warn("[{}] 第 {} 章拼入正文失败：{}", kLogTarget, n, st.error());
    sl::set_last_error(jc.doc_id, "第 " + n + " 章已写完但拼入正文失败：" + st.error() + "（可点「拼入正文」重试）");
}

void unit_worker(JobContext& jc) {
    llm::CallCtx ctx;
    ctx.scene = llm::CallScene::of("gen", jc.project_id);
    ctx.cancel = jc.cancel.get();
    for (;;) {
        // Read before a unit is taken, so a cancelled job leaves the rest of the queue pending in
        // the store.
        if (jc.cancel->load()) return;
        LongGenUnitSpec u;
        {
            std::lock_guard lk(jc.queue_mu);
            if (jc.queue.empty()) return;
            u = std::move(jc.queue.front());
            jc.queue.pop_front();
        }
        // Counted per unit, so each one gets its own second attempt.
        int retries = 0;
        for (;;) {
            set_status(jc, u, sl::kRunning, "");
            auto r = write_unit(jc, ctx, u);
            if (r.ok()) {
                Status st;
                {
                    auto g = jc.env.db->conn();
                    st = g.ok() ? sl::mark_unit_done(g->get(), jc.doc_id, u.chapter_idx, u.unit_idx, *r)
                                : Status(err(g.error()));
                }
                // A text that could not be stored makes the unit failed at once, without the retry
                // that a failed draft gets.
                if (!st.ok()) set_status(jc, u, sl::kFailed, st.error());
                else check_chapter(jc, u);
                break;
            }
            const std::string& e = r.error();
            // A cancelled unit goes back to pending rather than failed, so the next start picks it
            // up without a separate retry.
            if (job::is_cancelled_error(e)) {
                set_status(jc, u, sl::kPending, "");
                break;
            }
            if (e.find(kAccountUnusable) != std::string::npos) {
                spdlog::warn("[{}] 长篇生成因模型账户不可用停下（小节「{}」退回待生成）：{}", kLogTarget,
                             sl::unit_label(u), e);
                set_status(jc, u, sl::kPending, "");
                sl::set_last_error(jc.doc_id, e + "。充值或换密钥后点「继续生成」，已写好的小节都保留");
                // Stops the other workers too, since they use the same account. run_workers then
                // answers with the cancelled marker, so run_job does not overwrite the message set
                // just above.
                jc.cancel->store(true);
                return;
            }
            if (retries == 0) {
                spdlog::warn("[{}] 小节「{}」生成失败，稍后重试：{}", kLogTarget, sl::unit_label(u), e);
                retries = 1;
                // The worker owns its thread, so the pause holds no shared pool thread;
                // it ends early when the job is cancelled.
                for (auto until = std::chrono::steady_clock::now() + kRetryWait;
                     std::chrono::steady_clock::now() < until && !jc.cancel->load();)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // If the pause ended through a cancel, the next attempt stops at the flag check
                // after retrieval and the unit is set back to pending by the branch for cancelled
                // errors.
                continue;
            }
            set_status(jc, u, sl::kFailed, e);
            break;
        }
    }
}

// The reads of a job and its workers; answers the job's outcome.
Status run_workers(const JobEnv& env, std::int64_t project_id, const std::string& doc_type, std::int64_t doc_id,
                   const job::CancelFlag& flag, std::uint32_t concurrency) {
    auto jc = std::make_shared<JobContext>();
    jc->env = env;
    jc->project_id = project_id;
    jc->doc_id = doc_id;
    jc->doc_type = doc_type;
    jc->cancel = flag;
    VORLA_TRY(jc->cfg, commands::load_llm_config(*env.db));
    std::vector<sl::LongGenUnit> units;
    {
        VORLA_TRY(auto g, env.db->conn());
        VORLA_TRY(auto p, sl::load_plan(g.get(), doc_id));
        if (!p) return err("还没有细纲");
        jc->plan = std::move(*p);
        VORLA_TRY(jc->brief, tender_brief(g.get(), project_id, doc_type));
        VORLA_TRY(auto dp, commands::doc_gen_plan(g.get(), project_id, doc_type));
        // Stored by position, so the index of a chapter in the page plan finds the scoring ids of
        // the section at the same place in the outline.
        for (const auto& s : dp.second.sections) jc->chapter_ids.push_back(s.scoring_ids);
        VORLA_TRY(units, sl::list_units(g.get(), doc_id));
    }
    jc->specs = sl::plan_units(jc->plan);
    for (const auto& u : units) {
        // Done and failed units are not queued; a failed one must be made pending first. A pending
        // row with no counterpart in the plan is passed over as well.
        if (u.status != sl::kPending) continue;
        for (const auto& s : jc->specs)
            if (s.chapter_idx == u.chapter_idx && s.unit_idx == u.unit_idx) {
                jc->queue.push_back(s);
                break;
            }
    }
    // Nothing pending is a success, and no thread is started for it.
    if (jc->queue.empty()) return {};
    std::vector<std::thread> workers;
    workers.reserve(concurrency);
    // Each thread holds its own reference to the context, and the joins below make this call last
    // until the final worker has returned.
    for (std::uint32_t i = 0; i < concurrency; ++i) workers.emplace_back([jc] { unit_worker(*jc); });
    for (auto& w : workers) w.join();
    // Tells a stopped run apart from one that emptied its queue; run_job does not report the
    // marker as an error.
    if (flag->load()) return err(job::kCancelledMarker);
    return {};
}

void run_job(JobEnv env, std::int64_t project_id, std::string doc_type, std::int64_t doc_id, job::CancelFlag flag,
             std::uint32_t concurrency) {
    Status outcome;
    // An exception from the setup is turned into an ordinary outcome, so the cleanup below still
    // runs and the document does not stay registered as running.
    try {
        outcome = run_workers(env, project_id, doc_type, doc_id, flag, concurrency);
    } catch (const std::exception& e) {
        outcome = err(std::string("内部错误: ") + e.what());
    }
    // A cancel is no failure, and skipping it here also preserves a more precise message that a
    // worker may have left.
    if (!outcome.ok() && !job::is_cancelled_error(outcome.error())) {
        spdlog::warn("[{}] 长篇生成中止：{}", kLogTarget, outcome.error());
        sl::set_last_error(doc_id, outcome.error());
    }
    // Units are reset before the job is taken off the registry; in the other order a new job could
    // begin and have its running units reset by this one.
    if (auto g = env.db->conn(); g.ok()) (void)sl::reset_running(g->get(), doc_id);
    env.jobs->finish(doc_id);
}

}  // namespace

Result<LongGenStatus> start(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                            std::optional<std::uint64_t> concurrency, bool replace_existing) {
    VORLA_TRY(auto g, env.db->conn());
    store::Conn& c = g.get();
    VORLA_TRY(auto doc, store::bid::get_or_create(c, project_id, doc_type));
    if (sl::drafting(doc.id)) return err(sl::kDraftBusyStart);
    VORLA_TRY(auto plan, sl::load_plan(c, doc.id));
    if (!plan) return err(kNoPlanStart);
    // Brings the stored units in line with the plan before any of them is read or queued.
    VORLA_TRY(auto n, sl::sync_units(c, doc.id, sl::plan_units(*plan)));
    (void)n;
    // Units still marked as running from an earlier run would otherwise be skipped, because
    // run_workers queues pending ones alone.
    VORLA_CHECK(sl::reset_running(c, doc.id));
    if (!replace_existing) {
        // The chapters this run writes that the body already holds are replaced only with the writer's say.
        VORLA_TRY(auto units, sl::list_units(c, doc.id));
        std::vector<std::int64_t> open;
        // Chapters with any unit not yet done count as open, failed ones included. Repeats are
        // dropped by comparing with the last entry: units of chapters 0, 0 and 1 give the list 0,
        // 1.
        for (const auto& u : units)
            if (u.status != sl::kDone && (open.empty() || open.back() != u.chapter_idx)) open.push_back(u.chapter_idx);
        VORLA_TRY(auto names, replaced_chapters(c, project_id, doc_type, doc.id, sl::plan_units(*plan), open));
        VORLA_CHECK(refuse_replacing(names));
    }
    // The current body is kept as a version before the job changes it. A failure is logged and
    // does not stop the run.
    if (auto pin = store::snapshot::pin_current(c, doc.id, "长篇生成前", 2); !pin.ok())
        spdlog::warn("[{}] 长篇生成前存版本失败（继续生成）：{}", kLogTarget, pin.error());
    VORLA_TRY(job::CancelFlag flag, env.jobs->begin(doc.id));
    // Registered first, then the draft marks read: a draft marks before it reads the registry.
    if (sl::drafting(doc.id)) {
        env.jobs->finish(doc.id);
        return err(sl::kDraftBusyStart);
    }
    // Cleared once this run owns the document, so a message from the previous run is not shown as
    // its own.
    sl::set_last_error(doc.id, std::nullopt);
    // Three workers when nothing is asked for, otherwise one to eight: 0 becomes 1 and 20 becomes
    // 8.
    const auto workers = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(concurrency.value_or(3), 1, 8));
    // Counted until it has ended: the program's end waits for the job (it stops at its cancel flag).
    exit_gate::enter();
    // The thread is detached and outlives this call, so the lambda copies what it needs and turns
    // the document type view into a string of its own.
    try {
        std::thread(
            [env, project_id, type = std::string(doc_type), id = doc.id, flag, workers] {
                run_job(env, project_id, type, id, flag, workers);
                exit_gate::leave();
            })
            .detach();
    } catch (const std::exception& e) {
        // The thread never ran, so its two closing steps are done here: the exit gate is released
        // and the registration is taken back. Without them the program's end would wait for a job
        // that does not exist, and the document would stay blocked.
        exit_gate::leave();
        env.jobs->finish(doc.id);
        return err(std::string("无法启动长篇生成：") + e.what());
    }
    // Reported as running because the job is registered and its thread started, even if no worker
    // has taken a unit yet.
    return sl::status(c, doc.id, true);
}

}  // namespace telka_desktop_lib::longgen
