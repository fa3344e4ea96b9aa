/*
 * Condenses a project's drawing index, drawing text and bill workbooks into one length-limited
 * text. The work has two stages: digest_inputs collects everything the database holds, then
 * compose_digest opens the workbooks and lays out the blocks without a connection. Each workbook
 * passes through read_sheets, which turns cells into strings, and workbook_digest, which adds up
 * items per trade. The parts have their own character limits and the joined text is cut once more
 * at the end. A database failure is returned as an error, while a workbook that cannot be read is
 * logged and skipped.
 */
#include "store/materials/digest.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "jobs/pools.hpp"
#include "store/records/materials.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::materials {

namespace {

// These two limits apply to each trade's line, not to the whole workbook.
constexpr std::size_t kMaxItemsShown = 14;
constexpr std::size_t kMaxSectionsShown = 12;
// Counted in characters, not bytes; a longer text standing alone in a row is not taken as a
// section heading.
constexpr std::size_t kMaxSectionChars = 20;



// The trade of a bill sheet: the bracketed tail of its name ("…（建筑工程）" -> 建筑工程).
std::string sheet_trade(std::string_view name) {
    // The full-width brackets take several bytes in UTF-8, so brackets are kept as strings and the
    // matched length is remembered.
    static const std::vector<std::string_view> opening{"(", "[", "（", "【"};
    static const std::vector<std::string_view> closing{")", "]", "）", "】"};
    // The empty result makes workbook_digest skip the sheet.
    if (!util::contains(name, "分部分项")) return {};
    // The last opening bracket wins, of whichever kind: "分部分项（一）（建筑工程）" gives 建筑工程.
    size_t best = std::string_view::npos, best_len = 0;
    for (auto o : opening) {
        size_t p = name.rfind(o);
        if (p != std::string_view::npos && (best == std::string_view::npos || p > best)) {
            best = p;
            best_len = o.size();
        }
    }
    if (best == std::string_view::npos) return {};
    std::string_view rest = name.substr(best + best_len);
    for (bool again = true; again;) {
        again = false;
        for (auto o : opening)
            if (rest.substr(0, o.size()) == o) {
                rest.remove_prefix(o.size());
                again = true;
            }
    }
    // npos is the largest size_t, so min() yields the nearest closing bracket and stays npos when
    // there is none; the whole rest is then the trade.
    size_t cut = std::string_view::npos;
    for (auto c : closing) cut = std::min(cut, rest.find(c));
    if (cut != std::string_view::npos) rest = rest.substr(0, cut);
    return util::trim_ws_copy(rest);
}

// A finite number above zero, the whole text read ("1,250" reads as 1250).
bool positive_quantity(std::string_view cell, double& out) {
    std::string t = util::replace_all(util::trim_ws(cell), ",", "");
    // strtod also reads hexadecimal, so without the x and p test "0x10" would pass as 16.
    if (t.empty() || t.find_first_of("xXpP") != std::string::npos) return false;
    const char* s = t.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // Trailing text such as in "12m" leaves end short of the string's end and fails. Infinity and
    // NaN, which strtod accepts as words, fail too. out is written only on success.
    if (end != s + t.size() || !std::isfinite(v) || !(v > 0)) return false;
    out = v;
    return true;
}

// The running total of one item. rows counts the bill rows merged into it, and order is the number
// of the first such row, used to settle ties when sorting.
struct BillItem {
    std::string unit;
    double quantity = 0;
    std::size_t rows = 0, order = 0;
};

// What all sheets of one trade add up to. Items are keyed by name and unit together, so quantities
// in different units are never summed.
struct BillGroup {
    std::string trade;
    std::map<std::pair<std::string, std::string>, BillItem> items;
    std::vector<std::pair<std::string, std::string>> item_keys;  // in creation order
    std::vector<std::string> sections;
};

}  // namespace

// Matched as substrings by drawing_text_lines, so a short word such as 基础 also selects lines where
// it is part of a longer term.
const std::vector<std::string_view>& drawing_keywords() {
    static const std::vector<std::string_view> k{
        "工程概况", "工程名称", "建设地点", "建筑面积", "占地面积", "基底面积", "层数",   "建筑高度", "结构形式",
        "结构类型", "框架",     "剪力墙",   "钢结构",   "混凝土",   "基础",     "抗震",   "设防",     "耐火",
        "防火",     "防水",     "使用年限", "加固",     "碳纤维",   "粘钢",     "植筋",   "灌浆",     "改造前",
        "改造后",   "拆除",     "电梯",     "幕墙",     "屋面",     "外墙",     "节能",   "技术指标", "设计说明"};
    return k;
}

std::string number_text(double v) {
    // Infinities become the int64 limits and NaN becomes "0", so the result is always a plain
    // number.
    if (!std::isfinite(v)) return v > 0 ? std::to_string(std::numeric_limits<std::int64_t>::max())
                                         : std::isnan(v) ? "0" : std::to_string(std::numeric_limits<std::int64_t>::min());
    double r = std::round(v);
    // A value within a millionth of a whole number prints as that number: 2.9999999 gives "3".
    if (std::fabs(v - r) <= 0.000001) {
        // Tested before the cast, because converting a double outside the int64 range is undefined
        // behaviour.
        if (r >= 9.2233720368547758e18) return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (r <= -9.2233720368547758e18) return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(r));
    }
    // Halves round away from zero (0.125 gives 0.13), whatever the binary form.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100.0) / 100.0);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The decimal point stops the zero stripping, so 10.001 goes from "10.00" to "10." and then to
    // "10", never to "1".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Gives header matching and quantity parsing a single form to work on. Float cells are rounded by
// number_text here, so 12.346 enters the later sums as 12.35.
std::string cell_text(const Cell& c) {
    switch (c.kind) {
        case CellKind::Int: return std::to_string(c.i);
        case CellKind::Float: return number_text(c.f);
        case CellKind::Bool: return c.b ? "true" : "false";
        case CellKind::Empty: return {};
        case CellKind::Text:
        case CellKind::Other: return c.text;
    }
    return {};
}

Result<std::vector<SheetRows>> read_sheets(const std::filesystem::path& path) {
    auto book = read_workbook(path);
    if (!book) return err("打开表格失败: " + book.error());
    std::vector<SheetRows> out;
    out.reserve(book->size());
    for (auto& sheet : *book) {
        SheetRows s{std::move(sheet.name), {}};
        s.rows.reserve(sheet.rows.size());
        for (auto& row : sheet.rows) {
            std::vector<std::string> cells;
            cells.reserve(row.size());
            // Empty cells stay as empty strings, which keeps column positions in line with the
            // header row.
            for (const auto& c : row) cells.push_back(cell_text(c));
            s.rows.push_back(std::move(cells));
            // Swapping with an empty vector releases the row's memory at once, which clear() need
            // not do.
            std::vector<Cell>().swap(row);  // the typed cells go as their texts come
        }
        out.push_back(std::move(s));
    }
    return out;
}

bool is_bill_file(std::string_view file_kind, std::string_view file_name) {
    if (file_kind != "purchase_list") return false;
    // Lower-cased first, so "A.XLSX" counts as well.
    std::string ext = util::lower_ascii(util::extension_of(file_name));
    return ext == "xls" || ext == "xlsx" || ext == "xlsm";
}

// Finds the header row of each matching sheet, collects the rows below it into the group of its
// trade, then writes one line per group in the order the trades first appeared.
std::string workbook_digest(const std::vector<SheetRows>& sheets) {
    std::vector<BillGroup> groups;
    std::size_t running = 0;
    for (const auto& sheet : sheets) {
        const std::string trade = sheet_trade(sheet.name);
        if (trade.empty()) continue;
        // The row count stands for "no header found yet" and also ends the search loop once a real
        // index replaces it.
        size_t header = sheet.rows.size();
        size_t name_col = 0, unit_col = 0, qty_col = 0;
        for (size_t r = 0; r < sheet.rows.size() && header == sheet.rows.size(); ++r) {
            // One row must hold all three titles. White space is removed before comparing, so "工 程
            // 量" matches, and the leftmost match of each title is kept.
            std::optional<size_t> n, u, q;
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                std::string t = util::remove_white_space(sheet.rows[r][c]);
                if (!n && t == "项目名称") n = c;
                if (!u && (t == "计量单位" || t == "单位")) u = c;
                if (!q && (t == "工程量" || t == "数量")) q = c;
            }
            if (n && u && q) {
                header = r;
                name_col = *n;
                unit_col = *u;
                qty_col = *q;
            }
        }
        if (header == sheet.rows.size()) continue;
        // Sheets of the same trade share a group, so their items are added together.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const BillGroup& x) { return x.trade == trade; });
        if (g == groups.end()) {
            groups.push_back(BillGroup{trade, {}, {}, {}});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            g = groups.end() - 1;
        }
        for (size_t r = header + 1; r < sheet.rows.size(); ++r) {
            const auto& row = sheet.rows[r];
            // Rows can be shorter than the header row, so each column is checked against the row's
            // size before use.
            if (name_col >= row.size()) continue;
            const std::string name = util::trim_ws_copy(row[name_col]);
            // Subtotals and totals would count the same quantities twice, and a header may be
            // repeated further down the sheet.
            if (name.empty() || util::contains(name, "小计") || util::contains(name, "合计") || name == "项目名称") continue;
            double qty = 0;
            if (qty_col < row.size() && positive_quantity(row[qty_col], qty) && unit_col < row.size()) {
                std::string unit = util::remove_white_space(row[unit_col]);
                // Counts item rows across all sheets, so order follows the reading sequence of the
                // workbook.
                ++running;
                // Two rows of the same name and unit with 10 and 5.5 become one item with quantity
                // 15.5 and rows 2.
                auto key = std::make_pair(name, unit);
                auto it = g->items.find(key);
                if (it == g->items.end()) {
                    it = g->items.emplace(key, BillItem{unit, 0, 0, running}).first;
                    g->item_keys.push_back(key);
                }
                it->second.quantity += qty;
                it->second.rows += 1;
                continue;
            }
            // A row without a usable quantity is a section heading only if nothing but its name
            // cell is filled. A named row with quantity "0" is therefore neither an item nor a
            // heading.
            bool others_blank = true;
            for (size_t c = 0; c < row.size() && others_blank; ++c)
                if (c != name_col && !util::is_blank(row[c])) others_blank = false;
            if (others_blank && util::utf8_length(name) <= kMaxSectionChars &&
                std::find(g->sections.begin(), g->sections.end(), name) == g->sections.end())
                g->sections.push_back(name);
        }
    }

    std::string text;
    std::size_t text_chars = 0;
    for (const auto& g : groups) {
        // A trade for which only headings were found gets no line.
        if (g.items.empty()) continue;
        std::vector<const std::pair<const std::pair<std::string, std::string>, BillItem>*> items;
        for (const auto& kv : g.items) items.push_back(&kv);
        // Items found in the most rows come first, and ties go to the one seen first. The map
        // itself is sorted by name, so order is what restores the reading sequence.
        std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) {
            if (a->second.rows != b->second.rows) return a->second.rows > b->second.rows;
            return a->second.order < b->second.order;
        });
        std::string list;
        for (size_t i = 0; i < items.size() && i < kMaxItemsShown; ++i) {
            if (i) list += "；";
            list += items[i]->first.first + " " + number_text(items[i]->second.quantity) + items[i]->second.unit;
        }
        std::string sections;
        if (!g.sections.empty()) {
            sections = "分部：";
            for (size_t i = 0; i < g.sections.size() && i < kMaxSectionsShown; ++i)
                sections += (i ? "、" : "") + g.sections[i];
            sections += "。";
        }
        // The count covers all distinct items, while the list stops at the limit: 20 items are
        // announced as 20 with 14 written out.
        std::string line = "· " + g.trade + "（" + std::to_string(g.items.size()) + " 项清单）：" + sections +
                           "主要项目：" + list + "\n";
        std::size_t line_chars = util::utf8_length(line);
        // Lines are taken whole or not at all, and the first that does not fit ends the list even
        // if a later one would. The closing note is not counted against the limit.
        if (text_chars + line_chars > kWorkbookChars) {
            text += "· （其余专业从略）\n";
            break;
        }
        text += line;
        text_chars += line_chars;
    }
    // Steps back over UTF-8 continuation bytes to the start of the last character, so that a
    // multi-byte blank is recognised and erased whole.
    while (!text.empty()) {
        // Trailing white space goes (line feeds and any Unicode blank).
        size_t i = text.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
        size_t j = i;
        char32_t cp = util::utf8_next(text, j);
        if (!util::is_white_space(cp)) break;
        text.erase(i);
    }
    return text;
}

std::string drawing_text_lines(std::string_view text) {
    std::vector<std::string> taken_lines;
    std::set<std::string> seen;
    std::string current, previous;
    std::size_t total = 0;
    size_t start = 0;
    // start becomes size + 1 after the last line, which ends the loop; text after the final line
    // feed is still handled.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool last = nl == std::string_view::npos;
        start = last ? text.size() + 1 : nl + 1;
        constexpr std::string_view kOpen = "【", kClose = "】";
        // A line wholly inside 【】 names the source of the lines below it. It is only remembered
        // here and written when one of those lines is taken.
        if (line.size() >= kOpen.size() + kClose.size() && line.substr(0, kOpen.size()) == kOpen &&
            line.substr(line.size() - kClose.size()) == kClose) {
            current = std::string(line.substr(kOpen.size(), line.size() - kOpen.size() - kClose.size()));
            continue;
        }
        bool keyword = std::any_of(drawing_keywords().begin(), drawing_keywords().end(),
                                   [&](std::string_view k) { return util::contains(line, k); });
        // Repeats are dropped across the whole text, even under a different heading.
        if (!keyword || seen.count(std::string(line))) continue;
        // The heading is written once per run of taken lines. Both names start empty, so lines
        // before the first heading get none.
        std::string header = current != previous ? "【" + current + "】" : std::string();
        std::size_t add = util::utf8_length(header) + util::utf8_length(line);
        // Checked before anything is added, so a heading never stands without its line. The first
        // line that does not fit ends the excerpt. Joining line feeds are not counted.
        if (total + add > kDigestDrawingChars) break;
        if (!header.empty()) taken_lines.push_back(header);
        taken_lines.emplace_back(line);
        seen.insert(std::string(line));
        previous = current;
        total += add;
    }
    std::string out;
    for (size_t i = 0; i < taken_lines.size(); ++i) out += (i ? "\n" : "") + taken_lines[i];
    return out;
}

Result<DigestInputs> digest_inputs(Conn& c, std::int64_t project_id) {
    DigestInputs in;
    VORLA_TRY(auto files, tender::list_files(c, project_id));
    VORLA_TRY(in.drawing_index, get_drawing_index(c, project_id));
    VORLA_TRY(in.drawing_text, get_drawing_text(c, project_id));
    for (const auto& f : files)
        if (is_bill_file(f.file_kind, f.file_name)) in.bills.emplace_back(f.file_name, f.file_path);
    return in;
}

// Block order matters, because the final cut removes from the end: the drawing index and text are
// kept ahead of the bills.
std::string compose_digest(const DigestInputs& in) {
    std::vector<std::string> blocks;
    if (!util::is_blank(in.drawing_index))
        blocks.push_back("《图纸目录》（楼栋 / 单体名称以此为准，不要另编）\n" +
                         util::take_chars(in.drawing_index, kDigestIndexChars));
    if (std::string lines = drawing_text_lines(in.drawing_text); !lines.empty())
        blocks.push_back(
            "《图纸文字摘录》（从 dwg / dxf 图纸里读出，可能夹杂个别错字；做法、数字以此为准，读不出的不要编）\n" + lines);
    for (const auto& [name, path] : in.bills) {
        auto sheets = read_sheets(path);
        if (!sheets) {
            spdlog::warn("工程量清单《{}》读取失败，跳过：{}", name, sheets.error());
            continue;
        }
        std::string text = workbook_digest(*sheets);
        if (!text.empty()) blocks.push_back("《" + name + "》\n" + text);
    }
    std::string out;
    for (size_t i = 0; i < blocks.size(); ++i) out += (i ? "\n" : "") + blocks[i];
    // The blocks' own limits together exceed kDigestChars, so the whole is cut again. The ellipsis
    // comes on top, giving at most 4501 characters.
    if (util::utf8_length(out) > kDigestChars) out = util::take_chars(out, kDigestChars) + "…";
    return out;
}

Result<std::string> materials_digest(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto in, digest_inputs(c, project_id));
    return compose_digest(in);
}

Result<std::string> materials_digest(const AppDb& db, std::int64_t project_id) {
    DigestInputs in;
    {
        // The inner scope ends the hold on the connection before any workbook is opened, so slow
        // file reads do not block other database users.
        VORLA_TRY(auto g, db.conn());
        VORLA_TRY(in, digest_inputs(g.get(), project_id));
    }
    // The task refers to in by reference, so it must finish before this function returns.
    return ipc::run_blocking([&in]() -> std::string {
        try {
            return compose_digest(in);
        } catch (const std::exception& e) {
            // An exception while reading workbooks yields an empty digest and a log entry, not an
            // error for the caller. The overload above has no such catch.
            spdlog::warn("工程量清单读取异常，跳过：{}", e.what());
            return {};
        }
    });
}

}  // namespace telka_desktop_lib::store::materials
