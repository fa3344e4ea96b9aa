// The parse result record: vocabularies, score texts, matching keys, anchors,
// the row mapper, the listings (with override marks) and the JSON form.
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "json/json_write.hpp"
#include "store/records/parse.hpp"
#include "store/database/rows.hpp"
#include "store/rules/text_steps.hpp"
#include "json/json_read.hpp"

namespace telka_desktop_lib::store::parse {

namespace ts = textsteps;
namespace json = ipc::json;

namespace {

constexpr const char* kNoRows = "Query returned no rows";

// The full lower-case mapping of one character (it may be several), taken
// character by character so that no neighbour changes the result.
void append_lower(std::string& out, char32_t c) {
    if (c < 0x80) {
        if (c >= U'A' && c <= U'Z') c += 32;
        out += static_cast<char>(c);
        return;
    }
    // CJK symbols, kana, ideographs and Hangul have no case: most of a Chinese
    // title, kept without a call into ICU for each character.
    if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3)) {
        util::utf8_append(out, c);
        return;
    }
    UChar src[2];
    int32_t n = 0;
    UBool err = false;
    U16_APPEND(src, n, 2, static_cast<UChar32>(c), err);
    UChar dst[8];
    UErrorCode st = U_ZERO_ERROR;
    int32_t len = u_strToLower(dst, 8, src, n, "", &st);
    if (err || U_FAILURE(st) || len > 8) {
        util::utf8_append(out, c);
        return;
    }
    for (int32_t i = 0; i < len;) {
        UChar32 cp;
        U16_NEXT(dst, i, len, cp);
        util::utf8_append(out, static_cast<char32_t>(cp));
    }
}

bool is_epsilon_whole(double v) { return std::fabs(v - std::trunc(v)) < std::numeric_limits<double>::epsilon(); }

}  // namespace

// ---- vocabularies -------------------------------------------------------------

const std::array<Category, 6>& categories() {
    static const std::array<Category, 6> table = {{{"basic", "基本信息"},
                                                   {"qualification", "资格审查"},
                                                   {"scoring", "评审标准（评分点）"},
                                                   {"invalid", "无效标与废标项"},
                                                   {"docReq", "投标文件要求"},
                                                   {"materials", "应标需提交材料"}}};
    return table;
}

bool is_category(std::string_view key) {
    for (const auto& c : categories())
        if (key == c.key) return true;
    return false;
}

// ---- score texts --------------------------------------------------------------

std::string extra_score(std::string_view extra_json) {
    if (extra_json.empty()) return "-";
    // No member can be named "score" without these letters or an escape.
    if (extra_json.find("score") == std::string_view::npos && extra_json.find('\\') == std::string_view::npos)
        return "-";
    auto j = json::parse_or_discarded(extra_json);
    if (j.is_discarded() || !j.is_object() || j.empty()) return "-";
    auto it = j.find("score");
    if (it == j.end() || it->is_null()) return "-";
    if (it->is_string()) return it->get<std::string>();
    json::Writer w;
    w.value(*it);
    return w.text();
}

std::vector<double> find_numbers(std::string_view text) {
    std::vector<double> out;
    std::string buf;
    auto finish = [&]() {
        if (buf.empty()) return;
        std::string t = buf;
        if (t.back() == '.') t.pop_back();
        double v = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (r.ec == std::errc() && r.ptr == t.data() + t.size()) out.push_back(v);
        buf.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            buf += c;
            ++i;
        } else if (c == '.') {
            if (!buf.empty()) {
                if (buf.find('.') == std::string::npos) buf += '.';
                else finish();
                ++i;
            } else {
                while (i < text.size() && text[i] == '.') ++i;
                if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                    buf += text[i];
                    ++i;
                } else if (i < text.size()) {
                    util::utf8_next(text, i);  // consumed, nothing starts
                }
            }
        } else {
            finish();
            util::utf8_next(text, i);
        }
    }
    finish();
    return out;
}

std::string number_display(double v) {
    if (is_epsilon_whole(v)) {
        if (v >= 9.223372036854775807e18) return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (v <= -9.223372036854775808e18) return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(v));
    }
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::string score_display(double v, std::string_view unit) {
    return number_display(v) + (unit == "percent" ? "%" : "分");
}

ScoreRange parse_score_text(std::string_view text) {
    ScoreRange r;
    r.raw = util::trim_ws_copy(text);
    if (r.raw.empty() || r.raw == "-") {
        r.display = "待人工核";
        r.needs_review = true;
        return r;
    }
    std::string unit = (ts::contains(r.raw, "%") || ts::contains(r.raw, "％")) ? "percent" : "point";
    auto nums = find_numbers(r.raw);
    if (nums.empty()) {
        r.display = "待人工核（原文：" + r.raw + "）";
        r.needs_review = true;
        return r;
    }
    r.unit = unit;
    double lo = nums[0], hi = nums[0];
    for (double v : nums) lo = std::min(lo, v), hi = std::max(hi, v);
    r.min = lo;
    r.max = hi;
    if (nums.size() == 1) r.display = score_display(lo, unit);
    else r.display = number_display(lo) + "~" + score_display(hi, unit);
    return r;
}

// ---- keys, anchors, labels ------------------------------------------------------

std::string match_key(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        // U+4000 to U+9FFF (most of a Chinese title) is neither blank, nor a
        // mark, nor cased: its three bytes are kept as they are.
        if (p[i] >= 0xE4 && p[i] <= 0xE9 && text.size() - i >= 3 && (p[i + 1] & 0xC0) == 0x80 &&
            (p[i + 2] & 0xC0) == 0x80) {
            out.append(text.data() + i, 3);
            i += 3;
            continue;
        }
        char32_t c = util::utf8_next(text, i);
        if (util::is_white_space(c) || c == U',' || c == U'.' || c == U':' || c == U'、' || c == U'。' ||
            c == U'，' || c == U'：')
            continue;
        append_lower(out, c);
    }
    return out;
}

std::string anchor_kind(std::string_view file_name, std::string_view text_kind) {
    if (!text_kind.empty()) return util::lower_ascii(text_kind) == "docx" ? "segment" : "page";
    std::string lower = util::lower_ascii(file_name);
    if (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".docx") == 0) return "segment";
    return "page";
}

std::string anchor_label(std::string_view kind, std::optional<std::int64_t> page) {
    if (!page) return {};
    if (kind == "segment") return "约第 " + std::to_string(*page) + " 段";
    return "P." + std::to_string(*page);
}

std::string status_label(std::string_view status, std::string_view source) {
    std::string st = status == "doubt" ? "存疑" : status == "confirmed" ? "已确认" : "AI抽取";
    if (source == "ai") return st;
    std::string src = source == "ocr" ? "OCR识别" : source == "manual" ? "人工新增" : source == "edited" ? "人工修改" : "AI抽取";
    return st + "·" + src;
}

std::string review_label(const ParseResult& r) {
    auto extra = json::parse_or_discarded(r.extra_json);
    std::string rule, fact_source, other;
    if (extra.is_object()) {
        if (auto it = extra.find("rule"); it != extra.end() && it->is_string()) rule = it->get<std::string>();
        if (auto it = extra.find("factSource"); it != extra.end() && it->is_string()) fact_source = it->get<std::string>();
        if (auto it = extra.find("otherValue"); it != extra.end() && it->is_string()) other = it->get<std::string>();
    }
    bool by_rules = rule == "w14-fatal" || (rule == "w14-fact" && fact_source != "llm");
    if (!by_rules) return status_label(r.confirm_status, r.source);
    std::string out = r.confirm_status == "doubt" ? "存疑·" : r.confirm_status == "confirmed" ? "已确认·" : "";
    out += "规则识别";
    if (fact_source == "both") out += "·模型相同";
    else if (fact_source == "conflict") out += "·模型给出「" + other + "」";
    if (r.source == "ocr") out += "·OCR识别";
    else if (r.source == "edited") out += "·人工修改";
    return out;
}

// ---- rows -------------------------------------------------------------------------

// By position, in the order of kResultColumns (looking each column up by name
// was a seventh of a long list).
Result<ParseResult> map_row(const Stmt& st) {
    ParseResult r;
    VORLA_TRY(r.id, st.i64(0));
    VORLA_TRY(r.project_id, st.i64(1));
    VORLA_TRY(r.file_id, rows::opt_i64_at(st, 2));
    VORLA_TRY(r.category, st.text(3));
    VORLA_TRY(r.title, st.text(4));
    VORLA_TRY(r.content, st.text(5));
    VORLA_TRY(r.extra_json, st.text(6));
    VORLA_TRY(r.source_page, rows::opt_i64_at(st, 7));
    VORLA_TRY(r.confirm_status, st.text(8));
    VORLA_TRY(r.source, st.text(9));
    VORLA_TRY(r.source_quote, st.text(10));
    VORLA_TRY(r.conflict_note, st.text(11));
    VORLA_TRY(r.created_at, st.text(12));
    VORLA_TRY(r.updated_at, st.text(13));
    r.score_norm = score_norm_of(r.extra_json);
    r.anchor_label = anchor_label("page", r.source_page);
    return r;
}

Result<std::vector<ParseResult>> list_results(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare(std::string("SELECT ") + kResultColumns +
                                 " FROM parse_result WHERE project_id=? ORDER BY category, id"));
    st.bind(1, project_id);
    std::vector<ParseResult> out;
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return out;
        VORLA_TRY(ParseResult r, map_row(st));
        out.push_back(std::move(r));
    }
}

Result<ParseResult> get_item(Conn& c, std::int64_t id) {
    const std::string prefix = "读取解析条目失败: ";
    auto st = c.prepare(std::string("SELECT ") + kResultColumns + " FROM parse_result WHERE id=?");
    if (!st.ok()) return err(prefix + st.error());
    st->bind(1, id);
    auto row = st->step();
    if (!row.ok()) return err(prefix + row.error());
    if (!*row) return err(prefix + kNoRows);
    auto mapped = map_row(*st);
    if (!mapped.ok()) return err(prefix + mapped.error());
    ParseResult r = std::move(mapped).value();
    if (r.file_id) {
        VORLA_TRY(Stmt fs, c.prepare("SELECT file_name, text_kind FROM tender_file WHERE id=?"));
        fs.bind(1, *r.file_id);
        VORLA_TRY(bool found, fs.step());
        if (found) {
            VORLA_TRY(std::string name, fs.text(0));
            VORLA_TRY(std::string kind, fs.text(1));
            r.anchor_kind = anchor_kind(name, kind);
        }
    }
    r.anchor_label = anchor_label(r.anchor_kind, r.source_page);
    return r;
}

namespace {

// Groups the items by category and matching key of the title; in a group of
// two or more whose highest rank is held by exactly one item, every other item
// is marked as overridden by it. `file_of` gives a file's name and role.
template <class Item, class FileOf>
void mark_superseded(std::vector<Item>& items, const std::vector<int>& rank, FileOf&& file_of) {
    std::unordered_map<std::string, std::vector<std::size_t>> groups;
    std::vector<std::string> order;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string k = match_key(items[i].title);
        if (k.empty()) continue;
        std::string gk = items[i].category + '\x01' + k;
        auto [it, fresh] = groups.try_emplace(gk);
        if (fresh) order.push_back(gk);
        it->second.push_back(i);
    }
    for (const auto& gk : order) {
        const auto& g = groups[gk];
        if (g.size() < 2) continue;
        int top = 0;
        for (auto i : g) top = std::max(top, rank[i]);
        if (top == 0) continue;
        std::size_t holders = 0, winner = 0;
        for (auto i : g)
            if (rank[i] == top) ++holders, winner = i;
        if (holders != 1) continue;
        auto [name, role] = file_of(*items[winner].file_id);
        std::string note = "已被「" + std::string(name) + "」（" + (role == "qa" ? "答疑澄清" : "补遗") +
                           "）中的同名条目覆盖，请以那一条为准";
        for (auto i : g) {
            if (i == winner) continue;
            items[i].superseded_by = items[winner].id;
            items[i].superseded_note = note;
        }
    }
}

}  // namespace

namespace {

// A file of the project as the listing uses it.
struct ListedFile {
    std::string role, name, anchor;
};

int rank_of_role(std::string_view role) { return role == "qa" ? 2 : role == "addendum" ? 1 : 0; }

// The project's files, only the columns used here: a file's row also holds its
// layout report and ledgers, often megabytes of JSON.
Result<std::unordered_map<std::int64_t, ListedFile>> listed_files(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT id, file_role, file_name, text_kind FROM tender_file WHERE project_id=?"));
    st.bind(1, project_id);
    std::unordered_map<std::int64_t, ListedFile> out;
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return out;
        VORLA_TRY(std::int64_t id, st.i64(0));
        ListedFile f;
        VORLA_TRY(f.role, st.text(1));
        VORLA_TRY(f.name, st.text(2));
        VORLA_TRY(std::string_view kind, st.text_view(3));
        f.anchor = anchor_kind(f.name, kind);
        out.emplace(id, std::move(f));
    }
}

// Marks the overridden items of `items` (ParseResult or a lighter record with
// the same names), given the project's files.
template <class Item>
void mark_by_files(std::vector<Item>& items, std::unordered_map<std::int64_t, ListedFile>& files) {
    std::vector<int> rank(items.size(), 0);
    bool any_ranked = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].file_id) continue;
        auto it = files.find(*items[i].file_id);
        if (it != files.end()) rank[i] = rank_of_role(it->second.role);
        any_ranked = any_ranked || rank[i] > 0;
    }
    // Without an item from an addendum or a Q&A file no group can be marked.
    if (!any_ranked) return;
    mark_superseded(items, rank, [&](std::int64_t file_id) -> std::pair<std::string_view, std::string_view> {
        const auto& f = files[file_id];
        return {f.name, f.role};
    });
}

}  // namespace

Result<std::vector<ParseResult>> list_with_supersede(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto items, list_results(c, project_id));
    VORLA_TRY(auto files, listed_files(c, project_id));
    mark_by_files(items, files);
    for (auto& r : items) {
        if (r.file_id) {
            auto it = files.find(*r.file_id);
            if (it != files.end()) r.anchor_kind = it->second.anchor;
        }
        r.anchor_label = anchor_label(r.anchor_kind, r.source_page);
    }
    return items;
}

// ---- JSON ---------------------------------------------------------------------------

namespace {
void write_opt(json::Writer& w, const std::optional<std::int64_t>& v) {
    if (v) w.value(*v);
    else w.null();
}
void write_opt(json::Writer& w, const std::optional<double>& v) {
    if (v) w.value(*v);
    else w.null();
}

// Writes a ParseResult, or a row read in place with the same member names.
template <class R>
void write_result(json::Writer& w, const R& r) {
    w.begin_object();
    w.key("id"), w.value(r.id);
    w.key("projectId"), w.value(r.project_id);
    w.key("fileId"), write_opt(w, r.file_id);
    w.key("category"), w.value(r.category);
    w.key("title"), w.value(r.title);
    w.key("content"), w.value(r.content);
    w.key("extraJson"), w.value(r.extra_json);
    w.key("sourcePage"), write_opt(w, r.source_page);
    w.key("confirmStatus"), w.value(r.confirm_status);
    w.key("source"), w.value(r.source);
    w.key("sourceQuote"), w.value(r.source_quote);
    w.key("conflictNote"), w.value(r.conflict_note);
    w.key("createdAt"), w.value(r.created_at);
    w.key("updatedAt"), w.value(r.updated_at);
    w.key("supersededBy"), write_opt(w, r.superseded_by);
    w.key("supersededNote"), w.value(r.superseded_note);
    w.key("anchorKind"), w.value(r.anchor_kind);
    w.key("scoreNorm");
    w.begin_object();
    w.key("min"), write_opt(w, r.score_norm.min);
    w.key("max"), write_opt(w, r.score_norm.max);
    w.key("unit"), w.value(r.score_norm.unit);
    w.key("display"), w.value(r.score_norm.display);
    w.key("needsReview"), w.value(r.score_norm.needs_review);
    w.key("raw"), w.value(r.score_norm.raw);
    w.end_object();
    w.key("anchorLabel"), w.value(r.anchor_label);
    w.end_object();
}
}  // namespace

std::string serialize_result(const ParseResult& r) {
    json::Writer w;
    write_result(w, r);
    return std::move(w).take();
}

std::string serialize_results(const std::vector<ParseResult>& list) {
    json::Writer w;
    size_t estimate = 2;
    for (const auto& r : list)
        estimate += 480 + r.category.size() + r.title.size() + r.content.size() + r.extra_json.size() +
                    r.source_quote.size() + r.conflict_note.size() + r.superseded_note.size() + r.score_norm.raw.size() +
                    r.score_norm.display.size();
    w.reserve(estimate + estimate / 16);
    w.begin_array();
    for (const auto& r : list) write_result(w, r);
    w.end_array();
    return std::move(w).take();
}

namespace {

// What the override marks need of a listed item, and where it starts in the text.
struct MarkedItem {
    std::int64_t id = 0;
    std::optional<std::int64_t> file_id;
    std::string category, title;
    std::optional<std::int64_t> superseded_by;
    std::string superseded_note;
    size_t at = 0;
};

// One row of the list, read in place: the texts point into the statement's row,
// checked there (strict reads), so the writer takes their bytes as they are.
struct RowInPlace {
    using Text = json::CheckedUtf8;
    std::int64_t id = 0, project_id = 0;
    std::optional<std::int64_t> file_id;
    Text category, title, content, extra_json;
    std::optional<std::int64_t> source_page;
    Text confirm_status, source, source_quote, conflict_note, created_at, updated_at;
    std::optional<std::int64_t> superseded_by;
    std::string_view superseded_note;
    std::string_view anchor_kind = "page";
    ScoreRange score_norm;
    std::string anchor_label;
};

// The same strict reads as map_row, by the same positions, without copies.
Status read_in_place(const Stmt& st, RowInPlace& r) {
    auto text = [&](int i, RowInPlace::Text& out) -> Status {
        VORLA_TRY(out.text, st.text_view(i));
        return {};
    };
    VORLA_TRY(r.id, st.i64(0));
    VORLA_TRY(r.project_id, st.i64(1));
    VORLA_TRY(r.file_id, rows::opt_i64_at(st, 2));
    VORLA_CHECK(text(3, r.category));
    VORLA_CHECK(text(4, r.title));
    VORLA_CHECK(text(5, r.content));
    VORLA_CHECK(text(6, r.extra_json));
    VORLA_TRY(r.source_page, rows::opt_i64_at(st, 7));
    VORLA_CHECK(text(8, r.confirm_status));
    VORLA_CHECK(text(9, r.source));
    VORLA_CHECK(text(10, r.source_quote));
    VORLA_CHECK(text(11, r.conflict_note));
    VORLA_CHECK(text(12, r.created_at));
    VORLA_CHECK(text(13, r.updated_at));
    return {};
}

}  // namespace

Result<std::string> list_json(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto files, listed_files(c, project_id));
    const bool can_override =
        std::any_of(files.begin(), files.end(), [](const auto& f) { return rank_of_role(f.second.role) > 0; });
    VORLA_TRY(Stmt st, c.prepare(std::string("SELECT ") + kResultColumns +
                                 " FROM parse_result WHERE project_id=? ORDER BY category, id"));
    st.bind(1, project_id);
    json::Writer w;
    // Sized from the row count and the first rows' length, so the text is not
    // copied over as it grows.
    VORLA_TRY(auto count, c.query_i64("SELECT COUNT(*) FROM parse_result WHERE project_id=" + std::to_string(project_id)));
    const size_t rows_total = static_cast<size_t>(std::max<int64_t>(count.value_or(0), 0));
    constexpr size_t kSizingRows = 32;
    size_t rows_seen = 0;
    w.reserve(64 * 1024);
    w.begin_array();
    // Every row is written unmarked as it is read; what the marks need of it
    // (and where it starts in the text) is kept when a file can override.
    std::vector<MarkedItem> marks;
    RowInPlace r;
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_CHECK(read_in_place(st, r));
        r.anchor_kind = "page";
        if (r.file_id) {
            auto it = files.find(*r.file_id);
            if (it != files.end()) r.anchor_kind = it->second.anchor;
        }
        r.score_norm = score_norm_of(r.extra_json.text);
        r.anchor_label = anchor_label(r.anchor_kind, r.source_page);
        if (can_override)
            marks.push_back(
                {r.id, r.file_id, std::string(r.category.text), std::string(r.title.text), {}, {}, w.text().size()});
        write_result(w, r);
        if (++rows_seen == kSizingRows && rows_total > kSizingRows)
            w.reserve(w.text().size() / kSizingRows * rows_total * 9 / 8 + 4096);
    }
    w.end_array();
    std::string text = std::move(w).take();
    if (marks.empty()) return text;
    mark_by_files(marks, files);
    // The marked rows get their mark in place of the empty one. Inside a JSON
    // string every quote is escaped, so the first unescaped key of that name
    // after a row's start is the row's own.
    static constexpr std::string_view kUnmarked = ",\"supersededBy\":null,\"supersededNote\":\"\"";
    std::string out;
    size_t copied = 0;
    for (const auto& m : marks) {
        if (!m.superseded_by) continue;
        size_t slot = text.find(kUnmarked, m.at);
        if (slot == std::string::npos) return err("解析条目列表写出失败：找不到覆盖标记的位置");
        if (out.empty()) out.reserve(text.size() + text.size() / 8);
        out.append(text, copied, slot - copied);
        json::Writer mark;
        mark.begin_object();
        mark.key("supersededBy"), mark.value(*m.superseded_by);
        mark.key("supersededNote"), mark.value(m.superseded_note);
        mark.end_object();
        std::string_view members(mark.text());
        out += ',';
        out.append(members.substr(1, members.size() - 2));
        copied = slot + kUnmarked.size();
    }
    if (out.empty()) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace telka_desktop_lib::store::parse
