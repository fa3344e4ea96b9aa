// Tender projects, their files (roles, parse states, stored copies) and the
// per-file text cache. Every operation runs on the connection its caller holds
// (the shared one under the AppDb lock, or a private one on the same file).
#pragma once

#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/reading/extracted_doc.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::tender {

namespace fs = std::filesystem;

// ---- projects ---------------------------------------------------------------

inline constexpr const char* kProjectMissing = "项目不存在或已删除";

struct TenderProject {
    std::int64_t id = 0;
    std::string code, name, category;
    std::optional<std::string> deadline;
    std::string owner, stage, status;
    std::optional<double> budget;
    std::string remark;
    std::optional<std::int64_t> company_id;
    std::string created_at, updated_at;
    std::string derived_stage;
};

struct ProjectInput {
    std::string code, name, category;
    std::optional<std::string> deadline;
    std::string owner, stage, status;
    std::optional<double> budget;
    std::string remark;
};

// Each member sets a condition only when present and not empty.
struct ProjectFilter {
    std::optional<std::string> keyword, owner, category;
};

// The stage shown for a project, from its status and its three counts.
std::string derive_stage(const std::string& status, std::int64_t file_cnt, std::int64_t parsed_cnt,
                         std::int64_t doc_cnt);

Result<TenderProject> get_project(Conn& c, std::int64_t id);
Result<std::vector<TenderProject>> list_projects(Conn& c, const ProjectFilter& f);
// The same list as the JSON array of its records, written row by row as the
// statement steps (no list of records in between).
Result<std::string> list_projects_json(Conn& c, const ProjectFilter& f);
// Inserts the project (bidder NULL); answers the new id.
Result<std::int64_t> insert_project(Conn& c, const ProjectInput& in);
// The whole creation: checks the company, inserts, binds the bidder.
Result<std::int64_t> create_project(Conn& c, const ProjectInput& in, std::optional<std::int64_t> company_id);
Status update_project(Conn& c, std::int64_t id, const ProjectInput& in);
Status set_project_company(Conn& c, std::int64_t id, std::optional<std::int64_t> company_id);
Status delete_project(Conn& c, std::int64_t id);

// Reads a row of `SELECT p.*, file_cnt, parsed_cnt, doc_cnt` by column name.
Result<TenderProject> map_project_row(const Stmt& st);
// Written as the answer record of a project (a non-finite budget as null).
VORLA_JSON_DECLARE_WRITE(TenderProject)

// ---- files ------------------------------------------------------------------

inline constexpr std::uint64_t kMaxFileBytes = 314'572'800;  // 300 MiB

struct TenderFile {
    std::int64_t id = 0;
    std::int64_t project_id = 0;
    std::string file_name, file_path;
    std::int64_t file_size = 0;
    std::string file_kind, status;
    std::int64_t parse_progress = 0;
    std::string created_at, sha256, file_role, parse_error, text_sha256;
    std::int64_t text_page_count = 0;
    std::string text_ocr_pages, parse_coverage_json, section_json, facts_json;
    std::string text_garbled_pages;  // JSON array: the OCR pages whose text layer cannot be used
};

struct SavedFile {
    TenderFile file;
    bool deduped = false;
    std::string dedup_of;
};

// Maps a `SELECT * FROM tender_file` row by column name.
Result<TenderFile> map_file_row(const Stmt& st);
VORLA_JSON_DECLARE_WRITE(TenderFile)
VORLA_JSON_DECLARE_WRITE(SavedFile)

// Highest id first.
Result<std::vector<TenderFile>> list_files(Conn& c, std::int64_t project_id);
// "文件不存在: {error}" on any failure, a missing row included.
Result<TenderFile> get_file(Conn& c, std::int64_t file_id);
// Runs an SQL text that yields one tender_file row; a missing row is the
// database layer's no-row error ("Query returned no rows").
Result<TenderFile> query_file_row(Conn& c, std::string_view sql, std::int64_t param);
Status set_file_role(Conn& c, std::int64_t file_id, std::string_view role);
// Progress clamped to 0..100; an id without a row is no error.
Status set_file_status(Conn& c, std::int64_t file_id, std::string_view status, std::int64_t progress,
                       std::string_view reason);
// Only while the file is 'parsing'.
Status set_parse_progress(Conn& c, std::int64_t file_id, std::int64_t progress);
Status save_analysis_trace(Conn& c, std::int64_t file_id, std::string_view coverage_json,
                           std::string_view section_json, std::string_view facts_json);
// Back to 'parsed'/100 when the file has parse results, else 'uploaded'/0.
Status reset_file_status(Conn& c, std::int64_t file_id);
// After a failed parse: 'failed'/0 with the reason. A file still holding the results of an earlier parse
// stays 'parsed'/100 and carries the reason, so its project keeps its stage and its counts.
Status fail_file_status(Conn& c, std::int64_t file_id, std::string_view reason);
// Deletes the row; removes its stored copy when no row names it any more and
// it lies inside the project's own files folder.
Status delete_file(Conn& c, std::int64_t file_id);
// Confirmation state of one parse result: 'ai', 'confirmed' or 'doubt'.
Status update_confirm(Conn& c, std::int64_t result_id, std::string_view status);

// ---- saving -----------------------------------------------------------------

// SHA-256 of a file's content as 64 lower-case hex digits, read in 8 KiB blocks.
Result<std::string> file_sha256(const fs::path& p);
// "{first 16 hash digits}_{name}", at most 255 bytes, cut on a character boundary.
Result<std::string> stored_file_name(std::string_view hash, std::string_view name);
// The folder that holds a project's stored copies: {data}/files/{project id}.
Result<fs::path> project_files_dir(std::int64_t project_id);
// Checks kind and size, hashes, de-duplicates within the project, copies into
// the project's folder and records the row.
Result<SavedFile> save_file(Conn& c, std::int64_t project_id, std::string_view kind, const fs::path& src);

// ---- text cache -------------------------------------------------------------

struct ScanSummary {
    std::vector<std::uint32_t> ocr_pages;
    std::uint32_t page_count = 0;
    std::uint32_t ocr_percent = 0;
    bool needs_confirm = false;
    std::string summary;
    // The OCR pages whose text layer is there but cannot be used (the rest have none).
    std::vector<std::uint32_t> garbled_pages;
};

// The cached document when `hash` (non-empty) equals the stored text hash and
// pages exist; nullopt otherwise.
Result<std::optional<extract::ExtractedDoc>> load_text_cache(Conn& c, std::int64_t file_id, std::string_view hash);
// Replaces the file's cache whole in one transaction; an empty hash is refused.
Status save_text_cache(Conn& c, std::int64_t file_id, std::string_view hash, const extract::ExtractedDoc& doc);
// The same with the pages given one at a time (page i from 0 of `count`, valid
// until the next call; null when it cannot be had) and the rest of the document
// from `doc`, whose own pages are not read.
using CachePageSource = std::function<const extract::ExtractedPage*(std::size_t i)>;
Status save_text_cache_pages(Conn& c, std::int64_t file_id, std::string_view hash, const extract::ExtractedDoc& doc,
                             std::size_t count, const CachePageSource& page);
Status clear_text_cache(Conn& c, std::int64_t file_id);
ScanSummary scan_summary(const extract::ExtractedDoc& doc);
// The same from the page count and the page lists (`garbled_pages` a subset of `ocr_pages`).
ScanSummary scan_summary(std::uint32_t page_count, std::vector<std::uint32_t> ocr_pages,
                         std::vector<std::uint32_t> garbled_pages);
std::optional<std::string> ocr_pages_note(std::string_view file_name, const ScanSummary& s);

// A tender file whose text, or some of whose pages, could not be had: never read (no text extracted yet, or the
// extraction failed), or read with pages that have no text layer or one that cannot be used and that OCR has not
// recovered since; or whose text was read (cached when the file was opened) but never parsed, or whose every parse
// failed: no clause of it reached the parse results, so its ★ clauses are as unknown as an unread file's.
struct UnreadPages {
    std::string file_name;
    std::string file_role;  // "main", "addendum", "qa"
    bool read = true;       // false: no text of the file is stored; nothing below is known then
    bool no_text = false;   // read, and not one character came out
    // A parse of the file finished (status "parsed"), or items of an earlier parse are still stored.
    bool parsed = true;
    std::string parse_error;  // not parsed: why the last parse failed, empty when none failed
    std::uint32_t page_count = 0;
    std::vector<std::uint32_t> pages;          // the unread pages, ascending
    std::vector<std::uint32_t> garbled_pages;  // those of them whose text layer is there but cannot be used

    // Not one page of the file was read.
    bool nothing_read() const { return !read || no_text || pages.size() >= page_count; }
};
// Every tender file of the project that was never read, left pages unread or was never parsed, in the order they
// were added.
Result<std::vector<UnreadPages>> unread_tender_pages(Conn& c, std::int64_t project_id);
// Why `pages` gave no text, as the user is told ("扫描页，没有文字层", "文字层乱码、无法使用", or the pages of
// each kind when both); `garbled` are those of them whose text layer cannot be used.
std::string unread_cause(const std::vector<std::uint32_t>& pages, const std::vector<std::uint32_t>& garbled);
// The sentence saying why a document gave no text at all: the words for a scanned file when no page has a text
// layer that cannot be used, else that the layer is there but unusable.
std::string no_text_sentence(const extract::ExtractedDoc& doc);
// The advice a failed parse's message ends with when the model service never answered (no connection, no
// response, a reply that broke off): the address or the server is at fault, not the model. The parse writes it
// into the file's recorded failure; the export checks read the cause back from that record.
std::string_view unreachable_parse_advice();
// The recorded failure of a parse (`parse_error`) says the model service could not be reached.
bool parse_failed_unreachable(std::string_view parse_error);
// "第 1、2、3 页" for at most `limit` pages, then " 等 N 页" when there are more.
std::string page_span_text(const std::vector<std::uint32_t>& pages, std::size_t limit);

Result<layout::LayoutReport> parse_layout_report(std::string_view text);
// A JSON array of unsigned 32-bit integers; anything else is an error.
Result<std::vector<std::uint32_t>> parse_u32_array(std::string_view text);

VORLA_JSON_DECLARE_WRITE(ScanSummary)

}  // namespace telka_desktop_lib::store::tender
