#include "store/rules/requirement_split.hpp"

#include <algorithm>
#include <charconv>

#include "store/rules/clauses.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::reqsplit {

namespace pat = patterns::reqsplit;
using clauses::TenderLine;

namespace {

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool ends(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

std::string_view strip_colons(std::string_view s) {
    for (bool again = true; again;) {
        again = false;
        if (ends(s, ":")) s.remove_suffix(1), again = true;
        else if (ends(s, "：")) s.remove_suffix(3), again = true;
    }
    return s;
}

std::string_view rtrim_ws(std::string_view s) {
    while (!s.empty()) {
        std::size_t i = s.size();
        do --i;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80);
        std::size_t k = i;
        if (!util::is_white_space(util::utf8_next(s, k))) break;
        s = s.substr(0, i);
    }
    return s;
}

// A page-number line such as 「- 12 -」.
bool page_number_line(std::string_view t) { return ends(rtrim_ws(t), "-") && has(t, "- "); }

// A requirement marked ★ / ▲ or called 实质性; a sentence about the marks ("注：带“▲”号的为重要参数",
// "标“★”的为实质性条款") is none, whatever it names.
bool substantive(std::string_view t) {
    if (rules::mark_use(t) == rules::MarkUse::Marks) return true;
    return has(t, "实质性") && rules::clause_rejection(t) != "about";
}

std::vector<std::string_view> split_cells(std::string_view row) {
    while (!row.empty() && row.front() == '|') row.remove_prefix(1);
    while (!row.empty() && row.back() == '|') row.remove_suffix(1);
    std::vector<std::string_view> cells;
    for (std::size_t start = 0; start <= row.size();) {
        std::size_t bar = row.find('|', start);
        cells.push_back(util::trim_ws(row.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return cells;
}

std::vector<std::uint32_t> number_path(std::string_view g1) {
    std::vector<std::uint32_t> out;
    std::size_t start = 0;
    while (start <= g1.size()) {
        std::size_t a = g1.find('.', start), b = g1.find("．", start);
        std::size_t cut = std::min(a, b);
        std::string_view piece = g1.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        std::uint32_t v = 0;
        auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
        if (piece.empty() || r.ec != std::errc() || r.ptr != piece.data() + piece.size()) break;
        out.push_back(v);
        if (cut == std::string_view::npos) break;
        start = cut + (cut == a ? 1 : 3);
    }
    return out;
}

struct Node {
    std::vector<std::uint32_t> path;
    std::string text;
    std::vector<std::string> cont;
    std::optional<std::string> group;
    std::uint32_t page = 0;
    bool has_children = false;
};

bool proper_prefix(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    return a.size() < b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool opens(const std::vector<std::uint32_t>& p, const std::vector<std::size_t>& stack, const std::vector<Node>& nodes) {
    if (p.empty()) return false;
    if (stack.empty()) return p.size() == 1 && p[0] < 3;
    const auto& t = nodes[stack.back()].path;
    std::size_t m = t.size(), n = p.size();
    if (n == m + 1 && std::equal(t.begin(), t.end(), p.begin()) && p.back() == 1) return true;
    if (n <= m && std::equal(p.begin(), p.begin() + (n - 1), t.begin()) && t[n - 1] < p[n - 1] &&
        p[n - 1] <= t[n - 1] + 2)
        return true;
    return false;
}

const std::vector<std::string_view>& business_words() {
    static const std::vector<std::string_view> w = {"付款", "服务期限", "服务期", "合同履行期限", "履约期限", "交付",
                                                    "交货", "质保",  "质量保证期", "验收", "售后", "商务"};
    return w;
}

// The title a heading line gives: its text without a leading mark, a chapter's or an item's number and a
// "格式一" / "附件1" counter ("第六章 投标文件格式" → "投标文件格式", "格式二 法定代表人授权委托书" → "法定代表人
// 授权委托书"); "" for a line that reads as a sentence or a row.
std::string heading_title(std::string_view line) {
    std::string t = strip_lead_marks(line);
    if (t.empty() || t.front() == '|' || util::utf8_length(t) > 40 || rules::is_contents_line(t)) return {};
    for (std::string_view p : {"。", "，", "；", ",", ";"})
        if (has(t, p)) return {};
    std::string_view v = t;
    if (auto m = pat::chapter_test().find(v)) v = v.substr(m->end());
    else if (auto m2 = pat::top_heading().find(v)) v = v.substr(m2->end());
    for (std::string_view w : {"格式", "附件", "附表"})
        if (starts(v, w)) {
            std::string_view rest = v.substr(w.size());
            std::size_t k = 0;
            while (k < rest.size() && (std::string_view("0123456789-.:： ").find(rest[k]) != std::string_view::npos)) ++k;
            for (bool more = true; more;) {
                more = false;
                for (std::string_view n : {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "：", "、", "　"})
                    if (starts(rest.substr(k), n)) k += n.size(), more = true;
            }
            if (k > 0) v = rest.substr(k);
            break;
        }
    return std::string(util::trim_ws(v));
}

// The bid's letters and declarations a format part gives to fill in: a title that names a form and ends with a
// letter's, an authority's or a declaration's word. A schedule or a plan ("报价明细表", "售后服务方案") may be
// the buyer's own list of demands and is not taken for one.
bool letter_form(std::string_view title) {
    // An item of a list ("1. 投标函", "（2）授权委托书") names a document the bid holds, never heads a form.
    if (title.empty() || std::string_view("0123456789(").find(title.front()) != std::string_view::npos ||
        starts(title, "（") || !structure::names_form(title))
        return false;
    static constexpr std::string_view kEnds[] = {"函", "投标书", "响应书", "委托书", "授权书", "身份证明", "身份证明书", "证明书",
                                                 "承诺书", "声明", "声明书", "保证书"};
    std::string_view t = strip_colons(title);
    return std::any_of(std::begin(kEnds), std::end(kEnds), [&](std::string_view e) { return ends(t, e); });
}

}  // namespace

std::vector<TenderLine> without_forms(const std::vector<TenderLine>& lines) {
    std::vector<TenderLine> out;
    out.reserve(lines.size());
    enum class Skip { None, Format, Form } skip = Skip::None;
    for (const auto& l : lines) {
        std::string_view own = util::trim_ws(l.text);
        bool chapter = !own.empty() && own.front() != '|' && pat::chapter_test().test(strip_lead_marks(own));
        std::string title = heading_title(own);
        if (!title.empty() && structure::names_bid_format(title)) skip = Skip::Format;
        else if (!title.empty() && letter_form(title)) skip = skip == Skip::Format ? Skip::Format : Skip::Form;
        // The format part ends at the next chapter of the tender's own; a letter outside it at the next heading
        // of the tender's text (a chapter, a numbered part, a heading of requirements).
        else if (skip == Skip::Format ? chapter
                 : skip == Skip::Form ? !title.empty() && (chapter || pat::top_heading().test(strip_lead_marks(own)) ||
                                                          is_kind_heading(own, biz_headings()) || is_kind_heading(own, tech_headings()))
                                      : false)
            skip = Skip::None;
        if (skip == Skip::None) out.push_back(l);
    }
    return out;
}

const HeadingList& tech_headings() {
    static const HeadingList l{{"技术参数", "技术要求", "技术规格", "技术需求", "采购需求", "服务需求"}, "技术部分"};
    return l;
}

const HeadingList& biz_headings() {
    static const HeadingList l{{"商务条款", "商务要求", "商务需求"}, "商务部分"};
    return l;
}

std::string strip_lead_marks(std::string_view text) {
    std::string_view t = util::trim_ws(text);
    static const std::string_view kMarks[] = {"★", "☆", "■", "▲", "△", "◆", "●"};
    for (bool again = true; again;) {
        again = false;
        for (auto m : kMarks)
            if (starts(t, m)) {
                t.remove_prefix(m.size());
                again = true;
            }
    }
    // Leading white space only (the text was trimmed at the end already).
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t k = i;
        if (!util::is_white_space(util::utf8_next(t, k))) break;
        i = k;
    }
    return std::string(t.substr(i));
}

std::optional<std::string> one_cell_row_text(std::string_view line) {
    std::string_view t = util::trim_ws(line);
    if (t.empty() || t.front() != '|') return std::nullopt;
    std::vector<std::string_view> kept;
    for (auto c : split_cells(t))
        if (!c.empty()) kept.push_back(c);
    if (kept.size() != 1 || has(kept[0], "---")) return std::nullopt;
    return std::string(kept[0]);
}

bool is_kind_heading(std::string_view line, const HeadingList& list) {
    std::string t = strip_lead_marks(line);
    if ((!t.empty() && t.front() == '|') || has(t, "偏离") || has(t, "\t")) return false;
    if (has(t, "……")) return false;
    if (page_number_line(t)) return false;
    if (util::utf8_length(t) > 24) return false;
    for (std::string_view p : {")", ",", ";", "）", "，", "；", "。"})
        if (has(t, p)) return false;
    for (auto w : list.words)
        if (has(t, w)) return true;
    return strip_colons(t) == list.whole;
}

std::vector<RequirementItem> parse_requirement_block(const std::vector<TenderLine>& lines) {
    std::vector<Node> nodes;
    std::vector<std::size_t> stack;
    std::optional<std::size_t> current, group_node;
    std::optional<std::string> group_heading;
    std::vector<std::pair<std::uint32_t, std::string>> table;
    for (const auto& line : lines) {
        std::string_view t = util::trim_ws(line.text);
        if (t.empty() || rules::is_contents_line(t)) continue;
        if (t.front() == '|') {
            table.emplace_back(line.page, std::string(t));
            continue;
        }
        if (starts(t, "注:") || starts(t, "注：") || starts(t, "备注:") || starts(t, "备注：")) {
            current.reset();
            continue;
        }
        if (auto m = pat::paren_item().find(t)) {
            group_heading = std::string(strip_colons(util::trim_ws(m->str(t, 2))));
            nodes.push_back({{}, std::string(t), {}, std::nullopt, line.page, false});
            stack.clear();
            current = group_node = nodes.size() - 1;
            continue;
        }
        bool opened = false;
        if (auto m = pat::numbered_item().find(t)) {
            std::string_view rest = util::trim_ws(m->str(t, 2));
            if (!rest.empty() && !starts(rest, "%") && !starts(rest, ")") && !starts(rest, "）")) {
                auto p = number_path(m->str(t, 1));
                if (opens(p, stack, nodes)) {
                    std::erase_if(stack, [&](std::size_t k) { return !proper_prefix(nodes[k].path, p); });
                    if (!stack.empty()) nodes[stack.back()].has_children = true;
                    else if (group_node) nodes[*group_node].has_children = true;
                    nodes.push_back({p, std::string(t), {}, group_heading, line.page, false});
                    stack.push_back(nodes.size() - 1);
                    current = nodes.size() - 1;
                    opened = true;
                }
            }
        }
        if (opened) continue;
        if (current) nodes[*current].cont.emplace_back(t);
    }
    std::size_t groups = std::count_if(nodes.begin(), nodes.end(), [](const Node& n) { return n.path.empty() && n.has_children; });
    std::vector<RequirementItem> items;
    for (const auto& n : nodes) {
        if (n.cont.empty() && (n.path.empty() || n.has_children)) continue;
        std::string text = n.text;
        if (!n.cont.empty()) {
            bool closed = false;
            for (std::string_view e : {",", ":", ";", "，", "：", "；", "。"})
                if (ends(text, e)) closed = true;
            if (!closed) text += "：";
            for (const auto& c : n.cont) text += c;
        }
        if (groups > 1 && n.group && !n.path.empty()) text = *n.group + "：" + text;
        items.push_back({text, n.page, substantive(text)});
    }
    if (!items.empty()) return items;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [page, row] = table[i];
        if (has(row, "---")) continue;
        bool header = i + 1 < table.size() && has(table[i + 1].second, "---");
        auto cells = split_cells(row);
        std::vector<std::string_view> filled;
        for (auto c : cells)
            if (!c.empty()) filled.push_back(c);
        if (header && (filled.empty() || !(filled[0].front() >= '0' && filled[0].front() <= '9'))) continue;
        if (!filled.empty() && (filled[0] == "序号" || filled[0] == "项号" || filled[0] == "编号")) continue;
        std::string joined;
        for (std::size_t k = 0; k < filled.size(); ++k) joined += (k ? " " : "") + std::string(filled[k]);
        if (!cells.empty() && cells[0].empty() && !filled.empty() && !items.empty()) {
            items.back().text += joined;
            if (!items.back().substantive) items.back().substantive = substantive(items.back().text);
            continue;
        }
        if (filled.size() >= 2) items.push_back({joined, page, substantive(joined)});
    }
    return items;
}

std::vector<RequirementItem> requirement_items_of(const std::vector<TenderLine>& all_lines, bool business) {
    // The tender's forms to fill in (its format part, a bid letter, an authority) hold sentences of the bid's own,
    // numbered like clauses ("1. 我方已仔细研究了…"): a form is no requirement.
    const std::vector<TenderLine> lines = without_forms(all_lines);
    const HeadingList& primary = business ? biz_headings() : tech_headings();
    const HeadingList& other = business ? tech_headings() : biz_headings();
    auto text_of = [&](std::size_t i) -> std::optional<std::string> {
        std::string_view t = util::trim_ws(lines[i].text);
        if (!t.empty() && t.front() == '|') return one_cell_row_text(lines[i].text);
        return lines[i].text;
    };
    std::vector<RequirementItem> best;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto text = text_of(i);
        if (!text || !is_kind_heading(*text, primary)) continue;
        if (pat::chapter_test().test(strip_lead_marks(*text))) continue;
        std::string_view own = util::trim_ws(lines[i].text);
        bool table_heading = !own.empty() && own.front() == '|';
        std::size_t end = lines.size();
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            auto tj = text_of(j);
            if (tj && is_kind_heading(*tj, other)) {
                end = j;
                break;
            }
            std::string_view t = util::trim_ws(lines[j].text);
            bool bar = !t.empty() && t.front() == '|';
            if (table_heading) {
                if (!t.empty() && !bar) {
                    end = j;
                    break;
                }
            } else if (!bar && util::utf8_length(t) <= 48 &&
                       (pat::top_heading().test(t) || is_kind_heading(lines[j].text, other))) {
                end = j;
                break;
            }
        }
        std::vector<TenderLine> block(lines.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                      lines.begin() + static_cast<std::ptrdiff_t>(end));
        auto items = parse_requirement_block(block);
        if (items.size() > best.size()) best = std::move(items);
    }
    if (best.size() < 3) {
        const int flag0 = business ? 0 : 2;
        std::vector<RequirementItem> best_chapter;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string s = strip_lead_marks(lines[i].text);
            if (!pat::chapter_test().test(s)) continue;
            if (has(s, "\t") || has(s, "……") || page_number_line(s)) continue;
            int flag;
            if (is_kind_heading(lines[i].text, primary)) flag = flag0;
            else if (business && is_kind_heading(lines[i].text, tech_headings())) flag = 1;
            else continue;
            std::size_t end = i + 1;
            while (end < lines.size() && !pat::chapter_test().test(strip_lead_marks(lines[end].text))) ++end;
            struct Group {
                std::string heading;
                std::uint32_t page;
                std::vector<TenderLine> lines;
            };
            std::vector<Group> groups;
            for (std::size_t k = i + 1; k < end; ++k) {
                std::string_view t = util::trim_ws(lines[k].text);
                auto m = pat::top_heading().find(t);
                if (m && util::utf8_length(t) <= 24 && !has(t, "\t") && !has(t, "……") && !page_number_line(t)) {
                    std::string rest = std::string(t.substr(0, m->start())) + std::string(t.substr(m->end()));
                    groups.push_back({std::string(strip_colons(util::trim_ws(rest))), lines[k].page, {}});
                    continue;
                }
                if (groups.empty()) groups.push_back({"", lines[k].page, {}});
                groups.back().lines.push_back(lines[k]);
            }
            std::vector<RequirementItem> chapter;
            for (const auto& g : groups) {
                bool m = std::any_of(business_words().begin(), business_words().end(),
                                     [&](std::string_view w) { return has(g.heading, w); });
                if (!(flag == 0 || (flag == 1 && m) || (flag == 2 && !m))) continue;
                auto items = parse_requirement_block(g.lines);
                for (auto& it : items) {
                    if (!g.heading.empty() && !starts(it.text, g.heading)) it.text = g.heading + "：" + it.text;
                    chapter.push_back(std::move(it));
                }
                if (items.empty() && m) {
                    std::string joined;
                    for (const auto& l : g.lines) {
                        std::string_view t = util::trim_ws(l.text);
                        if (!t.empty() && t.front() != '|') joined += t;
                    }
                    if (!joined.empty()) {
                        std::string text = g.heading + "：" + joined;
                        chapter.push_back({text, g.page, substantive(text)});
                    }
                }
            }
            if (chapter.size() > best_chapter.size()) best_chapter = std::move(chapter);
        }
        if (best_chapter.size() > best.size()) best = std::move(best_chapter);
    }
    if (business)
        std::erase_if(best, [](const RequirementItem& it) { return !clauses::find_time_limits(it.text, true).empty(); });
    return best;
}

Result<std::vector<RequirementItem>> requirement_items(Conn& c, std::int64_t project_id, bool business) {
    VORLA_TRY(auto lines, clauses::load_tender_lines(c, project_id));
    return requirement_items_of(lines, business);
}

}  // namespace telka_desktop_lib::store::reqsplit
