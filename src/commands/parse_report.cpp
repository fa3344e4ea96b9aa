// The parse report: Markdown for reading and printing, JSON for other tools.
#include "commands/parse_report.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "ipc/dispatch.hpp"
#include "json/json_write.hpp"
#include "misc/pathguard.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace {

namespace parse = store::parse;
namespace fs = std::filesystem;

// The JSON form names every member in byte order of its key, at every level,
// so tools can compare two reports line by line.
struct ReportScore {
    std::string display;
    std::optional<double> max, min;
    bool needs_review = false;
    std::string raw, unit;
};
VORLA_JSON_RECORD(ReportScore, "ReportScore", json::req("display", &ReportScore::display),
                  json::req("max", &ReportScore::max), json::req("min", &ReportScore::min),
                  json::req("needsReview", &ReportScore::needs_review), json::req("raw", &ReportScore::raw),
                  json::req("unit", &ReportScore::unit))

struct ReportItem {
    std::string anchor_kind, anchor_label, category, confirm_status, conflict_note, content, created_at, extra_json;
    std::optional<std::int64_t> file_id;
    std::int64_t id = 0, project_id = 0;
    ReportScore score_norm;
    std::string source;
    std::optional<std::int64_t> source_page;
    std::string source_quote;
    std::optional<std::int64_t> superseded_by;
    std::string superseded_note, title, updated_at;
};
VORLA_JSON_RECORD(ReportItem, "ReportItem", json::req("anchorKind", &ReportItem::anchor_kind),
                  json::req("anchorLabel", &ReportItem::anchor_label), json::req("category", &ReportItem::category),
                  json::req("confirmStatus", &ReportItem::confirm_status),
                  json::req("conflictNote", &ReportItem::conflict_note), json::req("content", &ReportItem::content),
                  json::req("createdAt", &ReportItem::created_at), json::req("extraJson", &ReportItem::extra_json),
                  json::req("fileId", &ReportItem::file_id), json::req("id", &ReportItem::id),
                  json::req("projectId", &ReportItem::project_id), json::req("scoreNorm", &ReportItem::score_norm),
                  json::req("source", &ReportItem::source), json::req("sourcePage", &ReportItem::source_page),
                  json::req("sourceQuote", &ReportItem::source_quote),
                  json::req("supersededBy", &ReportItem::superseded_by),
                  json::req("supersededNote", &ReportItem::superseded_note), json::req("title", &ReportItem::title),
                  json::req("updatedAt", &ReportItem::updated_at))

struct ReportDoc {
    std::vector<ReportItem> basic, doc_req, invalid, materials, qualification, scoring;
    std::vector<std::string> uncovered_pages;
};
VORLA_JSON_RECORD(ReportDoc, "ReportDoc", json::req("basic", &ReportDoc::basic), json::req("docReq", &ReportDoc::doc_req),
                  json::req("invalid", &ReportDoc::invalid), json::req("materials", &ReportDoc::materials),
                  json::req("qualification", &ReportDoc::qualification), json::req("scoring", &ReportDoc::scoring),
                  json::req("uncoveredPages", &ReportDoc::uncovered_pages))

ReportItem report_item(const parse::ParseResult& r) {
    const auto& s = r.score_norm;
    return {r.anchor_kind, r.anchor_label, r.category, r.confirm_status, r.conflict_note, r.content, r.created_at,
            r.extra_json, r.file_id, r.id, r.project_id,
            ReportScore{s.display, s.max, s.min, s.needs_review, s.raw, s.unit}, r.source, r.source_page,
            r.source_quote, r.superseded_by, r.superseded_note, r.title, r.updated_at};
}

struct ReportSection {
    const char* key;
    const char* title;
    std::vector<ReportItem> ReportDoc::*items;
};
constexpr ReportSection kReportSections[] = {
    {"basic", "基本信息", &ReportDoc::basic},
    {"qualification", "资格审查", &ReportDoc::qualification},
    {"scoring", "评审标准（评分点）", &ReportDoc::scoring},
    {"invalid", "无效标与废标项", &ReportDoc::invalid},
    {"docReq", "投标文件要求", &ReportDoc::doc_req},
    {"materials", "应标需提交材料", &ReportDoc::materials},
};

std::string report_anchor(const parse::ParseResult& r) {
    if (!r.source_page) return "";
    if (r.anchor_kind == "segment") return "约第 " + std::to_string(*r.source_page) + " 段";
    return "P." + std::to_string(*r.source_page);
}

std::string table_safe(std::string_view s) {
    std::string out;
    for (char ch : s) {
        if (ch == '|') out += "\\|";
        else if (ch == '\n' || ch == '\r') out += ' ';
        else out += ch;
    }
    return out;
}

// Written beside the target first, then moved over it, so a failed write never
// leaves a half-written report under the chosen name.
Status write_replacing(const fs::path& target, const std::string& text) {
    fs::path tmp = target;
    tmp += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return err("写报告文件失败: " + std::string(std::strerror(errno)));
        f.write(text.data(), static_cast<std::streamsize>(text.size()));
        f.close();
        if (!f) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return err("写报告文件失败: 写入未完成");
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return err("写报告文件失败: " + ec.message());
    }
    return {};
}

}  // namespace

std::vector<std::string> ocr_page_notes(store::Conn& c, std::int64_t project_id, bool* unusable_layer) {
    std::vector<std::string> notes;
    auto files = store::tender::list_files(c, project_id);
    if (!files.ok()) return notes;
    for (const auto& f : *files) {
        if (f.file_kind != "tender" || f.text_page_count < 1) continue;
        auto pages = store::tender::parse_u32_array(f.text_ocr_pages);
        if (!pages.ok() || pages->empty()) continue;
        // Of those, the pages whose text layer is there but cannot be used ('' in a cache older than the list).
        std::vector<std::uint32_t> garbled;
        for (auto p : store::tender::parse_u32_array(f.text_garbled_pages).value_or(std::vector<std::uint32_t>{}))
            if (std::find(pages->begin(), pages->end(), p) != pages->end()) garbled.push_back(p);
        if (unusable_layer && !garbled.empty()) *unusable_layer = true;
        auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(f.text_page_count, 0xFFFFFFFFll));
        auto scan = store::tender::scan_summary(count, std::move(*pages), std::move(garbled));
        if (auto note = store::tender::ocr_pages_note(f.file_name, scan)) notes.push_back(std::move(*note));
    }
    return notes;
}

std::string parse_report_markdown(std::string_view project_name, const std::vector<parse::ParseResult>& items,
                                  const std::vector<std::string>& page_notes, bool unusable_layer) {
    std::string md = "# 招标文件解析报告\n\n**项目**：" + std::string(project_name) + "\n\n共 " +
                     std::to_string(items.size()) + " 条结构化条目。\n\n";
    if (!page_notes.empty()) {
        md += std::string("> \u26A0\uFE0F **本次解析未覆盖以下页面**") +
              (unusable_layer ? "（无文字层或文字层无法使用，且未做 AI 识别）" : "（无文字层，疑似扫描件，且未做 AI 识别）") +
              "：\n>\n";
        for (const auto& n : page_notes) md += "> - " + n + "\n";
        md += "> \n> 这些页里的评分点 / 资格项 / 废标项**不会**出现在下方条目中，请人工核对原文。\n\n";
    }
    std::size_t overridden = 0;
    for (const auto& it : items)
        if (it.superseded_by) ++overridden;
    if (overridden > 0)
        md += "> \u2139\uFE0F 其中 " + std::to_string(overridden) +
              " 条已被补遗/答疑文件中的同名条目覆盖，条目后标注「(已被覆盖)」，请以覆盖方为准。\n\n";
    for (const auto& sec : kReportSections) {
        std::vector<const parse::ParseResult*> mine;
        for (const auto& it : items)
            if (it.category == sec.key) mine.push_back(&it);
        if (mine.empty()) continue;
        md += "## " + std::string(sec.title) + "\n\n";
        if (std::string_view(sec.key) == "scoring") {
            md += "| 评分项 | 分值 | 评分方式 / 说明 | 原文 | 状态 |\n|---|---|---|---|---|\n";
            for (const auto* it : mine) {
                std::string anchor = report_anchor(*it);
                md += "| " + table_safe(it->title) + " | " + table_safe(it->score_norm.display) + " | " +
                      table_safe(it->content) + " | " + (anchor.empty() ? "-" : anchor) + " | " +
                      table_safe(parse::review_label(*it)) + " |\n";
            }
        } else {
            for (const auto* it : mine) {
                std::string anchor = report_anchor(*it);
                md += "- **" + it->title + "**" + (it->superseded_by ? " (已被覆盖)" : "") + " " +
                      (anchor.empty() ? "" : "（原文 " + anchor + "）") + "〔" +
                      parse::review_label(*it) + "〕\n";
                if (!util::is_blank(it->content)) md += "  " + util::replace_all(it->content, "\n", " ") + "\n";
            }
        }
        md += "\n";
    }
    return md;
}

std::string parse_report_json(const std::vector<parse::ParseResult>& items, const std::vector<std::string>& page_notes) {
    ReportDoc doc;
    for (const auto& it : items) {
        for (const auto& sec : kReportSections) {
            if (it.category != sec.key) continue;
            (doc.*sec.items).push_back(report_item(it));
            break;
        }
    }
    doc.uncovered_pages = page_notes;
    return ipc::json::indented(ipc::json::to_text(doc), 2);
}

Result<std::string> write_parse_report(const store::AppDb& db, std::int64_t project_id, std::string_view format,
                                       const std::string& save_path) {
    VORLA_CHECK(misc::pathguard::guard_write_target(save_path, {"md", "json"}, "解析报告导出"));
    VORLA_TRY(auto g, db.conn());
    VORLA_TRY(auto items, parse::list_with_supersede(g.get(), project_id));
    std::string name;
    if (auto st = g->prepare("SELECT name FROM tender_project WHERE id=?"); st.ok()) {
        st->bind(1, project_id);
        if (auto row = st->step(); row.ok() && *row)
            if (auto v = st->text(0); v.ok()) name = *v;
    }
    bool unusable_layer = false;
    auto notes = ocr_page_notes(g.get(), project_id, &unusable_layer);
    std::string text =
        format == "json" ? parse_report_json(items, notes) : parse_report_markdown(name, items, notes, unusable_layer);
    VORLA_CHECK(write_replacing(save_path, text));
    return save_path;
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_parse_report_handlers(Registry& reg) {
    reg.add("tender_export_report", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string format, c.arg<std::string>("format"));
        VORLA_TRY(std::string path, c.arg<std::string>("savePath"));
        VORLA_TRY(auto written, commands::write_parse_report(*db, project_id, format, path));
        return reply_text(written);
    });
}

}  // namespace telka_desktop_lib::ipc
