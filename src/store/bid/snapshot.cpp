#include "store/bid/snapshot.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/titles.hpp"
#include "store/database/rows.hpp"
#include "util/iter.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::snapshot {

VORLA_JSON_DEFINE_WRITE(SnapshotListItem, "SnapshotListItem", json::req("id", &SnapshotListItem::id),
                        json::req("documentId", &SnapshotListItem::document_id),
                        json::req("version", &SnapshotListItem::version),
                        json::req("reason", &SnapshotListItem::reason),
                        json::req("createdAt", &SnapshotListItem::created_at),
                        json::req("bytes", &SnapshotListItem::bytes), json::req("label", &SnapshotListItem::label),
                        json::req("pinned", &SnapshotListItem::pinned))
VORLA_JSON_DEFINE_WRITE(ChapterDiff, "ChapterDiff", json::req("title", &ChapterDiff::title),
                        json::req("status", &ChapterDiff::status),
                        json::req("beforeChars", &ChapterDiff::before_chars),
                        json::req("afterChars", &ChapterDiff::after_chars))

namespace {

// The text in the first column of a one-row look-up; a missing row is an
// error too, and every error is prefixed with `what`.
template <class... A>
Result<std::string> one_text(Conn& c, const char* sql, std::string_view what, const A&... params) {
    auto run = [&]() -> Result<std::string> {
        VORLA_TRY(auto st, c.prepare(sql));
        st.bind_all(params...);
        VORLA_TRY(bool row, st.step());
        if (!row) return err("Query returned no rows");
        return st.text(0);
    };
    auto r = run();
    if (!r) return err(std::string(what) + r.error());
    return r;
}

Result<std::string> read_current_body(Conn& c, std::int64_t document_id) {
    return one_text(c, "SELECT content FROM bid_document WHERE id=?", "读取标书失败: ", document_id);
}

std::string_view trim_end_ws(std::string_view s) {
    // Walk back over whole code points.
    while (!s.empty()) {
        size_t k = s.size() - 1;
        while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
        size_t i = k;
        char32_t cp = util::utf8_next(s, i);
        if (!util::is_white_space(cp)) break;
        s = s.substr(0, k);
    }
    return s;
}

}  // namespace

std::string make_label(std::string_view label) { return util::take_chars(util::trim_ws(label), 40); }

Result<std::optional<std::int64_t>> pin_current(Conn& c, std::int64_t document_id, std::string_view label,
                                                std::int64_t kind) {
    using Out = std::optional<std::int64_t>;
    std::int64_t version = 0;
    std::string body;
    {
        auto run = [&]() -> Status {
            VORLA_TRY(auto st, c.prepare("SELECT version, content FROM bid_document WHERE id=?"));
            st.bind(1, document_id);
            VORLA_TRY(bool row, st.step());
            if (!row) return err("Query returned no rows");
            VORLA_TRY(version, st.i64(0));
            VORLA_TRY(body, st.text(1));
            return {};
        };
        if (auto s = run(); !s) return err("读取标书失败: " + s.error());
    }
    if (util::is_blank(dedup::html_to_text(body))) return Out{};
    if (body.find("base64,") != std::string::npos)
        return err("正文里有内嵌图片数据，不能存成版本（应当是 asset: 引用式存储态）");
    std::string lab = make_label(label);
    auto ins = [&]() -> Status {
        VORLA_TRY(auto st, c.prepare("INSERT OR IGNORE INTO bid_snapshot (document_id,version,content,reason,"
                                     "created_at) VALUES (?,?,?,'manual',?)"));
        st.bind_all(document_id, version, body, util::now_rfc3339());
        return st.run();
    };
    if (auto s = ins(); !s) return err("写入版本失败: " + s.error());
    auto name = [&]() -> Status {
        const char* sql = kind == kPinAuto ? "UPDATE bid_snapshot SET label=?, pinned=? WHERE document_id=? AND "
                                             "version=? AND pinned=0"
                                           : "UPDATE bid_snapshot SET label=?, pinned=? WHERE document_id=? AND "
                                             "version=?";
        VORLA_TRY(auto st, c.prepare(sql));
        st.bind_all(lab, kind, document_id, version);
        return st.run();
    };
    if (auto s = name(); !s) return err("命名版本失败: " + s.error());
    {
        VORLA_TRY(auto st, c.prepare("UPDATE bid_snapshot SET pinned=0 WHERE document_id=?1 AND pinned=?2 AND id NOT "
                                     "IN (SELECT id FROM bid_snapshot WHERE document_id=?1 AND pinned=?2 ORDER BY "
                                     "version DESC LIMIT ?3)"));
        st.bind(1, document_id).bind(2, kPinAuto).bind(3, kMaxAutoPins);
        VORLA_CHECK(st.run());
    }
    return Out(version);
}

Result<std::string> content(Conn& c, std::int64_t snapshot_id) {
    return one_text(c, "SELECT content FROM bid_snapshot WHERE id=?", "该版本不存在: ", snapshot_id);
}

Result<std::string> content_of(Conn& c, std::int64_t document_id, std::int64_t snapshot_id) {
    return one_text(c, "SELECT content FROM bid_snapshot WHERE id=? AND document_id=?", "该版本不存在: ", snapshot_id,
                    document_id);
}

Result<std::vector<SnapshotListItem>> list(Conn& c, std::int64_t document_id) {
    VORLA_TRY(auto st, c.prepare("SELECT id, document_id, version, reason, created_at, LENGTH(content), label, pinned "
                                 "FROM bid_snapshot WHERE document_id=? ORDER BY version DESC"));
    st.bind(1, document_id);
    return collect_rows<SnapshotListItem>(st, [](const Stmt& s) -> Result<SnapshotListItem> {
        SnapshotListItem it;
        VORLA_TRY(it.id, s.i64(0));
        VORLA_TRY(it.document_id, s.i64(1));
        VORLA_TRY(it.version, s.i64(2));
        VORLA_TRY(it.reason, s.text(3));
        VORLA_TRY(it.created_at, s.text(4));
        VORLA_TRY(it.bytes, s.i64(5));
        VORLA_TRY(it.label, s.text(6));
        VORLA_TRY(it.pinned, s.i64(7));
        return it;
    });
}

Status unpin(Conn& c, std::int64_t snapshot_id) {
    auto run = [&]() -> Status {
        VORLA_TRY(auto st, c.prepare("UPDATE bid_snapshot SET pinned=?, label='' WHERE id=?"));
        st.bind_all(kPinNone, snapshot_id);
        return st.run();
    };
    if (auto s = run(); !s) return err("取消命名失败: " + s.error());
    return {};
}

Result<std::int64_t> restore(Conn& c, std::int64_t document_id, std::int64_t snapshot_id) {
    VORLA_TRY(std::string body, content_of(c, document_id, snapshot_id));
    return bid::save_content(c, document_id, body, std::nullopt, bid::kReasonRestore);
}

// ---- chapters --------------------------------------------------------------

std::optional<std::size_t> next_heading_start(std::string_view html, std::string_view level, std::size_t from) {
    std::string open = "<" + std::string(level);
    while (from < html.size()) {
        size_t p = html.find(open, from);
        if (p == std::string_view::npos) return std::nullopt;
        size_t after = p + open.size();
        if (after < html.size() && (html[after] == '>' || html[after] == ' ')) return p;
        from = p + 1;
    }
    return std::nullopt;
}

bool has_heading(std::string_view html, std::string_view level) {
    return next_heading_start(html, level, 0).has_value();
}

std::vector<SnapshotChapter> split_chapters(std::string_view html) {
    std::string_view level = has_heading(html, "h1") ? "h1" : has_heading(html, "h2") ? "h2" : "";
    if (level.empty()) return {{kPreChapterTitle, std::string(html)}};
    std::vector<size_t> starts;
    for (auto p = next_heading_start(html, level, 0); p; p = next_heading_start(html, level, *p + 1))
        starts.push_back(*p);
    std::vector<SnapshotChapter> out;
    if (starts.front() > 0) out.push_back({kPreChapterTitle, std::string(html.substr(0, starts.front()))});
    std::string close = "</" + std::string(level) + ">";
    for (size_t i = 0; i < starts.size(); ++i) {
        size_t end = i + 1 < starts.size() ? starts[i + 1] : html.size();
        auto slice = html.substr(starts[i], end - starts[i]);
        std::string title;
        size_t ct = slice.find(close);
        if (ct != std::string_view::npos) title = util::trim_ws_copy(dedup::html_to_text(slice.substr(0, ct)));
        out.push_back({std::move(title), std::string(slice)});
    }
    return out;
}

std::string squeezed_text(std::string_view html) { return squeeze_ws(dedup::html_to_text(html)); }

std::size_t visible_chars(std::string_view html) { return util::utf8_length(squeezed_text(html)); }

namespace {
// The k-th chapter titled like chapters[i] (k = earlier chapters with that title).
iter::TitleKey occurrence_key(const std::vector<SnapshotChapter>& chapters, size_t i) {
    size_t k = 0;
    for (size_t j = 0; j < i; ++j)
        if (chapters[j].title == chapters[i].title) ++k;
    return {chapters[i].title, k};
}
}  // namespace

std::vector<ChapterDiff> compare_chapters(std::string_view old_body, std::string_view current_body) {
    auto olds = split_chapters(old_body);
    auto curs = split_chapters(current_body);
    std::vector<ChapterDiff> rows;
    for (size_t i = 0; i < curs.size(); ++i) {
        ChapterDiff d;
        d.title = curs[i].title;
        d.after_chars = static_cast<std::int64_t>(visible_chars(curs[i].html));
        auto partner = iter::find_title_occurrence(olds, 0, occurrence_key(curs, i));
        if (partner) {
            d.status = squeezed_text(olds[*partner].html) == squeezed_text(curs[i].html) ? "same" : "changed";
            d.before_chars = static_cast<std::int64_t>(visible_chars(olds[*partner].html));
        } else {
            d.status = "added";
        }
        rows.push_back(std::move(d));
    }
    for (size_t j = 0; j < olds.size(); ++j) {
        if (iter::find_title_occurrence(curs, 0, occurrence_key(olds, j))) continue;
        ChapterDiff d{olds[j].title, "removed", static_cast<std::int64_t>(visible_chars(olds[j].html)), 0};
        size_t at = 0;
        for (size_t k = j; k-- > 0;) {
            auto it = std::find_if(rows.begin(), rows.end(), [&](const ChapterDiff& r) {
                return r.title == olds[k].title && r.status != "removed";
            });
            if (it != rows.end()) {
                at = static_cast<size_t>(it - rows.begin()) + 1;
                break;
            }
        }
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(d));
    }
    return rows;
}

Result<std::vector<ChapterDiff>> chapters(Conn& c, std::int64_t document_id, std::int64_t snapshot_id) {
    VORLA_TRY(std::string old_body, content_of(c, document_id, snapshot_id));
    VORLA_TRY(std::string cur, read_current_body(c, document_id));
    return compare_chapters(old_body, cur);
}

std::optional<std::string> body_with_chapter(std::string_view old_body, std::string_view current_body,
                                             std::string_view title) {
    auto olds = split_chapters(old_body);
    auto oi = std::find_if(olds.begin(), olds.end(), [&](const SnapshotChapter& c) { return c.title == title; });
    if (oi == olds.end()) return std::nullopt;
    auto curs = split_chapters(current_body);
    auto ci = std::find_if(curs.begin(), curs.end(), [&](const SnapshotChapter& c) { return c.title == title; });
    if (ci != curs.end()) {
        *ci = *oi;
    } else {
        auto at = curs.end();
        for (auto next = oi + 1; next != olds.end() && at == curs.end(); ++next)
            at = std::find_if(curs.begin(), curs.end(),
                              [&](const SnapshotChapter& c) { return c.title == next->title; });
        curs.insert(at, *oi);
    }
    std::string out;
    for (const auto& ch : curs) out += ch.html;
    return out;
}

Result<std::int64_t> restore_chapter(Conn& c, std::int64_t document_id, std::int64_t snapshot_id,
                                     std::string_view title, std::int64_t expected_version) {
    VORLA_TRY(std::string old_body, content_of(c, document_id, snapshot_id));
    VORLA_TRY(std::string cur, read_current_body(c, document_id));
    auto body = body_with_chapter(old_body, cur, title);
    if (!body) return err("旧版本里没有「" + std::string(title) + "」这一章");
    if (auto p = pin_current(c, document_id, "按章恢复「" + std::string(title) + "」前", kPinAuto); !p)
        spdlog::warn("按章恢复前存版本失败（继续恢复）：{}", p.error());
    return bid::save_content(c, document_id, *body, expected_version, bid::kReasonRestore);
}

// ---- clean-up and reorder ------------------------------------------------------

std::string body_without_orphans(std::string_view outline_json, std::string_view html) {
    auto chs = precheck::body_chapters(outline_json, html);
    if (chs.empty()) return std::string(html);
    std::string out(html.substr(0, chs.front().offset));
    for (size_t i = 0; i < chs.size(); ++i) {
        size_t end = i + 1 < chs.size() ? chs[i + 1].offset : html.size();
        if (!chs[i].orphan) out.append(html.substr(chs[i].offset, end - chs[i].offset));
    }
    return out;
}

std::string body_in_outline_order(std::string_view outline_json, std::string_view html) {
    auto chs = precheck::chapter_order(outline_json, html);
    if (chs.empty()) return std::string(html);
    struct Piece {
        std::optional<size_t> key;
        std::string_view span;
    };
    std::vector<Piece> pieces;
    std::optional<size_t> key;
    for (size_t i = 0; i < chs.size(); ++i) {
        if (chs[i].position) key = chs[i].position;
        size_t end = i + 1 < chs.size() ? chs[i + 1].offset : html.size();
        pieces.push_back({key, html.substr(chs[i].offset, end - chs[i].offset)});
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (!a.key || !b.key) return !a.key && b.key;
        return *a.key < *b.key;
    });
    std::string out(html.substr(0, chs.front().offset));
    for (const auto& p : pieces) {
        auto span = trim_end_ws(p.span);
        if (!out.empty() && out.back() != '\n' && (span.empty() || span.front() != '\n')) out.push_back('\n');
        out.append(span);
    }
    return out;
}

Result<std::vector<std::string>> remove_orphan_chapters(Conn& c, std::int64_t project_id, std::string_view doc_type) {
    VORLA_TRY(auto doc, bid::get_or_create(c, project_id, doc_type));
    auto titles = precheck::orphan_chapters(doc.outline_json, doc.content);
    if (titles.empty()) return titles;
    std::string body = body_without_orphans(doc.outline_json, doc.content);
    VORLA_CHECK(bid::save_content(c, doc.id, body, doc.version, bid::kReasonCleanup));
    return titles;
}

Result<std::vector<std::string>> reorder_chapters(Conn& c, std::int64_t project_id, std::string_view doc_type) {
    VORLA_TRY(auto doc, bid::get_or_create(c, project_id, doc_type));
    if (precheck::reorder_plan(doc.outline_json, doc.content).empty()) return std::vector<std::string>{};
    std::string body = body_in_outline_order(doc.outline_json, doc.content);
    VORLA_CHECK(bid::save_content(c, doc.id, body, doc.version, bid::kReasonReorder));
    std::vector<std::string> out;
    for (auto& p : precheck::chapter_order(doc.outline_json, body))
        if (p.position) out.push_back(p.title);
    return out;
}

}  // namespace telka_desktop_lib::store::snapshot
