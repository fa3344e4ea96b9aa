#include "commands/word_export_guard.hpp"

#include <future>

#include "commands/bid_plan.hpp"

#include "store/anonbid/export_precheck.hpp"
#include "store/bid/asset.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/titles.hpp"
#include "store/dedup/dedup.hpp"
#include "store/deviation/deviation.hpp"
#include "store/formtpl/form.hpp"
#include "store/longgen/plan.hpp"
#include "store/precheck/placeholders.hpp"
#include "store/records/company.hpp"
#include "store/records/factsrc.hpp"
#include "store/writing/anonbid.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

Result<ExportInput> assemble_export_input(store::Conn& c, std::int64_t project_id, const std::string& doc_type,
                                          bool with_selfcheck_table) {
    ExportInput in;
    VORLA_TRY(auto doc, store::bid::get_or_create(c, project_id, doc_type));
    in.version = doc.version;
    {
        auto st = c.prepare("SELECT name, code FROM tender_project WHERE id = ?");
        if (st) {
            st->bind_all(project_id);
            if (auto row = st->step(); row.ok() && *row) {
                in.projectName = st->text_opt(0).value_or("");
                in.projectCode = st->text_opt(1).value_or("");
            }
        }
    }
    VORLA_TRY(auto company, store::company::project_company(c, project_id));
    if (company) in.companyName = company->name;
    in.anonymous = store::anonbid::detect_blind_bid(c, project_id, doc_type);
    in.layout = doclayout::load_layout(c);
    // A long-form document is written four levels deep (chapter, section,
    // item, point); its contents list them all. A damaged plan stops here
    // with the plan reader's text rather than export a half-known document.
    VORLA_TRY(auto plan, store::longgen::load_plan(c, doc.id));
    if (plan && in.layout.tocLevels < 4) in.layout.tocLevels = 4;
    // The deviation rows as answered now, not as they stood when the chapter
    // was written; an unreadable list counts as none.
    std::vector<store::deviation::Deviation> rows;
    if (auto listed = store::deviation::list(c, project_id, doc_type); listed.ok()) rows = std::move(*listed);
    auto joined = store::formtpl::join_deviations(doc.content, rows);
    in.pendingDeviations = joined.pending;
    std::string html = joined.body + joined.table;
    if (in.layout.factSourceAppendix) html += store::factsrc::build_source_appendix(c, joined.body);
    else if (with_selfcheck_table) in.selfcheckTable = store::factsrc::build_source_appendix(c, joined.body);
    VORLA_TRY(in.html, store::asset::inline_html(c, std::move(html)));
    return in;
}

Result<ExportInput> load_export_input(const store::AppDb& db, std::int64_t project_id, const std::string& doc_type,
                                      bool with_selfcheck_table) {
    VORLA_TRY(auto priv, store::open_conn(db));
    if (priv) return assemble_export_input(*priv, project_id, doc_type, with_selfcheck_table);
    VORLA_TRY(auto guard, db.conn());
    return assemble_export_input(*guard, project_id, doc_type, with_selfcheck_table);
}

store::word::ExportMeta export_meta(const ExportInput& in, const std::string& doc_type) {
    return {in.projectName, in.projectCode, store::bid::doc_type_label(doc_type), in.companyName, in.anonymous};
}

namespace {

// Nothing a reader would see: no text, no picture, no table.
bool blank_body(const std::string& html) {
    if (html.find("<img") != std::string::npos || html.find("<table") != std::string::npos) return false;
    return store::squeeze_ws(store::dedup::html_to_text(html)).empty();
}

// Why a document exports without a body, in the words the writing road uses:
// an outline that is there but not written yet, no outline at all, or a tender
// whose own list of forms for this document was not read.
std::string empty_body_note(const store::AppDb& db, std::int64_t project_id, const std::string& doc_type) {
    std::string why = "请先排好大纲并逐章生成正文";
    auto guard = db.conn();
    if (guard) {
        auto doc = store::bid::get_or_create(guard->get(), project_id, doc_type);
        if (doc && !store::longgen::outline_titles(doc->outline_json).empty()) {
            why = "大纲已排好，正文还没生成：请先逐章生成正文";
        } else if (doc) {
            why = store::gen::kNoOutline;
            if (auto s = outline_suggestion(guard->get(), project_id)) {
                const auto& list = doc_type == "technical"       ? s->technical
                                   : doc_type == "qualification" ? s->qualification
                                   : doc_type == "price"         ? s->price
                                                                 : s->business;
                if (list.empty()) why = "招标文件里没读出这份标书的格式目录，请先在「生成向导」第 2 步排好大纲";
            }
        }
    }
    return "正文还是空的，导出的文件里没有标书内容：" + why;
}

}  // namespace

GuardServices& guard_services() {
    static GuardServices s{
        [](store::Conn& c, std::int64_t project_id) -> Result<std::uint64_t> {
            return store::dedup::rival_paragraph_count(c, project_id, 75);
        },
        [](store::Conn& c, std::int64_t project_id, const std::string& doc_type) -> Result<std::vector<std::string>> {
            VORLA_TRY(auto verdict, store::anonbid::export_precheck(c, project_id, doc_type));
            return std::move(verdict.blocking_reasons);
        }};
    return s;
}

Result<GuardedDocx> guarded_export_docx(const store::AppDb& db, std::int64_t project_id, const std::string& doc_type,
                                        const ExportMode& mode) {
    std::optional<std::string> watermark;
    if (mode.kind == ExportMode::Kind::Showcase) {
        std::string w(util::trim_ws(mode.watermark));
        if (w.empty()) return err("展示版必须填写水印文字");
        if (util::utf8_length(w) > 40) return err("水印文字请控制在 40 个字以内");
        watermark = std::move(w);
    }
    {
        VORLA_TRY(auto guard, db.conn());
        VORLA_TRY(std::uint64_t rivals, guard_services().rival_paragraphs(*guard, project_id));
        if (rivals > 0)
            return err("有 " + std::to_string(rivals) +
                       " 处段落与同一招标项目的其他投标人标书雷同，依《招标投标法实施条例》第四十条视为串通投标，"
                       "已阻止导出（草稿也不能导出）。项目建错了请删除或改投标人。");
    }
    // The precheck reads the whole body again: it runs beside the build, and
    // its verdict still comes before anything the build answered.
    std::future<Result<std::vector<std::string>>> precheck;
    if (mode.kind == ExportMode::Kind::Formal)
        precheck = std::async(std::launch::async, [&db, project_id, &doc_type]() -> Result<std::vector<std::string>> {
            VORLA_TRY(auto guard, db.conn());
            return guard_services().blocking_reasons(*guard, project_id, doc_type);
        });
    auto build = [&]() -> Result<GuardedDocx> {
        VORLA_TRY(ExportInput in, load_export_input(db, project_id, doc_type, true));
        GuardedDocx out;
        out.docTypeLabel = store::bid::doc_type_label(doc_type);
        out.version = in.version;
        // Only a draft changes the body; the others build from it as assembled.
        std::string marked;
        if (mode.kind == ExportMode::Kind::Draft) marked = store::precheck::mark_placeholders(in.html);
        const std::string& html = mode.kind == ExportMode::Kind::Draft ? marked : in.html;
        VORLA_TRY(auto built, store::word::build_docx(export_meta(in, doc_type), html, watermark,
                                                      mode.kind == ExportMode::Kind::Showcase, in.layout));
        out.bytes = std::move(built.bytes);
        out.notes = std::move(built.notes);
        // An empty body still exports (a cover and nothing else), but never as
        // a silent success: the writer is told why there is nothing in it.
        if (blank_body(in.html)) out.notes.push_back(empty_body_note(db, project_id, doc_type));
        if (in.pendingDeviations > 0)
            out.notes.push_back(std::to_string(in.pendingDeviations) +
                                " 条偏离条款仍为「待应答」（表中已如实标注，未声明无偏离）");
        out.selfcheckTable = std::move(in.selfcheckTable);
        return out;
    };
    Result<GuardedDocx> built = build();
    if (precheck.valid()) {
        VORLA_TRY(auto reasons, precheck.get());
        if (!reasons.empty()) {
            std::string msg = "存在废标级问题，已阻止导出：";
            for (const auto& r : reasons) msg += "\n" + r;
            return err(msg);
        }
    }
    VORLA_TRY(GuardedDocx out, std::move(built));
    out.watermarked = watermark.has_value();
    return out;
}

}  // namespace telka_desktop_lib::commands
