#include <algorithm>

#include "json/json_write.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "store/database/rows.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::store::tender {

namespace {

constexpr const char* kNoRows = "Query returned no rows";

std::int64_t clamp_progress(std::int64_t p) { return std::clamp<std::int64_t>(p, 0, 100); }

// Whether `p` lies inside folder `dir` (both made absolute and normal first).
bool lies_inside(const fs::path& p, const fs::path& dir) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(p, ec);
    if (ec) return false;
    fs::path b = fs::weakly_canonical(dir, ec);
    if (ec) return false;
    auto ai = a.begin();
    for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
        if (bi->empty()) continue;  // trailing separator
        if (ai == a.end() || *ai != *bi) return false;
    }
    return ai != a.end();
}

}  // namespace

Result<TenderFile> map_file_row(const Stmt& st) {
    TenderFile f;
    VORLA_TRY(f.id, rows::i64(st, "id"));
    VORLA_TRY(f.project_id, rows::i64(st, "project_id"));
    VORLA_TRY(f.file_name, rows::text(st, "file_name"));
    VORLA_TRY(f.file_path, rows::text(st, "file_path"));
    VORLA_TRY(f.file_size, rows::i64(st, "file_size"));
    VORLA_TRY(f.file_kind, rows::text(st, "file_kind"));
    VORLA_TRY(f.status, rows::text(st, "status"));
    VORLA_TRY(f.parse_progress, rows::i64(st, "parse_progress"));
    VORLA_TRY(f.created_at, rows::text(st, "created_at"));
    VORLA_TRY(f.sha256, rows::text(st, "sha256"));
    VORLA_TRY(f.file_role, rows::text(st, "file_role"));
    VORLA_TRY(f.parse_error, rows::text(st, "parse_error"));
    VORLA_TRY(f.text_sha256, rows::text(st, "text_sha256"));
    VORLA_TRY(f.text_page_count, rows::i64(st, "text_page_count"));
    VORLA_TRY(f.text_ocr_pages, rows::text(st, "text_ocr_pages"));
    VORLA_TRY(f.parse_coverage_json, rows::text(st, "parse_coverage_json"));
    VORLA_TRY(f.section_json, rows::text(st, "section_json"));
    VORLA_TRY(f.facts_json, rows::text(st, "facts_json"));
    VORLA_TRY(f.text_garbled_pages, rows::text(st, "text_garbled_pages"));
    return f;
}

VORLA_JSON_DEFINE_WRITE(TenderFile, "TenderFile",
                        json::req("id", &TenderFile::id),
                        json::req("projectId", &TenderFile::project_id),
                        json::req("fileName", &TenderFile::file_name),
                        json::req("filePath", &TenderFile::file_path),
                        json::req("fileSize", &TenderFile::file_size),
                        json::req("fileKind", &TenderFile::file_kind),
                        json::req("status", &TenderFile::status),
                        json::req("parseProgress", &TenderFile::parse_progress),
                        json::req("createdAt", &TenderFile::created_at),
                        json::req("sha256", &TenderFile::sha256),
                        json::req("fileRole", &TenderFile::file_role),
                        json::req("parseError", &TenderFile::parse_error),
                        json::req("textSha256", &TenderFile::text_sha256),
                        json::req("textPageCount", &TenderFile::text_page_count),
                        json::req("textOcrPages", &TenderFile::text_ocr_pages),
                        json::req("parseCoverageJson", &TenderFile::parse_coverage_json),
                        json::req("sectionJson", &TenderFile::section_json),
                        json::req("factsJson", &TenderFile::facts_json),
                        json::req("textGarbledPages", &TenderFile::text_garbled_pages))

VORLA_JSON_DEFINE_WRITE(SavedFile, "SavedFile",
                        json::req("file", &SavedFile::file),
                        json::req("deduped", &SavedFile::deduped),
                        json::req("dedupOf", &SavedFile::dedup_of))

Result<std::vector<TenderFile>> list_files(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM tender_file WHERE project_id=? ORDER BY id DESC"));
    st.bind(1, project_id);
    return collect_rows<TenderFile>(st, [](const Stmt& row) { return map_file_row(row); });
}

Result<TenderFile> query_file_row(Conn& c, std::string_view sql, std::int64_t param) {
    VORLA_TRY(Stmt st, c.prepare(sql));
    st.bind(1, param);
    VORLA_TRY(bool row, st.step());
    if (!row) return err(kNoRows);
    return map_file_row(st);
}

Result<TenderFile> get_file(Conn& c, std::int64_t file_id) {
    auto f = query_file_row(c, "SELECT * FROM tender_file WHERE id=?", file_id);
    if (!f.ok()) return err("文件不存在: " + f.error());
    return f;
}

Status set_file_role(Conn& c, std::int64_t file_id, std::string_view role) {
    if (role != "main" && role != "addendum" && role != "qa")
        return err("未知的文件角色「" + std::string(role) + "」（应为 main / addendum / qa）");
    auto st = c.prepare("UPDATE tender_file SET file_role=? WHERE id=?");
    if (!st.ok()) return err("更新文件角色失败: " + st.error());
    st->bind(1, role).bind(2, file_id);
    auto r = st->run();
    if (!r.ok()) return err("更新文件角色失败: " + r.error());
    if (c.changes() == 0) return err("文件不存在或已删除");
    return {};
}

Status set_file_status(Conn& c, std::int64_t file_id, std::string_view status, std::int64_t progress,
                       std::string_view reason) {
    auto st = c.prepare("UPDATE tender_file SET status=?, parse_progress=?, parse_error=? WHERE id=?");
    if (!st.ok()) return err("更新解析状态失败: " + st.error());
    st->bind(1, status).bind(2, clamp_progress(progress)).bind(3, reason).bind(4, file_id);
    auto r = st->run();
    if (!r.ok()) return err("更新解析状态失败: " + r.error());
    return {};
}

Status set_parse_progress(Conn& c, std::int64_t file_id, std::int64_t progress) {
    auto st = c.prepare("UPDATE tender_file SET parse_progress=? WHERE id=? AND status=?");
    if (!st.ok()) return err("更新解析进度失败: " + st.error());
    st->bind(1, clamp_progress(progress)).bind(2, file_id).bind(3, "parsing");
    auto r = st->run();
    if (!r.ok()) return err("更新解析进度失败: " + r.error());
    return {};
}

Status save_analysis_trace(Conn& c, std::int64_t file_id, std::string_view coverage_json,
                           std::string_view section_json, std::string_view facts_json) {
    auto st = c.prepare("UPDATE tender_file SET parse_coverage_json=?, section_json=?, facts_json=? WHERE id=?");
    if (!st.ok()) return err("保存解析分析留痕失败: " + st.error());
    st->bind(1, coverage_json).bind(2, section_json).bind(3, facts_json).bind(4, file_id);
    auto r = st->run();
    if (!r.ok()) return err("保存解析分析留痕失败: " + r.error());
    return {};
}

namespace {

// Whether the file holds results of an earlier parse (a failed count reads as none).
bool has_parse_results(Conn& c, std::int64_t file_id) {
    std::int64_t count = 0;
    if (auto st = c.prepare("SELECT COUNT(*) FROM parse_result WHERE file_id=?"); st.ok()) {
        st->bind(1, file_id);
        if (auto row = st->step(); row.ok() && *row) count = st->i64(0).value_or(0);
    }
    return count > 0;
}

}  // namespace

Status reset_file_status(Conn& c, std::int64_t file_id) {
    if (has_parse_results(c, file_id)) return set_file_status(c, file_id, "parsed", 100, "");
    return set_file_status(c, file_id, "uploaded", 0, "");
}

Status fail_file_status(Conn& c, std::int64_t file_id, std::string_view reason) {
    if (has_parse_results(c, file_id)) return set_file_status(c, file_id, "parsed", 100, reason);
    return set_file_status(c, file_id, "failed", 0, reason);
}

Status delete_file(Conn& c, std::int64_t file_id) {
    auto row = query_file_row(c, "SELECT * FROM tender_file WHERE id=?", file_id);
    {
        auto st = c.prepare("DELETE FROM tender_file WHERE id=?");
        if (!st.ok()) return err("删除文件记录失败: " + st.error());
        st->bind(1, file_id);
        auto r = st->run();
        if (!r.ok()) return err("删除文件记录失败: " + r.error());
    }
    if (!row.ok() || row->file_path.empty()) return {};
    auto st = c.prepare("SELECT COUNT(*) FROM tender_file WHERE file_path=?");
    if (!st.ok()) return {};
    st->bind(1, row->file_path);
    auto step = st->step();
    if (!step.ok() || !*step) return {};
    auto n = st->i64(0);
    if (!n.ok() || *n != 0) return {};
    // Only a copy inside the project's own folder is ours to remove; a path that
    // came in from elsewhere (a package, an edited row) is left alone.
    auto dir = project_files_dir(row->project_id);
    if (!dir.ok() || !lies_inside(row->file_path, *dir)) return {};
    std::error_code ec;
    fs::remove(fs::path(row->file_path), ec);
    return {};
}

Status update_confirm(Conn& c, std::int64_t result_id, std::string_view status) {
    if (status != "ai" && status != "confirmed" && status != "doubt")
        return err("未知的确认状态「" + std::string(status) + "」（应为 ai / confirmed / doubt）");
    auto st = c.prepare("UPDATE parse_result SET confirm_status=?, updated_at=? WHERE id=?");
    if (!st.ok()) return err("更新确认状态失败: " + st.error());
    st->bind(1, status).bind(2, util::now_rfc3339()).bind(3, result_id);
    auto r = st->run();
    if (!r.ok()) return err("更新确认状态失败: " + r.error());
    if (c.changes() == 0) return err("解析条目不存在");
    return {};
}

}  // namespace telka_desktop_lib::store::tender
