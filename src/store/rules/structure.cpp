// The structure of a tender's text: lines, paragraphs, the tree that the
// numbering gives, contents lists kept apart, the format chapter and its forms.
// What each step decides and why is said in structure.hpp; the comments here
// say how.
#include "store/rules/structure.hpp"
#include "store/rules/structure_detail.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::structure {

using namespace detail;

// ---- small text steps ---------------------------------------------------------

namespace detail {

std::size_t chars(std::string_view s) { return util::utf8_length(s); }

// Whether the text has more than n characters; stops counting there.
bool longer_than(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (unsigned char b : s)
        if ((b & 0xC0) != 0x80 && ++count > n) return true;
    return false;
}

std::string compact(std::string_view s) { return util::remove_white_space(s); }

bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> ends) {
    for (auto e : ends)
        if (s.ends_with(e)) return true;
    return false;
}

}  // namespace detail

namespace {


// A sentence closed inside brackets ends its paragraph too ("（提供营业执照复印件。）").
bool terminated(std::string_view t) {
    return ends_with_any(t, {"。", "；", ";", "：", ":", "！", "？", "!", "?", "。）", "。)", ".)"});
}

}  // namespace

namespace detail {

// A paragraph that reads as a heading: short, no sentence inside it (an English translation after it not counted).
bool heading_like(const Block& b, std::size_t max_chars) {
    if (b.contents || b.cells > 1) return false;
    std::string_view t = strip_translation(b.text);
    if (t.empty() || longer_than(t, max_chars)) return false;
    std::string_view inner = t;
    if (ends_with_any(inner, {"。", "；", ";"})) return false;
    return !util::contains_any(inner, {"。", "；", ";"});
}

// A table's header row the reader gave as a line of text ("序号 招标要求 投标响应 偏离说明"): three words or more
// of two characters or more set apart by blanks, none longer than eight. A letter-spaced title ("投 标 函") is none.
bool column_heads(std::string_view text) {
    std::size_t words = 0, len = 0;
    auto close = [&] {
        words += len >= 2;
        len = 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = util::utf8_next(text, i);
        if (c == U' ' || c == U'\t' || c == U'\u3000') {
            close();
            continue;
        }
        if (++len > 8) return false;
    }
    close();
    return words >= 3;
}

}  // namespace detail

namespace {

// Whether every cell of a row but its last is empty ("| | 并不予退还保证金 |").
bool leading_cells_empty(std::string_view line) {
    std::string_view row = util::trim_ws(line);
    if (row.starts_with("|")) row.remove_prefix(1);
    if (row.ends_with("|")) row.remove_suffix(1);
    std::size_t last = row.rfind('|');
    if (last == std::string_view::npos) return false;
    return util::trim_ws(row.substr(0, last)).find_first_not_of("| ") == std::string_view::npos;
}

// Display width: two for a wide character, one for the rest.
std::size_t display_width(std::string_view s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) w += util::utf8_next(s, i) >= 0x1100 ? 2 : 1;
    return w;
}

// A contents entry: a title, then a tab or leader dots, then a page number or
// the form's "（页码）" place.
bool contents_entry(std::string_view t) {
    if (rules::is_contents_line(t)) return true;
    std::string_view s = util::trim_ws(t);
    return ends_with_any(s, {"页码）", "页码)", "页）", "页)"}) && rules::has_leader_run(s);
}

// The title of a contents entry or of a heading, for comparing the two: its
// number, leaders, page number, closing punctuation and a trailing 格式 left out.
std::string entry_key(std::string_view t) {
    Numbering n = read_numbering(t);
    std::string s = compact(rules::strip_toc_leader(t.substr(std::min(n.title_at, t.size()))));
    for (bool again = true; again && !s.empty();) {
        again = false;
        while (!s.empty() && (std::isdigit(static_cast<unsigned char>(s.back())) || s.back() == '-' || s.back() == '.')) {
            s.pop_back();
            again = true;
        }
        for (std::string_view e : {"；", "。", "：", ";", ":", "格式", "（页码）", "(页码)"})
            if (s.ends_with(e) && s.size() > e.size()) {
                s.resize(s.size() - e.size());
                again = true;
            }
    }
    return s;
}

// ---- lines ----------------------------------------------------------------------

struct Source {
    std::uint32_t page;
    std::string_view text;
    std::uint8_t level;    // a heading level given with the line (0: read the mark)
    std::int8_t wrap = -1; // the reader's margin mark (TenderLine::wrap)
};

struct Built {
    std::vector<Line> lines;
    std::vector<bool> full;        // a PDF line that reaches the right margin
    std::vector<bool> reached;     // ... as the reader saw from its glyphs' positions
    bool paged = false;
};

Built build_lines(const std::vector<std::vector<Source>>& pages, bool paged) {
    Built out;
    out.paged = paged;
    // Running headers: a line among a page's first two that stands on more than two pages.
    std::set<std::string> headers;
    if (paged) {
        std::unordered_map<std::string, int> count;
        for (const auto& p : pages) {
            std::set<std::string> here;
            for (std::size_t i = 0; i < p.size() && i < 2; ++i) {
                std::string t = util::trim_ws_copy(p[i].text);
                if (!t.empty() && !t.starts_with("|")) here.insert(std::move(t));
            }
            for (const auto& t : here) ++count[t];
        }
        for (const auto& [t, n] : count)
            if (n > 2) headers.insert(t);
    }
    const auto& page_number = patterns::rules::page_number_line();
    std::vector<std::size_t> widths;
    for (const auto& p : pages) {
        std::size_t page_start = out.lines.size(), widest = 0;
        widths.clear();  // each line's display width, counted once
        for (std::size_t i = 0; i < p.size(); ++i) {
            std::string_view raw = p[i].text;
            std::uint8_t level = p[i].level;
            std::string_view body = util::trim_ws(raw);
            if (std::size_t m = heading_mark(body, level ? nullptr : &level)) body = util::trim_ws(body.substr(m));
            if (body.empty()) continue;
            Line l;
            l.page = p[i].page;
            l.text = std::string(body);
            if (raw != body) l.raw = std::string(raw);  // empty: the line is its text
            l.mark_level = level;
            l.table_row = body.starts_with("|");
            if (paged) {
                if (i < 2 && headers.count(l.text)) l.furniture = true;
                if (i + 2 >= p.size() && page_number.test(l.text)) l.furniture = true;
                widths.push_back(display_width(l.text));
                if (!l.table_row && !l.furniture) widest = std::max(widest, widths.back());
            }
            out.lines.push_back(std::move(l));
            out.full.push_back(p[i].wrap == 1);
            out.reached.push_back(p[i].wrap == 1);
        }
        // A line the reader did not see reach the margin, but within a tenth of the page's widest (and of 20 wide
        // characters at least), was broken by the layout or by a hard break in mid-phrase, not by the writer: text
        // pasted with its line breaks ends each line a little short of the margin, and ending the paragraph there
        // cut veto clauses from their consequence ("…不因此作无" / "效响应处理。"). A wrong join keeps every word of
        // both lines; a wrong cut loses the clause, so the mark only adds joins.
        if (paged)
            for (std::size_t k = page_start; k < out.lines.size(); ++k) {
                const Line& l = out.lines[k];
                std::size_t w = widths[k - page_start];
                if (l.table_row || l.furniture) out.full[k] = false;
                else if (!out.reached[k]) out.full[k] = w >= 40 && w * 10 >= widest * 9;
            }
    }
    return out;
}

// ---- blocks ---------------------------------------------------------------------

}  // namespace

// After a line whose blank runs to the margin a line that opens a label is the next field.
bool starts_label(std::string_view t) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < t.size() && count <= 8;) {
        char32_t c = util::utf8_next(t, i);
        if (c == U'：' || c == U':') return count >= 2;
        // A note in brackets between the label and its colon ("招标机构（Bidding Agency）：",
        // "项目编号（采购计划编号）："): the colon right after its closing bracket.
        if ((c == U'（' || c == U'(') && count >= 2) {
            std::size_t close = t.find_first_of(")", i), wide = t.find("）", i);
            std::size_t end = std::min(close, wide);
            if (end == std::string_view::npos || end - i > 60) return false;
            std::string_view after = util::trim_ws(t.substr(end + (end == wide ? 3 : 1)));
            return after.starts_with("：") || after.starts_with(":");
        }
        if (util::is_white_space(c) || c == U'，' || c == U'。' || c == U'、' || c == U'；' || c == U'（' || c == U'(' ||
            c == U'_' || c == U'＿')
            return false;
        ++count;
    }
    return false;
}

namespace {

// A line that names a form behind a counter of the buyer's own ("A-8 投标人类似项目业绩表", "表 5-2 开标一览表",
// "文件三：法定代表人授权书"): the next form's heading, never the wrapped end of a full line before it (a note in
// brackets that runs to the margin).
bool names_counted_form(std::string_view text) {
    if (longer_than(text, 30)) return false;
    const Numbering n = read_prefixed(text);
    if (n.scheme == Scheme::None) return false;
    const std::string_view title = util::trim_ws(text.substr(std::min(n.title_at, text.size())));
    return !title.empty() && !util::contains_any(title, {"，", "。", "；", ",", ";"}) && names_form(title);
}

std::vector<Block> build_blocks(const Built& b) {
    std::vector<Block> out;
    bool open = false;          // the last block's last line reaches the margin and wraps on
    bool reached = false;       // ... as the reader saw it
    bool bare_heading = false;  // the last block is a numbered line without a sentence in it: a heading, not wrapped
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
        const Line& l = b.lines[i];
        if (l.furniture) continue;
        std::string text;
        std::size_t cells = 0;
        if (l.table_row) {
            auto cs = row_cells(l.text);
            if (cs.empty()) {  // the rule under a table's header row
                if (!out.empty() && out.back().end == i) out.back().end = i + 1;
                continue;
            }
            cells = cs.size();
            text = util::join(cs, " ");
        } else {
            text = l.text;
        }
        Numbering num = read_numbering(text);
        // A PDF line broken at the margin runs on into the next line, a cell wrapped
        // over two rows into the next row, unless that one opens an item of its own.
        bool joins = false;
        // A line that opens a mark of its own (★, ▲, 注：) starts a paragraph.
        std::string_view lead = text;
        bool opens = lead.starts_with("★") || lead.starts_with("▲") || lead.starts_with("◆") || lead.starts_with("●") ||
                     lead.starts_with("注：") || lead.starts_with("注:");
        if (b.paged && !out.empty() && num.scheme == Scheme::None && cells <= 1 && !opens) {
            const Block& prev = out.back();
            // A line the reader saw reach the margin goes on whatever its length or numbering, unless the next
            // one opens a field's label; the text alone needs a long line that is no bare heading.
            // A table's column heads given as a line of text ("姓名        岗位        职称        从业年限", as wide
            // as the page when the reader keeps the gaps) are a row: what follows never runs on from them.
            bool fits = prev.cells <= 1 && !terminated(prev.text) && !column_heads(prev.text) &&
                        (reached ? longer_than(prev.text, 4) && !(ends_with_any(prev.text, {"_", "＿"}) && starts_label(text))
                                  : longer_than(prev.text, 14) && !bare_heading) &&
                        (l.page == prev.page || l.page == prev.page + 1);
            bool prev_row = prev.end > 0 && b.lines[prev.end - 1].table_row;
            if (fits && open && !prev_row && !names_counted_form(text)) joins = true;  // a wrapped line
            if (fits && l.table_row && prev_row && prev.end == i) joins = true;          // a wrapped cell
        }
        // A table row that goes on at the top of the next page: its first cells empty.
        if (!joins && b.paged && !out.empty() && l.table_row && cells >= 1 && out.back().table_row &&
            l.page == out.back().page + 1 && leading_cells_empty(l.text)) {
            bool page_top = true;
            for (std::size_t k = out.back().end; k < i; ++k) page_top = page_top && b.lines[k].furniture;
            joins = page_top;
        }
        if (joins) {
            Block& prev = out.back();
            prev.text += text;
            prev.end = i + 1;
            open = !l.table_row && b.full[i];
            reached = b.reached[i];
            continue;
        }
        Block blk;
        blk.first = i;
        blk.end = i + 1;
        blk.page = l.page;
        blk.text = std::move(text);
        blk.num = std::move(num);
        blk.mark_level = l.mark_level;
        blk.table_row = l.table_row;
        blk.cells = cells;
        if (l.table_row) {
            std::string_view row = util::trim_ws(l.text);
            blk.columns = static_cast<std::size_t>(std::count(row.begin(), row.end(), '|'));
            blk.columns -= blk.columns > 0 ? 1 : 0;
        }
        std::string_view t = blk.text;
        blk.star = t.starts_with("★") || t.starts_with("▲");
        bare_heading = blk.num.scheme != Scheme::None && !util::contains_any(t, {"，", "。", "；", ",", ";"});
        out.push_back(std::move(blk));
        open = !l.table_row && b.full[i];
        reached = b.reached[i];
    }
    return out;
}

// Contents: entries with a page number (or its place), and the list under a
// heading "目录". A list whose first entry carries a page number ends at the
// first line without one; a list without page numbers ends where the body
// begins: the first entry again, a Word heading, a numbering that starts over,
// a sentence.
void mark_contents(std::vector<Block>& blocks) {
    for (auto& b : blocks)
        if (!b.table_row && contents_entry(b.text)) b.contents = true;
    // The tender's own list of its chapters in a sentence's place ("本招标文件共六章，各章的内容如下：" / "第一章 投标
    //邀请" … "第六章 投标文件格式"): three chapters or more in a row, each titled on its line and numbered one more
    // than the one before, with nothing between them, head no chapters. Read as chapters, the last would open the
    // format chapter in the middle of the instructions.
    for (std::size_t i = 0; i < blocks.size();) {
        std::size_t k = i;
        auto titled_chapter = [&](std::size_t at) {
            const Block& b = blocks[at];
            return !b.table_row && b.num.scheme == Scheme::Chapter && b.num.title_at < b.text.size() &&
                   !longer_than(b.text, 30);
        };
        while (k < blocks.size() && titled_chapter(k) &&
               (k == i || blocks[k].num.value() == blocks[k - 1].num.value() + 1))
            ++k;
        if (k - i >= 3)
            for (std::size_t at = i; at < k; ++at) blocks[at].contents = true;
        i = k > i ? k : i + 1;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (longer_than(blocks[i].text, 8) || !util::contains_any(blocks[i].text, {"目", "次"})) continue;
        std::string c = compact(blocks[i].text);
        if (c != "目录" && c != "目次" && c != "目录：") continue;
        blocks[i].contents = true;
        std::set<std::string> keys;  // the entries' titles: the body begins with one of them again
        bool paged_entries = i + 1 < blocks.size() && blocks[i + 1].contents;
        std::vector<std::pair<Scheme, int>> last;  // the last value of each scheme seen in the list
        for (std::size_t k = i + 1, n = 0; k < blocks.size() && n < 150; ++k, ++n) {
            Block& e = blocks[k];
            std::string key = entry_key(e.text);
            if (!key.empty() && !keys.insert(key).second) break;
            if (e.contents) continue;
            if (paged_entries || e.mark_level > 0 || e.cells > 1) break;
            bool goes_on = false, starts_over = false;
            if (e.num.scheme != Scheme::None) {
                for (auto& [s, v] : last)
                    if (s == e.num.scheme) {
                        goes_on = e.num.value() > v && e.num.value() <= v + 2;
                        starts_over = !goes_on;
                        v = e.num.value();
                    }
                if (!goes_on && !starts_over) last.emplace_back(e.num.scheme, e.num.value());
            }
            if (starts_over) break;
            std::string_view t = e.text;
            bool sentence = util::contains(std::string_view(t).substr(0, t.size() > 3 ? t.size() - 3 : 0), "。");
            if (!goes_on && (chars(t) > 80 || sentence)) break;
            e.contents = true;
        }
    }
}

// ---- the tree -------------------------------------------------------------------

bool item_level(Scheme s) {
    return s == Scheme::Dotted || s == Scheme::Comma || s == Scheme::ParenDigit || s == Scheme::HalfParen ||
           s == Scheme::Circled || s == Scheme::Latin || s == Scheme::Article || s == Scheme::Roman || s == Scheme::Bullet;
}

// The word of a chapter's number: "章", "部分", "篇", "卷", "册".
std::string_view chapter_word(std::string_view label) {
    for (std::string_view w : {"部分", "章", "篇", "卷", "册"})
        if (util::trim_ws(label).ends_with(w) || util::contains(label, w)) return w;
    return {};
}

bool chapter_rank(const Node& n) {
    return n.kind == NodeKind::Root || n.kind == NodeKind::Titled ||
           (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Chapter);
}

// A part of the format chapter named on a line of its own: "商务技术文件部分", "报价文件封面", "附件".
bool part_title(const Block& b) {
    if (b.num.scheme != Scheme::None || !heading_like(b, 20)) return false;
    std::string c = compact(b.text);
    if (c.ends_with("：") || c.ends_with(":")) return false;
    if (c == "附件" || c == "附表") return true;
    if (c.ends_with("部分") && chars(c) >= 4) return true;
    // A volume's name alone on its line ("报价文件", "商务技术文件", "经济标"): the forms after it stand in it.
    if (chars(c) <= 10 && !form_word_end(c) && ends_with_any(c, {"文件", "标"}) && !c.ends_with("招标") &&
        util::contains_any(c, {"商务", "技术", "报价", "资格", "资信", "经济", "价格"}) && !util::contains(c, "的"))
        return true;
    // An envelope of a bid in two ("第一个信封（商务及技术文件）", "第二信封：报价文件").
    if (util::contains(c, "信封") && chars(c) <= 24 && !form_word_end(c)) return true;
    // A volume's name in brackets on a line of its own ("（技术文件）", "(商务部分)", "【报价文件】").
    for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"（", "）"}, {"(", ")"}, {"【", "】"}, {"〔", "〕"}})
        if (c.starts_with(open) && c.ends_with(close) && c.size() > open.size() + close.size()) {
            std::string inner = c.substr(open.size(), c.size() - open.size() - close.size());
            if (util::contains_any(inner, {"（", "(", "、", "，"}) || chars(inner) > 12) return false;
            const bool volume = ends_with_any(inner, {"文件", "部分", "标", "卷", "册"}) &&
                                util::contains_any(inner, {"商务", "技术", "报价", "资格", "资信", "经济", "价格", "响应", "投标"});
            return volume;
        }
    return util::contains_any(c, {"文件封面", "标封面", "部分封面"});
}

}  // namespace

namespace detail {

// The words a form's name ends with.
bool form_word_end(std::string_view c) {
    return ends_with_any(c, {"书", "函", "表", "证明", "声明", "承诺", "清单", "协议", "单", "说明", "格式"});
}

// The name of a volume of the response: "商务文件", "报价部分", "技术标", "资格审查资料".
bool volume_title(std::string_view c) {
    if (chars(c) > 12 || form_word_end(c)) return false;
    if (ends_with_any(c, {"文件", "部分"})) return true;
    if (ends_with_any(c, {"资料", "材料"}) && util::contains_any(c, {"资格", "资信"})) return true;
    return c.ends_with("标") && chars(c) >= 3 && util::contains_any(c, {"商务", "技术", "经济", "资信", "报价"});
}

}  // namespace detail

namespace {

// A volume of the format chapter headed without a number: a Word heading below the chapter's, or a PDF page's
// first line, that names a volume ("商务文件", "技术文件", "资格审查资料"). In a body line it is only words.
bool volume_heading(const Block& b, std::uint8_t chapter_level, bool page_top) {
    if (b.num.scheme != Scheme::None || b.table_row || !heading_like(b, 14)) return false;
    if (!((b.mark_level > 0 && b.mark_level > chapter_level) || page_top)) return false;
    std::string c = compact(b.text);
    return !c.ends_with("：") && !c.ends_with(":") && volume_title(c);
}

// A plan the bidder writes freely that the format chapter heads like a form ("监理大纲", "施工组织设计",
// "技术服务方案"): no form word ends its name.
bool names_plan(std::string_view c) {
    return ends_with_any(c, {"大纲", "组织设计", "技术方案", "服务方案", "实施方案"}) && chars(c) <= 12;
}

std::string without_note(std::string c);

// A name without its （格式） / 格式 suffix and a trailing note in brackets ("投标声明书（格式）" → "投标声明书").
std::string name_core(std::string_view compacted) {
    std::string c(compacted);
    for (bool again = true; again;) {
        again = false;
        for (std::string_view e : {"（格式）", "(格式)", "格式"})
            if (c.ends_with(e) && chars(c) > chars(e) + 1) {
                c.resize(c.size() - e.size());
                again = true;
            }
        if (c.ends_with("）") || c.ends_with(")")) {
            std::string bare = without_note(c);
            if (bare.size() < c.size() && chars(bare) >= 2) c = std::move(bare), again = true;
        }
    }
    return c;
}

}  // namespace

namespace detail {

// A heading on a line of its own that names what the bidder gives, by what it is: a form's word, a plan
// ("施工方案", "运营维护方案", "安全保障措施", "进度计划"), or a proof the chapter asks for as a section of
// its own ("资质证明文件", "业绩证明材料", "投标保证金"); its （格式） / 格式 suffix and a trailing note in
// brackets left out ("投标声明书（格式）", "养护实施方案（格式）", "投标保证金（如有）").
// Only for a heading that stands alone: in a list of enclosures the same words are a form's lines.
bool heads_named_form(std::string_view compacted) {
    const std::string c = name_core(compacted);
    if (form_word_end(compacted) || names_plan(compacted) || form_word_end(c) || names_plan(c)) return true;
    if (chars(c) > 16) return false;
    return ends_with_any(c, {"方案", "措施", "计划", "预案", "证明文件", "证明材料", "证明资料", "保证金", "保函"});
}

}  // namespace detail

namespace {

// A paragraph of the format chapter without a number that names a form ("投标函", "法定代表人身份证明"):
// a Word heading below the chapter's own heading's level, or a PDF page's first line.
// `loose`: any short line of its own counts (a Word file whose forms are bold lines, each after a page break the
// reader does not give).
// `boxed`: the name stands in a table of one cell, the box some buyers draw around a form's title.
bool named_form(const Block& b, std::uint8_t chapter_level, bool page_top, bool loose, bool boxed = false) {
    const bool heading = (b.mark_level > 0 && b.mark_level > chapter_level) || boxed;
    if (b.num.scheme != Scheme::None || !(heading || page_top || loose) || (b.table_row && !boxed) ||
        !heading_like(b, loose ? 20 : 30))
        return false;
    if (loose && (b.text.starts_with("特此") || util::contains_any(b.text, {"____", "（盖", "(盖", "签字", "签章"})))
        return false;
    std::string c = compact(b.text);
    return !c.ends_with("：") && !c.ends_with(":") && !column_heads(b.text) && heads_named_form(c);
}

// A trailing note in brackets taken off a name ("联合协议（如果有）", "报价明细表（附表）").
std::string without_note(std::string c) {
    for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"（", "）"}, {"(", ")"}}) {
        if (!c.ends_with(close)) continue;
        std::size_t at = c.rfind(open);
        if (at != std::string::npos && at > 0) c.resize(at);
    }
    return c;
}

}  // namespace

bool names_form(std::string_view title) {
    std::string c = compact(title);
    while (ends_with_any(c, {"：", ":"})) c.resize(c.size() - (c.ends_with(":") ? 1 : std::string_view("：").size()));
    c = without_note(std::move(c));
    return form_word_end(c) || names_plan(c) || ends_with_any(c, {"附录", "附表"});
}

namespace detail {

// A form named as an appendix or schedule of another ("投标函附录", "开标一览表附表", "报价明细表（附表）"):
// the name of a form with 附录 / 附表 after it or in a note.
bool names_appendix(std::string_view c) {
    std::string base(c);
    for (std::string_view note : {"（附表）", "(附表)", "（附录）", "(附录)"})
        if (base.ends_with(note) && base.size() > note.size()) {
            base.resize(base.size() - note.size());
            return form_word_end(base);
        }
    for (std::string_view tail : {"附录", "附表"})
        if (base.ends_with(tail) && chars(base) > 4) {
            base.resize(base.size() - tail.size());
            return form_word_end(base);
        }
    return false;
}

// A line the bidder signs or seals ("投标人：（公章）", "法定代表人或授权代表：（签字或盖章）").
bool signs_line(const Block& b) {
    return !b.table_row && util::contains_any(b.text, {"盖章", "签字", "签名", "公章", "签章"}) && !longer_than(b.text, 60);
}

// Where the numbering of a format chapter's part may start again: a cover, a contents list.
bool restart_cue(const Block& b) {
    if (b.contents) return compact(b.text) == "目录" || compact(b.text) == "目次";
    if (b.num.scheme != Scheme::None || !heading_like(b, 20)) return false;
    return util::contains(compact(b.text), "封面");
}

}  // namespace detail

namespace {

// A lone Latin letter V or X as a Roman numeral (5, 10).
std::optional<int> letter_as_roman(const Numbering& num) {
    if (num.scheme != Scheme::Latin || num.label.empty()) return std::nullopt;
    const char l = num.label.front();
    if (l == 'V' || l == 'v') return 5;
    if (l == 'X' || l == 'x') return 10;
    return std::nullopt;
}

struct Tree {
    const std::vector<Block>& blocks;
    std::vector<Node> nodes;
    std::vector<int> owner;  // per block
    std::vector<int> stack;
    bool in_format = false;
    int format_top = -1;     // the format chapter's node while inside it
    std::size_t last_cue = 0;  // one past the block of the last restart cue
    bool titled;             // an unnumbered heading may name the format chapter
    bool paged;              // laid-out pages (PDF, OFD): a page top is a break the writer made
    bool loose = false;      // every short line naming a form in the format chapter is a form's heading
    std::set<std::string> top_elsewhere;  // texts at the top of more than one page
    // What the reading knew before each block it started at (a block taken as a title is started at by none):
    // the state a later reading of the same blocks up to there resumes from.
    struct Mark {
        bool started = false, in_format = false;
        int format_top = -1;
        std::size_t last_cue = 0;
    };
    std::vector<Mark> marks;  // per block

    Tree(const std::vector<Block>& b, bool titled_heads, bool laid_out)
        : blocks(b), owner(b.size(), 0), titled(titled_heads), paged(laid_out), marks(b.size()) {
        Node root;
        root.kind = NodeKind::Root;
        root.end = b.size();
        nodes.push_back(std::move(root));
        stack.push_back(0);
    }

    // Takes up a finished reading of the same blocks (its nodes, owners and marks) where it stood before block
    // `at`: the nodes made before it, each still open there open again, the stack their chain. Every choice
    // before `at` reads the blocks up to `at` only, so a reading whose blocks differ after `at`, or that differs
    // only in a choice never made before `at`, goes on from here as it would have from the start. False (and
    // the tree left as new) when `at` is no block the reading started at.
    bool resume(const std::vector<Node>& done, const std::vector<int>& done_owner, const std::vector<Mark>& done_marks,
                const std::set<std::string>& tops, std::size_t at) {
        if (at == 0 || at >= blocks.size() || at >= done_marks.size() || !done_marks[at].started) return false;
        std::size_t made = 1;
        while (made < done.size() && done[made].block < at) ++made;
        std::vector<Node> kept(done.begin(), done.begin() + static_cast<std::ptrdiff_t>(made));
        std::vector<int> chain{0};
        for (std::size_t i = 0; i < kept.size(); ++i) {
            Node& n = kept[i];
            if (n.title_end > at) return false;
            std::erase_if(n.children, [&](int c) { return static_cast<std::size_t>(c) >= made; });
            if (i == 0) continue;
            if (n.end >= at) {  // closed while reading `at` or later: open before it
                if (n.parent != chain.back()) return false;
                n.end = blocks.size();
                chain.push_back(static_cast<int>(i));
            }
        }
        nodes = std::move(kept);
        stack = std::move(chain);
        std::copy(done_owner.begin(), done_owner.begin() + static_cast<std::ptrdiff_t>(at), owner.begin());
        std::copy(done_marks.begin(), done_marks.begin() + static_cast<std::ptrdiff_t>(at), marks.begin());
        const Mark& m = done_marks[at];
        in_format = m.in_format;
        format_top = m.format_top;
        last_cue = m.last_cue;
        top_elsewhere = tops;
        return true;
    }

    int top() const { return stack.back(); }

    void pop_to(int keep, std::size_t at) {
        while (stack.size() > 1 && stack.back() != keep) {
            nodes[static_cast<std::size_t>(stack.back())].end = at;
            stack.pop_back();
        }
    }

    int push(NodeKind kind, std::size_t at, int parent) {
        pop_to(parent, at);
        Node n;
        n.kind = kind;
        n.parent = parent;
        n.block = at;
        n.title_end = at + 1;
        n.end = blocks.size();
        n.depth = nodes[static_cast<std::size_t>(parent)].depth + 1;
        n.num = blocks[at].num;
        std::string_view t = blocks[at].text;
        const std::size_t from = std::min(n.num.title_at, t.size());
        n.title = util::trim_ws_copy(strip_translation(t.substr(from, n.num.title_end == std::string::npos ? std::string_view::npos
                                                                                          : std::max(n.num.title_end, from) - from)));
        int id = static_cast<int>(nodes.size());
        nodes[static_cast<std::size_t>(parent)].children.push_back(id);
        nodes.push_back(std::move(n));
        stack.push_back(id);
        owner[at] = id;
        return id;
    }

    // The open node a numbered paragraph continues, or -1. When two open runs
    // could go on (an item list inside a form and the forms around it), the one
    // whose items read like this paragraph (a heading, or a sentence) wins.
    int sibling_of(const Numbering& num, std::size_t at) const {
        const int v = num.value();
        // "V." / "X." after "IV." / "IX.": the letter is the Roman numeral going on.
        if (auto r = letter_as_roman(num))
            for (std::size_t k = stack.size(); k-- > 1;) {
                const Node& n = nodes[static_cast<std::size_t>(stack[k])];
                if (n.kind == NodeKind::Part || (n.kind != NodeKind::Numbered && chapter_rank(n))) break;
                if (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Roman && n.num.value() + 1 == *r) return stack[k];
            }
        int best = -1, best_score = -1;
        const bool heading = heading_like(blocks[at], 30);
        for (std::size_t k = stack.size(); k-- > 1;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (n.kind == NodeKind::Part || (n.kind != NodeKind::Numbered && chapter_rank(n))) break;
            if (n.kind != NodeKind::Numbered) continue;
            bool same = n.num.scheme == num.scheme;
            // "1." and "1、" are written for one list by some buyers: a run crosses them.
            bool cross = (n.num.scheme == Scheme::Comma && num.scheme == Scheme::Dotted && num.values.size() == 1) ||
                         (n.num.scheme == Scheme::Dotted && n.num.values.size() == 1 && num.scheme == Scheme::Comma);
            if (!same && !cross) continue;
            if ((num.scheme == Scheme::Dotted || num.scheme == Scheme::Attachment) && same) {  // "5.7.1", "附件1-2"
                if (n.num.values.size() != num.values.size()) continue;
                if (!std::equal(num.values.begin(), num.values.end() - 1, n.num.values.begin())) continue;
            }
            // Bullets: every item carries the same mark; the run goes on while the mark does.
            if (num.scheme == Scheme::Bullet) {
                if (same && n.num.label == num.label) return stack[k];
                continue;
            }
            const int last = n.num.value();
            // Attachments are numbered across the tender and some stand elsewhere: any later number goes on ("附件三" … "附件十").
            const bool gap_ok = v <= last + 2 || (same && num.scheme == Scheme::Attachment);
            bool fits = (v > last && gap_ok && (same || v == last + 1)) || (same && v == last && v > 1) ||
                        (same && v == 1 && n.block < at && last_cue > n.block && in_format);  // a restart
            if (!fits) continue;
            int score = (heading_like(blocks[n.block], 30) == heading ? 2 : 0) + (v == last + 1 ? 1 : 0);
            if (score > best_score) {
                best = stack[k];
                best_score = score;
            }
        }
        return best;
    }

    // The open node with a child of the heading's level and scheme numbered one less, no longer open itself; or -1.
    int closed_run_parent(const Numbering& num, std::size_t at) const {
        const std::uint8_t level = blocks[at].mark_level;
        for (std::size_t k = stack.size(); k-- > 1;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            for (std::size_t i = n.children.size(); i-- > 0;) {
                const int c = n.children[i];
                if (k + 1 < stack.size() && stack[k + 1] == c) continue;  // open: sibling_of has seen it
                const Node& sib = nodes[static_cast<std::size_t>(c)];
                if (sib.kind == NodeKind::Numbered && sib.num.scheme == num.scheme && sib.num.values.size() == num.values.size() &&
                    sib.num.value() + 1 == num.value() && blocks[sib.block].mark_level == level)
                    return stack[k];
                if (sib.kind == NodeKind::Numbered && blocks[sib.block].mark_level == level) break;  // another run of the level
            }
            if (n.kind == NodeKind::Part || stack[k] == format_top || (n.kind != NodeKind::Numbered && chapter_rank(n)) ||
                blocks[n.block].mark_level == level)
                break;
        }
        return -1;
    }

    // The open node of the scheme whose number this one extends ("5.7" for "5.7.1", "附件1" for "附件1-2").
    int dotted_parent(const Numbering& num) const {
        for (std::size_t k = stack.size(); k-- > 1;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (n.kind != NodeKind::Numbered || n.num.scheme != num.scheme) continue;
            if (n.num.values.size() < num.values.size() &&
                std::equal(n.num.values.begin(), n.num.values.end(), num.values.begin()))
                return stack[k];
        }
        return -1;
    }

    // The open node of the chapter scheme at the top, or -1.
    int open_chapter() const {
        for (std::size_t k = 1; k < stack.size(); ++k) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Chapter) return stack[k];
        }
        return -1;
    }

    void place_numbered(std::size_t at) {
        const Numbering& num = blocks[at].num;
        if (num.scheme == Scheme::Chapter) {
            // A chapter of another word inside an open one ("第七章 投标文件组成及格式" / "第一部分 商务文件")
            // is a part of it, unless its number goes on from the chapter's ("第五章" … "第六部分"); the
            // parts of one word are siblings.
            const int ch = open_chapter();
            if (ch >= 0) {
                const Node& c = nodes[static_cast<std::size_t>(ch)];
                const int v = num.value(), last = c.num.value();
                // A part that goes on from a part of its word open in the chapter ("第六部分" → "第七部分" in
                // "第三章") is that run's next part, though its count passes the chapter's own.
                bool own_run = false;
                for (std::size_t k = stack.size(); k-- > 1 && stack[k] != ch;) {
                    const Node& n = nodes[static_cast<std::size_t>(stack[k])];
                    own_run = own_run || (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Chapter &&
                                          chapter_word(n.num.label) == chapter_word(num.label) && v > n.num.value() &&
                                          v <= n.num.value() + 2);
                }
                if (chapter_word(num.label) != chapter_word(c.num.label) && (own_run || !(v > last && v <= last + 2))) {
                    for (std::size_t k = stack.size(); k-- > 1;) {
                        const Node& n = nodes[static_cast<std::size_t>(stack[k])];
                        if (stack[k] == ch) break;
                        if (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Chapter &&
                            chapter_word(n.num.label) == chapter_word(num.label)) {
                            push(NodeKind::Numbered, at, n.parent);
                            return;
                        }
                    }
                    push(NodeKind::Numbered, at, ch);
                    return;
                }
            }
            push(NodeKind::Numbered, at, 0);
            return;
        }
        const int t = top();
        const Node& tn = nodes[static_cast<std::size_t>(t)];
        const int s = sibling_of(num, at);
        // The first item under a list head is its child, unless it goes on with a run above the head; an
        // attachment is no item of a list.
        if (tn.kind == NodeKind::Head && tn.children.empty() && (s < 0 || num.value() == 1) &&
            !(num.scheme == Scheme::Attachment && num.values.size() > 1)) {
            push(NodeKind::Numbered, at, t);
            return;
        }
        if (s >= 0) {
            const bool roman = nodes[static_cast<std::size_t>(s)].num.scheme == Scheme::Roman && num.scheme == Scheme::Latin;
            int id = push(NodeKind::Numbered, at, nodes[static_cast<std::size_t>(s)].parent);
            if (roman) {
                Numbering& own = nodes[static_cast<std::size_t>(id)].num;
                own.scheme = Scheme::Roman;
                own.values = {*letter_as_roman(num)};
            }
            return;
        }
        if (num.scheme == Scheme::Attachment && num.values.size() > 1) {
            if (int p = dotted_parent(num); p >= 0) {
                push(NodeKind::Numbered, at, p);
                return;
            }
            // "附件 2－1" after "附件1" with no "附件2" written: beside the attachment before.
            for (std::size_t k = 1; k < stack.size(); ++k) {
                const Node& n = nodes[static_cast<std::size_t>(stack[k])];
                if (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Attachment && !n.num.values.empty() &&
                    n.num.values.front() < num.values.front()) {
                    push(NodeKind::Numbered, at, n.parent);
                    return;
                }
            }
        }
        if (num.scheme == Scheme::Dotted && num.values.size() > 1) {
            if (int p = dotted_parent(num); p >= 0) {
                push(NodeKind::Numbered, at, p);
                return;
            }
            // "2.1" after "1.2" with no "2" written ("2 报价文件" is no number): beside "1.2", never under it.
            for (std::size_t k = stack.size(); k-- > 1;) {
                const Node& n = nodes[static_cast<std::size_t>(stack[k])];
                if (n.kind == NodeKind::Part || (n.kind != NodeKind::Numbered && chapter_rank(n))) break;
                if (n.kind == NodeKind::Numbered && n.num.scheme == Scheme::Dotted && n.num.values.size() == num.values.size()) {
                    push(NodeKind::Numbered, at, n.parent);
                    return;
                }
            }
        }
        // A Word heading whose run was closed by what came between ("6  施工组织设计" / "附表一 …" / "7  项目管理机构"):
        // it goes on beside the heading of its level and style numbered one less.
        if (blocks[at].mark_level > 0 && num.scheme != Scheme::Attachment) {
            if (int p = closed_run_parent(num, at); p >= 0) {
                push(NodeKind::Numbered, at, p);
                return;
            }
        }
        if (int f = form_of_table(at); f >= 0) {
            push(NodeKind::Numbered, at, f);
            return;
        }
        int parent = t;
        if (num.scheme == Scheme::Section || num.scheme == Scheme::Attachment) {
            // A section closes what is under its chapter; an attachment closes the item lists above it.
            while (parent != 0) {
                const Node& p = nodes[static_cast<std::size_t>(parent)];
                bool closes = num.scheme == Scheme::Section
                                  ? !chapter_rank(p)
                                  : (p.kind == NodeKind::Head || p.kind == NodeKind::Named ||
                                     (p.kind == NodeKind::Numbered && item_level(p.num.scheme)) ||
                                     (p.num.scheme == Scheme::Attachment && p.num.values.size() > num.values.size()));
                if (!closes || p.kind == NodeKind::Part) break;
                parent = p.parent;
            }
        }
        push(NodeKind::Numbered, at, parent);
    }

    // A table of the open form numbered on its own ("附表1 对投标人控股或管理的情况", "表1：企业单位单位负责人信息表"
    // under "7.8.2投标人控股及管理关系情况申报表" / "致…" / "我方参加…"): the form, not the table, is what the bidder
    // gives. It is one when its heading stands right over the table's rows, the form's own words came before it
    // with nothing signed yet, and the signature comes only after the last table so numbered. Read as an
    // attachment it would close the form and stand beside it as a form of its own. Answers the form, or -1.
    int form_of_table(std::size_t at) const {
        const Numbering& num = blocks[at].num;
        if (!in_format || num.scheme != Scheme::Attachment || num.values.size() != 1) return -1;
        std::string_view label = num.label;
        const std::string_view word = label.starts_with("附表") ? "附表" : label.starts_with("表") ? "表" : "";
        if (word.empty() || at + 1 >= blocks.size() || !blocks[at + 1].table_row) return -1;
        int form = -1;
        for (std::size_t k = stack.size(); k-- > 1;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (stack[k] == format_top || n.kind == NodeKind::Part || n.kind == NodeKind::Root) return -1;
            if (n.kind == NodeKind::Head) continue;
            if ((n.kind == NodeKind::Numbered || n.kind == NodeKind::Named) && n.num.scheme != Scheme::Attachment &&
                heading_like(blocks[n.block], 30) && names_form(n.title)) {
                form = stack[k];
                break;
            }
            return -1;
        }
        if (form < 0 || !has_own_words(form, at)) return -1;
        const Node& f = nodes[static_cast<std::size_t>(form)];
        for (std::size_t k = f.title_end; k < at; ++k)
            if (signs_line(blocks[k])) return -1;
        // Up to the signature: only tables under headings of the same word, and their notes.
        for (std::size_t k = at + 1; k < blocks.size() && k < at + 400; ++k) {
            const Block& b = blocks[k];
            if (b.contents || b.num.scheme == Scheme::Chapter || b.mark_level > 0) return -1;
            if (signs_line(b)) return static_cast<int>(form);
            if (b.num.scheme == Scheme::Attachment) {
                if (!std::string_view(b.num.label).starts_with(word) || k + 1 >= blocks.size() || !blocks[k + 1].table_row)
                    return -1;
                continue;
            }
            // Another heading of the form's own numbering: the next form, with this one unsigned.
            if (b.num.scheme == f.num.scheme && b.num.values.size() == f.num.values.size() && heading_like(b, 30)) return -1;
        }
        return -1;
    }

    // Where a named form goes: beside the named form open, else under the innermost open form or group
    // (a heading, not an item of a form's body: the form ends there), else under the part or the chapter.
    // A part with words of its own under its heading ("资质证明文件" / "（提供资质证书复印件。）") is a section the
    // bidder fills, not a volume over the forms after it: they stand beside it.
    int named_parent(std::size_t at) const {
        for (std::size_t k = 1; k < stack.size(); ++k) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (n.kind == NodeKind::Named) return n.parent;
        }
        for (std::size_t k = stack.size(); k-- > 1;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (n.kind == NodeKind::Part && n.children.empty() && has_own_words(stack[k], at)) return n.parent;
            if (stack[k] == format_top || n.kind == NodeKind::Part || n.parent < 0) return stack[k];
            const Node& up = nodes[static_cast<std::size_t>(n.parent)];
            const bool in_body = up.kind == NodeKind::Numbered || up.kind == NodeKind::Named || up.kind == NodeKind::Head;
            const bool item = n.kind == NodeKind::Head || (n.kind == NodeKind::Numbered && item_level(n.num.scheme));
            if (!(item && in_body)) return stack[k];
        }
        return format_top;
    }

    // Whether a block of text after the node's heading and before `at` is the node's own.
    bool has_own_words(int node, std::size_t at) const {
        const Node& n = nodes[static_cast<std::size_t>(node)];
        for (std::size_t k = n.title_end; k < at && k < blocks.size(); ++k)
            if (owner[k] == node && !blocks[k].contents && !blocks[k].text.empty()) return true;
        return false;
    }

    // The block right under the heading of a volume of the format chapter ("第二部分 技术文件" / "技术服务方案格式" on
    // the same page): where a form's title stands as it would at a page's top. (Under the chapter's own heading the
    // loose reading decides: a first form there says nothing of how the others are headed.)
    bool under_volume_heading(std::size_t at) const {
        const int t = top();
        if (t <= 0 || t == format_top) return false;
        const Node& n = nodes[static_cast<std::size_t>(t)];
        if (n.title_end != at) return false;
        return n.kind == NodeKind::Part ||
               (n.kind == NodeKind::Numbered && n.parent == format_top && volume_title(compact(n.title)));
    }

    // Whether block `at` stands in a schedule of the open form not signed yet ("2、投标一览表" … "投标一览表附表2" /
    // "按次维护报价项1目录单价表" / rows / "按次维护报价项2目录单价表" / rows / "投标人：（盖单位公章）"): a table's
    // name there heads the schedule's next table, not a form.
    bool in_open_schedule(std::size_t at) const {
        int form = -1;
        for (std::size_t k = stack.size(); k-- > 1 && stack[k] != format_top;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (n.kind == NodeKind::Numbered || n.kind == NodeKind::Named) {
                form = stack[k];
                break;
            }
        }
        if (form < 0) return false;
        const Node& f = nodes[static_cast<std::size_t>(form)];
        std::string own = compact(f.title);
        for (std::string_view e : {"格式", "（格式）", "(格式)"})
            if (own.ends_with(e) && own.size() > e.size()) own.resize(own.size() - e.size());
        if (chars(own) < 2) return false;
        for (std::size_t k = at; k-- > f.title_end;) {
            const Block& b = blocks[k];
            if (b.table_row) continue;
            if (signs_line(b)) return false;
            const std::string c = compact(b.text);
            if (c.size() > own.size() && c.starts_with(own)) {
                std::string_view rest = std::string_view(c).substr(own.size());
                if (rest.starts_with("附表") || rest.starts_with("附录")) return true;
            }
        }
        return false;
    }

    // A form's name under a heading that already names it ("1.投标函格式" / "投标函"): the heading's title line.
    bool repeats_open_form(const Block& b) const {
        std::string key = compact(b.text);
        for (std::string_view e : {"格式", "（格式）", "(格式)"})
            if (key.ends_with(e) && key.size() > e.size()) key.resize(key.size() - e.size());
        for (std::size_t k = stack.size(); k-- > 1;) {
            const Node& n = nodes[static_cast<std::size_t>(stack[k])];
            if (stack[k] == format_top) break;
            if (n.kind != NodeKind::Numbered && n.kind != NodeKind::Named) continue;
            if (util::contains(compact(n.title), key)) return true;
        }
        return false;
    }

    // The next block, when it is the title of a number that stands alone
    // ("附件一" / "投标函"), or the rest of a title broken after "、" or before "（如有）".
    bool takes_next_as_title(const Node& n, std::size_t at) const {
        if (at + 1 >= blocks.size()) return false;
        const Block& next = blocks[at + 1];
        if (next.contents || next.table_row || next.num.scheme != Scheme::None || part_title(next)) return false;
        if (n.title.empty()) return heading_like(next, 80) || chars(next.text) <= 120;
        if (!heading_like(next, 30)) return false;
        std::string c = compact(next.text);
        // A short note in brackets ("（如有）", "（联合体投标时提供）"); a longer one or a list in brackets is the
        // form's instruction ("（按第五章“工程量清单”的格式和要求填写）", "（包括设计理念、总平面布局）").
        if (((c.starts_with("（") && c.ends_with("）")) || (c.starts_with("(") && c.ends_with(")"))) && chars(c) <= 14 &&
            !util::contains_any(c, {"、", "，", ",", "“", "《"}))
            return true;
        if (ends_with_any(n.title, {"、", "及", "和", "与", "的"})) return true;
        // Two Word heading paragraphs of one level: one title written over two.
        const Block& own = blocks[at];
        return own.mark_level > 0 && own.mark_level == next.mark_level && !c.ends_with("：");
    }

    // A table of one row and one cell: a box around a title.
    // Its neighbours are text or rows of other tables (more columns): a one-column table of several rows is a list.
    bool boxed(std::size_t at) const {
        auto single = [&](std::size_t k) { return blocks[k].table_row && blocks[k].columns == 1; };
        return single(at) && blocks[at].cells == 1 && (at == 0 || !single(at - 1)) && (at + 1 >= blocks.size() || !single(at + 1));
    }

    // Reads the blocks from `from` on: from the start, or from where resume() took up an earlier reading.
    void build(std::size_t from = 0) {
        // Texts that head more than one page (a running header the page reading kept): no form's name.
        if (paged && from == 0) {
            std::unordered_map<std::string, int> tops;
            for (std::size_t at = 0; at < blocks.size(); ++at)
                if (at == 0 || blocks[at - 1].page != blocks[at].page) ++tops[compact(blocks[at].text)];
            for (auto& [t, n] : tops)
                if (n > 1) top_elsewhere.insert(t);
        }
        for (std::size_t at = from; at < blocks.size(); ++at) {
            marks[at] = Mark{true, in_format, format_top, last_cue};
            const Block& b = blocks[at];
            if (b.contents) {
                owner[at] = top();
                if (restart_cue(b)) last_cue = at + 1;
                continue;
            }
            int made = -1;
            if (b.table_row && b.columns > 1 && b.num.scheme == Scheme::Chapter) {
                // A cell of a table that names a chapter ("| 第二章 投标人须知前附表 | | |" in a deviation table) heads
                // nothing: the chapter it names is elsewhere.
                owner[at] = top();
                continue;
            }
            if (b.num.scheme != Scheme::None && b.cells <= 1) {
                place_numbered(at);
                made = top();
            } else if (b.cells <= 1 && in_format &&
                       (part_title(b) ||
                        volume_heading(b, blocks[nodes[static_cast<std::size_t>(format_top)].block].mark_level,
                                       paged && at > 0 && blocks[at - 1].page != b.page))) {
                made = push(NodeKind::Part, at, format_top);
                last_cue = at + 1;
            } else if (in_format &&
                       named_form(b, blocks[nodes[static_cast<std::size_t>(format_top)].block].mark_level,
                                  paged && at > 0 &&
                                      (blocks[at - 1].page != b.page || under_volume_heading(at)) &&
                                      !top_elsewhere.count(compact(b.text)),
                                  loose, boxed(at)) &&
                       !repeats_open_form(b) && !in_open_schedule(at)) {
                made = push(NodeKind::Named, at, named_parent(at));
            } else if (b.cells <= 1 && titled && heading_like(b, 30) && names_bid_format(b.text) &&
                       !blocks[at].table_row) {
                made = push(NodeKind::Titled, at, 0);
            } else if (b.cells <= 1 && ends_with_any(util::trim_ws(b.text), {"：", ":"}) && at + 1 < blocks.size() &&
                       !blocks[at + 1].contents && blocks[at + 1].num.scheme != Scheme::None && blocks[at + 1].cells <= 1 &&
                       blocks[at + 1].num.scheme != Scheme::Chapter) {
                made = push(NodeKind::Head, at, top());
            } else {
                owner[at] = top();
                if (in_format && restart_cue(b)) last_cue = at + 1;
                continue;
            }
            Node& n = nodes[static_cast<std::size_t>(made)];
            while (takes_next_as_title(n, n.title_end - 1)) {
                std::size_t next = n.title_end;
                std::string_view more = blocks[next].text;
                n.title = n.title.empty() ? std::string(util::trim_ws(more)) : n.title + std::string(util::trim_ws(more));
                owner[next] = made;
                n.title_end = next + 1;
                at = next;
                if (n.title_end - n.block >= 3) break;
            }
            if (n.kind == NodeKind::Titled || (n.kind == NodeKind::Numbered && n.depth == 1)) {
                in_format = names_bid_format(n.title) || (n.kind == NodeKind::Titled);
                format_top = in_format ? made : -1;
            }
        }
        pop_to(0, blocks.size());
    }
};



// Word headings of one level numbered bare, "1  投标函" … "7  项目管理机构": a run from 1 on, each the one before
// plus one, read as 1. … 7. (the heading style marks them as headings where a body line "3 个月" is none). A
// heading of a higher level ends the run; a lone "1 …" is no run.
void number_bare_headings(std::vector<Block>& blocks) {
    std::map<std::uint8_t, std::vector<std::pair<std::size_t, Numbering>>> runs;  // per heading level, its open run
    auto close = [&](std::vector<std::pair<std::size_t, Numbering>>& run) {
        if (run.size() >= 2)
            for (auto& [k, num] : run) blocks[k].num = std::move(num);
        run.clear();
    };
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        if (b.mark_level == 0 || b.table_row || b.cells > 1 || b.contents) continue;
        for (auto& [level, run] : runs)
            if (level > b.mark_level) close(run);
        if (b.num.scheme != Scheme::None) continue;
        Numbering num = read_bare_number(b.text);
        if (num.scheme == Scheme::None) continue;
        auto& run = runs[b.mark_level];
        if (num.value() != (run.empty() ? 1 : run.back().second.value() + 1)) {
            close(run);
            if (num.value() != 1) continue;
        }
        run.emplace_back(k, std::move(num));
    }
    for (auto& [level, run] : runs) close(run);
}

TenderStructure assemble(Built built, bool resume = true) {
    TenderStructure st;
    const bool paged = built.paged;
    st.blocks = build_blocks(built);
    mark_contents(st.blocks);
    number_bare_headings(st.blocks);
    // Each reading after the first goes on from the last one where the two cannot yet differ (`from`), else
    // from the start: the tree is built once, and read again only from where a choice changes.
    std::vector<int> owners;
    std::vector<Tree::Mark> marks;
    std::set<std::string> tops;
    auto run = [&](bool titled, bool loose, std::size_t from = 0) {
        Tree t(st.blocks, titled, paged);
        t.loose = loose;
        if (!resume || !t.resume(st.nodes, owners, marks, tops, from)) from = 0;
        t.build(from);
        for (std::size_t i = 0; i < st.blocks.size(); ++i) {
            st.blocks[i].owner = t.owner[i];
            st.blocks[i].node = -1;
        }
        for (std::size_t i = 1; i < t.nodes.size(); ++i) st.blocks[t.nodes[i].block].node = static_cast<int>(i);
        st.nodes = std::move(t.nodes);
        owners = std::move(t.owner);
        marks = std::move(t.marks);
        tops = std::move(t.top_elsewhere);
    };
    st.lines = std::move(built.lines);
    run(false, false);
    st.format = find_format(st, paged);
    bool candidate = false;  // a short unnumbered paragraph that may name the format
    if (!st.format)
        for (const auto& b : st.blocks)
            if (b.num.scheme == Scheme::None && !longer_than(b.text, 30) &&
                util::contains_any(b.text, {"格式", "模板", "范例", "范本", "样本", "样表", "样式", "表式"}) && names_bid_format(b.text)) {
                candidate = true;
                break;
            }
    if (candidate) {  // no numbered heading names the format: an unnumbered one does
        // The two readings differ from the first block whose text names the bid's format.
        std::size_t from = 0;
        while (from < st.blocks.size() &&
               !(util::contains_any(st.blocks[from].text, {"格式", "模板", "范例", "范本", "样本", "样表", "样式", "表式"}) &&
                 names_bid_format(st.blocks[from].text)))
            ++from;
        while (from > 0 && (from >= marks.size() || !marks[from].started)) --from;
        run(true, false, from);
        st.format = find_format(st, paged);
    }
    // Forms numbered by a word of the buyer's own ("文件一：…", "表 5-1 …", "应聘文件之二：…"): a run of them in
    // the format chapter numbers its forms, and the tree is read again with those numbers.
    if (st.format) {
        std::vector<Numbering> before;  // to find the first block that got a number
        for (std::size_t i = st.format->first + 1; i < std::min(st.format->end, st.blocks.size()); ++i)
            before.push_back(st.blocks[i].num);
        if (number_prefixed_runs(st.blocks, st.format->first + 1, st.format->end) > 0) {
            std::size_t changed = st.format->first + 1;
            while (changed - st.format->first - 1 < before.size() &&
                   before[changed - st.format->first - 1].label == st.blocks[changed].num.label &&
                   before[changed - st.format->first - 1].scheme == st.blocks[changed].num.scheme &&
                   before[changed - st.format->first - 1].values == st.blocks[changed].num.values &&
                   before[changed - st.format->first - 1].title_at == st.blocks[changed].num.title_at &&
                   before[changed - st.format->first - 1].title_end == st.blocks[changed].num.title_end)
                ++changed;
            // A choice before block k reads the blocks up to k: go on from the last started block before the change.
            std::size_t from = changed > 0 ? changed - 1 : 0;
            while (from > 0 && (from >= marks.size() || !marks[from].started)) --from;
            run(candidate, false, from);
            st.format = find_format(st, paged);
        }
    }
    // A format chapter most of whose forms are not named like a form ("投标函" / "1.我方已仔细研究…", or the
    // volumes "一、资格文件" over bold lines "投标声明书（格式）" in a Word file without heading styles): its forms
    // are the short lines of their own that name one.
    // Whether the strict reading is in doubt counts the forms ending with a form's word or naming a plan; which
    // reading wins counts the plans and proofs named by what they are too ("投标保证金", "运营维护方案"), in both.
    auto named_like_forms = [](const std::optional<FormatChapter>& f, bool plans) {
        std::size_t n = 0;
        if (f)
            for (const auto& form : f->forms) {
                const std::string c = compact(form_title(form.title));
                const std::string core = name_core(c);
                n += form_word_end(c) || form_word_end(core) || names_plan(core) || (plans && heads_named_form(c));
            }
        return n;
    };
    if (const std::size_t strict = named_like_forms(st.format, false);
        st.format && (strict < 2 || strict * 2 < st.format->forms.size())) {
        auto nodes = st.nodes;
        std::vector<std::pair<int, int>> places;  // each block's owner and node in the strict reading
        places.reserve(st.blocks.size());
        for (const auto& b : st.blocks) places.emplace_back(b.owner, b.node);
        auto format = st.format;
        // The loose reading differs from the strict one from the first block read inside a format chapter.
        std::size_t from = 0;
        while (from < marks.size() && !(marks[from].started && marks[from].in_format)) ++from;
        run(candidate, true, from);
        st.format = find_format(st, paged);
        if (const std::size_t loose = named_like_forms(st.format, true);
            loose < 2 || loose <= named_like_forms(format, true)) {  // no better: the strict reading stands
            st.nodes = std::move(nodes);
            for (std::size_t i = 0; i < st.blocks.size(); ++i) std::tie(st.blocks[i].owner, st.blocks[i].node) = places[i];
            st.format = std::move(format);
        }
    }
    return st;
}

}  // namespace

// ---- public ---------------------------------------------------------------------

// The rule row under a header ("| --- |") has no cells.
std::vector<std::string> row_cells(std::string_view line) {
    std::string_view row = util::trim_ws(line);
    if (row.starts_with("|")) row.remove_prefix(1);
    if (row.ends_with("|")) row.remove_suffix(1);
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = row.find('|', start);
        std::string cell = util::trim_ws_copy(row.substr(start, bar == std::string_view::npos ? row.size() - start : bar - start));
        if (!cell.empty() && cell.find_first_not_of(" -:") != std::string::npos) cells.push_back(std::move(cell));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return cells;
}


// The Word readers write "# " … "###### " before a heading paragraph.
std::size_t heading_mark(std::string_view line, std::uint8_t* level) {
    std::size_t n = 0;
    while (n < line.size() && n < 6 && line[n] == '#') ++n;
    if (n == 0 || n >= line.size() || line[n] != ' ') return 0;
    if (level) *level = static_cast<std::uint8_t>(n);
    return n + 1;
}

std::string_view strip_translation(std::string_view title) {
    // Walk back over the Latin tail: letters, digits, blanks and the marks English titles use.
    std::size_t end = title.size(), at = end, letters = 0;
    bool word_gap = false;
    while (at > 0) {
        unsigned char ch = static_cast<unsigned char>(title[at - 1]);
        if (ch >= 0x80) break;
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (!(letter || (ch >= '0' && ch <= '9') || ch == ' ' || ch == '\'' || ch == '.' || ch == ',' || ch == '&' || ch == '-' ||
              ch == '/' || ch == '(' || ch == ')' || ch == ':'))
            break;
        letters += letter;
        word_gap = word_gap || (ch == ' ' && at < end);
        --at;
    }
    if (at == end || at == 0 || letters < 4) return title;
    // The tail starts a word of its own: after a blank, or right after the last ideograph when it has a blank inside
    // ("开标一览表Bid Summary Sheet"); never a code or a name run on in the text ("CA证书", "投标函PDF").
    std::string_view head = title.substr(0, at);
    std::string_view tail = title.substr(at);
    const bool spaced = tail.starts_with(" ") || head.ends_with("\u3000") || head.ends_with("/") || head.ends_with("／");
    if (!spaced && !word_gap) return title;
    // A tail that only holds one capital word without lower case ("投标函 PDF") is a note, not a translation.
    if (!word_gap && std::none_of(tail.begin(), tail.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) return title;
    head = util::trim_ws(head);
    while (head.ends_with("/") || head.ends_with("／")) head = util::trim_ws(head.substr(0, head.size() - (head.ends_with("/") ? 1 : 3)));
    return head.empty() ? title : head;
}

bool names_bid_format(std::string_view title) {
    std::string c = compact(strip_translation(util::trim_ws(title)));
    if (c.empty() || chars(c) > 30) return false;
    if (util::contains_any(c, {"，", "。", "；", ",", ";", "“", "”", "《", "》"})) return false;
    if (c == "格式" || c == "附件格式" || c == "格式文本" || c == "格式附件") return true;
    if (!util::contains_any(c, {"格式", "模板", "范例", "范本", "样本", "样表", "样式", "表式"})) return false;
    // The response's document named by its procedure's word: a bid, a reply, an application, a quotation, an
    // auction's or a lease's offer, a recruitment's or a call's entry (应募文件, 应征文件, 应选文件, 参选文件). A
    // chapter naming only the buyer's documents (招标文件, 采购文件, 征集文件) has none of them.
    if (!util::contains_any(c, {"投标", "响应", "应答", "磋商", "谈判", "应提交", "标书", "竞标", "申请文件", "报价文件",
                                "询价", "竞租", "竞买", "竞拍", "竞价", "报名文件", "应聘", "比选", "遴选", "竞选",
                                "应募", "应征", "应选", "参选"}))
        return false;
    // The title ends with the format word, a bracketed note or a short joined word ("投标文件格式（附件）",
    // "附件（投标文件模板）", "投标文件格式及附件"), never with the rest of a sentence ("…格式中规定的各类表格均须填写
    // 完整") or a page number ("投标文件格式 39").
    auto ends_as_format = [](std::string_view t) {
        std::size_t at = std::string_view::npos, len = 0;
        for (std::string_view w : {"格式", "模板", "范例", "范本", "样本", "样表", "样式", "表式"})
            if (std::size_t p = t.rfind(w); p != std::string_view::npos && (at == std::string_view::npos || p + w.size() > at + len))
                at = p, len = w.size();
        if (at == std::string_view::npos) return false;
        std::string_view tail = t.substr(at + len);
        return tail.empty() ||
               (chars(tail) <= 3 && (tail.starts_with("及") || tail.starts_with("与") || tail.starts_with("和") || tail == "文本"));
    };
    std::string_view base = c, note;
    if (base.ends_with("）") || base.ends_with(")")) {
        std::size_t open = std::min(base.rfind("（"), base.rfind("("));
        if (base.rfind("（") != std::string_view::npos && base.rfind("(") != std::string_view::npos)
            open = std::max(base.rfind("（"), base.rfind("("));
        if (open != std::string_view::npos && open > 0) {
            note = base.substr(open);
            base = base.substr(0, open);
        }
    }
    if (ends_as_format(base)) return true;
    // "附件（投标文件模板）": the note names the format.
    if (note.empty()) return false;
    std::string_view inner = note.substr(note.starts_with("（") ? std::string_view("（").size() : 1);
    inner = inner.substr(0, inner.size() - (inner.ends_with("）") ? std::string_view("）").size() : 1));
    return ends_as_format(inner);
}

std::int8_t wrap_mark(const extract::ExtractedPage& page, std::size_t n, std::size_t k) {
    if (page.wraps.size() != n || k >= n) return -1;
    return page.wraps[k] == '1' ? 1 : page.wraps[k] == '0' ? 0 : -1;
}

std::string strip_heading_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? text.size() - start : nl - start);
        std::size_t lead = 0;
        while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
        if (std::size_t m = heading_mark(line.substr(lead), nullptr)) line.remove_prefix(lead + m);
        out.append(line);
        if (nl == std::string_view::npos) break;
        out.push_back('\n');
        start = nl + 1;
    }
    return out;
}

namespace {

TenderStructure read_doc(const extract::ExtractedDoc& doc, bool resume) {
    std::string kind = util::lower_ascii(doc.kind);
    bool paged = kind == "pdf" || kind == "ofd";
    std::vector<std::vector<Source>> pages;
    pages.reserve(doc.pages.size());
    for (const auto& p : doc.pages) {
        std::vector<Source> lines;
        auto split = rules::collect_split(p.text);
        for (std::size_t k = 0; k < split.size(); ++k) lines.push_back({p.page, split[k], 0, wrap_mark(p, split.size(), k)});
        pages.push_back(std::move(lines));
    }
    return assemble(build_lines(pages, paged), resume);
}

}  // namespace

TenderStructure read_structure(const extract::ExtractedDoc& doc) { return read_doc(doc, true); }

namespace detail {
TenderStructure read_from_start(const extract::ExtractedDoc& doc) { return read_doc(doc, false); }
}  // namespace detail

TenderStructure read_structure(const std::vector<clauses::TenderLine>& lines) {
    std::vector<std::vector<Source>> pages;
    bool paged = !lines.empty();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& l = lines[i];
        if (pages.empty() || i == 0 || l.page != lines[i - 1].page) pages.emplace_back();
        pages.back().push_back({l.page, l.text, l.level, l.wrap});
        paged = paged && l.paged;
    }
    return assemble(build_lines(pages, paged));
}

std::vector<int> list_items(const TenderStructure& st, int node) {
    std::vector<int> out;
    if (node < 0 || static_cast<std::size_t>(node) >= st.nodes.size()) return out;
    const Node& n = st.nodes[static_cast<std::size_t>(node)];
    if (n.children.empty()) return out;
    const Numbering& first = st.nodes[static_cast<std::size_t>(n.children.front())].num;
    for (int c : n.children) {
        const Numbering& m = st.nodes[static_cast<std::size_t>(c)].num;
        bool same = m.scheme == first.scheme ||
                    ((m.scheme == Scheme::Comma || m.scheme == Scheme::Dotted) &&
                     (first.scheme == Scheme::Comma || first.scheme == Scheme::Dotted) && m.values.size() == first.values.size());
        if (same) out.push_back(c);
    }
    return out;
}

std::string block_quote(const TenderStructure& st, std::size_t block) {
    if (block >= st.blocks.size()) return {};
    const Block& b = st.blocks[block];
    const Line& first = st.lines[b.first];
    if (first.table_row) {
        // The cell that holds the text of the row's first line, as written: never the row's cells joined.
        auto cells = row_cells(first.text);
        return cells.empty() ? std::string() : cells.back();
    }
    // The raw lines joined as they stand on the page, from the first line's text
    // (its heading mark left out) to the last line's end.
    std::size_t from = first.raw.find(first.text);
    std::string out = from == std::string::npos ? first.text : first.raw.substr(from);
    for (std::size_t i = b.first + 1; i < b.end; ++i) {
        const Line& l = st.lines[i];
        if (l.page != b.page || l.table_row || l.furniture) break;
        out.push_back('\n');
        out += l.raw.empty() ? l.text : l.raw;
    }
    return util::trim_ws_copy(out);
}

}  // namespace telka_desktop_lib::store::structure
