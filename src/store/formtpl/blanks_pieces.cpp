// Cutting a form line into text, drawn blanks and bracketed notes.
#include "store/formtpl/blanks_pieces.hpp"

#include <algorithm>

#include "store/formtpl/blank_words.hpp"
#include "util/han.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

using namespace blank_words;

namespace line_pieces {

namespace {

// The words in square brackets that stand for a blank: a field's name ("机构名称",
// "信用代码", "代理人职务"), or any short words where a label asks for its value
// ("日期：【年月日】"); a number, Latin letters or a note ("【附件1】", "【注】",
// "【此处粘贴营业执照】") are text.
bool square_placeholder(std::string_view words, bool after_label) {
    const std::size_t n = util::utf8_length(words);
    if (n == 0 || n > 12) return false;
    for (std::size_t i = 0; i < words.size();)
        if (!util::is_han_any(util::utf8_next(words, i))) return false;
    if (after_label) return true;
    return ends_with_any(words, {"名称", "全称", "姓名", "名字", "编号", "代码", "地址", "住所", "职务", "职位", "电话",
                                 "号码", "日期", "年月日"});
}

}  // namespace

std::vector<Piece> tokenize(std::string_view s) {
    std::vector<Piece> out;
    auto add_text = [&](std::string_view t) {
        if (t.empty()) return;
        if (!out.empty() && out.back().kind == Kind::Text) out.back().text += t;
        else out.push_back({Kind::Text, std::string(t)});
    };
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        const char32_t c = util::utf8_next(s, j);
        if (is_underscore(c) || is_gap_space(c) || placeholder_at(s, i) > 0) {
            std::size_t k = i, spaces = 0;
            bool drawn = false, wide = false, placeholder = false;
            while (k < s.size()) {
                if (const std::size_t n = placeholder_at(s, k)) {
                    drawn = placeholder = true;
                    k += n;
                    continue;
                }
                std::size_t m = k;
                const char32_t d = util::utf8_next(s, m);
                if (is_underscore(d)) drawn = true;
                else if (is_gap_space(d)) ++spaces, wide = wide || d != U' ';
                else break;
                k = m;
            }
            // One blank after a colon is a blank too ("小写： 大写：").
            const bool after_colon = i > 0 && (s.substr(0, i).ends_with("：") || s.substr(0, i).ends_with(":"));
            if (drawn || wide || spaces >= 2 || (after_colon && k < s.size())) {
                out.push_back({Kind::Gap, std::string(s.substr(i, k - i))});
                out.back().drawn = drawn;
                out.back().placeholder = placeholder;
            } else {
                add_text(s.substr(i, k - i));
            }
            i = k;
            continue;
        }
        const bool square = is_square_open(c);
        if (is_open(c)) {
            // "（          ）": empty brackets drawn as the blank, kept around what is written in them.
            std::size_t k = j, room = 0;
            bool wide = false;
            while (k < s.size()) {
                std::size_t m = k;
                const char32_t d = util::utf8_next(s, m);
                if (!is_gap_space(d) && !is_underscore(d)) break;
                ++room;
                wide = wide || d != U' ';
                k = m;
            }
            std::size_t m = k;
            if (k < s.size() && is_close(util::utf8_next(s, m)) && (room >= 2 || wide)) {
                Piece g{Kind::Gap, std::string(s.substr(i, m - i))};
                g.drawn = true;
                g.open = std::string(s.substr(i, j - i));
                g.close = std::string(s.substr(k, m - k));
                out.push_back(std::move(g));
                i = m;
                continue;
            }
        }
        if (is_open(c) || square) {
            // A note: up to its closing bracket, with no colon or drawn blank inside. A round note may hold
            // one bracket of its own ("（法定代表人（负责人）姓名）", "（附法定代表人（单位负责人）及…扫描件）"):
            // the whole is one note, the inner words a title's alternative or an aside.
            std::size_t k = j, spaces = 0;
            bool closed = false, inner = false;
            while (k < s.size()) {
                std::size_t m = k;
                const char32_t d = util::utf8_next(s, m);
                if (inner && is_close(d)) {
                    inner = false;
                    k = m;
                    continue;
                }
                if (square ? is_square_close(d) : is_close(d)) {
                    closed = true;
                    k = m;
                    break;
                }
                if (!square && !inner && is_open(d) && k > j) {
                    inner = true;
                    k = m;
                    continue;
                }
                if (is_open(d) || is_square_open(d) || d == U'：' || d == U':' || is_underscore(d) || d == U'\u3000' ||
                    d == U'\t')
                    break;
                spaces = d == U' ' ? spaces + 1 : 0;
                if (spaces >= 2) break;
                k = m;
            }
            // Square brackets hold a hint only when their words name a blank ("【投标人名称】", not "【注】");
            // words that name a field of no known meaning, or stand where a label asks, are a
            // placeholder ("【机构名称】", "统一社会信用代码：【信用代码】").
            if (closed && square && hint_parts(bare_note(s.substr(i, k - i))).empty()) {
                closed = false;
                if (square_placeholder(bare_note(s.substr(i, k - i)), is_colon(char_before(s, i)))) {
                    Piece g{Kind::Gap, std::string(s.substr(i, k - i))};
                    g.drawn = g.placeholder = true;
                    out.push_back(std::move(g));
                    i = k;
                    continue;
                }
            }
            if (closed) {
                out.push_back({Kind::Note, std::string(s.substr(i, k - i))});
                i = k;
                continue;
            }
        }
        add_text(s.substr(i, j - i));
        i = j;
    }
    // Single blanks at a piece's edge are no part of its words.
    std::vector<Piece> kept;
    for (auto& p : out) {
        if (p.kind == Kind::Text) {
            std::string_view t = p.text;
            while (t.starts_with(' ')) t.remove_prefix(1);
            while (t.ends_with(' ')) t.remove_suffix(1);
            if (t.empty()) continue;
            p.text = std::string(t);
        }
        kept.push_back(std::move(p));
    }
    return kept;
}

bool alternative_title(const Piece* before, const Piece& note) {
    return note.kind == Kind::Note && before && before->kind == Kind::Text && ends_with_title(before->text) &&
           names_a_title(bare_note(note.text));
}

// Text that begins with a lot's word: the blank before it takes the lot's number.
bool opens_lot(std::string_view s) { return !lot_word_at_start(s).empty(); }

namespace {
constexpr std::string_view kLotWords[] = {"标段", "标包", "包件", "合同段", "批次", "包"};
}  // namespace

std::string_view lot_word_at_start(std::string_view s) {
    if (starts_with_any(s, {"包括", "包含", "包装", "包干"})) return {};
    for (std::string_view w : kLotWords)
        if (s.starts_with(w)) return s.substr(0, w.size());
    return {};
}

// A name that ends naming its lot: a lot's word after the lot's number or letter ("…第二标段",
// "…KC1标段", "…第3包", "…A包"), not a word that only ends so ("…服务外包").
bool names_its_lot(std::string_view name) {
    for (std::string_view w : kLotWords) {
        if (!name.ends_with(w)) continue;
        std::string_view before = name.substr(0, name.size() - w.size());
        char32_t last = 0;
        for (std::size_t i = 0; i < before.size();) last = util::utf8_next(before, i);
        if ((last >= U'0' && last <= U'9') || (last >= U'A' && last <= U'Z') || (last >= U'a' && last <= U'z') ||
            (last >= U'０' && last <= U'９') || std::u32string_view(U"一二三四五六七八九十百零〇两第").find(last) != std::u32string_view::npos)
            return true;
    }
    return false;
}

// What is written in a blank drawn in brackets keeps them: "（李四）", "（______）".
std::string in_brackets(const Piece& gap, std::string v) {
    if (gap.open.empty()) return v;
    return gap.open + (v.empty() ? std::string(kSixBlanks) : v) + gap.close;
}

// Text ending in a word (a Chinese character), not in a mark ("委托人", not "、").
bool ends_with_word(std::string_view s) { return util::ends_with_han(s); }
namespace {

// The text since the last of the marks.
std::string_view since_last(std::string_view before, std::initializer_list<std::string_view> marks) {
    std::size_t cut = 0;
    for (std::string_view p : marks) {
        std::size_t at = before.rfind(p);
        if (at != std::string_view::npos) cut = std::max(cut, at + p.size());
    }
    return before.substr(cut);
}

}  // namespace

// The clause a blank stands in: the text since the last "，", "。" or "；".
std::string_view clause_of(std::string_view before) { return since_last(before, {"，", "。", "；", ",", "："}); }

// The sentence a blank stands in: the text since the last "。", "；" or "！".
std::string_view sentence_of(std::string_view before) { return since_last(before, {"。", "；", ";", "！", "？"}); }

// The last words before a blank that has no name, its list number left out ("自开标日起").
std::string snippet(std::string_view before) {
    std::string_view c = clause_of(before);
    std::size_t i = 0;
    while (i < c.size()) {
        std::size_t j = i;
        const char32_t ch = util::utf8_next(c, j);
        if (!((ch >= U'0' && ch <= U'9') || ch == U'.' || ch == U'、' || ch == U'．' || ch == U' ')) break;
        i = j;
    }
    c.remove_prefix(i);
    const std::size_t n = util::utf8_length(c);
    if (n <= 8) return std::string(c);
    std::size_t skip = n - 8, at = 0;
    while (skip-- > 0) util::utf8_next(c, at);
    return std::string(c.substr(at));
}

}  // namespace line_pieces

using namespace line_pieces;

std::vector<BlankMeaning> hint_meanings(std::string_view hint) {
    std::vector<BlankMeaning> out;
    for (const auto& p : hint_parts(bare_note(hint))) out.push_back(p.post ? M::Other : p.meaning);
    return out;
}

std::size_t drawn_blanks(std::string_view line) {
    std::size_t n = 0;
    bool gap = false;  // the piece before was a blank counted: a hint right after it is its own
    const std::vector<Piece> ps = tokenize(line);
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const Piece& p = ps[i];
        if (p.kind == Kind::Gap) {
            gap = p.placeholder || !p.open.empty() || draws_blank(p.text);
            n += gap;
            continue;
        }
        // "【投标人名称】", "本人（姓名）系（投标人名称）的…": a hint stands for its blank; a seal or a
        // signature note ("（盖章）") is none.
        if (p.kind == Kind::Note && !gap && !hint_parts(bare_note(p.text)).empty() &&
            !(i > 0 && alternative_title(&ps[i - 1], p)))
            ++n;
        gap = false;
    }
    return n;
}

}  // namespace telka_desktop_lib::store::formtpl
