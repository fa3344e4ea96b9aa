#include "store/rules/fact_shapes.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "base/crash.hpp"
#include "store/rules/fact_caps.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/text_steps.hpp"
#include "util/han.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules::factshape {

namespace ts = textsteps;

namespace {

// Full-width punctuation and forms (ideographic space excluded: it is white space).
bool is_wide_mark(char32_t c) { return (c > 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF); }

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool is_seal_word_note(std::u32string_view note) {
    for (std::u32string_view w : {U"盖", U"章", U"签字", U"签名", U"印"})
        if (note.find(w) != std::u32string_view::npos) return true;
    return false;
}

// The bracket note that opens at `open` in `u`: the index after its closing
// bracket, or npos when it does not close on its line (or, `across_lines`, on
// the text: a PDF line may wrap inside it).
std::size_t note_end(const std::u32string& u, std::size_t open, bool across_lines = false, std::size_t longest = 64) {
    for (std::size_t i = open + 1; i < u.size() && i - open <= longest; ++i) {
        if (u[i] == U'）' || u[i] == U')') return i + 1;
        if (u[i] == U'（' || u[i] == U'(' || (u[i] == U'\n' && !across_lines)) return std::u32string::npos;
    }
    return std::u32string::npos;
}

// Labels of other fields that may follow a name on its line or in its cell.
constexpr std::array<std::u32string_view, 26> kFieldWords = {
    U"投标人",   U"供应商",   U"采购人",   U"招标人", U"采购单位", U"招标单位", U"代理机构", U"项目编号", U"招标编号",
    U"采购编号", U"编号",     U"标段",     U"标项",   U"包号",     U"日期",     U"时间",     U"地址",     U"地点",
    U"联系人",   U"电话",     U"传真",     U"邮编",   U"法定代表人", U"委托代理人", U"授权代表", U"签字"};

// The text without white space, and each of its bytes' place in the text.
std::pair<std::string, std::vector<std::size_t>> bare_text(std::string_view page) {
    std::string bare;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < page.size();) {
        std::size_t start = i;
        char32_t c = util::utf8_next(page, i);
        if (util::is_white_space(c)) continue;
        for (std::size_t k = start; k < i; ++k) bare.push_back(page[k]), at.push_back(k);
    }
    return {std::move(bare), std::move(at)};
}

bool is_number_char(char32_t c) { return is_ascii_digit(c) || c == U'.' || c == U',' || c == U'，'; }

}  // namespace

std::vector<std::string_view> table_cells(std::string_view line) {
    std::vector<std::string_view> cells;
    std::string_view t = util::trim_ws(line);
    if (t.size() < 2 || t.front() != '|' || t.back() != '|') return cells;
    t = t.substr(1, t.size() - 2);
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = t.find('|', start);
        cells.push_back(util::trim_ws(t.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return cells;
}

bool separator_row(const std::vector<std::string_view>& cells) {
    if (cells.empty()) return false;
    for (auto c : cells)
        if (c.empty() || c.find_first_not_of("-: ") != std::string_view::npos) return false;
    return true;
}

namespace {

// A cell that holds only an amount ("248.6260", "1,860,000.00元"): the number and its unit.
std::optional<std::pair<std::string, std::string>> plain_amount(std::string_view cell) {
    std::string_view t = util::trim_ws(cell);
    std::string unit;
    for (std::string_view u : {"万元", "元"})
        if (t.ends_with(u)) {
            unit = std::string(u);
            t = util::trim_ws(t.substr(0, t.size() - u.size()));
            break;
        }
    if (t.empty() || t.find_first_not_of("0123456789.,") != std::string_view::npos || t.front() < '0' || t.front() > '9')
        return std::nullopt;
    std::string num;
    for (char c : t)
        if (c != ',') num.push_back(c);
    return std::make_pair(num, unit);
}

}  // namespace

bool has_key(const std::vector<Fact>& list, std::string_view key) {
    for (const auto& f : list)
        if (f.key == key) return true;
    return false;
}

Fact make_fact(const BasicField& field, std::string value, std::string_view raw, std::uint32_t page) {
    Fact f;
    f.key = field.key;
    f.label = field.label;
    f.value = std::move(value);
    f.raw = truncate_chars(util::trim_ws(raw), 120);
    f.anchor = page;
    return f;
}

// ---- text values ----------------------------------------------------------------

std::string drop_layout_spaces(std::string_view s) {
    std::u32string u = ts::to_u32(s), out;
    for (std::size_t i = 0; i < u.size();) {
        if (!util::is_white_space(u[i])) {
            out.push_back(u[i++]);
            continue;
        }
        std::size_t j = i;
        while (j < u.size() && util::is_white_space(u[j])) ++j;
        bool wide_before = !out.empty() && (util::is_han_any(out.back()) || is_wide_mark(out.back()));
        bool wide_after = j < u.size() && (util::is_han_any(u[j]) || is_wide_mark(u[j]));
        if (!out.empty() && j < u.size() && !wide_before && !wide_after) out.push_back(U' ');
        i = j;
    }
    return ts::from_u32(out);
}

std::string cut_seal_notes(std::string_view s) {
    std::u32string u = ts::to_u32(util::trim_ws(s));
    std::size_t start = 0;
    // Leading seal notes go: "（盖章） 某某公司".
    for (;;) {
        while (start < u.size() && util::is_white_space(u[start])) ++start;
        if (start >= u.size() || (u[start] != U'（' && u[start] != U'(')) break;
        std::size_t end = note_end(u, start);
        if (end == std::u32string::npos || !is_seal_word_note(std::u32string_view(u).substr(start, end - start))) break;
        start = end;
    }
    for (std::size_t i = start; i < u.size(); ++i) {
        if (u[i] != U'（' && u[i] != U'(') continue;
        std::size_t end = note_end(u, i);
        std::size_t stop = end == std::u32string::npos ? u.size() : end;
        if (is_seal_word_note(std::u32string_view(u).substr(i, stop - i)))
            return util::trim_ws_copy(ts::from_u32(std::u32string_view(u).substr(start, i - start)));
    }
    return util::trim_ws_copy(ts::from_u32(std::u32string_view(u).substr(start)));
}

std::string cut_at_field_label(std::string_view s) {
    std::u32string u = ts::to_u32(s);
    for (std::size_t i = 1; i < u.size(); ++i) {
        if (u[i] != U'：' && u[i] != U':') continue;
        std::size_t back = i;
        while (back > 0 && i - back < 8 && (util::is_han_any(u[back - 1]) || util::is_white_space(u[back - 1]))) --back;
        std::u32string run;
        for (std::size_t k = back; k < i; ++k)
            if (!util::is_white_space(u[k])) run.push_back(u[k]);
        for (auto w : kFieldWords) {
            if (run.size() < w.size() || run.compare(run.size() - w.size(), w.size(), w) != 0) continue;
            // Where the word starts in `u`: count its characters back from the colon, over spaces.
            std::size_t at = i, left = w.size();
            while (at > 0 && left > 0) {
                --at;
                if (!util::is_white_space(u[at])) --left;
            }
            // A label that opens a clause of the value's sentence takes its whole head ("…医院，采购代理机构："
            // ends the name at its comma, not inside the label as "…医院，采购").
            bool clause = back > 0 && (u[back - 1] == U'，' || u[back - 1] == U',' || u[back - 1] == U'；' || u[back - 1] == U'、');
            if (clause && at - back <= 4) at = back;
            if (at == 0) return {};
            std::u32string kept = u.substr(0, at);
            while (!kept.empty() && (util::is_white_space(kept.back()) || kept.back() == U'（' || kept.back() == U'(' ||
                                     kept.back() == U'，' || kept.back() == U',' || kept.back() == U'；' || kept.back() == U'、'))
                kept.pop_back();
            return ts::from_u32(kept);
        }
    }
    return std::string(s);
}

std::string cut_at_sign_off_date(std::string_view s, bool organisation) {
    // A year and its month, in figures or numerals ("2027年5月8日", "二〇二七年四月"), or a date's blank ("年 月 日").
    static const util::Regex date = [] {
        auto r = util::Regex::compile(
            "(?:[0-9]{4}|[〇零一二三四五六七八九]{4})[ \\t　]*年[ \\t　]*(?:[0-9]{1,2}|[〇一二三四五六七八九十]{1,3})[ \\t　]*月"
            "|年[ \\t　]*月[ \\t　]*日");
        if (!r) lib::fatal(std::string("落款日期正则必须可编译: ") + r.error());
        return std::move(r).value();
    }();
    auto m = date.find(s);
    if (!m) return std::string(s);
    std::string_view before = s.substr(0, m->start());
    // A project's name may hold its year ("2027年度…", "2027年3月…开学季"): only a wide gap sets a date apart from it.
    if (!organisation) {
        std::string_view tail = before.substr(before.size() - std::min<std::size_t>(before.size(), 6));
        bool gap = tail.ends_with("  ") || tail.ends_with("\t") || tail.ends_with("　");
        if (!gap) return std::string(s);
    }
    return util::trim_ws_copy(before);
}

std::string drop_choice_note(std::string_view s) {
    std::u32string u = ts::to_u32(util::trim_ws(s));
    if (u.empty() || (u.back() != U'）' && u.back() != U')')) return std::string(util::trim_ws(s));
    std::size_t open = u.find_last_of(U"（(");
    if (open == std::u32string::npos || open == 0) return std::string(util::trim_ws(s));
    std::u32string_view note = std::u32string_view(u).substr(open);
    bool choice = note.find(U'/') != std::u32string_view::npos || note.find(U'／') != std::u32string_view::npos;
    for (std::u32string_view w : {U"正本", U"副本", U"技术标", U"商务标", U"资信标"})
        if (note.find(w) != std::u32string_view::npos) choice = true;
    if (!choice) return std::string(util::trim_ws(s));
    return util::trim_ws_copy(ts::from_u32(std::u32string_view(u).substr(0, open)));
}

std::string code_within_brackets(std::string_view code) {
    std::u32string u = ts::to_u32(code);
    std::size_t open_at = std::u32string::npos;
    for (std::size_t i = 0; i < u.size(); ++i) {
        bool opens = u[i] == U'（' || u[i] == U'(' || u[i] == U'〔' || u[i] == U'[' || u[i] == U'【';
        bool closes = u[i] == U'）' || u[i] == U')' || u[i] == U'〕' || u[i] == U']' || u[i] == U'】';
        if (opens) {
            if (open_at != std::u32string::npos) return util::trim_ws_copy(ts::from_u32(std::u32string_view(u).substr(0, open_at)));
            open_at = i;
        } else if (closes) {
            if (open_at == std::u32string::npos) return util::trim_ws_copy(ts::from_u32(std::u32string_view(u).substr(0, i)));
            open_at = std::u32string::npos;
        }
    }
    if (open_at != std::u32string::npos) u.resize(open_at);
    return util::trim_ws_copy(ts::from_u32(u));
}

bool is_field_word(std::string_view s) {
    std::string c = util::remove_white_space(s);
    for (std::string_view w : {"地址", "联系人", "联系方式", "电话", "联系电话", "名称", "邮编", "邮政编码", "传真", "网址",
                               "开户银行", "账号", "代理机构", "采购代理机构", "招标代理机构", "采购人", "招标人", "备注",
                               "内容", "说明", "编列内容"})
        if (c == w) return true;
    return false;
}

std::optional<std::string> fuller_name(std::string_view first, std::string_view later) {
    std::string a = util::remove_white_space(first), b = util::remove_white_space(later);
    // A short first name ("设备采购") sits inside many other names (a reference project's).
    if (ts::chars(a) < 6 || b.size() <= a.size()) return std::nullopt;
    std::size_t at = b.find(a);
    if (at == std::string::npos) return std::nullopt;
    std::string extra = b.substr(0, at) + b.substr(at + a.size());
    std::u32string e = ts::to_u32(extra);
    if (e.size() > 16) return std::nullopt;
    for (char32_t c : e)
        if (!(util::is_han_any(c) || is_ascii_digit(c) || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))) return std::nullopt;
    for (std::string_view w : {"文件", "合同", "公告", "标段", "标项", "分包", "包", "投标", "招标", "邀请", "通知", "须知",
                               "格式", "附件", "承诺", "声明"})
        if (ts::contains(extra, w)) return std::nullopt;
    return std::string(util::trim_ws(later));
}

std::optional<std::string> name_cut_by_wrap(std::string_view page, std::string_view name, std::string_view cover) {
    std::string want = util::remove_white_space(name);
    if (ts::chars(want) < 6) return std::nullopt;
    // The cover's first lines that are the name and more: a title, not a field line.
    std::vector<std::pair<std::string, std::string>> fuller;  // the line as a name, the words it adds
    std::size_t seen = 0;
    for (std::string_view line : collect_split(cover)) {
        std::string_view t = util::trim_ws(line);
        if (t.empty()) continue;
        if (++seen > 8) break;
        if (ts::contains(t, "：") || ts::contains(t, ":") || ts::contains(t, "|")) continue;
        std::string c = util::remove_white_space(t);
        if (!c.starts_with(want) || c.size() == want.size()) continue;
        auto full = fuller_name(want, c);
        if (full) fuller.emplace_back(drop_layout_spaces(t), c.substr(want.size()));
    }
    if (fuller.empty()) return std::nullopt;
    // A line the wrap broke reaches the right margin: as wide as the page's widest
    // lines, which several lines share (a Word paragraph or a short field line does not).
    auto width = [](std::string_view line) {
        std::size_t w = 0;
        for (char32_t c : ts::to_u32(util::trim_ws(line))) w += c < 0x2E80 ? 1 : 2;
        return w;
    };
    std::size_t widest = 0;
    auto page_lines = collect_split(page);
    for (std::string_view line : page_lines) widest = std::max(widest, width(line));
    std::size_t at_margin = 0;
    for (std::string_view line : page_lines) at_margin += width(line) * 10 >= widest * 9;
    // A page's text is some thirty characters wide or more: lines of only short fields show no margin.
    if (at_margin < 3 || widest < 60) return std::nullopt;
    // Where the name stands on its page at such a line's end, the next line's start.
    auto [bare, at] = bare_text(page);
    for (std::size_t hit = bare.find(want); hit != std::string::npos; hit = bare.find(want, hit + 1)) {
        std::size_t end = at[hit + want.size() - 1] + 1;
        std::size_t nl = page.find('\n', end);
        if (nl == std::string_view::npos || !util::is_blank(page.substr(end, nl - end))) continue;
        std::size_t line_start = page.rfind('\n', at[hit]);
        line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
        if (width(page.substr(line_start, nl - line_start)) * 10 < widest * 9) continue;
        std::size_t stop = page.find('\n', nl + 1);
        std::string next = util::remove_white_space(page.substr(nl + 1, stop == std::string_view::npos ? std::string_view::npos : stop - nl - 1));
        for (const auto& [full, tail] : fuller)
            if (next.starts_with(tail)) return full;
    }
    return std::nullopt;
}

std::string join_date_digits(std::string_view s) {
    std::u32string u = ts::to_u32(s), out;
    auto unit = [](char32_t c) {
        return c == U'年' || c == U'月' || c == U'日' || c == U'时' || c == U'点' || c == U'分';
    };
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (util::is_white_space(u[i]) && !out.empty() && is_ascii_digit(out.back())) {
            std::size_t j = i;
            while (j < u.size() && util::is_white_space(u[j])) ++j;
            // The digits after the blank, then (blanks and) a date unit.
            std::size_t k = j;
            while (k < u.size() && is_ascii_digit(u[k])) ++k;
            std::size_t after = k;
            while (after < u.size() && util::is_white_space(u[after])) ++after;
            if (k > j && after < u.size() && unit(u[after])) {
                i = j - 1;
                continue;
            }
        }
        out.push_back(u[i]);
    }
    return ts::from_u32(out);
}

// ---- amounts ----------------------------------------------------------------------

bool amount_split_by_layout(std::string_view c) {
    std::u32string u = ts::to_u32(c);
    std::size_t i = 0;
    while (i < u.size() && !is_ascii_digit(u[i])) ++i;
    for (; i < u.size(); ++i) {
        if (is_number_char(u[i])) continue;
        if (!util::is_white_space(u[i])) break;
        std::size_t j = i;
        while (j < u.size() && util::is_white_space(u[j])) ++j;
        if (j < u.size() && (is_ascii_digit(u[j]) || u[j] == U'.') && (is_ascii_digit(u[i - 1]) || u[i - 1] == U'.'))
            return true;
        break;
    }
    return false;
}

bool yearly_amount(std::string_view c) {
    std::string s = util::remove_white_space(c);
    auto m = patterns::rules::amount().find(s);
    if (!m) return false;
    std::string_view lead = std::string_view(s).substr(0, m->start());
    if (lead.ends_with("人民币")) lead.remove_suffix(std::string_view("人民币").size());
    if (lead.ends_with("每年")) return true;
    std::string_view after = std::string_view(s).substr(m->end());
    for (std::string_view w : {"/年", "／年", "每年", "/每年"})
        if (after.starts_with(w)) return true;
    return false;
}

std::optional<LotAmounts> lot_amounts(std::string_view line, std::string_view unit) {
    std::u32string u = ts::to_u32(line);
    LotAmounts out;
    std::size_t i = 0;
    for (;;) {
        while (i < u.size() && util::is_white_space(u[i])) ++i;
        std::size_t start = i;
        while (i < u.size() && (is_ascii_digit(u[i]) || u[i] == U'.' || u[i] == U',')) ++i;
        if (i == start) return std::nullopt;
        std::string number;
        for (char32_t ch : std::u32string_view(u).substr(start, i - start))
            if (ch != U',') number.push_back(static_cast<char>(ch));
        while (i < u.size() && util::is_white_space(u[i])) ++i;
        std::string_view item_unit = unit;
        if (std::u32string_view(u).substr(i).starts_with(U"万元")) item_unit = "万元", i += 2;
        else if (i < u.size() && u[i] == U'元') item_unit = "元", ++i;
        if (item_unit.empty()) return std::nullopt;
        auto v = money_of(number, item_unit);
        if (!v) return std::nullopt;
        out.total += std::stod(*v);
        ++out.lots;
        while (i < u.size() && util::is_white_space(u[i])) ++i;
        if (i >= u.size()) break;
        if (u[i] != U'；' && u[i] != U';' && u[i] != U'、') return std::nullopt;
        ++i;
    }
    if (out.lots < 2) return std::nullopt;
    return out;
}

std::string_view label_unit(std::string_view label) {
    for (std::string_view u : {"（万元）", "(万元)", "（人民币万元）", "（万元人民币）"})
        if (ts::contains(label, u)) return "万元";
    for (std::string_view u : {"（元）", "(元)", "（人民币元）", "（元人民币）", "（人民币）"})
        if (ts::contains(label, u)) return "元";
    return {};
}

std::optional<std::string> money_of(std::string_view number, std::string_view unit) {
    return normalize_fact_value(ValueKind::Money, std::string(number) + std::string(unit));
}

std::optional<std::string> money_total(double yuan) {
    // Rounded to the fen, so that 248.6260 万元 reads as the whole 2486260.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f元", yuan);
    return normalize_fact_value(ValueKind::Money, buf);
}

namespace {

bool starts_with_u(std::u32string_view u, std::size_t at, std::u32string_view w) {
    return u.substr(at).starts_with(w);
}

}  // namespace

std::optional<std::string> currency_amount(std::string_view c) {
    std::u32string u = ts::to_u32(util::trim_ws(c));
    std::size_t i = 0;
    bool mark = false;
    for (;;) {
        while (i < u.size() && util::is_white_space(u[i])) ++i;
        if (i < u.size() && (u[i] == U'¥' || u[i] == U'￥')) {
            ++i, mark = true;
            continue;
        }
        bool word = false;
        for (std::u32string_view w : {U"人民币", U"RMB", U"CNY"})
            if (starts_with_u(u, i, w)) i += w.size(), mark = word = true;
        if (!word) break;
    }
    if (!mark) return std::nullopt;
    if (i < u.size() && (u[i] == U'：' || u[i] == U':')) ++i;
    while (i < u.size() && util::is_white_space(u[i])) ++i;
    // The number: digits in groups of three after a thousands comma, then decimals.
    std::string number;
    std::size_t group = 0;
    bool comma = false;
    for (; i < u.size(); ++i) {
        if (is_ascii_digit(u[i])) {
            number.push_back(static_cast<char>(u[i]));
            ++group;
            continue;
        }
        if ((u[i] == U',' || u[i] == U'，') && !number.empty() && (!comma || group == 3) && i + 1 < u.size() &&
            is_ascii_digit(u[i + 1])) {
            if (!comma && group > 3) return std::nullopt;
            comma = true, group = 0;
            continue;
        }
        break;
    }
    // 15 digits are more than any tender's amount and still exact in a double.
    if (number.empty() || (comma && group != 3) || number.size() > 15) return std::nullopt;
    if (i < u.size() && u[i] == U'.') {
        number.push_back('.');
        ++i;
        std::size_t d = i;
        while (i < u.size() && is_ascii_digit(u[i])) number.push_back(static_cast<char>(u[i++]));
        if (i == d) return std::nullopt;
    }
    std::size_t gap = i;
    while (i < u.size() && util::is_white_space(u[i])) ++i;
    // A number the layout split ("¥4000 00") is none.
    if (i > gap && i < u.size() && is_ascii_digit(u[i])) return std::nullopt;
    std::string unit = "元";
    if (i < u.size() && (u[i] == U'万' || u[i] == U'亿')) unit = u[i] == U'万' ? "万元" : "亿元", ++i;
    if (i < u.size() && (u[i] == U'元' || u[i] == U'圆')) ++i;
    while (i < u.size() && util::is_white_space(u[i])) ++i;
    // A rate or a price per unit is no amount of the whole ("¥0.03/条", "¥5%").
    if (i < u.size() && (u[i] == U'/' || u[i] == U'／' || u[i] == U'每' || u[i] == U'%' || u[i] == U'％')) return std::nullopt;
    return money_total(std::stod(number) * (unit == "亿元" ? 100000000.0 : unit == "万元" ? 10000.0 : 1.0));
}

namespace {

// The words that name an amount's part, at the end of what leads it.
bool names_part(std::string_view lead) {
    for (std::string_view w : {"费", "费用", "标段", "包", "标项", "部分", "期", "款"})
        if (lead.ends_with(w)) return true;
    if (factcap::ends_with_lot_name(lead)) return true;  // "包1：30万元", "标项二：…"

    // A part's own amount label after its name ("设计费最高限价", "施工费限价", "勘察部分的控制价").
    for (std::string_view label : {"最高投标限价", "最高限价", "招标控制价", "控制价", "限价", "预算金额", "预算"})
        if (lead.size() > label.size() && lead.ends_with(label)) {
            std::string_view name = lead.substr(0, lead.size() - label.size());
            if (name.ends_with("的")) name.remove_suffix(3);
            return name.ends_with("费") || name.ends_with("费用") || name.ends_with("部分");
        }
    return false;
}

// Words that say the parts make the whole ("由设计费…与施工费…两部分组成", "…之和").
bool parts_make_whole(std::string_view value) {
    return util::contains_any(value, {"组成", "之和", "构成", "相加"});
}

bool names_whole(std::string_view lead) {
    return util::contains_any(lead, {"合计", "总计", "共计", "总价", "总额", "总金额", "合价", "小计", "总费用", "总预算"});
}

// What leads an amount: the text since the last amount, without its separators,
// colon, the currency word and the bracketed notes.
std::string amount_lead(std::string_view between) {
    std::string t = util::remove_white_space(between);
    for (std::string_view w : {"人民币", "¥", "￥", "为", "是", "：", ":", "，", ",", "；", ";", "、", "。"}) t = util::replace_all(t, w, "");
    return t;
}

// One amount of a text: its bytes and its value in the normal form.
struct AmountAt {
    std::size_t start = 0, end = 0;
    std::string value;
};

bool is_money_numeral(char32_t c) { return std::u32string_view(U"零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟萬").find(c) != std::u32string_view::npos; }

// The amounts of a text in their order: in figures ("30万元", "¥3,600,000.00元") and in words ("叁佰陆拾万元").
std::vector<AmountAt> amounts_in(std::string_view s) {
    std::vector<AmountAt> out;
    for (const auto& m : patterns::rules::amount().find_all(s))
        if (auto v = normalize_fact_value(ValueKind::Money, m.str(s))) out.push_back({m.start(), m.end(), *v});
    // Words: the run of numerals right before 元 or 圆; a run of 万 or 亿 alone is none.
    std::size_t figures = out.size();
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = util::utf8_next(s, i);
        if (c != U'元' && c != U'圆') continue;
        std::size_t from = at;
        bool digit = false;
        while (from > 0) {
            std::size_t k = from - 1;
            while (k > 0 && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) --k;
            std::size_t j = k;
            char32_t p = util::utf8_next(s, j);
            if (!is_money_numeral(p)) break;
            if (p != U'万' && p != U'亿' && p != U'萬') digit = true;
            from = k;
        }
        if (!digit) continue;
        bool inside = false;
        for (std::size_t f = 0; f < figures; ++f) inside = inside || (from < out[f].end && i > out[f].start);
        if (inside) continue;
        if (auto v = normalize_fact_value(ValueKind::Money, s.substr(from, i - from))) out.push_back({from, i, *v});
    }
    std::sort(out.begin(), out.end(), [](const AmountAt& x, const AmountAt& y) { return x.start < y.start; });
    return out;
}

// What the first amount is of, by the words that lead it and the unit after it.
AmountBasis basis_of(std::string_view lead, std::string_view after) {
    auto period_word = [](std::string_view w) {
        return w.starts_with("年") || w.starts_with("月") || w.starts_with("季") || w.starts_with("学期");
    };
    // "每人每年": one unit's, whatever the period after it.
    bool unit = ts::contains(lead, "单价");
    bool period = false;
    for (std::size_t at = lead.find("每"); at != std::string_view::npos; at = lead.find("每", at + 3)) {
        if (period_word(lead.substr(at + 3))) period = true;
        else unit = true;
    }
    for (std::string_view mark : {"/", "／", "每"})
        if (after.starts_with(mark)) (period_word(after.substr(mark.size())) ? period : unit) = true;
    if (unit) return AmountBasis::PerUnit;
    // The first year's or month's amount ("首年50万元，第二年起每年45万元") is no year's like the others.
    if (util::contains_any(lead, {"首年", "第一年", "第1年", "首月", "首期"})) return AmountBasis::PerPeriod;
    if (period || util::contains_any(lead, {"年度", "月度"})) {
        bool yearly = ts::contains(lead, "每年") || ts::contains(lead, "年度") || after.starts_with("/年") ||
                      after.starts_with("／年") || after.starts_with("每年");
        return yearly ? AmountBasis::PerYear : AmountBasis::PerPeriod;
    }
    return names_part(lead) && !names_whole(lead) ? AmountBasis::Part : AmountBasis::Whole;
}

// The text without its bracketed notes (the amount in words, what it holds): they state no part.
std::string without_notes(std::string_view value) {
    std::u32string u = ts::to_u32(value), bare;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (u[i] == U'（' || u[i] == U'(') {
            std::size_t end = note_end(u, i, false, 80);
            if (end != std::u32string::npos) {
                i = end - 1;
                continue;
            }
        }
        bare.push_back(u[i]);
    }
    return ts::from_u32(bare);
}

// The lead of a line's first amount, or nothing when it holds none.
std::optional<std::string> first_lead(std::string_view line) {
    auto m = patterns::rules::amount().find(line);
    if (!m) return std::nullopt;
    return amount_lead(line.substr(0, m->start()));
}

}  // namespace

AmountsOfValue amounts_of_value(std::string_view value) {
    AmountsOfValue out;
    // Only a value of more than one amount is read further (cheap on a long line): one holds no whole after it.
    if (value.find("元") == std::string_view::npos && value.find("圆") == std::string_view::npos) return out;
    std::string s = without_notes(value);
    auto amounts = amounts_in(s);
    if (amounts.empty()) return out;
    std::string_view bare = s;
    out.first = basis_of(amount_lead(bare.substr(0, amounts[0].start)), util::trim_ws(bare.substr(amounts[0].end)));
    if (out.first == AmountBasis::Whole) return out;
    for (std::size_t i = 1; i < amounts.size(); ++i)
        if (names_whole(amount_lead(bare.substr(amounts[i - 1].end, amounts[i].start - amounts[i - 1].end)))) {
            out.total = amounts[i].value;
            return out;
        }
    // Parts the value says make the whole, each led by its name: their sum.
    if (out.first == AmountBasis::Part && amounts.size() >= 2 && parts_make_whole(bare.substr(amounts.back().end))) {
        double sum = 0;
        for (std::size_t i = 0; i < amounts.size(); ++i) {
            std::size_t from = i == 0 ? 0 : amounts[i - 1].end;
            if (!names_part(amount_lead(bare.substr(from, amounts[i].start - from)))) return out;
            sum += std::stod(amounts[i].value);
        }
        out.total = money_total(sum);
    }
    return out;
}

ChangedAmount changed_amount(std::string_view value) {
    ChangedAmount out;
    if (!util::contains_any(value, {"为", "至", "到", "原"})) return out;  // no change's word: the common value costs no further look
    std::string s = without_notes(value);
    auto amounts = amounts_in(s);
    if (amounts.empty()) return out;
    std::string_view bare = s;
    // The words between the amounts, and before the first: a change's word after an amount or after 原.
    static const std::u32string_view kChange[] = {U"调整为", U"调整至", U"调整到", U"变更为", U"变更至", U"更正为", U"修改为",
                                                   U"更改为", U"改为", U"调增为", U"调减为", U"调增至", U"调减至", U"现为"};
    // The change's word alone between the amounts, with at most the words that join it ("，现调整为"): a
    // change named with another field ("100万元，最高限价调整为90万元") is that field's.
    auto has_change = [&](std::string_view between) {
        std::u32string u = ts::to_u32(between);
        for (auto w : kChange)
            if (std::size_t at = u.find(w); at != std::u32string::npos) {
                std::u32string rest = ts::to_u32(util::replace_all(ts::from_u32(u.substr(0, at) + u.substr(at + w.size())), "人民币", ""));
                for (char32_t c : rest)
                    if (!util::is_white_space(c) && std::u32string_view(U"，,、由现已并均相应予以¥￥").find(c) == std::u32string_view::npos)
                        return false;
                return true;
            }
        return false;
    };
    std::string_view head = bare.substr(0, amounts[0].start);
    bool old_first = ts::contains(head, "原") && !has_change(head);
    std::size_t last = std::string_view::npos;  // the amount after the last change's word
    for (std::size_t i = 1; i < amounts.size(); ++i)
        if (has_change(bare.substr(amounts[i - 1].end, amounts[i].start - amounts[i - 1].end))) last = i;
    if (last != std::string_view::npos) {
        out.changed = true;
        out.value = amounts[last].value;
        return out;
    }
    // "原96万元" with no new amount after it, or a change's word after the last amount: no value stands.
    std::u32string tail = ts::to_u32(bare.substr(amounts.back().end));
    bool changed_after = false;
    for (auto w : kChange) changed_after = changed_after || tail.substr(0, 12).find(w) != std::u32string::npos;
    if (old_first || changed_after) out.changed = true;
    return out;
}

bool part_label_among_parts(std::string_view text, std::size_t label_start) {
    std::string_view before = text.substr(0, label_start);
    if (before.ends_with("的")) before.remove_suffix(3);
    if (!(before.ends_with("费") || before.ends_with("费用") || before.ends_with("部分"))) return false;
    static const util::Regex part_label = [] {
        auto r = util::Regex::compile("(?:费|费用|部分)(?:的)?(?:最高投标限价|最高限价|招标控制价|控制价|限价|预算金额|预算)");
        if (!r) lib::fatal(std::string("分项限价正则必须可编译: ") + r.error());
        return std::move(r).value();
    }();
    // The label's line with the lines on either side, within a bounded reach.
    std::size_t from = label_start > 600 ? label_start - 600 : 0, to = std::min(text.size(), label_start + 600);
    std::string_view near = text.substr(from, to - from);
    std::size_t at = label_start - from;
    std::size_t start = near.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string_view::npos ? 0 : start;
    if (start > 0) start = near.rfind('\n', start - 1), start = start == std::string_view::npos ? 0 : start;
    std::size_t end = near.find('\n', at);
    if (end != std::string_view::npos) end = near.find('\n', end + 1);
    std::string_view lines = near.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return part_label.find_all(lines).size() >= 2;
}

bool part_amount_line(std::string_view line) {
    auto lead = first_lead(line);
    return lead && !lead->empty() && names_part(*lead) && !names_whole(*lead);
}

bool whole_amount_line(std::string_view line) {
    auto lead = first_lead(line);
    return lead && names_whole(*lead);
}

std::string drop_breakdown_notes(std::string_view c) {
    std::u32string u = ts::to_u32(c), out;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (u[i] == U'（' || u[i] == U'(') {
            std::size_t end = note_end(u, i, false, 80);
            std::size_t k = i + 1;
            while (k < u.size() && util::is_white_space(u[k])) ++k;
            bool breakdown = false;
            for (std::u32string_view w : {U"其中", U"含", U"包含", U"包括", U"不含", U"已含"})
                if (starts_with_u(u, k, w)) breakdown = true;
            if (end != std::u32string::npos && breakdown) {
                i = end - 1;
                continue;
            }
        }
        out.push_back(u[i]);
    }
    // A breakdown after the amount's clause ("860000元，其中勘察费…") is no part of it either.
    std::string t = ts::from_u32(out);
    for (std::string_view w : {"，其中", ",其中", "；其中", ";其中", "。其中"})
        if (std::size_t at = t.find(w); at != std::string::npos) t.resize(at);
    return t;
}

// ---- page shapes --------------------------------------------------------------------

std::map<std::uint32_t, std::string> paragraph_pages(const structure::TenderStructure& st) {
    std::map<std::uint32_t, std::string> pages;
    std::map<std::uint32_t, bool> ran_on;
    for (const auto& b : st.blocks) {
        const structure::Line* prev = nullptr;
        for (std::size_t k = b.first; k < b.end && k < st.lines.size(); ++k) {
            const structure::Line& l = st.lines[k];
            if (l.furniture) continue;
            std::string& text = pages[l.page];
            // The structure joins a table's wrapped cells too: a row stays a line of its own here.
            bool runs_on = prev && !b.table_row && !l.table_row && prev->page == l.page && !structure::starts_label(l.text);
            if (runs_on) ran_on[l.page] = true;
            else if (!text.empty()) text += '\n';
            text += l.text;
            prev = &l;
        }
    }
    for (auto it = pages.begin(); it != pages.end();) it = ran_on.count(it->first) ? std::next(it) : pages.erase(it);
    return pages;
}

namespace {

// A line that opens an item of its own: "1.", "2、", "（三）", "一、", "①", "第二条".
bool opens_item(std::string_view line) {
    std::u32string head = ts::to_u32(line.substr(0, std::min<std::size_t>(line.size(), 16)));
    if (head.empty()) return false;
    char32_t c = head[0];
    if (c == U'（' || c == U'(' || (c >= U'①' && c <= U'⑳') || c == U'★' || c == U'▲' || c == U'|' || c == U'#') return true;
    std::size_t n = 0;
    const std::u32string_view numerals = U"0123456789一二三四五六七八九十";
    while (n < head.size() && n < 4 && numerals.find(head[n]) != std::u32string_view::npos) ++n;
    if (n > 0 && n < head.size() && std::u32string_view(U"、.．)）").find(head[n]) != std::u32string_view::npos) return true;
    if (c == U'第' && head.size() > 2 && numerals.find(head[1]) != std::u32string_view::npos) return true;
    // A label set off by a blank or a note before its colon ("项目编号 ：", "联系人（采购）：").
    for (std::size_t i = 1; i < head.size() && i < 12; ++i)
        if ((head[i] == U'：' || head[i] == U':') && (util::is_han_any(head[i - 1]) || head[i - 1] == U' ' || head[i - 1] == U'）'))
            return true;
    return false;
}

}  // namespace

std::map<std::uint32_t, std::string> typed_break_pages(const extract::ExtractedDoc& doc) {
    std::map<std::uint32_t, std::string> pages;
    for (const auto& p : doc.pages) {
        if (p.wraps.find('b') == std::string::npos) continue;
        std::string out;
        bool any = false, typed = false;
        std::string_view prev;
        std::size_t k = 0;
        for (std::string_view raw : collect_split(p.text)) {
            std::string_view line = util::trim_ws(raw);
            bool joins = false;
            if (typed && !prev.empty() && !line.empty() && !structure::starts_label(line) && !opens_item(line)) {
                std::u32string last = ts::to_u32(prev.substr(prev.size() - std::min<std::size_t>(prev.size(), 4)));
                joins = std::u32string_view(U"。！？；;!?").find(last.back()) == std::u32string_view::npos;
            }
            if (!out.empty() && !joins) out += '\n';
            any = any || joins;
            out += line;
            prev = line;
            typed = k < p.wraps.size() && p.wraps[k] == 'b';
            ++k;
        }
        if (any) pages[p.page] = std::move(out);
    }
    return pages;
}

bool ends_with_han(std::string_view s) {
    std::u32string u = ts::to_u32(s.substr(s.size() - std::min<std::size_t>(s.size(), 8)));
    return !u.empty() && util::is_han_any(u.back());
}

std::string loose_paragraphs(std::string_view page) {
    std::string out;
    std::string_view prev;
    bool any = false;
    for (std::string_view raw : collect_split(page)) {
        std::string_view line = util::trim_ws(raw);
        bool joins = false;
        if (!prev.empty() && !line.empty() && !prev.starts_with("|") && !line.starts_with("|")) {
            std::u32string last = ts::to_u32(prev.substr(prev.size() - std::min<std::size_t>(prev.size(), 4)));
            char32_t end = last.empty() ? 0 : last.back();
            bool closed = std::u32string_view(U"。！？；;：:!?）)】」”").find(end) != std::u32string_view::npos;
            // The next line opens with the rest of a label: a few Han characters, then its colon.
            std::u32string head = ts::to_u32(line.substr(0, std::min<std::size_t>(line.size(), 24)));
            std::size_t n = 0;
            while (n < head.size() && n <= 6 && util::is_han_any(head[n])) ++n;
            bool label_rest = n >= 1 && n <= 6 && n < head.size() && (head[n] == U'：' || head[n] == U':');
            joins = !closed && label_rest && ends_with_han(prev);
        }
        if (!out.empty() && !joins) out += '\n';
        any = any || joins;
        out += line;
        prev = line;
    }
    // Nothing joined: nothing for the caller to read again (a page costs no second scan).
    if (!any) out.clear();
    return out;
}

const char* timetable_key(std::string_view label) {
    std::string c = util::remove_white_space(label);
    for (std::string_view w : {"保证金", "样品", "报名", "下载", "获取", "购买", "发售", "澄清", "答疑", "质疑", "异议", "踏勘",
                               "疑问", "备份"})
        if (ts::contains(c, w)) return nullptr;
    if (ts::contains(c, "开标") || ts::contains(c, "开启")) return "openTime";
    if (ts::contains(c, "截止"))
        for (std::string_view w : {"投标", "响应", "递交", "提交", "递送"})
            if (ts::contains(c, w)) return "bidDeadline";
    return nullptr;
}

std::vector<const char*> timetable_keys(std::string_view label) {
    const char* whole = timetable_key(label);
    if (!whole) return {};
    std::vector<const char*> out;
    // The label's parts between its joining words, each read as a label of its own.
    std::size_t from = 0;
    while (from < label.size()) {
        std::size_t cut = label.size(), len = 0;
        for (std::string_view join : {"及", "和", "与", "、", "暨", "/", "／"})
            if (std::size_t at = label.find(join, from); at < cut) cut = at, len = join.size();
        if (const char* k = timetable_key(label.substr(from, cut - from)); k && std::find(out.begin(), out.end(), std::string_view(k)) == out.end())
            out.push_back(k);
        from = cut + len;
    }
    if (out.empty()) out.push_back(whole);
    return out;
}

namespace {

bool ends_like_label(std::string_view s) {
    for (std::string_view w : {"时间", "日期", "时刻", "截止"})
        if (s.ends_with(w)) return true;
    return false;
}

// A line of a timetable's label column: words only, no digit and no colon.
bool label_line(std::string_view line) {
    std::string_view t = util::trim_ws(line);
    if (t.empty() || t.starts_with("|") || ts::more_chars_than(t, 24)) return false;
    if (t.find_first_of("0123456789:") != std::string_view::npos || ts::contains(t, "：")) return false;
    return true;
}

// A line of its date column: the date and little else.
std::optional<std::string> date_line(std::string_view line) {
    std::string_view t = util::trim_ws(line);
    if (t.empty() || t.front() < '0' || t.front() > '9' || ts::more_chars_than(t, 32)) return std::nullopt;
    return normalize_fact_value(ValueKind::DateTime, join_date_digits(t));
}

}  // namespace

void scan_column_timetable(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    auto lines = collect_split(text);
    for (std::size_t i = 0; i < lines.size();) {
        if (!label_line(lines[i])) {
            ++i;
            continue;
        }
        std::vector<std::string> labels;
        std::string cur;
        std::size_t j = i;
        for (; j < lines.size() && label_line(lines[j]); ++j) {
            std::string_view t = util::trim_ws(lines[j]);
            // A title over the column ("时间安排表") is no label.
            if (cur.empty() && labels.empty() && (t.ends_with("表") || t.ends_with("安排"))) continue;
            cur += t;
            if (ends_like_label(cur)) labels.push_back(std::move(cur)), cur.clear();
        }
        std::vector<std::pair<std::string, std::string>> dates;  // value, line
        std::size_t k = j;
        for (; k < lines.size(); ++k) {
            auto v = date_line(lines[k]);
            if (!v) break;
            dates.emplace_back(*v, std::string(util::trim_ws(lines[k])));
        }
        if (cur.empty() && labels.size() >= 2 && dates.size() == labels.size()) {
            for (std::size_t r = 0; r < labels.size(); ++r) {
                for (const char* key : timetable_keys(labels[r]))
                    // The quote is the date's line: the label stands rows away from it.
                    if (!has_key(list, key)) list.push_back(make_fact(*basic_field(key), dates[r].first, dates[r].second, page));
            }
        }
        i = k > i ? k : i + 1;
    }
}

namespace {

// A column of one year's amounts ("年度预算（万元）", "预算（万元/年）", "每年预算"): its sum over the
// rows is no amount the tender states.
bool yearly_column(std::string_view head) { return util::contains_any(head, {"年度", "每年", "/年", "／年"}); }

// A row's cell that names a year of the service: "2027年", "2027年度", "2027", "第二年", "首年".
bool year_cell(std::string_view cell) {
    std::string c = util::remove_white_space(cell);
    std::string_view v = c;
    if (v.ends_with("年度")) v.remove_suffix(6);
    else if (v.ends_with("年")) v.remove_suffix(3);
    else if (v.size() != 4) return false;
    if (v.size() == 4 && v.find_first_not_of("0123456789") == std::string_view::npos) return v[0] == '2';
    if (v == "首") return true;
    if (!v.starts_with("第")) return false;
    v.remove_prefix(3);
    if (v.empty() || v.size() > 6) return false;
    for (std::string_view d : {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"})
        while (v.starts_with(d)) v.remove_prefix(d.size());
    return v.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// A column header naming the current value ("更正后内容", "变更后", "修改为", "本次招标", "现内容", "新"; "变更内容"
// beside an old column), or the old one or the earlier round's ("原内容", "变更前", "澄清前", "首次招标"; never 原因,
// 原则, 原件 …). One list for a notice's table of changes and for a table's rows of rounds.
bool current_value_column(std::string_view head) {
    return util::contains_any(head, {"更正后", "变更后", "修改后", "调整后", "更改后", "澄清后", "本次", "变更为", "更正为",
                                     "修改为", "调整为"}) ||
           head.starts_with("现") || head.starts_with("新") || head == "变更内容" || head == "更正内容" ||
           head == "修改内容" || head == "调整内容";
}

bool earlier_value_column(std::string_view head) {
    if (current_value_column(head)) return false;
    if (util::contains_any(head, {"变更前", "更正前", "修改前", "调整前", "更改前", "澄清前", "首次", "第一次", "上次", "前次"}))
        return true;
    if (!head.starts_with("原")) return false;
    for (std::string_view w : {"原因", "原则", "原件", "原材料", "原产", "原厂", "原始"})
        if (head.starts_with(w)) return false;
    return true;
}

namespace {

// A cell that labels its row as the total: "合计", "总 计", "合计（元）", "本项目合计" (a lots' table's last row). A
// cell that holds the word among a figure or a description ("2座淡化厂（日产能合计2400吨）运行维护") labels nothing:
// its row is one lot's.
bool total_label_cell(std::string_view cell) {
    std::string c = util::remove_white_space(cell);
    if (c.find_first_of("0123456789") != std::string::npos || ts::chars(c) > 10) return false;
    return ts::contains(c, "合计") || ts::contains(c, "总计");
}

// A column of the price's cap under another name: "代建管理费上限（万元）", "报价上限（元）".
bool price_cap_column(std::string_view head) {
    std::size_t at = util::find_text(head, "上限");
    if (at == std::string_view::npos) return false;
    std::string_view before = head.substr(0, at);
    return util::contains_any(before, {"报价", "价", "费"}) && !util::contains_any(before, {"保证金", "代理", "数量", "违约"});
}

}  // namespace

void scan_table_amounts(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    auto lines = collect_split(text);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        auto head = table_cells(lines[i]);
        if (head.empty() || (i > 0 && !table_cells(lines[i - 1]).empty())) continue;
        if (!separator_row(table_cells(lines[i + 1]))) continue;
        for (std::size_t col = 0; col < head.size(); ++col) {
            std::string h = util::remove_white_space(head[col]);
            // A unit price, or a works project's investment, is no budget of the bid.
            if (ts::contains(h, "单价") || ts::contains(h, "投资")) continue;
            const char* key = nullptr;
            if (ts::contains(h, "预算") || ts::contains(h, "估算")) key = "budgetYuan";
            else if (ts::contains(h, "限价") || ts::contains(h, "控制价") || ts::contains(h, "拦标价") || price_cap_column(h)) key = "priceCapYuan";
            if (!key || has_key(list, key)) continue;
            const bool yearly = key == std::string_view("budgetYuan") && yearly_column(h);
            std::string_view unit = label_unit(yearly ? util::replace_all(util::replace_all(h, "/年", ""), "／年", "") : h);
            std::optional<double> total_row;
            double sum = 0;
            std::size_t rows = 0, year_rows = 0;
            std::optional<double> same;  // the one amount every row holds, while they agree
            bool differ = false;
            std::string first_cell, total_cell;
            bool sound = true, saw_earlier = false;
            for (std::size_t r = i + 2; r < lines.size(); ++r) {
                auto cells = table_cells(lines[r]);
                if (cells.empty()) break;
                if (cells.size() != head.size()) {
                    sound = false;
                    break;
                }
                auto amount = plain_amount(cells[col]);
                if (!amount) {
                    if (util::is_blank(cells[col])) continue;
                    sound = false;
                    break;
                }
                auto v = money_of(amount->first, amount->second.empty() ? unit : std::string_view(amount->second));
                if (!v) {
                    sound = false;
                    break;
                }
                bool is_total = false, earlier = false;
                for (std::size_t c = 0; c < col; ++c) {
                    if (total_label_cell(cells[c])) is_total = true;
                    earlier = earlier || earlier_value_column(util::remove_white_space(cells[c]));
                }
                // A row of the old value or the earlier round ("| 首次招标 | 96 |") is none of this one's.
                if (earlier) {
                    saw_earlier = true;
                    continue;
                }
                if (is_total) total_row = std::stod(*v), total_cell = std::string(cells[col]);
                else {
                    const double x = std::stod(*v);
                    sum += x, ++rows;
                    differ = differ || (same && *same != x);
                    same = x;
                    bool year = false;
                    for (std::size_t c = 0; c < col; ++c) year = year || year_cell(cells[c]);
                    year_rows += year;
                }
                if (first_cell.empty()) first_cell = std::string(cells[col]);
            }
            if (!sound || (rows == 0 && !total_row)) continue;
            // Beside an earlier round's row only one current row gives the value: rows of both are no lots to add.
            if (saw_earlier && !total_row && rows != 1) continue;
            // Rows of lots give the budget as their sum; a ceiling binds each lot's bid, so without a total row
            // the rows state no one ceiling.
            if (key == std::string_view("priceCapYuan") && !total_row && rows > 1) continue;
            double value = total_row ? *total_row : sum;
            // One year's amounts: a row per year gives the year's amount when the years agree, rows of lots
            // only one lot's; their sum is the total only where a row says so (合计).
            const bool by_year = yearly && year_rows == rows;
            if (yearly && !total_row) {
                if (by_year ? differ : rows > 1) continue;
                value = *same;
            }
            auto text_value = money_total(value);
            if (!text_value) continue;
            // The quote is the cell that holds the amount: the header names its column rows above it.
            Fact f = make_fact(*basic_field(key), *text_value, total_row ? total_cell : first_cell, page);
            if (yearly && !(total_row && by_year)) f.label += "（每年）";
            else if (!total_row && rows > 1) f.label += "（" + std::to_string(rows) + "项合计）";
            list.push_back(std::move(f));
        }
    }
}

namespace {

bool label_cell(std::string_view cell) {
    // A label's own colon may end its cell ("| 招标人： | 某某有限公司 |").
    if (cell.ends_with("：")) cell.remove_suffix(std::string_view("：").size());
    else if (cell.ends_with(":")) cell.remove_suffix(1);
    std::size_t n = ts::chars(cell);
    if (n < 2 || n > 12 || cell.find_first_of("0123456789") != std::string_view::npos) return false;
    return !util::contains_any(cell, {"。", "，", "；", ",", ";", "：", ":"});
}

}  // namespace

bool label_value_grid(std::string_view text, std::size_t row) {
    std::size_t rows = 0;
    std::size_t from = text.rfind('\n', row == 0 ? 0 : row - 1);
    from = from == std::string_view::npos || row == 0 ? 0 : from + 1;
    // A bounded look: a grid of labels is a notice's, a few dozen rows.
    for (std::size_t seen = 0; from < text.size() && seen < 60; ++seen) {
        std::size_t nl = text.find('\n', from);
        std::string_view line = text.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from);
        auto cells = table_cells(line);
        if (cells.empty()) break;
        if (!separator_row(cells)) {
            if (cells.size() < 2 || cells.size() % 2 != 0) return false;
            for (std::size_t c = 0; c < cells.size(); c += 2)
                if (!label_cell(cells[c])) return false;
            // The first row's values are values, not a header's column names ("| 项目名称 | 规格参数 |"); an
            // organisation's full name ("| 采购单位 | 萍乡市第二人民医院 |") names no column.
            for (std::size_t c = 1; rows == 0 && c < cells.size(); c += 2)
                if (label_cell(cells[c]) && !(ts::chars(cells[c]) >= 6 && names_organisation(cells[c]))) return false;
            ++rows;
        }
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return rows >= 3;
}

std::optional<std::string> cell_under_current_column(std::string_view text, std::size_t line_start, std::size_t value_at,
                                                     bool& old) {
    old = false;
    std::size_t nl = text.find('\n', value_at);
    std::string_view row = text.substr(line_start, nl == std::string_view::npos ? std::string_view::npos : nl - line_start);
    auto cells = table_cells(row);
    if (cells.size() < 3) return std::nullopt;
    // The value's column: the cells before it are the bars before it on the row, less the row's first.
    std::size_t column = 0;
    for (std::size_t i = row.find('|'); i != std::string_view::npos && line_start + i < value_at; i = row.find('|', i + 1)) ++column;
    if (column == 0 || column > cells.size()) return std::nullopt;
    --column;
    // The header: the row above the table's separator, the table's rows above this one (a bounded look).
    std::vector<std::string_view> head;
    auto line_start_before = [&](std::size_t stop) {  // the start of the line that ends at byte `stop` ('\n')
        std::size_t at = stop == 0 ? std::string_view::npos : text.rfind('\n', stop - 1);
        return at == std::string_view::npos ? std::size_t{0} : at + 1;
    };
    for (std::size_t end = line_start, n = 0; n < 40 && end > 0; ++n) {
        const std::size_t stop = end - 1, start = line_start_before(stop);
        auto line_cells = table_cells(text.substr(start, stop - start));
        if (line_cells.empty()) return std::nullopt;
        if (separator_row(line_cells)) {
            if (start == 0) return std::nullopt;
            const std::size_t head_start = line_start_before(start - 1);
            head = table_cells(text.substr(head_start, start - 1 - head_start));
            break;
        }
        end = start;
    }
    if (head.size() != cells.size() || !earlier_value_column(head[column])) return std::nullopt;
    // A table of the change: a column of the current value beside the old one's.
    std::size_t current = head.size();
    for (std::size_t c = 0; c < head.size() && current == head.size(); ++c)
        if (c != column && current_value_column(head[c])) current = c;
    if (current == head.size()) return std::nullopt;
    old = true;
    if (cells[current].empty()) return std::nullopt;
    return std::string(cells[current]);
}

std::vector<DetailName> detail_block_names(const structure::TenderStructure& st) {
    std::vector<DetailName> out;
    for (std::size_t n = 1; n < st.nodes.size(); ++n) {
        const auto& node = st.nodes[n];
        std::string title = util::remove_white_space(node.title);
        while (!title.empty() && (title.back() == ':' || title.ends_with("：")))
            title.resize(title.back() == ':' ? title.size() - 1 : title.size() - std::string_view("：").size());
        const char* key = nullptr;
        if (title.ends_with("代理机构信息") || title.ends_with("代理人信息")) key = "agency";
        else if (title == "采购人信息" || title == "招标人信息" || title == "采购单位信息" || title == "招标单位信息")
            key = "purchaser";
        if (!key) continue;
        // The name line stands among the block's first few lines.
        for (std::size_t b = node.title_end; b < node.end && b < node.title_end + 4; ++b) {
            const auto& block = st.blocks[b];
            std::string_view text = std::string_view(block.text).substr(std::min(block.num.title_at, block.text.size()));
            auto m = patterns::rules::name_prefix().find(text);
            if (!m) continue;
            out.push_back({key, std::string(text.substr(m->end())), std::string(text), block.page});
            break;
        }
    }
    return out;
}

namespace {

// A project code's shape: letters and digits with their separators, a few Han
// characters at most ("CJCG-KJ-2026-021", "赣华晟采〔2026〕18号"), never a date,
// an amount or a plain year.
bool code_like(std::string_view s) {
    std::u32string u = ts::to_u32(util::trim_ws(s));
    if (u.size() < 4 || u.size() > 48) return false;
    std::size_t digits = 0, letters = 0, han = 0, seps = 0;
    for (char32_t c : u) {
        if (is_ascii_digit(c)) ++digits;
        else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) ++letters;
        else if (util::is_han_any(c)) {
            for (char32_t w : U"年月日时分次期万元第包段编为是项名称")
                if (c == w) return false;
            ++han;
        } else if (std::u32string_view(U"-_/.．—–－#").find(c) != std::u32string_view::npos) ++seps;
        else if (std::u32string_view(U"()（）[]【】〔〕").find(c) == std::u32string_view::npos) return false;
    }
    if (digits == 0 || han > 6 || han > digits + letters) return false;
    return letters > 0 || seps > 0 || digits >= 6;
}

bool name_like(std::string_view s) {
    std::string_view t = util::trim_ws(s);
    std::size_t han = 0;
    for (char32_t c : ts::to_u32(t))
        if (util::is_han_any(c)) ++han;
    if (han < 4 || code_like(t) || is_field_word(t) || !fact_value_acceptable("projectName", t)) return false;
    for (std::string_view w : {"/", "／", "|", "：", ":"})
        if (ts::contains(t, w)) return false;
    return true;
}

std::string trim_marks(std::u32string_view u, std::u32string_view marks) {
    std::size_t a = 0, b = u.size();
    while (a < b && (util::is_white_space(u[a]) || marks.find(u[a]) != std::u32string_view::npos)) ++a;
    while (b > a && (util::is_white_space(u[b - 1]) || marks.find(u[b - 1]) != std::u32string_view::npos)) --b;
    return ts::from_u32(u.substr(a, b - a));
}

// The pair when one side is a name and the other a code, in either order.
std::optional<std::pair<std::string, std::string>> name_and_code_of(std::string a, std::string b) {
    a = drop_layout_spaces(a);
    std::string b_tight = util::remove_white_space(b);
    if (name_like(a) && code_like(b_tight)) return std::make_pair(a, b_tight);
    std::string a_tight = util::remove_white_space(a);
    b = drop_layout_spaces(b);
    if (code_like(a_tight) && name_like(b)) return std::make_pair(b, a_tight);
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> split_name_and_code(std::string_view value) {
    std::u32string u = ts::to_u32(trim_marks(ts::to_u32(value), U"。；;，,"));
    if (u.empty()) return std::nullopt;
    // The code's own label inside the value: "X（编号：Y）", "X，项目编号：Y".
    for (std::size_t i = 0; i + 1 < u.size(); ++i) {
        if (u[i] != U'编' || u[i + 1] != U'号') continue;
        std::size_t k = i + 2;
        while (k < u.size() && util::is_white_space(u[k])) ++k;
        if (k >= u.size() || (u[k] != U'：' && u[k] != U':')) continue;
        std::size_t head = i;
        for (std::u32string_view w : {U"项目", U"招标", U"采购", U"磋商", U"谈判", U"询价", U"比选", U"遴选", U"征集", U"竞价"})
            if (head >= w.size() && std::u32string_view(u).substr(head - w.size(), w.size()) == w) head -= w.size();
        std::string name = trim_marks(std::u32string_view(u).substr(0, head), U"（(，,；;/／");
        std::string code = trim_marks(std::u32string_view(u).substr(k + 1), U"）)");
        return name_and_code_of(name, code);
    }
    // "X（Y）": the last bracket closes the value.
    if (u.back() == U'）' || u.back() == U')') {
        int depth = 0;
        for (std::size_t i = u.size(); i-- > 0;) {
            if (u[i] == U'）' || u[i] == U')') ++depth;
            else if ((u[i] == U'（' || u[i] == U'(') && --depth == 0) {
                if (i == 0) break;
                return name_and_code_of(ts::from_u32(std::u32string_view(u).substr(0, i)),
                                        ts::from_u32(std::u32string_view(u).substr(i + 1, u.size() - i - 2)));
            }
        }
        return std::nullopt;
    }
    // "X / Y", "X；Y": exactly one separator that splits a name from a code.
    std::optional<std::pair<std::string, std::string>> found;
    for (std::size_t i = 0; i < u.size(); ++i) {
        if (std::u32string_view(U"/／｜，,；;").find(u[i]) == std::u32string_view::npos) continue;
        auto pair = name_and_code_of(ts::from_u32(std::u32string_view(u).substr(0, i)), ts::from_u32(std::u32string_view(u).substr(i + 1)));
        if (!pair) continue;
        if (found) return std::nullopt;
        found = std::move(pair);
    }
    if (found) return found;
    // "X  Y": the blank before a code at the end, or after one at the start.
    std::size_t last = u.find_last_of(U" \t　"), first = u.find_first_of(U" \t　");
    if (last != std::u32string::npos) {
        std::size_t a = last;
        while (a > 0 && util::is_white_space(u[a - 1])) --a;
        auto tail = name_and_code_of(ts::from_u32(std::u32string_view(u).substr(0, a)), ts::from_u32(std::u32string_view(u).substr(last + 1)));
        if (tail) return tail;
        std::size_t b = first;
        while (b < u.size() && util::is_white_space(u[b])) ++b;
        return name_and_code_of(ts::from_u32(std::u32string_view(u).substr(b)), ts::from_u32(std::u32string_view(u).substr(0, first)));
    }
    return std::nullopt;
}

bool label_names_two_fields(std::string_view before, std::string_view label) {
    std::string l = util::remove_white_space(label);
    if (ts::contains(l, "名称") && ts::contains(l, "编号")) return true;
    std::string b = util::remove_white_space(ts::last_chars(before, 12));
    for (std::string_view w : {"项目", "招标", "采购", "磋商", "谈判", "询价", "比选", "遴选", "征集", "竞价"})
        if (b.ends_with(w)) {
            b.resize(b.size() - w.size());
            break;
        }
    for (std::string_view w : {"名称及", "名称和", "名称与", "名称、", "名称/", "名称／"})
        if (b.ends_with(w)) return true;
    return false;
}

void scan_name_and_code(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    if (has_key(list, "projectName") && has_key(list, "projectCode")) return;
    const auto& re = patterns::rules::name_code_label();
    for (const auto& m : re.find_all(text)) {
        int g = m.has(1) ? 1 : 2;
        std::string_view value = util::trim_ws(m.str(text, g));
        // A header cell names a column: its rows hold the values, each a lot's.
        if (g == 2) {
            std::size_t nl = text.find('\n', m.start());
            std::string_view next = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1, 80);
            if (next.starts_with("|") && separator_row(table_cells(next.substr(0, next.find('\n'))))) continue;
        }
        auto pair = split_name_and_code(value);
        if (!pair) continue;
        auto name = normalize_fact_value(ValueKind::Text, pair->first);
        auto code = normalize_fact_value(ValueKind::Text, pair->second);
        if (!name || !code) continue;
        if (!has_key(list, "projectName")) list.push_back(make_fact(*basic_field("projectName"), *name, value, page));
        if (!has_key(list, "projectCode")) list.push_back(make_fact(*basic_field("projectCode"), *code, value, page));
        return;
    }
}

bool names_organisation(std::string_view value) {
    std::size_t n = ts::chars(value);
    if (n < 4 || n > 40) return false;
    // Schools, banks' branches and brigades buy too ("东岭县第一中学", "某某银行北岭分行", "某某消防救援支队"); a
    // bank's own name goes on ("…农村商业银行" / "股份有限公司"), so 银行 alone ends none.
    for (std::string_view tail : {"公司", "集团", "局", "院", "中心", "大学", "学校", "委员会", "厅", "办公室", "政府", "所",
                                  "站", "馆", "社", "处", "部", "委", "署", "会", "中学", "小学", "幼儿园", "党校", "分行",
                                  "支行", "支队", "大队", "监狱"})
        if (value.ends_with(tail)) return true;
    return false;
}

namespace {

// The key a bracket note names the text before it as: "（招标人）", "(采购人)",
// "（以下简称“招标人”）", "（以下简称采购代理机构）"; nullptr for any other note.
const char* role_of_note(std::u32string_view note) {
    std::string c = util::remove_white_space(ts::from_u32(note));
    for (std::string_view w : {"以下简称", "以下统称", "以下称", "简称", "下称", "“", "”", "\"", "「", "」", "‘", "’"})
        c = util::replace_all(c, w, "");
    // The buyer by its procedure's word ("以下简称“征集人”", "（招募人）"), the one who lets, and the agency by any
    // way's word ("（以下简称“比选代理机构”）") or as a call's organiser ("组织机构").
    for (std::string_view way : kBuyerWays)
        if (c.starts_with(way) && (c.substr(way.size()) == "人" || c.substr(way.size()) == "单位")) return "purchaser";
    if (c == "出租人" || c == "出租方") return "purchaser";
    if (c == "代理机构" || c == "组织机构") return "agency";
    for (std::string_view way : kWays)
        if (c.starts_with(way) && (c.substr(way.size()) == "代理机构" || c.substr(way.size()) == "代理" ||
                                   c.substr(way.size()) == "组织机构"))
            return "agency";
    return nullptr;
}

}  // namespace

void scan_role_brackets(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    // The page's opening brackets in order, found by their bytes: "(" is a character of its own
    // wherever it stands, and so is "（" (its lead byte is never inside another character).
    std::size_t ascii = text.find('('), wide = util::find_text(text, "（");
    std::size_t line_start = 0, scanned = 0;  // bytes
    while (ascii != std::string_view::npos || wide != std::string_view::npos) {
        const std::size_t at = std::min(ascii, wide);
        const std::size_t open_len = at == ascii ? 1 : std::string_view("（").size();
        if (at == ascii) ascii = text.find('(', at + 1);
        else wide = util::find_text(text, "（", at + 1);
        if (std::size_t nl = ts::last_line_feed(text.substr(scanned, at - scanned)); nl != std::string_view::npos)
            line_start = scanned + nl + 1;
        scanned = at;
        // The note's closing bracket within 18 characters of the opening one, across lines.
        std::size_t end = std::string_view::npos;
        for (std::size_t j = at + open_len, n = 1; j < text.size() && n <= 18; ++n) {
            char32_t c = util::utf8_next(text, j);
            if (c == U'）' || c == U')') {
                end = j;
                break;
            }
            if (c == U'（' || c == U'(') break;
        }
        if (end == std::string_view::npos) continue;
        std::string_view close_and_note = text.substr(at + open_len, end - at - open_len);
        std::size_t close_len = close_and_note.ends_with(")") ? 1 : std::string_view("）").size();
        const char* key = role_of_note(ts::to_u32(close_and_note.substr(0, close_and_note.size() - close_len)));
        if (!key || has_key(list, key)) continue;
        std::u32string before = ts::to_u32(text.substr(line_start, at - line_start));
        while (!before.empty() && util::is_white_space(before.back())) before.pop_back();
        std::size_t cut = before.find_last_of(U"，,。；;：:、|“”\"）)受由经 \t　");
        std::u32string name = cut == std::u32string::npos ? before : before.substr(cut + 1);
        // "…（以下简称“采购人”）委托某某公司（…）": the verb before the name is none of it.
        for (std::u32string_view verb : {U"委托", U"授权"})
            if (std::u32string_view(name).starts_with(verb)) name = name.substr(verb.size());
        std::string value = drop_layout_spaces(ts::from_u32(name));
        // A list's number before the name on its line ("1.某某局（以下简称比选人）…") is none of it.
        if (auto n = structure::read_numbering(value); n.scheme != structure::Scheme::None && n.title_at < value.size())
            value = drop_layout_spaces(util::trim_ws(std::string_view(value).substr(n.title_at)));
        if (!names_organisation(value) || !fact_value_acceptable(key, value)) continue;
        list.push_back(make_fact(*basic_field(key), value, ts::from_u32(ts::to_u32(text.substr(line_start, end - line_start))), page));
    }
}

void scan_role_sentences(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    // The role's words end in 人为 or 代理机构为, a way's word before them: a buyer's way for the purchaser
    // (招标人为, 征集人为, 招募人为), any way for the agency (比选代理机构为). One look for each ending, so the page
    // is walked twice whatever the number of ways; the respondents' words (比选申请人为, 应征人为) are none.
    struct Role {
        std::string_view tail;
        const char* key;
        bool buyer_ways;
    };
    static constexpr Role kRoles[] = {{"人为", "purchaser", true}, {"代理机构为", "agency", false}};
    for (const auto& role : kRoles) {
        if (has_key(list, role.key)) continue;
        for (std::size_t found = util::find_text(text, role.tail); found != std::string_view::npos;
             found = util::find_text(text, role.tail, found + 1)) {
            std::string_view before = text.substr(0, found);
            std::size_t way_len = 0;
            for (std::string_view w : role.buyer_ways ? std::span<const std::string_view>(kBuyerWays) : std::span<const std::string_view>(kWays))
                if (before.ends_with(w)) way_len = w.size();
            if (!way_len) continue;
            const std::size_t at = found - way_len;
            const std::size_t words_len = way_len + role.tail.size();
            std::size_t from = at + words_len;
            std::string_view rest = text.substr(from, std::min<std::size_t>(240, text.size() - from));
            std::size_t end = rest.size();
            for (std::string_view stop : {"，", "。", "；", "（", "(", ",", ";", "：", ":", "、"}) end = std::min(end, rest.find(stop));
            // A PDF line may wrap inside the name ("…城市建" / "设投资有限公司，"): the name runs on
            // into the next line unless it ends at the break or the next line starts a numbered one.
            std::size_t nl = rest.substr(0, end).find('\n');
            if (nl != std::string_view::npos) {
                std::string_view next = util::trim_ws(rest.substr(nl + 1));
                bool own_line = names_organisation(drop_layout_spaces(util::trim_ws(rest.substr(0, nl))));
                if (own_line || next.find('\n') < end - nl - 1 || structure::read_numbering(next).scheme != structure::Scheme::None)
                    end = nl;
            }
            std::string value = drop_layout_spaces(util::trim_ws(rest.substr(0, end)));
            if (!names_organisation(value) || !fact_value_acceptable(role.key, value)) continue;
            list.push_back(make_fact(*basic_field(role.key), value, text.substr(at, words_len + end), page));
            break;
        }
    }
}

std::string quote_on_page(std::string_view page, std::string_view quote) {
    std::string_view q = util::trim_ws(quote);
    // A quote cut at its length ends in "…", which the page does not hold.
    if (q.ends_with("…")) q = util::trim_ws(q.substr(0, q.size() - std::string_view("…").size()));
    if (q.empty()) return {};
    if (page.find(q) != std::string_view::npos) return std::string(q);
    // The page's text without white space, each byte's place on the page kept.
    auto [bare, at] = bare_text(page);
    std::string want = util::remove_white_space(q);
    if (!want.empty()) {
        if (std::size_t hit = bare.find(want); hit != std::string::npos) {
            std::size_t from = at[hit], to = at[hit + want.size() - 1] + 1;
            return std::string(page.substr(from, to - from));
        }
    }
    std::string best;
    for (std::size_t i = 0; i < q.size();) {
        while (i < q.size() && (q[i] == ' ' || q[i] == '\t' || q[i] == '\n' || q[i] == '|')) ++i;
        std::size_t j = i;
        while (j < q.size() && !(q[j] == ' ' || q[j] == '\t' || q[j] == '\n' || q[j] == '|')) ++j;
        std::string_view part = q.substr(i, j - i);
        if (part.size() > best.size() && ts::chars(part) >= 2 && page.find(part) != std::string_view::npos) best = part;
        i = j;
    }
    return best;
}

}  // namespace telka_desktop_lib::store::rules::factshape
