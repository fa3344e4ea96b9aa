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

// Parses `text`, failing on a member name repeated within one object.
Result<json> parse_strict(std::string_view text) {
    std::vector<std::set<std::string>> seen;
    bool dup = false;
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
    json j = json::parse(text.begin(), text.end(), cb, false);
    if (j.is_discarded()) return err("invalid JSON");
    if (dup) return err("duplicate field");
    return j;
}

Result<std::uint32_t> as_u32(const json& v, const char* what) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
        return err(std::string("invalid type for ") + what);
    auto n = v.get<std::uint64_t>();
    if (n > 0xFFFFFFFFull) return err(std::string("out of range: ") + what);
    return static_cast<std::uint32_t>(n);
}

std::string u32_array_json(const std::vector<std::uint32_t>& v) {
    try {
        return json(v).dump();
    } catch (...) {
        return "[]";
    }
}

}  // namespace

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

Result<std::optional<extract::ExtractedDoc>> load_text_cache(Conn& c, std::int64_t file_id, std::string_view hash) {
    using Opt = std::optional<extract::ExtractedDoc>;
    // An empty hash means "not computed": it never vouches for any text.
    if (hash.empty()) return Opt{};
    std::string stored, kind, ocr_json, layout_json, recovered_json;
    std::int64_t page_count = 0, char_count = 0;
    {
        auto st = c.prepare(
            "SELECT text_sha256, text_kind, text_page_count, text_char_count, text_ocr_pages, text_layout_json,"
            " text_ocr_recovered FROM tender_file WHERE id=?");
        if (!st.ok()) return err("读抽取缓存元信息失败: " + st.error());
        st->bind(1, file_id);
        auto row = st->step();
        if (!row.ok()) return err("读抽取缓存元信息失败: " + row.error());
        if (!*row) return Opt{};
        auto read = [&]() -> Status {
            VORLA_TRY(stored, st->text(0));
            VORLA_TRY(kind, st->text(1));
            VORLA_TRY(page_count, st->i64(2));
            VORLA_TRY(char_count, st->i64(3));
            VORLA_TRY(ocr_json, st->text(4));
            VORLA_TRY(layout_json, st->text(5));
            VORLA_TRY(recovered_json, st->text(6));
            return {};
        };
        if (auto s = read(); !s.ok()) return err("读抽取缓存元信息失败: " + s.error());
    }
    if (stored.empty() || stored != hash || page_count <= 0) return Opt{};

    extract::ExtractedDoc doc;
    VORLA_TRY(Stmt st, c.prepare("SELECT page, text, char_count FROM tender_file_text WHERE file_id=? ORDER BY page"));
    st.bind(1, file_id);
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(std::int64_t page, st.i64(0));
        VORLA_TRY(std::string text, st.text(1));
        VORLA_TRY(std::int64_t chars, st.i64(2));
        if (page < 0 || page > 0xFFFFFFFFll) return err("Integral value out of range at index: 0, name: page");
        doc.pages.push_back({static_cast<std::uint32_t>(page), std::move(text),
                             static_cast<std::uint64_t>(std::max<std::int64_t>(chars, 0))});
    }
    if (doc.pages.empty()) return Opt{};
    doc.kind = std::move(kind);
    doc.page_count = static_cast<std::uint32_t>(std::min<std::int64_t>(page_count, 0xFFFFFFFFll));
    doc.char_count = static_cast<std::uint64_t>(std::max<std::int64_t>(char_count, 0));
    doc.ocr_pages = parse_u32_array(ocr_json).value_or(std::vector<std::uint32_t>{});
    doc.ocr_recovered = parse_u32_array(recovered_json).value_or(std::vector<std::uint32_t>{});
    doc.layout = parse_layout_report(layout_json).value_or(layout::LayoutReport{});
    return Opt(std::move(doc));
}

Status save_text_cache(Conn& c, std::int64_t file_id, std::string_view hash, const extract::ExtractedDoc& doc) {
    return save_text_cache_pages(c, file_id, hash, doc, doc.pages.size(),
                                 [&](std::size_t i) { return &doc.pages[i]; });
}

Status save_text_cache_pages(Conn& c, std::int64_t file_id, std::string_view hash, const extract::ExtractedDoc& doc,
                             std::size_t count, const CachePageSource& page) {
    if (hash.empty()) return err("文件内容哈希为空，不能写抽取缓存");
    VORLA_TRY(Tx tx, Tx::begin(c));
    {
        auto st = c.prepare("DELETE FROM tender_file_text WHERE file_id=?");
        if (!st.ok()) return err("清旧抽取文本失败: " + st.error());
        st->bind(1, file_id);
        if (auto r = st->run(); !r.ok()) return err("清旧抽取文本失败: " + r.error());
    }
    {
        VORLA_TRY(Stmt st, c.prepare("INSERT INTO tender_file_text(file_id,page,text,char_count) VALUES(?,?,?,?)"));
        for (std::size_t i = 0; i < count; ++i) {
            const extract::ExtractedPage* pp = page(i);
            if (!pp) return err("写抽取文本失败: 读回第 " + std::to_string(i + 1) + " 页失败");
            const auto& p = *pp;
            st.reset();
            st.bind(1, file_id).bind(2, static_cast<std::int64_t>(p.page)).bind(3, p.text);
            st.bind(4, static_cast<std::int64_t>(p.char_count));
            if (auto r = st.run(); !r.ok()) return err("写抽取文本失败: " + r.error());
        }
    }
    {
        auto st = c.prepare(
            "UPDATE tender_file SET text_sha256=?, text_kind=?, text_page_count=?, text_char_count=?,"
            " text_ocr_pages=?, text_layout_json=?, text_ocr_recovered=?, text_extracted_at=? WHERE id=?");
        if (!st.ok()) return err("写抽取缓存元信息失败: " + st.error());
        st->bind(1, hash).bind(2, doc.kind).bind(3, static_cast<std::int64_t>(doc.page_count));
        st->bind(4, static_cast<std::int64_t>(doc.char_count)).bind(5, u32_array_json(doc.ocr_pages));
        st->bind(6, layout::write_layout_report(doc.layout)).bind(7, u32_array_json(doc.ocr_recovered));
        st->bind(8, util::now_rfc3339()).bind(9, file_id);
        if (auto r = st->run(); !r.ok()) return err("写抽取缓存元信息失败: " + r.error());
    }
    return tx.commit();
}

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
            " text_layout_json='', text_ocr_recovered='' WHERE id=?"));
        st.bind(1, file_id);
        VORLA_CHECK(st.run());
    }
    return tx.commit();
}

ScanSummary scan_summary(const extract::ExtractedDoc& doc) {
    ScanSummary s;
    s.ocr_pages = doc.ocr_pages;
    s.page_count = doc.page_count;
    auto n = static_cast<std::uint64_t>(doc.ocr_pages.size());
    s.ocr_percent = doc.page_count == 0 ? 0 : static_cast<std::uint32_t>(n * 100 / doc.page_count);
    s.needs_confirm = n > 0 && s.ocr_percent >= 30;
    if (n > 0)
        s.summary = "共 " + std::to_string(s.page_count) + " 页，其中 " + std::to_string(n) + " 页没有文字层（约 " +
                    std::to_string(s.ocr_percent) + "%），这些页不会参与解析";
    else
        s.summary = "全部 " + std::to_string(s.page_count) + " 页均有文字层，可直接解析";
    return s;
}

std::string page_list_text(const std::vector<std::uint32_t>& pages, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < pages.size() && i < limit; ++i) out += (i ? "、" : "") + std::to_string(pages[i]);
    if (pages.size() > limit) out += " 等 " + std::to_string(pages.size()) + " 页";
    return out;
}

Result<std::vector<UnreadPages>> unread_tender_pages(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT file_name, file_role, text_page_count, text_ocr_pages FROM tender_file"
                                 " WHERE project_id=? AND file_kind='tender' AND text_sha256<>'' ORDER BY id"));
    st.bind(1, project_id);
    std::vector<UnreadPages> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        UnreadPages u;
        VORLA_TRY(u.file_name, st.text(0));
        VORLA_TRY(u.file_role, st.text(1));
        VORLA_TRY(std::int64_t count, st.i64(2));
        VORLA_TRY(std::string ocr, st.text(3));
        u.page_count = static_cast<std::uint32_t>(std::clamp<std::int64_t>(count, 0, 0xFFFFFFFFll));
        // OCR that recovered a page takes it off this list when the cache is written.
        u.pages = parse_u32_array(ocr).value_or(std::vector<std::uint32_t>{});
        if (!u.pages.empty()) out.push_back(std::move(u));
    }
    return out;
}

std::optional<std::string> ocr_pages_note(std::string_view file_name, const ScanSummary& s) {
    if (s.ocr_pages.empty()) return std::nullopt;
    std::string pages;
    for (std::size_t i = 0; i < s.ocr_pages.size() && i < 20; ++i) {
        if (i) pages += "、";
        pages += std::to_string(s.ocr_pages[i]);
    }
    std::string suffix = s.ocr_pages.size() > 20 ? " 等 " + std::to_string(s.ocr_pages.size()) + " 页" : "";
    return std::string(file_name) + "：第 " + pages + " 页" + suffix + "无文字层（约占 " +
           std::to_string(s.ocr_percent) + "%），本次解析未覆盖这些页";
}

VORLA_JSON_DEFINE_WRITE(ScanSummary, "ScanSummary",
                        json::req("pageCount", &ScanSummary::page_count),
                        json::req("ocrPages", &ScanSummary::ocr_pages),
                        json::req("ocrPercent", &ScanSummary::ocr_percent),
                        json::req("needsConfirm", &ScanSummary::needs_confirm),
                        json::req("summary", &ScanSummary::summary))

}  // namespace telka_desktop_lib::store::tender
