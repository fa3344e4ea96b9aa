/*
 * Turns raw text from tender documents into normalized facts, shorter clauses and a list of
 * recognized sections. For facts, basic_fields fixes the keys, their order and their value kinds,
 * fact_value_acceptable turns away labels and pointers, and normalize_fact_value sends the text to
 * the text, date or money reader. For sections, scan_sections walks the blocks of a parsed
 * structure while find_sections works on plain text; both clean titles with strip_toc_leader and
 * name them with section_key. Lengths given as limits are counted in characters while slicing uses
 * byte offsets, so the two must not be mixed. Text that cannot be read gives an empty optional or
 * an empty string, not an exception.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/text_steps.hpp"
#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules {

namespace ts = textsteps;

namespace {

// The key is what callers get back and compare; the synonyms are only searched for inside a title
// and do not leave section_key.
struct SectionGroup {
    const char* key;
    std::vector<const char*> synonyms;
};

const std::vector<SectionGroup>& section_groups() {
    // Order matters, because section_key returns the first group with a hit: a title holding both
    // 评标办法 and 合同条款 is filed under 评标办法. The keys are also spelled out in the kKey list of
    // scan_sections, so a key renamed here has to be renamed there, or that section will be
    // reported as missing.
    static const std::vector<SectionGroup> groups = {
        {"投标人须知", {"投标人须知", "投标须知", "供应商须知", "响应人须知", "谈判须知", "磋商须知"}},
        {"评标办法",
         {"评标办法", "评审办法", "评标标准", "评审标准", "评分办法", "评分标准", "定标办法", "评标方法", "评定办法",
          "磋商办法", "谈判办法", "评审方法", "评审程序"}},
        {"资格审查", {"资格审查", "资格要求", "资格条件", "资格性审查", "供应商资格", "投标人资格"}},
        {"技术要求",
         {"技术要求", "技术规格", "技术标准", "技术参数", "采购需求", "项目需求", "用户需求", "服务要求", "货物需求"}},
        {"合同条款", {"合同条款", "合同主要条款", "合同格式", "合同草案", "合同文本", "协议书"}},
        {"投标文件格式",
         {"投标文件格式", "响应文件格式", "投标文件编制", "投标文件的编制", "格式文本", "附件格式", "响应文件的组成"}},
    };
    return groups;
}

bool is_leader(char32_t c) {
    return c == U' ' || c == U'.' || c == U'\u00B7' || c == U'\u2022' || c == U'\u2026' || c == U'\u2027' ||
           c == U'\uFF0E' || c == U'\u3000';
}

// ASCII digits only; none for anything else or an empty text.
std::optional<std::uint64_t> ascii_number(std::string_view s) {
    // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop needs no overflow
    // check.
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

std::string two_digits(std::uint64_t v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02llu", static_cast<unsigned long long>(v));
    return buf;
}

// Cuts the run of punctuation at the end, then trims again because a space may have stood before
// it: "某公司 ；" becomes "某公司". Punctuation inside the value stays. A value made of nothing else
// gives nullopt, and a long one is cut to 120 characters plus the ellipsis.
std::optional<std::string> normalize_text(std::string_view text) {
    static const std::u32string kTail = U",:;，：；、。";
    std::u32string u = ts::to_u32(util::trim_ws(text));
    while (!u.empty() && kTail.find(u.back()) != std::u32string::npos) u.pop_back();
    std::string s = util::trim_ws_copy(ts::from_u32(u));
    if (s.empty()) return std::nullopt;
    return truncate_chars(s, 120);
}

bool cn_digit(char32_t c) {
    return std::u32string_view(U"〇零一二三四五六七八九十两").find(c) != std::u32string_view::npos;
}

// A date written in Chinese numerals ("二〇二六年三月二十日上午九时三十分") in
// Arabic ones ("2026年3月20日上午9时30分"): a run of numerals before 年 is the
// year digit by digit, one before 月, 日, 号, 时, 点 or 分 its value; "九时半" is
// half past. Numerals before any other word stay as they are.
std::string arabic_date(std::string_view text) {
    // Working on code points lets each numeral be one element, so i and j can step by one.
    std::u32string u = ts::to_u32(text), out;
    for (std::size_t i = 0; i < u.size();) {
        std::size_t j = i;
        while (j < u.size() && j - i < 6 && cn_digit(u[j])) ++j;
        // At the end of the text the unit is 0, which is not in the list of date units, so a
        // trailing run of numerals is copied unchanged.
        char32_t unit = j < u.size() ? u[j] : 0;
        bool date_unit = std::u32string_view(U"年月日号时点分").find(unit) != std::u32string_view::npos;
        if (j == i || !date_unit) {
            // Only one character is copied before the scan starts again at the next one. In a run
            // of more than six numerals the seventh takes the place of the unit and fails the
            // test, so the run is also passed one character at a time.
            out.push_back(u[i]);
            ++i;
            continue;
        }
        std::u32string run = u.substr(i, j - i);
        std::string digits;
        if (unit == U'年') {
            for (char32_t c : run) {
                // The position in this string is the digit's value, which is why 零 is first mapped
                // to 〇 at position 0. "二〇二六" gives 2, 0, 2, 6. 十 and 两 have no place in a year
                // read digit by digit; they clear the result and the run stays as written.
                std::size_t d = std::u32string_view(U"〇一二三四五六七八九").find(c == U'零' ? U'〇' : c);
                if (d == std::u32string_view::npos) {
                    digits.clear();
                    break;
                }
                digits.push_back(static_cast<char>('0' + d));
            }
        } else if (auto v = structure::chinese_numeral(ts::from_u32(run))) {
            digits = std::to_string(*v);
        }
        // An unreadable run is put back as it was; the unit follows in both cases, so no text is
        // lost.
        if (digits.empty()) {
            out.append(run);
        } else {
            for (char c : digits) out.push_back(static_cast<char32_t>(c));
        }
        out.push_back(unit);
        i = j + 1;
        if ((unit == U'时' || unit == U'点') && i < u.size() && u[i] == U'半') {
            out += U"30分";
            ++i;
        }
    }
    return ts::from_u32(out);
}

// Gives "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM:00" when a usable time follows the date, and nullopt
// when there is no valid date. With 2026, 3 and 20 read as the date, 下午 after it, and 2 and 30 as
// the time, the result is "2026-03-20T14:30:00".
std::optional<std::string> normalize_datetime(std::string_view input) {
    // Chinese numerals before a date unit are read as Arabic ones, in the date or only in its
    // time ("2026年9月10日上午九时三十分").
    const std::string arabic = arabic_date(input);
    // A view into the local string: all match offsets below refer to the converted text, not to
    // the input.
    std::string_view text = arabic;
    auto dm = patterns::rules::date().find(text);
    if (!dm) return std::nullopt;
    auto y = ascii_number(dm->str(text, 1));
    auto mo = ascii_number(dm->str(text, 2));
    auto d = ascii_number(dm->str(text, 3));
    if (!y || !mo || !d) return std::nullopt;
    if (*y < 2000 || *y > 2199 || *mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
    // "2026 年 1 月 2 3 日": a Chinese date whose day runs on past a space is
    // split by the layout, and its first digit is no day.
    if (std::string_view whole = dm->str(text, 0); ts::contains(whole, "月") && !ts::contains(whole, "日")) {
        // In that example the match stops after the 2 and the next visible character is 3. The
        // value is refused only if a space lies at the break, either after the match or at the
        // edge of the match itself. Giving up is better here than returning the 2nd for the 23rd.
        std::string_view after = ltrim_ws(text.substr(dm->end()));
        bool gap = after.size() < text.size() - dm->end() || util::trim_ws(whole).size() < whole.size();
        if (gap && !after.empty() && after.front() >= '0' && after.front() <= '9') return std::nullopt;
    }
    std::string date = std::to_string(*y) + "-" + two_digits(*mo) + "-" + two_digits(*d);
    // The search starts behind the date, so a time that stands before it is not taken.
    auto tm = patterns::rules::time_of_day().find(text, dm->end());
    if (!tm) return date;
    auto h = ascii_number(tm->str(text, 1));
    if (!h) return std::nullopt;
    std::uint64_t minute = 0;
    if (tm->has(2)) minute = ascii_number(tm->str(text, 2)).value_or(0);
    // An hour or minute out of range, such as 24时, drops only the time; the date has already been
    // checked and is still returned.
    if (*h > 23 || minute > 59) return date;
    std::uint64_t hour = *h;
    // The half of the day is looked for only between the date and the time. Only hours below 12
    // are shifted, so "下午2时" becomes 14 while "下午14时" and 12 stay as they are.
    std::string_view between = text.substr(dm->end(), tm->start() - dm->end());
    if (hour < 12 && (ts::contains(between, "下午") || ts::contains(between, "晚上") || ts::contains(between, "PM") ||
                      ts::contains(between, "pm")))
        hour += 12;
    return date + "T" + two_digits(hour) + ":" + two_digits(minute) + ":00";
}

std::string money_text(double v) {
    // Whole amounts are written without decimals, others with two: 1205000 gives "1205000" and
    // 1234.5 gives "1234.50". The upper bound keeps the value within the range of a signed 64-bit
    // integer, since casting a larger double would be undefined.
    if (std::fabs(v - std::trunc(v)) < std::numeric_limits<double>::epsilon() && std::fabs(v) < 9.2e18)
        return std::to_string(static_cast<std::int64_t>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Tries an amount in figures first and falls back to Chinese numerals before 元 or 圆 only when the
// pattern finds none. A match whose figures cannot be parsed ends in nullopt and does not try the
// fallback.
std::optional<std::string> normalize_money(std::string_view text) {
    std::string s;
    for (std::size_t i = 0; i < text.size();) {
        // White space is removed everywhere, not just at the ends, so figures or numerals spread
        // out by the layout are joined before matching.
        std::size_t at = i;
        char32_t c = util::utf8_next(text, i);
        if (!util::is_white_space(c)) s.append(text.substr(at, i - at));
    }
    double amount = 0;
    if (auto m = patterns::rules::amount().find(s)) {
        std::string num;
        std::string_view g = m->str(s, 1);
        for (std::size_t i = 0; i < g.size();) {
            std::size_t at = i;
            char32_t c = util::utf8_next(g, i);
            // from_chars knows no thousands separators and would stop at the first one, so both
            // comma forms are left out.
            if (c == U',' || c == U'，') continue;
            num.append(g.substr(at, i - at));
        }
        double v = 0;
        auto r = std::from_chars(num.data(), num.data() + num.size(), v);
        // The whole string has to be consumed; a number that is only valid at its start is
        // refused.
        if (r.ec != std::errc() || r.ptr != num.data() + num.size()) return std::nullopt;
        std::string_view unit = m->str(s, 2);
        // With no unit, or one not listed, the figure is taken as it stands. 120.5 with 万 gives
        // 120.5 × 10000 = 1205000.
        double mul = 1;
        if (unit == "亿") mul = 100000000;
        else if (unit == "万") mul = 10000;
        else if (unit == "千" || unit == "仟") mul = 1000;
        else if (unit == "百" || unit == "佰") mul = 100;
        amount = v * mul;
    } else {
        std::string_view rest = s;
        // parse_chinese_number skips characters it does not know but counts every numeral, so a
        // numeral in the words before 人民币 would otherwise enter the amount.
        if (auto p = rest.find("人民币"); p != std::string_view::npos) rest = rest.substr(p + std::string_view("人民币").size());
        auto cut = rest.find("元");
        if (cut == std::string_view::npos) cut = rest.find("圆");
        if (cut == std::string_view::npos) return std::nullopt;
        auto [found, v] = parse_chinese_number(rest.substr(0, cut));
        if (!found) return std::nullopt;
        amount = v;
    }
    // Written as a negated comparison so that NaN fails too; zero is treated as no amount.
    if (!(amount > 0)) return std::nullopt;
    return money_text(amount);
}

}  // namespace

// ---- basic fields -------------------------------------------------------------

const std::vector<BasicField>& basic_fields() {
    // The order of the rows is the order given by fact_key_order, so inserting or moving a row
    // changes where facts sort.
    static const std::vector<BasicField> rows = {
        {"projectName", "项目名称", ValueKind::Text},      {"projectCode", "项目编号", ValueKind::Text},
        {"purchaser", "采购人", ValueKind::Text},          {"agency", "代理机构", ValueKind::Text},
        {"bidDeadline", "投标截止时间", ValueKind::DateTime}, {"openTime", "开标时间", ValueKind::DateTime},
        {"budgetYuan", "预算金额", ValueKind::Money},      {"priceCapYuan", "最高限价", ValueKind::Money},
        {"depositYuan", "投标保证金", ValueKind::Money},   {"depositForm", "保证金形式", ValueKind::Text},
        {"submitPlace", "递交地点", ValueKind::Text},
    };
    return rows;
}

// The pointer leads into the static table: it stays valid while the program runs and the caller
// must not free it. An unknown key gives nullptr.
const BasicField* basic_field(std::string_view key) {
    for (const auto& f : basic_fields())
        if (key == f.key) return &f;
    return nullptr;
}

std::uint64_t fact_key_order(std::string_view key) {
    const auto& rows = basic_fields();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (key == rows[i].key) return i;
    // Unknown keys get the largest value and so sort behind the known ones, which run from 0 for
    // projectName to 10 for submitPlace.
    return std::numeric_limits<std::uint64_t>::max();
}

// ---- text helpers -------------------------------------------------------------

std::vector<std::string_view> collect_split(std::string_view text) {
    // The lines are views into the caller's text, which has to outlive them.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Because the loop ends once start reaches the size, a final newline adds no empty line, while
    // empty lines in between are kept: "a\r\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(start, end - start);
        // A carriage return is dropped only as part of a line break; one at the very end of the
        // text, with no newline behind it, stays.
        if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

namespace {
// The code point that ends at byte `end` and where it starts.
char32_t prev_char(std::string_view s, std::size_t end, std::size_t& start) {
    // end must be greater than 0, or this subtraction wraps around. The loop then steps back over
    // continuation bytes, at most to four bytes in total, the longest UTF-8 sequence.
    start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::size_t i = start;
    return util::utf8_next(s, i);
}
}  // namespace

// Works from the end of the text only, so a long line costs no more than its tail.
std::string_view ltrim_ws(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        if (!util::is_white_space(util::utf8_next(s, j))) break;
        i = j;
    }
    return s.substr(i);
}

// Steps back over the page number and spaces, then counts the leader characters before them:
// "招标公告......12" has six and becomes "招标公告". The number is only removed together with a leader, so
// "技术要求 2" comes back whole.
std::string strip_toc_leader(std::string_view text) {
    std::string_view t = util::trim_ws(text);
    std::size_t end = t.size(), start = 0;
    while (end > 0) {
        char32_t c = prev_char(t, end, start);
        if (!(util::is_white_space(c) || (c >= U'0' && c <= U'9'))) break;
        end = start;
    }
    // Text made only of digits and spaces has no title to uncover and is returned trimmed.
    if (end == 0) return std::string(t);
    std::size_t run = 0, cut = end;
    while (cut > 0) {
        char32_t c = prev_char(t, cut, start);
        if (!is_leader(c)) break;
        cut = start;
        ++run;
    }
    // A single dot may belong to a decimal or a numbering: "预算2.5" has a run of one and stays
    // whole.
    if (run >= 2) return util::trim_ws_copy(t.substr(0, cut));
    return std::string(t);
}

std::string truncate_chars(std::string_view text, std::size_t n) {
    // The ellipsis comes on top of the limit, so a cut text is n + 1 characters long.
    if (ts::chars(text) <= n) return std::string(text);
    return util::take_chars(text, n) + "…";
}

// A form for comparing titles, not for showing them: "第一章 总则：" and "第一章总则" give the same key.
std::string compact_key(std::string_view text) {
    static const std::u32string kDrop = U",:;，：；、。";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = util::utf8_next(text, i);
        if (util::is_white_space(c) || kDrop.find(c) != std::u32string::npos) continue;
        out.append(text.substr(at, i - at));
    }
    return out;
}

// White space is taken out first so that a heading set as "评 标 办 法" is still found. The synonym
// may stand anywhere in the title: "第三章 评分标准" gives "评标办法". An empty string means that no known
// section is named.
std::string section_key(std::string_view title) {
    std::string compact;
    for (std::size_t i = 0; i < title.size();) {
        std::size_t at = i;
        char32_t c = util::utf8_next(title, i);
        if (!util::is_white_space(c)) compact.append(title.substr(at, i - at));
    }
    for (const auto& g : section_groups())
        for (const char* syn : g.synonyms)
            if (ts::contains(compact, syn)) return g.key;
    return {};
}

// Looks for more than three leader units in a row anywhere in the text. "…" counts as two, so "……"
// is enough and "..." is not. Any other character, a space included, starts the count again,
// unlike in is_contents_line.
bool has_leader_run(std::string_view t) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < t.size();) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0x80 && b != '.') {  // ASCII other than a dot ends a run
            run = 0;
            ++i;
            continue;
        }
        // These lead bytes start three-byte sequences, so the character can be skipped without
        // decoding. The leader characters tested below start with other bytes (C2, E2 or EF) and
        // still reach the decoder.
        if (b >= 0xE3 && b <= 0xEE) {  // CJK and the like: never a leader
            run = 0;
            i += 3;
            continue;
        }
        char32_t c = util::utf8_next(t, i);
        if (c == U'.' || c == U'·' || c == U'•' || c == U'‧' || c == U'．') run += 1;
        else if (c == U'…') run += 2;
        else run = 0;
        if (run > 3) return true;
    }
    return false;
}

// Takes the line apart from its end: page word, page number, dashes, then leader or tab, with some
// title left over. "招标公告……3" has one digit and four leader units and is accepted.
bool is_contents_line(std::string_view line) {
    std::string_view t = util::trim_ws(line);
    // The page number at the end, with the dashes or 第…页 around it.
    auto drop_suffix = [&](std::string_view w) {
        if (t.ends_with(w)) t.remove_suffix(w.size());
    };
    drop_suffix("页");
    t = util::trim_ws(t);
    while (!t.empty() && (t.back() == '-' || t.back() == ' ')) t.remove_suffix(1);
    std::size_t digits = 0;
    while (!t.empty() && t.back() >= '0' && t.back() <= '9') {
        t.remove_suffix(1);
        ++digits;
    }
    // A page number has one to four digits; without one, a dotted line is no contents entry.
    if (digits == 0 || digits > 4) return false;
    if (t.ends_with("第")) t.remove_suffix(std::string_view("第").size());
    while (!t.empty() && (t.back() == '-' || t.back() == ' ')) t.remove_suffix(1);
    // Then a tab or a leader run: units of "." "·" "•" "‧" "．" (one each) and "…" (two).
    bool tab = false;
    std::size_t leader = 0;
    while (!t.empty()) {
        if (t.back() == '\t') {
            tab = true;
            t.remove_suffix(1);
            continue;
        }
        if (t.back() == '.' || t.back() == ' ') {
            leader += t.back() == '.';
            t.remove_suffix(1);
            continue;
        }
        bool unit = false;
        // The full-width space is consumed like the others but adds nothing to the count, so mere
        // spacing does not pass for a leader.
        for (std::string_view u : {"…", "·", "•", "‧", "．", "　"})
            if (t.ends_with(u)) {
                leader += u == "…" ? 2 : (u == "　" ? 0 : 1);
                t.remove_suffix(u.size());
                unit = true;
                break;
            }
        if (!unit) break;
    }
    // One tab is enough on its own; dots have to exceed three units, so a plain "..." before a
    // number does not qualify.
    if (!tab && leader <= 3) return false;
    return !util::trim_ws(t).empty();
}

namespace {

// Letters, figures and separators with a figure among them and no Han character: a code's shape.
bool code_shaped(std::string_view v) {
    bool digit = false;
    for (std::size_t i = 0; i < v.size();) {
        char32_t c = util::utf8_next(v, i);
        if (util::is_han_any(c)) return false;
        if (c >= U'0' && c <= U'9') digit = true;
    }
    return digit;
}

// A value that only says where the value stands: a word of referring ("见", "按", "以"…) and then a part of the
// tender's papers, the whole ending with that part or with the referring verb's end ("见投标人须知前附表",
// "按投标人须知第3.4款规定执行", "以招标公告为准", "参照招标文件第二章"). A value that names its own place or
// way after such a word ("按摩医院综合楼", "以银行转账方式缴纳") ends elsewhere and is kept.
bool points_elsewhere(std::string_view v) {
    static constexpr std::string_view kTrail[] = {"。", "；", ";", "，", ",", ".", "、"};
    // Repeats until a pass cuts nothing, since closing marks can be stacked, as in "。；". Without
    // this the ending test below would see the mark and not the word.
    for (bool cut = true; cut;) {
        cut = false;
        for (auto t : kTrail)
            if (v.ends_with(t)) v.remove_suffix(t.size()), v = util::trim_ws(v), cut = true;
    }
    // One clause: a value that says more beside its pointer ("以电汇方式缴纳，详见招标文件") says it.
    if (ts::chars(v) > 40 || util::contains_any(v, {"，", ",", "；", ";", "。"})) return false;
    // The first lead that fits ends the search, so longer words must stand before their own
    // beginnings: with 按 ahead of 按照, the rest would start with a stray 照.
    static constexpr std::string_view kLeads[] = {"详见", "参见", "参照", "参考", "请见", "见", "按照", "按",
                                                  "依据", "依照", "根据", "遵照", "以",   "同"};
    std::string_view rest;
    for (auto l : kLeads)
        if (v.starts_with(l)) {
            rest = v.substr(l.size());
            break;
        }
    if (rest.empty()) return false;
    static constexpr std::string_view kParts[] = {"前附表", "附表", "公告", "招标文件", "采购文件", "磋商文件", "谈判文件",
                                                  "询价文件", "比选文件", "须知", "附件", "本章", "本节", "正文", "章节"};
    bool part = false;
    for (auto w : kParts) part = part || ts::contains(rest, w);
    // A numbered place of the papers: "第二章", "第10.1款", "第3条".
    if (!part)
        if (std::size_t at = rest.find("第"); at != std::string_view::npos) {
            std::string_view after = rest.substr(at);
            part = util::contains_any(after, {"章", "节", "条", "款", "部分"});
        }
    if (!part) return false;
    // The ending is tested on the whole value, after a lead and a part have been found.
    // "参照招标文件第二章" passes all three tests and is a pointer; "按招标文件格式" has a lead and a part, but 格式
    // is not in this list, so it is kept as a value.
    static constexpr std::string_view kEnds[] = {"执行", "为准", "规定", "要求", "约定", "前附表", "附表", "公告", "文件",
                                                 "须知", "章", "节", "条", "款", "项", "附件", "内容", "所示", "说明",
                                                 "部分", "办理", "相关内容"};
    for (auto e : kEnds)
        if (v.ends_with(e)) return true;
    return false;
}

}  // namespace

bool fact_value_acceptable(std::string_view key, std::string_view value) {
    std::string_view v = util::trim_ws(value);
    // This also covers the field's own label, 项目名称, when it was picked up as the value.
    if (key == "projectName" && ts::contains(v, "名称")) return false;
    // A project's name is written in words: letters and figures alone are its code ("E3504810301002217001",
    // "HZCG-2027-0412"), wherever they were read as the name.
    if (key == "projectName" && code_shaped(v)) return false;
    // These openings are enough by themselves, whatever follows. "详见图纸" is turned away here
    // although points_elsewhere, which also asks for a part of the papers, would let it through.
    static const std::array<std::string_view, 10> kPointers = {"详见", "参见", "见本",   "见第",   "见附件",
                                                               "见公告", "见磋商", "见招标", "同上", "同公告"};
    for (auto p : kPointers)
        if (std::string_view(v).starts_with(p)) return false;
    if (points_elsewhere(v)) return false;
    // Catches short references to another field, such as "同开标地点". The length limit and the
    // required ending leave longer values and names that merely begin with 同 alone.
    if (std::string_view(v).starts_with("同") && ts::chars(v) <= 12 && (std::string_view(v).ends_with("地点") || std::string_view(v).ends_with("时间"))) return false;
    if (key == "purchaser") {
        // Words for a procurement method or a party's role, compared with the beginning of the
        // value: they show that a neighbouring label was read instead of a name.
        static const std::array<std::string_view, 16> kNotNames = {
            "公开招标", "邀请招标", "竞争性磋商", "竞争性谈判", "询价", "单一来源", "框架协议", "采购人",
            "招标人",   "采购单位", "采购代理",   "招标代理",   "甲方", "乙方",     "供应商",   "投标人"};
        for (auto p : kNotNames)
            if (std::string_view(v).starts_with(p)) return false;
    }
    return true;
}

std::pair<bool, double> parse_chinese_number(std::string_view text) {
    // d is the digit waiting for its unit, s the sum below the next 万 or 亿, h the part already
    // scaled. "壹佰贰拾万伍仟": s grows to 120, 万 moves it to h as 1200000, 仟 sets s to 5000, and the sum
    // is 1205000.
    double d = 0, s = 0, h = 0;
    bool found = false;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        int digit = -1;
        switch (c) {
            case U'〇': case U'零': digit = 0; break;
            case U'一': case U'壹': digit = 1; break;
            case U'二': case U'两': case U'贰': digit = 2; break;
            case U'三': case U'叁': case U'參': digit = 3; break;
            case U'四': case U'肆': digit = 4; break;
            case U'五': case U'伍': digit = 5; break;
            case U'六': case U'陆': case U'陸': digit = 6; break;
            case U'七': case U'柒': digit = 7; break;
            case U'八': case U'捌': digit = 8; break;
            case U'九': case U'玖': digit = 9; break;
            default: break;
        }
        if (digit >= 0) {
            d = digit;
            found = true;
            continue;
        }
        double unit = 0;
        if (c == U'十' || c == U'拾') unit = 10;
        else if (c == U'百' || c == U'佰') unit = 100;
        else if (c == U'千' || c == U'仟') unit = 1000;
        if (unit > 0) {
            // A unit without a digit before it counts once, so "十五" is 15.
            s += (d == 0 ? 1 : d) * unit;
            d = 0;
            found = true;
            continue;
        }
        if (c == U'万' || c == U'萬') {
            // 万 scales only what came since the last large unit and adds it to h: in "二亿三千万" h
            // goes from 200000000 to 230000000.
            h = h + (s + d) * 10000;
            s = d = 0;
            found = true;
            continue;
        }
        if (c == U'亿' || c == U'億') {
            // 亿 scales h as well, so that "一万亿" becomes 10000 × 100000000.
            h = (h + s + d) * 100000000;
            s = d = 0;
            found = true;
            continue;
        }
        if (c == U'元' || c == U'圆' || c == U'整' || c == U'正') break;
    }
    // The flag tells a written zero from a text without any numeral; both have the value 0.
    return {found, h + s + d};
}

std::optional<std::uint32_t> match_as_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so v stays small enough that the next multiplication cannot
        // overflow 64 bits, however long the text is. 4294967295 is the largest value accepted.
        if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Shortens a long clause so that the first occurrence of the keyword stays visible. For 500
// characters with a four-character keyword after the first 300, k is 344: the result is the first
// 60 characters, an ellipsis, characters 165 to 344 and a closing ellipsis.
std::string clause_excerpt(std::string_view text, std::string_view keyword) {
    std::size_t n = ts::chars(text);
    std::size_t at = keyword.empty() ? std::string_view::npos : text.find(keyword);
    if (n <= 240 || at == std::string_view::npos) return truncate_chars(text, 240);
    // find gives a byte offset, so the text before the keyword is counted again in characters; 40
    // more characters are kept behind the keyword.
    std::size_t k = ts::chars(text.substr(0, at)) + ts::chars(keyword) + 40;
    std::size_t e = std::min(k, n);
    // The plain start of the text already reaches past the keyword. Beyond this point e is at
    // least 241, so the tail starts at index 61 or later and cannot overlap the first 60
    // characters.
    if (e <= 240) return truncate_chars(text, 240);
    std::u32string u = ts::to_u32(text);
    std::string out = ts::from_u32(std::u32string_view(u).substr(0, 60)) + "…" +
                      ts::from_u32(std::u32string_view(u).substr(e - 180, 180));
    if (k < n) out += "…";
    return out;
}

std::optional<std::string> normalize_fact_value(ValueKind kind, std::string_view text) {
    switch (kind) {
        case ValueKind::Text: return normalize_text(text);
        case ValueKind::DateTime: return normalize_datetime(text);
        case ValueKind::Money: return normalize_money(text);
    }
    return std::nullopt;
}

// Each call goes on from i_, so skipped and returned strings are not visited again, and once the
// list is used up every further call gives nullopt. seen_ is only read here.
std::optional<std::string> UnseenStrings::next() {
    while (i_ < list_.size()) {
        const std::string& s = list_[i_++];
        bool seen = false;
        for (const auto& x : seen_)
            if (x == s) seen = true;
        if (!seen) return s;
    }
    return std::nullopt;
}

void push_clause_piece(std::vector<std::pair<std::uint32_t, std::string>>& out, std::uint32_t page,
                       std::string_view prefix, std::string_view piece) {
    std::string_view p = util::trim_ws(piece);
    if (p.empty()) return;
    // A piece starting with 否则 states the consequence of the sentence before it and means nothing
    // alone, so it is joined to the previous piece. This needs the same page, because each entry
    // carries just one page number.
    if (ts::chars(p) > 1 && std::string_view(p).starts_with("否则") && !out.empty() && out.back().first == page) {
        out.back().second.append(p);
        return;
    }
    // A prefix of only digits, dots and spaces, such as "3.2", says nothing about the content and
    // is left off, as is an empty one. Any other prefix is put before each piece, so that every
    // piece can be understood by itself.
    bool bare = true;
    for (std::size_t i = 0; i < prefix.size();) {
        char32_t c = util::utf8_next(prefix, i);
        if (!(c == U' ' || c == U'.' || c == U'．' || (c >= U'0' && c <= U'9'))) bare = false;
    }
    if (bare) out.emplace_back(page, std::string(p));
    else out.emplace_back(page, std::string(prefix) + "：" + std::string(p));
}

// Splits only items that have an entry in prefixes, run over 240 characters and carry no ★ or ▲ in
// the prefix; all others pass through unchanged. The keys of prefixes are positions in items, not
// pages. The order of the items is kept.
std::vector<std::pair<std::uint32_t, std::string>> split_long_clauses(
    const std::vector<std::pair<std::uint32_t, std::string>>& items, const std::map<std::size_t, std::string>& prefixes) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    const auto& numbering = patterns::rules::cell_numbering();
    for (std::size_t pos = 0; pos < items.size(); ++pos) {
        const auto& [page, text] = items[pos];
        auto pf = prefixes.find(pos);
        if (pf == prefixes.end() || ts::contains(pf->second, "★") || ts::contains(pf->second, "▲") ||
            ts::chars(text) <= 240) {
            out.push_back(items[pos]);
            continue;
        }
        std::string_view rest = text;
        // The prefix is taken off once here because push_clause_piece may put it before every
        // piece; left in place, it would appear twice in the first.
        if (!pf->second.empty() && std::string_view(rest).starts_with(pf->second)) rest.remove_prefix(pf->second.size());
        std::size_t lead = 0;
        while (lead < rest.size()) {
            std::size_t j = lead;
            if (!util::is_white_space(util::utf8_next(rest, j))) break;
            lead = j;
        }
        rest.remove_prefix(lead);
        std::string piece;
        for (std::size_t i = 0; i < rest.size();) {
            std::size_t at = i;
            char32_t c = util::utf8_next(rest, i);
            if (!piece.empty()) {
                std::string_view pv = piece;
                // A list item ends in a bracket or semicolon without a full stop, so a break is
                // made there only if numbering follows: "……；（2）……" may split before （2）. A
                // semicolon inside running text does not split.
                if ((std::string_view(pv).ends_with(")") || std::string_view(pv).ends_with(";") || std::string_view(pv).ends_with("）") || std::string_view(pv).ends_with("；")) &&
                    numbering.test(rest.substr(at))) {
                    push_clause_piece(out, page, pf->second, piece);
                    piece.clear();
                }
            }
            piece.append(rest.substr(at, i - at));
            // The closing mark has already been appended, so it stays with its sentence.
            if (c == U'。' || c == U'！' || c == U'？') {
                push_clause_piece(out, page, pf->second, piece);
                piece.clear();
            }
        }
        // Whatever follows the last closing mark; an empty rest is dropped by push_clause_piece.
        push_clause_piece(out, page, pf->second, piece);
    }
    return out;
}

// ---- section finder -----------------------------------------------------------

std::vector<FoundSection> find_sections(std::string_view text, std::uint32_t anchor) {
    std::vector<FoundSection> out;
    auto strip_hash_space = [](std::string_view s) {
        while (!s.empty() && (s.front() == '#' || s.front() == ' ')) s.remove_prefix(1);
        return s;
    };
    // The two patterns run one after the other over the whole text, so the result is grouped by
    // pattern and not in reading order.
    for (const util::Regex* re : {&patterns::rules::chapter_section(), &patterns::rules::part_heading()}) {
        for (const auto& m : re->find_all(text)) {
            // The heading's own words, group 2, decide the key, while the whole match becomes the
            // title shown. The key may be empty: a chapter of no known kind is still listed.
            std::string head = strip_toc_leader(util::trim_ws(m.str(text, 2)));
            if (head.empty()) continue;
            std::string title = strip_toc_leader(strip_hash_space(util::trim_ws(m.str(text, 0))));
            out.push_back({std::move(title), section_key(head), anchor});
        }
    }
    for (std::string_view line : collect_split(text)) {
        std::string cleaned = strip_toc_leader(strip_hash_space(util::trim_ws(line)));
        // A sentence can mention a section without being its heading, so only lines of up to 16
        // characters are considered, and only for keys not listed yet.
        if (cleaned.empty() || ts::chars(cleaned) > 16) continue;
        std::string key = section_key(cleaned);
        if (key.empty()) continue;
        bool have = false;
        for (const auto& f : out)
            if (f.key == key) have = true;
        if (have) continue;
        out.push_back({std::move(cleaned), std::move(key), anchor});
    }
    return out;
}

// Builds the structure itself; a caller that already has one can use the other overload and avoid
// reading the document twice.
SectionScan scan_sections(const extract::ExtractedDoc& doc) { return scan_sections(structure::read_structure(doc), doc); }

// The sections are the chapters of the structure (第X章, 第X部分, 第X篇, 第X节, a
// title on the next line joined) and the short headings that name a known
// section; contents lines are none.
SectionScan scan_sections(const structure::TenderStructure& st, const extract::ExtractedDoc& doc) {
    SectionScan scan;
    std::vector<std::string> seen;
    auto add = [&](FoundSection f) {
        // Titles are compared without spaces and punctuation, so a heading that comes again with
        // other spacing is listed once, with the page of its first appearance.
        std::string ck = compact_key(f.title);
        for (const auto& s : seen)
            if (s == ck) return;
        seen.push_back(std::move(ck));
        scan.sections.push_back(std::move(f));
    };
    for (std::size_t i = 0; i < st.blocks.size(); ++i) {
        const auto& b = st.blocks[i];
        if (b.contents || b.table_row) continue;
        bool chapter = b.num.scheme == structure::Scheme::Chapter || b.num.scheme == structure::Scheme::Section;
        if (chapter && b.node >= 0) {
            const auto& n = st.nodes[static_cast<std::size_t>(b.node)];
            std::string head = strip_toc_leader(n.title);
            // A chapter whose title is empty or over 40 characters is skipped altogether and does
            // not go on to the short-heading test.
            if (head.empty() || ts::chars(head) > 40) continue;
            std::string title = strip_toc_leader(b.text);
            // The title runs past this block, so the text of the next one is added: "第三章" followed
            // by "评标办法" is shown as "第三章 评标办法".
            if (n.title_end > i + 1) title += " " + util::trim_ws_copy(st.blocks[i + 1].text);
            add({std::move(title), section_key(head), b.page});
            continue;
        }
        if (b.text.size() > 96) continue;  // more than 16 characters whatever they are
        std::string cleaned = strip_toc_leader(b.text);
        if (cleaned.empty() || ts::chars(cleaned) > 16) continue;
        std::string key = section_key(cleaned);
        if (key.empty()) continue;
        bool have = false;
        for (const auto& f : scan.sections)
            if (f.key == key) have = true;
        if (!have) add({std::move(cleaned), std::move(key), b.page});
    }
    std::vector<std::string> found;
    for (const auto& s : scan.sections)
        if (!s.key.empty()) found.push_back(s.key);
    // Both limits must hold. A document of ten pages with hardly any text, as a scan may be, does
    // not count as short and gets the note that no structure was recognized.
    bool is_short = doc.char_count < 3000 && doc.page_count < 8;
    std::size_t n = scan.sections.size();
    // These strings are compared with the keys from section_groups and must be spelled exactly the
    // same.
    static const std::vector<std::string> kKey = {"投标人须知", "评标办法", "资格审查", "技术要求"};
    if (n > 0) {
        if (!is_short) {
            UnseenStrings it(kKey, found);
            while (auto m = next_unseen_string(it)) scan.missing.push_back(*m);
        }
        if (scan.missing.empty()) {
            scan.note = "识别出 " + std::to_string(n) + " 个章节，关键章节齐全";
        } else {
            std::string joined;
            for (std::size_t i = 0; i < scan.missing.size(); ++i) joined += (i ? "、" : "") + scan.missing[i];
            scan.note = "识别出 " + std::to_string(n) + " 个章节，但未找到：" + joined +
                        "。请确认是否上传了完整的招标文件（缺「评标办法」= 不知道怎么得分，缺「资格审查」= 不知道门槛在哪）";
        }
    } else if (is_short) {
        scan.note = "文档较短，未做关键章节检测";
    } else {
        // With no section at all, all four keys are listed as missing, but the note says that this
        // allows no conclusion, so the list should be shown together with it.
        scan.missing = kKey;
        scan.note = "未识别出章节结构（可能是无章节标题的排版或扫描件），关键章节检测无法给出结论";
    }
    return scan;
}

}  // namespace telka_desktop_lib::store::rules
