/*
 * Keeps the text extracted from a file in the database and describes in words the pages that could
 * not be read. Saving replaces page rows and metadata in one transaction, and loading hands them
 * back only while the stored content hash equals the caller's. Lists and the layout report travel
 * as JSON text, which is parsed strictly but falls back to empty values when a cache is loaded.
 * The wording functions work from two lists, the unread pages and those among them whose text
 * layer is garbled, and derive the pages without a layer by subtraction.
 */
#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "json/json_write.hpp"
#include "store/reading/layout.hpp"
#include "store/records/tender.hpp"
#include "util/time.hpp"
#include "json/json_read.hpp"

namespace telka_desktop_lib::store::tender {

namespace {

using json = nlohmann::json;

// What is wrong with a text layer that is there but cannot be used, as the user is told.
constexpr const char* kUnusableLayer = "乱码";

// The unread pages that have no text layer at all: those not among the garbled ones.
std::vector<std::uint32_t> without_layer(const std::vector<std::uint32_t>& pages,
                                         const std::vector<std::uint32_t>& garbled) {
    // Keeps the order of `pages`: {1,2,3} with garbled {2} gives {1,3}. Garbled numbers that are
    // not in `pages` have no effect.
    std::vector<std::uint32_t> out;
    for (auto p : pages)
        if (std::find(garbled.begin(), garbled.end(), p) == garbled.end()) out.push_back(p);
    return out;
}

// Parses `text`, failing on a member name repeated within one object.
Result<json> parse_strict(std::string_view text) {
    // One set of names per open object, the innermost on top, so the same name at different levels
    // is no repeat: {"a":{"b":1},"b":2} passes, {"a":1,"a":2} does not.
    std::vector<std::set<std::string>> seen;
    bool dup = false;
    // The callback returns true throughout, so it drops nothing from the result. It only records a
    // repeat, which the parser itself would accept without reporting.
    json::parser_callback_t cb = [&](int depth, json::parse_event_t ev, json& parsed) {
        (void)depth;
        if (ev == json::parse_event_t::object_start) seen.emplace_back();
        else if (ev == json::parse_event_t::object_end) { if (!seen.empty()) seen.pop_back(); }
        else if (ev == json::parse_event_t::key && !seen.empty()) {
            if (!seen.back().insert(parsed.get<std::string>()).second) dup = true;
        }
        return true;
    };
    if (!ipc::json::check_nesting(text).ok()) return err("invalid JSON");
    // The last argument turns exceptions off: a syntax error comes back as a discarded value,
    // which has to be tested before `j` is used.
    json j = json::parse(text.begin(), text.end(), cb, false);
    if (j.is_discarded()) return err("invalid JSON");
    if (dup) return err("duplicate field");
    return j;
}

// Accepts whole numbers from 0 to 4294967295. -1, 3.0 and "3" fail as a wrong type, while
// 4294967296 passes the type test and fails the range test. `what` only names the value in the
// message.
Result<std::uint32_t> as_u32(const json& v, const char* what) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
        return err(std::string("invalid type for ") + what);
    auto n = v.get<std::uint64_t>();
    if (n > 0xFFFFFFFFull) return err(std::string("out of range: ") + what);
    return static_cast<std::uint32_t>(n);
}

// Writes {3,7} as "[3,7]". An exception ends in "[]", the same text an empty list gives, so
// callers have no failure to handle.
std::string u32_array_json(const std::vector<std::uint32_t>& v) {
    try {
        return json(v).dump();
    } catch (...) {
        return "[]";
    }
}

}  // namespace

// All or nothing: one bad element fails the whole list. Order and duplicates are kept as they
// stand in the text.
Result<std::vector<std::uint32_t>> parse_u32_array(std::string_view text) {
    VORLA_TRY(json j, parse_strict(text));
    if (!j.is_array()) return err("expected an array");
    std::vector<std::uint32_t> out;
    out.reserve(j.size());
    for (const auto& v : j) {
        VORLA_TRY(std::uint32_t n, as_u32(v, "page"));
        out.push_back(n);
    }
    return out;
}

// Members may come in any order. A missing one leaves the report's default and an unknown one is
// skipped, but a known member of the wrong type fails the whole report.
Result<layout::LayoutReport> parse_layout_report(std::string_view text) {
    VORLA_TRY(json j, parse_strict(text));
    if (!j.is_object()) return err("expected an object");
    layout::LayoutReport r;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        if (k == "enabled") {
            if (!v.is_boolean()) return err("invalid type for enabled");
            r.enabled = v.get<bool>();
        } else if (k == "multiColumnPages") {
            VORLA_TRY(r.multi_column_pages, as_u32(v, "multiColumnPages"));
        } else if (k == "tables") {
            VORLA_TRY(r.tables, as_u32(v, "tables"));
        } else if (k == "droppedCount") {
            VORLA_TRY(r.dropped_count, as_u32(v, "droppedCount"));
        } else if (k == "droppedHeaderFooter") {
            if (!v.is_array()) return err("invalid type for droppedHeaderFooter");
            for (const auto& s : v) {
                if (!s.is_string()) return err("invalid type for droppedHeaderFooter");
                r.dropped_header_footer.push_back(s.get<std::string>());
            }
        }
    }
    return r;
}

// An empty optional means there is no usable cache: no hash, no such file, another hash, no
// positive page count or no page rows. An error is kept for failed queries and unreadable columns,
// so callers can tell "extract again" from "the database failed".
Result<std::optional<extract::ExtractedDoc>> load_text_cache(Conn& c, std::int64_t file_id, std::string_view hash) {
    using Opt = std::optional<extract::ExtractedDoc>;
    // An empty hash means "not computed": it never vouches for any text.
    if (hash.empty()) return Opt{};
    std::string stored, kind, ocr_json, layout_json, recovered_json, garbled_json;
    std::int64_t page_count = 0, char_count = 0;
    {
        auto st = c.prepare(
            "SELECT text_sha256, text_kind, text_page_count, text_char_count, text_ocr_pages, text_layout_json,"
            " text_ocr_recovered, text_garbled_pages FROM tender_file WHERE id=?");
        if (!st.ok()) return err("读抽取缓存元信息失败: " + st.error());
        st->bind(1, file_id);
        auto row = st->step();
        if (!row.ok()) return err("读抽取缓存元信息失败: " + row.error());
        if (!*row) return Opt{};
        // Wrapped in a lambda so that a failure in one of the eight reads returns here and gets
        // the same message prefix, instead of leaving the function bare.
        auto read = [&]() -> Status {
            VORLA_TRY(stored, st->text(0));
            VORLA_TRY(kind, st->text(1));
            VORLA_TRY(page_count, st->i64(2));
            VORLA_TRY(char_count, st->i64(3));
            VORLA_TRY(ocr_json, st->text(4));
            VORLA_TRY(layout_json, st->text(5));
            VORLA_TRY(recovered_json, st->text(6));
            VORLA_TRY(garbled_json, st->text(7));
            return {};
        };
        if (auto s = read(); !s.ok()) return err("读抽取缓存元信息失败: " + s.error());
    }
    // Tested before the page query, so an outdated cache costs no reading of page texts.
    if (stored.empty() || stored != hash || page_count <= 0) return Opt{};

    extract::ExtractedDoc doc;
    VORLA_TRY(Stmt st, c.prepare("SELECT page, text, char_count, wraps FROM tender_file_text WHERE file_id=? ORDER BY page"));
    st.bind(1, file_id);
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(std::int64_t page, st.i64(0));
        VORLA_TRY(std::string text, st.text(1));
        VORLA_TRY(std::int64_t chars, st.i64(2));
        VORLA_TRY(std::string wraps, st.text(3));
        // The range is checked before the cast below, which would otherwise wrap a bad number into
        // a valid-looking page. Negative character counts are less critical and are raised to 0.
        if (page < 0 || page > 0xFFFFFFFFll) return err("Integral value out of range at index: 0, name: page");
        doc.pages.push_back({static_cast<std::uint32_t>(page), std::move(text),
                             static_cast<std::uint64_t>(std::max<std::int64_t>(chars, 0)), std::move(wraps)});
    }
    if (doc.pages.empty()) return Opt{};
    doc.kind = std::move(kind);
    // The count is known to be positive here, so only the upper bound needs clamping.
    doc.page_count = static_cast<std::uint32_t>(std::min<std::int64_t>(page_count, 0xFFFFFFFFll));
    doc.char_count = static_cast<std::uint64_t>(std::max<std::int64_t>(char_count, 0));
    // The lists and the layout report only describe the text, so an unparsable one becomes empty
    // and the pages are still returned.
    doc.ocr_pages = parse_u32_array(ocr_json).value_or(std::vector<std::uint32_t>{});
    doc.ocr_recovered = parse_u32_array(recovered_json).value_or(std::vector<std::uint32_t>{});
    doc.layout = parse_layout_report(layout_json).value_or(layout::LayoutReport{});
    // A cache written before garbled pages were told apart holds '' here: its
    // OCR pages then read as pages without a text layer, as they did then.
    doc.garbled_pages = parse_u32_array(garbled_json).value_or(std::vector<std::uint32_t>{});
    // Runs after the other fields are set, since it is given the whole document, and its result
    // replaces the stored list. Saving passes the list through the same function.
    doc.garbled_pages = extract::unusable_layer_pages(doc);
    return Opt(std::move(doc));
}

// Lends pointers into `doc.pages` rather than copying page texts.
Status save_text_cache(Conn& c, std::int64_t file_id, std::string_view hash, const extract::ExtractedDoc& doc) {
    return save_text_cache_pages(c, file_id, hash, doc, doc.pages.size(),
                                 [&](std::size_t i) { return &doc.pages[i]; });
}

// `page` is called once for each index from 0 to `count` - 1, in order, and its pointer must stay
// valid until that row is inserted. This lets a caller supply pages one at a time; `doc` then
// provides only the metadata. An early return leaves before the commit.
Status save_text_cache_pages(Conn& c, std::int64_t file_id, std::string_view hash, const extract::ExtractedDoc& doc,
                             std::size_t count, const CachePageSource& page) {
    // Loading treats an empty hash as no cache, so text saved under one could not be found again.
    if (hash.empty()) return err("文件内容哈希为空，不能写抽取缓存");
    VORLA_TRY(Tx tx, Tx::begin(c));
    {
        // Old rows go first: if ten pages were cached and the new text has six, the last four
        // would otherwise stay and be loaded with it.
        auto st = c.prepare("DELETE FROM tender_file_text WHERE file_id=?");
        if (!st.ok()) return err("清旧抽取文本失败: " + st.error());
        st->bind(1, file_id);
        if (auto r = st->run(); !r.ok()) return err("清旧抽取文本失败: " + r.error());
    }
    {
        VORLA_TRY(Stmt st, c.prepare("INSERT INTO tender_file_text(file_id,page,text,char_count,wraps) VALUES(?,?,?,?,?)"));
        for (std::size_t i = 0; i < count; ++i) {
            const extract::ExtractedPage* pp = page(i);
            // The message gives the position in the sequence, counted from 1, not the page's own
            // number.
            if (!pp) return err("写抽取文本失败: 读回第 " + std::to_string(i + 1) + " 页失败");
            const auto& p = *pp;
            // One prepared statement serves all the pages, so it is reset before it takes the next
            // page's values.
            st.reset();
            st.bind(1, file_id).bind(2, static_cast<std::int64_t>(p.page)).bind(3, p.text);
            st.bind(4, static_cast<std::int64_t>(p.char_count)).bind(5, p.wraps);
            if (auto r = st.run(); !r.ok()) return err("写抽取文本失败: " + r.error());
        }
    }
    {
        auto st = c.prepare(
            "UPDATE tender_file SET text_sha256=?, text_kind=?, text_page_count=?, text_char_count=?,"
            " text_ocr_pages=?, text_layout_json=?, text_ocr_recovered=?, text_extracted_at=?,"
            " text_garbled_pages=? WHERE id=?");
        if (!st.ok()) return err("写抽取缓存元信息失败: " + st.error());
        // Bind numbers follow the order of the question marks in the statement, not that of the
        // table's columns; a column added there shifts the numbers after it, including the id's.
        st->bind(1, hash).bind(2, doc.kind).bind(3, static_cast<std::int64_t>(doc.page_count));
        st->bind(4, static_cast<std::int64_t>(doc.char_count)).bind(5, u32_array_json(doc.ocr_pages));
        st->bind(6, layout::write_layout_report(doc.layout)).bind(7, u32_array_json(doc.ocr_recovered));
        st->bind(8, util::now_rfc3339()).bind(9, u32_array_json(extract::unusable_layer_pages(doc)));
        st->bind(10, file_id);
        if (auto r = st->run(); !r.ok()) return err("写抽取缓存元信息失败: " + r.error());
    }
    return tx.commit();
}

// Removes the page rows and empties the hash in one transaction, so the next load finds no cache.
// The text kind and extraction time are left as they were.
Status clear_text_cache(Conn& c, std::int64_t file_id) {
    VORLA_TRY(Tx tx, Tx::begin(c));
    {
        VORLA_TRY(Stmt st, c.prepare("DELETE FROM tender_file_text WHERE file_id=?"));
        st.bind(1, file_id);
        VORLA_CHECK(st.run());
    }
    {
        VORLA_TRY(Stmt st, c.prepare(
            "UPDATE tender_file SET text_sha256='', text_page_count=0, text_char_count=0, text_ocr_pages='',"
            " text_layout_json='', text_ocr_recovered='', text_garbled_pages='' WHERE id=?"));
        st.bind(1, file_id);
        VORLA_CHECK(st.run());
    }
    return tx.commit();
}

ScanSummary scan_summary(const extract::ExtractedDoc& doc) {
    return scan_summary(doc.page_count, doc.ocr_pages, extract::unusable_layer_pages(doc));
}

// The garbled pages must be a subset of the unread ones: the mixed sentence gets the number of
// pages without a layer by unsigned subtraction.
ScanSummary scan_summary(std::uint32_t page_count, std::vector<std::uint32_t> ocr_pages,
                         std::vector<std::uint32_t> garbled_pages) {
    ScanSummary s;
    s.ocr_pages = std::move(ocr_pages);
    s.garbled_pages = std::move(garbled_pages);
    s.page_count = page_count;
    auto n = static_cast<std::uint64_t>(s.ocr_pages.size());
    auto g = static_cast<std::uint64_t>(s.garbled_pages.size());
    // The percentage is rounded down, and a document of zero pages counts as 0 instead of dividing
    // by zero. 29 of 97 pages is 29.9 percent, stored as 29, and so stays below the confirmation
    // threshold; 3 of 10 gives 30 and reaches it.
    s.ocr_percent = page_count == 0 ? 0 : static_cast<std::uint32_t>(n * 100 / page_count);
    s.needs_confirm = n > 0 && s.ocr_percent >= 30;
    const std::string head = "共 " + std::to_string(s.page_count) + " 页，其中 " + std::to_string(n) + " 页";
    const std::string tail = "%），这些页不会参与解析";
    // Four cases: nothing unread, all unread pages without a layer, all garbled, or a mix. With 5
    // unread and 2 garbled the mix reports 3 pages without a layer and 2 with an unusable one.
    if (n == 0)
        s.summary = "全部 " + std::to_string(s.page_count) + " 页均有文字层，可直接解析";
    else if (g == 0)
        s.summary = head + "没有文字层（约 " + std::to_string(s.ocr_percent) + tail;
    else if (g == n)
        s.summary = head + "有文字层但无法使用（" + kUnusableLayer + "，约 " + std::to_string(s.ocr_percent) + tail;
    else
        s.summary = head + "读不出文字（" + std::to_string(n - g) + " 页没有文字层、" + std::to_string(g) +
                    " 页的文字层" + kUnusableLayer + "、无法使用，约 " + std::to_string(s.ocr_percent) + tail;
    return s;
}

// Shows at most `limit` numbers and then the total, not the remainder: {3,5,8} with limit 2 gives
// "第 3、5 页 等 3 页". Callers pass non-empty lists, as an empty one would leave a gap where the
// numbers belong.
std::string page_span_text(const std::vector<std::uint32_t>& pages, std::size_t limit) {
    std::string out = "第 ";
    for (std::size_t i = 0; i < pages.size() && i < limit; ++i) out += (i ? "、" : "") + std::to_string(pages[i]);
    out += " 页";
    if (pages.size() > limit) out += " 等 " + std::to_string(pages.size()) + " 页";
    return out;
}

// Returns only the files with something to report: not read, some pages unread, no text at all, or
// not parsed. A file that is fully read and parsed is left out.
Result<std::vector<UnreadPages>> unread_tender_pages(Conn& c, std::int64_t project_id) {
    // Items typed in by hand do not make a file parsed; those of an earlier parse do, also when a later one failed.
    VORLA_TRY(Stmt st, c.prepare("SELECT file_name, file_role, sha256, text_sha256, text_page_count, text_char_count,"
                                 " text_ocr_pages, text_garbled_pages, status, parse_error,"
                                 " EXISTS(SELECT 1 FROM parse_result r WHERE r.file_id=tender_file.id"
                                 " AND r.source<>'manual') FROM tender_file"
                                 " WHERE project_id=? AND file_kind='tender' ORDER BY id"));
    st.bind(1, project_id);
    std::vector<UnreadPages> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        UnreadPages u;
        VORLA_TRY(u.file_name, st.text(0));
        VORLA_TRY(u.file_role, st.text(1));
        VORLA_TRY(std::string sha, st.text(2));
        VORLA_TRY(std::string text_sha, st.text(3));
        VORLA_TRY(std::int64_t count, st.i64(4));
        VORLA_TRY(std::int64_t chars, st.i64(5));
        VORLA_TRY(std::string ocr, st.text(6));
        VORLA_TRY(std::string garbled, st.text(7));
        VORLA_TRY(std::string status, st.text(8));
        VORLA_TRY(std::string parse_error, st.text(9));
        VORLA_TRY(std::int64_t has_items, st.i64(10));
        u.parsed = status == "parsed" || has_items != 0;
        // The error is kept only when no earlier parse left items; otherwise the file counts as
        // parsed and the failure is not passed on.
        if (!u.parsed && status == "failed") u.parse_error = std::move(parse_error);
        // Text cached for other content than the file's does not count as read: it is read again when used.
        u.read = !text_sha.empty() && count >= 1 && (sha.empty() || sha == text_sha);
        // Without valid cached text the page figures say nothing about the file, so they keep
        // their defaults and the file is reported at once.
        if (!u.read) {
            out.push_back(std::move(u));
            continue;
        }
        u.page_count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, 0xFFFFFFFFll));
        u.no_text = chars <= 0;
        // OCR that recovered a page takes it off this list when the cache is written.
        u.pages = parse_u32_array(ocr).value_or(std::vector<std::uint32_t>{});
        // Keeps only garbled pages that are still unread, so that the list stays a subset of
        // `u.pages`.
        for (auto p : parse_u32_array(garbled).value_or(std::vector<std::uint32_t>{}))
            if (std::find(u.pages.begin(), u.pages.end(), p) != u.pages.end()) u.garbled_pages.push_back(p);
        if (!u.pages.empty() || u.no_text || !u.parsed) out.push_back(std::move(u));
    }
    return out;
}

// Page numbers are named only when both causes occur. Pages {1,2,3} with garbled {2} give "第 1、3
// 页没有文字层，第 2 页的文字层乱码、无法使用"; with a single cause the sentence covers all the pages.
std::string unread_cause(const std::vector<std::uint32_t>& pages, const std::vector<std::uint32_t>& garbled) {
    const auto missing = without_layer(pages, garbled);
    const std::string unusable = std::string("文字层") + kUnusableLayer + "、无法使用";
    if (garbled.empty()) return "扫描页，没有文字层";
    if (missing.empty()) return unusable;
    return page_span_text(missing, 20) + "没有文字层，" + page_span_text(garbled, 20) + "的" + unusable;
}

// This wording also serves as a marker: parse_failed_unreachable looks for it inside error texts.
// After a change here, errors recorded with the old wording are no longer recognised.
std::string_view unreachable_parse_advice() {
    return "请检查「系统设置 · AI 模型」里的接口地址，并确认模型服务已启动、本机网络能连上它，再重新解析。";
}

// Searches for the advice anywhere in the text, so an error may carry details before or after it.
bool parse_failed_unreachable(std::string_view parse_error) {
    return parse_error.find(unreachable_parse_advice()) != std::string_view::npos;
}

// For a document already known to have no text; that is not checked here. The choice is only
// between the causes: no layer, a garbled layer throughout, or both.
std::string no_text_sentence(const extract::ExtractedDoc& doc) {
    auto garbled = extract::unusable_layer_pages(doc);
    if (garbled.empty()) return "该文件是扫描件（图片型 PDF），一页文字层都没有。";
    // Compares sizes only, which is enough as long as the garbled pages are among the unread ones.
    if (garbled.size() >= doc.ocr_pages.size())
        return std::string("该文件有文字层，但文字层") + kUnusableLayer + "、无法使用（多半是字体缺少字符映射），一页文字也读不出。";
    return "该文件一页文字也读不出：" + unread_cause(doc.ocr_pages, garbled) + "。";
}

// Gives nothing when no page is unread. Otherwise it joins the causes that occur: unread {1,2}
// with garbled {2} names page 1 as lacking a layer, then page 2 as garbled, followed by the
// summary's percentage.
std::optional<std::string> ocr_pages_note(std::string_view file_name, const ScanSummary& s) {
    if (s.ocr_pages.empty()) return std::nullopt;
    const auto missing = without_layer(s.ocr_pages, s.garbled_pages);
    std::string what;
    if (!missing.empty()) what = page_span_text(missing, 20) + "无文字层";
    if (!s.garbled_pages.empty())
        what += std::string(what.empty() ? "" : "，") + page_span_text(s.garbled_pages, 20) + "的文字层" +
                kUnusableLayer + "、无法使用";
    return std::string(file_name) + "：" + what + "（约占 " + std::to_string(s.ocr_percent) + "%），本次解析未覆盖这些页";
}

// The quoted names are what readers of the JSON see; they are set apart from the C++ field names,
// so renaming a field need not change the output.
VORLA_JSON_DEFINE_WRITE(ScanSummary, "ScanSummary",
                        json::req("pageCount", &ScanSummary::page_count),
                        json::req("ocrPages", &ScanSummary::ocr_pages),
                        json::req("ocrPercent", &ScanSummary::ocr_percent),
                        json::req("needsConfirm", &ScanSummary::needs_confirm),
                        json::req("summary", &ScanSummary::summary),
                        json::req("garbledPages", &ScanSummary::garbled_pages))

}  // namespace telka_desktop_lib::store::tender
