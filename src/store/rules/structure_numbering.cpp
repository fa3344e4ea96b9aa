// The leading number of a tender paragraph: its scheme, value and label, read
// by hand over the code points (no pattern engine), so an amount, a date or a
// measure at the start of a line is never taken for a number.
#include <algorithm>
#include <array>

#include "store/rules/structure.hpp"
#include "store/rules/structure_detail.hpp"
#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::structure {

namespace {

constexpr std::array<std::u32string_view, 10> kDigits = {U"〇", U"一", U"二", U"三", U"四", U"五", U"六", U"七", U"八", U"九"};

// The financial numerals (壹 贰 叁 … 拾 佰) number lists as 一 二 三 do ("壹、投标函").
constexpr std::u32string_view kFinancial = U"零壹贰叁肆伍陆柒捌玖";

bool is_cn_numeral(char32_t c) {
    return c == U'一' || c == U'二' || c == U'三' || c == U'四' || c == U'五' || c == U'六' || c == U'七' || c == U'八' ||
           c == U'九' || c == U'十' || c == U'百' || c == U'零' || c == U'〇' || c == U'两' || c == U'拾' || c == U'佰' ||
           (c != U'零' && kFinancial.find(c) != std::u32string_view::npos);
}

// A character that is a number with its mark in one glyph: ⒈ (1.), ⑴ ((1)), ㈠ ((一)), ❶ / ➀ / ➊ (①).
struct Glyph {
    Scheme scheme = Scheme::None;
    int value = 0;
};
Glyph numbered_glyph(char32_t c) {
    if (c >= U'⒈' && c <= U'⒛') return {Scheme::Dotted, static_cast<int>(c - U'⒈') + 1};
    if (c >= U'⑴' && c <= U'⒇') return {Scheme::ParenDigit, static_cast<int>(c - U'⑴') + 1};
    if (c >= U'㈠' && c <= U'㈩') return {Scheme::ParenHan, static_cast<int>(c - U'㈠') + 1};
    if (c >= U'❶' && c <= U'❿') return {Scheme::Circled, static_cast<int>(c - U'❶') + 1};
    if (c >= U'➀' && c <= U'➉') return {Scheme::Circled, static_cast<int>(c - U'➀') + 1};
    if (c >= U'➊' && c <= U'➓') return {Scheme::Circled, static_cast<int>(c - U'➊') + 1};
    if (c >= U'Ⅰ' && c <= U'Ⅻ') return {Scheme::Roman, static_cast<int>(c - U'Ⅰ') + 1};  // Ⅰ … Ⅻ
    if (c >= U'ⅰ' && c <= U'ⅻ') return {Scheme::Roman, static_cast<int>(c - U'ⅰ') + 1};  // ⅰ … ⅻ
    return {};
}

// A small Roman numeral in letters ("i", "iv", "xii"): its value, nothing for other letters.
std::optional<int> roman_value(std::u32string_view r) {
    if (r.empty() || r.size() > 5) return std::nullopt;
    auto one = [](char32_t c) { return c == U'i' ? 1 : c == U'v' ? 5 : c == U'x' ? 10 : 0; };
    int total = 0;
    for (std::size_t k = 0; k < r.size(); ++k) {
        int v = one(r[k]);
        if (v == 0) return std::nullopt;
        int next = k + 1 < r.size() ? one(r[k + 1]) : 0;
        total += next > v ? -v : v;
    }
    if (total <= 0 || total > 20) return std::nullopt;
    return total;
}

constexpr std::u32string_view kStems = U"甲乙丙丁戊己庚辛壬癸";

// A bullet that marks the items of a list in place of a number.
bool is_bullet(char32_t c) {
    static const std::u32string_view kBullets = U"◆●■▪•➢▶►◇◎√✓❖➤▸◦‣";
    return c != 0 && kBullets.find(c) != std::u32string_view::npos;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_blank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c == U'\u00A0'; }

// Code points with their byte offsets, for reading a text's start.
struct Cursor {
    std::string_view s;
    std::size_t at = 0;
    char32_t peek() const {
        if (at >= s.size()) return 0;
        std::size_t i = at;
        return util::utf8_next(s, i);
    }
    char32_t take() {
        if (at >= s.size()) return 0;
        return util::utf8_next(s, at);
    }
    void skip_blanks() {
        while (at < s.size() && is_blank(peek())) take();
    }
    bool take_if(std::u32string_view set) {
        char32_t c = peek();
        if (c != 0 && set.find(c) != std::u32string_view::npos) {
            take();
            return true;
        }
        return false;
    }
};

// Chinese numerals at the cursor (一 … 九十九, 百 and 零 read too); nothing when none.
std::optional<int> take_cn(Cursor& c) {
    std::size_t start = c.at;
    std::u32string run;
    while (is_cn_numeral(c.peek()) && run.size() < 6) run.push_back(c.take());
    if (run.empty()) return std::nullopt;
    auto v = chinese_numeral(std::string_view(c.s).substr(start, c.at - start));
    if (!v) c.at = start;
    return v;
}

std::optional<int> take_digits(Cursor& c, std::size_t max_len, bool* leading_zero = nullptr) {
    std::size_t start = c.at;
    int v = 0;
    std::size_t n = 0;
    while (is_digit(c.peek())) {
        char32_t d = c.take();
        if (++n > max_len) {
            c.at = start;
            return std::nullopt;
        }
        v = v * 10 + static_cast<int>(d - U'0');
    }
    if (n == 0) return std::nullopt;
    if (leading_zero) *leading_zero = n > 1 && c.s[start] == '0';
    return v;
}

// What follows a range of numbers as a measure ("3-5 年", "1-2 人"), not a title.
bool units_follow(char32_t c) {
    static const std::u32string_view kUnits = U"%％元万亿千百米倍年月日时分秒号期次个件台套批条项位名家人天周层楼栋幢间座张份本页辆吨株块箱km×xX*/／~～-—–:：.．,，";
    return c != 0 && kUnits.find(c) != std::u32string_view::npos;
}

// What can follow a number of several levels only as a measure ("1.2.3%", "1.5.2×3"): the
// characters that begin words ("5.7.5 项目负责人…", "2.1.1 人员") never are.
bool measure_follows(char32_t c) {
    static const std::u32string_view kMeasure = U"%％元万亿米倍×xX*/／~～-—–";
    return c != 0 && kMeasure.find(c) != std::u32string_view::npos;
}

// A short title: up to 30 characters, two ideographs first with no blank between them, no
// sentence inside it.
bool short_title(std::string_view t) {
    std::size_t i = 0, n = 0;
    char32_t a = i < t.size() ? util::utf8_next(t, i) : 0;
    char32_t b = i < t.size() ? util::utf8_next(t, i) : 0;
    if (!util::is_han(a) || !util::is_han(b)) return false;
    for (std::size_t k = 0; k < t.size();) {
        char32_t x = util::utf8_next(t, k);
        if (++n > 30 || x == U'，' || x == U'。' || x == U'；' || x == U';' || x == U',') return false;
    }
    return true;
}

// A capital Latin letter as an ordinal (A = 1), only where a break, a colon or the end follows it.
std::optional<int> take_letter(Cursor& c) {
    Cursor at = c;
    char32_t l = at.take();
    int v = 0;
    if (l >= U'A' && l <= U'Z') v = static_cast<int>(l - U'A') + 1;
    else if (l >= U'Ａ' && l <= U'Ｚ') v = static_cast<int>(l - U'Ａ') + 1;
    else return std::nullopt;
    Cursor after = at;
    char32_t f = after.take();
    const bool breaks = f == 0 || is_blank(f) || f == U'：' || f == U':' || f == U'、' || f == U'-' || f == U'－' || f == U'—';
    if (!breaks && (f == U'.' || f == U'．')) {
        if (is_digit(after.peek())) return std::nullopt;
    } else if (!breaks) {
        return std::nullopt;
    }
    c = at;
    return v;
}

Numbering done(Scheme s, std::vector<int> values, const Cursor& c, std::size_t from) {
    Numbering n;
    n.scheme = s;
    n.values = std::move(values);
    n.label = util::trim_ws_copy(c.s.substr(from, c.at - from));
    Cursor rest = c;
    rest.skip_blanks();
    n.title_at = rest.at;
    return n;
}

}  // namespace

std::optional<int> chinese_numeral(std::string_view text) {
    std::vector<int> run;  // 0..9 digits, 10 for 十, 100 for 百
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        int d = -1;
        for (std::size_t k = 0; k < kDigits.size(); ++k)
            if (kDigits[k][0] == c) d = static_cast<int>(k);
        if (c == U'零') d = 0;
        if (c == U'两') d = 2;
        if (c == U'十' || c == U'拾') d = 10;
        if (c == U'百' || c == U'佰') d = 100;
        if (std::size_t f = kFinancial.find(c); f != std::u32string_view::npos && f > 0) d = static_cast<int>(f);
        if (d < 0) return std::nullopt;
        run.push_back(d);
    }
    if (run.empty()) return std::nullopt;
    // 一 … 九, 十, 十N, N十, N十M, N百…: the common forms only.
    int total = 0, cur = 0;
    bool unit_seen = false;
    for (int d : run) {
        if (d == 10 || d == 100) {
            total += (cur == 0 ? 1 : cur) * d;
            cur = 0;
            unit_seen = true;
        } else {
            if (cur != 0 && !unit_seen) return std::nullopt;  // "一二" is no number
            cur = cur * 10 + d;
        }
    }
    total += cur;
    if (total <= 0 || total > 999) return std::nullopt;
    return total;
}

namespace {

Numbering read_leading(std::string_view text);

// A form's name with its number written behind it in brackets: "磋商响应函（附件1）", "首次报价表(附表2)",
// "投标函（格式一）". Only a short name that ends like a form's, so a sentence's note in brackets is none.
Numbering read_trailing(std::string_view text) {
    Numbering none;
    std::string_view t = util::trim_ws(text);
    std::size_t open = std::string_view::npos, close_len = 0;
    if (t.ends_with("）")) open = t.rfind("（"), close_len = std::string_view("）").size();
    else if (t.ends_with(")")) open = t.rfind("("), close_len = 1;
    if (open == std::string_view::npos || open == 0) return none;
    const std::size_t open_len = t.substr(open).starts_with("（") ? std::string_view("（").size() : 1;
    std::string_view inner = util::trim_ws(t.substr(open + open_len, t.size() - close_len - open - open_len));
    Numbering n = read_leading(inner);
    if (n.scheme != Scheme::Attachment || n.title_at < inner.size()) return none;
    std::string_view head = util::trim_ws(t.substr(0, open));
    if (!short_title(head)) return none;
    // A pointer or an instruction naming the form is no heading: "详见投标函（附件1）", "按授权书（附件2）填写".
    for (std::string_view verb : {"见", "详见", "参见", "按", "依", "未", "提交", "提供", "填写", "附上", "如"})
        if (head.starts_with(verb)) return none;
    static const std::array<std::string_view, 16> kEnds = {"书", "函", "表", "证明", "声明", "承诺", "清单", "协议",
                                                           "单", "说明", "方案", "材料", "资料", "文件", "证书", "格式"};
    if (std::none_of(kEnds.begin(), kEnds.end(), [&](std::string_view e) { return head.ends_with(e); })) return none;
    const std::size_t base = static_cast<std::size_t>(t.data() - text.data());
    n.label = std::string(t.substr(open));
    n.title_at = base;
    n.title_end = base + head.size();
    return n;
}

}  // namespace

Numbering read_numbering(std::string_view text) {
    Numbering n = read_leading(text);
    if (n.scheme == Scheme::None) return read_trailing(text);
    return n;
}

namespace {

Numbering read_leading(std::string_view text) {
    Cursor c{text};
    c.skip_blanks();
    // ★ / ▲ and the asterisks some buyers put before a list's mandatory entries ("*1）投标书", "＊3）…"): marks,
    // no part of the number or the title.
    while (c.peek() == U'★' || c.peek() == U'▲' || c.peek() == U'*' || c.peek() == U'＊' || c.peek() == U'※') {
        c.take();
        c.skip_blanks();
    }
    const std::size_t from = c.at;
    const char32_t first = c.peek();
    Numbering none;

    // A number in lenticular or square brackets: "【附件7】投标函", "[附表2]", "〔格式一〕".
    if (first == U'【' || first == U'[' || first == U'〔' || first == U'［') {
        Cursor in = c;
        in.take();
        const std::size_t open_end = in.at;
        std::size_t close = std::string_view::npos;
        for (std::string_view cl : {"】", "]", "〕", "］"})
            if (std::size_t p = text.find(cl, open_end); p != std::string_view::npos && p < close) close = p;
        if (close == std::string_view::npos || close - open_end > 24) return none;
        std::string_view inner = text.substr(open_end, close - open_end);
        Numbering n = read_leading(inner);
        if (n.scheme != Scheme::Attachment || n.title_at < inner.size()) return none;
        Cursor after{text, close};
        after.take();
        after.skip_blanks();
        after.take_if(U"：:、.．");
        return done(Scheme::Attachment, std::move(n.values), after, from);
    }

    // A number and its mark in one glyph ("⒈", "⑴", "㈠", "❶", "Ⅱ."), a bullet in place of a number ("◆ ").
    if (Glyph g = numbered_glyph(first); g.scheme != Scheme::None) {
        c.take();
        if (g.scheme == Scheme::Roman) {
            // "Ⅱ." "Ⅱ、" "Ⅱ " then a title: a Roman numeral needs its break.
            Cursor after = c;
            const bool spaced = is_blank(after.peek());
            after.skip_blanks();
            if (after.take_if(U".．、")) c = after;
            else if (!spaced) return none;
            else c = after;
        }
        return done(g.scheme, {g.value}, c, from);
    }
    // The heavenly stems as ordinals: "甲、响应函", "乙．报价单"; never the parties ("甲方", "甲、乙双方").
    if (std::size_t k = kStems.find(first); k != std::u32string_view::npos) {
        c.take();
        if (!c.take_if(U"、.．")) return none;
        Cursor after = c;
        after.skip_blanks();
        const char32_t n = after.peek();
        if (n == 0 || kStems.find(n) != std::u32string_view::npos || n == U'方') return none;
        return done(Scheme::Stem, {static_cast<int>(k) + 1}, c, from);
    }
    if (is_bullet(first)) {
        c.take();
        Cursor after = c;
        after.skip_blanks();
        const char32_t n = after.peek();
        if (n == 0 || is_bullet(n)) return none;
        return done(Scheme::Bullet, {1}, c, from);
    }

    if (first == U'第') {
        c.take();
        c.skip_blanks();
        std::optional<int> v = take_cn(c);
        if (!v) v = take_digits(c, 3);
        if (!v) return none;
        c.skip_blanks();
        Scheme s = Scheme::None;
        if (c.take_if(U"章篇卷册")) s = Scheme::Chapter;
        else if (c.take_if(U"节")) s = Scheme::Section;
        else if (c.take_if(U"条")) s = Scheme::Article;
        else if (c.peek() == U'部') {
            c.take();
            c.skip_blanks();
            if (!c.take_if(U"分")) return none;
            s = Scheme::Chapter;
        }
        if (s == Scheme::None) return none;
        Cursor after = c;
        after.skip_blanks();
        after.take_if(U"、.．:：");
        c = after;
        return done(s, {*v}, c, from);
    }

    // Attachments and the forms numbered like them: 附件一, 附表1, 附录一, 格式一, 格式2, 附1; 表1 and 表一,
    // 附 with a number, and 格式 with a numeral, only with a break after the number ("表1 响应函", "表 2：首次报价表",
    // "格式一 投标函", "附1  比价响应函"), never "表1所列", "附1份" nor "格式一律".
    const std::string_view rest = text.substr(c.at);
    const bool table_word = rest.starts_with("表") && !rest.starts_with("表格");
    const bool format_word = rest.starts_with("格式");
    bool short_word = false;  // "附1": the one-character word
    if (rest.starts_with("附") && !rest.starts_with("附件") && !rest.starts_with("附表") && !rest.starts_with("附录")) {
        Cursor probe{rest};
        probe.take();
        probe.skip_blanks();
        const char32_t n = probe.peek();
        short_word = is_digit(n) || (is_cn_numeral(n) && n != U'两' && n != U'百' && n != U'零' && n != U'〇');
    }
    if (rest.starts_with("附件") || rest.starts_with("附表") || rest.starts_with("附录") || format_word || table_word ||
        short_word) {
        c.take();
        if (!table_word && !short_word) c.take();
        c.skip_blanks();
        std::optional<int> v = take_cn(c);
        const bool numeral = v.has_value();
        if (!v) v = take_digits(c, 2);
        // A Latin letter is an ordinal like 一 or 1 ("附件A：响应函", "附表C", "格式B 报价表"); not after 表 or 附录
        // ("表A.1" numbers a table of an appendix, "附录A" is an appendix), nor before more letters or a
        // decimal ("附件PDF", "附件A.1").
        if (!v && !table_word && !rest.starts_with("附录")) v = take_letter(c);
        if (!v) return none;
        if (table_word || short_word || (format_word && numeral)) {
            Cursor after = c;
            char32_t f = after.peek();
            if (f != 0 && !is_blank(f) && f != U'：' && f != U':' && f != U'、' && f != U'.' && f != U'．') return none;
            // A PDF reader may put a blank after the number of "表1所列…": a sentence is no form's name.
            after.skip_blanks();
            after.take_if(U"：:、.．");
            after.skip_blanks();
            if (after.at < text.size() && !short_title(text.substr(after.at))) return none;
        }
        std::vector<int> values{*v};
        Cursor sub = c;  // "附件1-2": the second part of the first
        sub.skip_blanks();
        if (sub.take_if(U"-－—")) {
            sub.skip_blanks();
            if (auto part = take_digits(sub, 2); part && *part > 0) values.push_back(*part), c = sub;
        } else if (!numeral && (sub.peek() == U'.' || sub.peek() == U'．')) {
            // "附件3.1 投标函", "附表2.3": a second level after a dot, never cut at the dot ("1投标函").
            sub.take();
            bool lead = false;
            if (auto part = take_digits(sub, 2, &lead); part && *part > 0 && !lead) values.push_back(*part), c = sub;
        }
        if (is_digit(c.peek())) return none;
        c.skip_blanks();
        c.take_if(U"：:、.．");
        return done(Scheme::Attachment, std::move(values), c, from);
    }

    if (first == U'（' || first == U'(') {
        c.take();
        c.skip_blanks();
        // A form's number in brackets, read as 格式一: "（格式一）投标函", "(格式1) 授权委托书".
        if (text.substr(c.at).starts_with("格式")) {
            Cursor in = c;
            in.take(), in.take();
            in.skip_blanks();
            std::optional<int> v = take_cn(in);
            if (!v) v = take_digits(in, 2);
            in.skip_blanks();
            if (v && in.take_if(U"）)")) {
                Cursor after = in;
                after.skip_blanks();
                after.take_if(U"：:、.．");
                return done(Scheme::Attachment, {*v}, after, from);
            }
            return none;
        }
        Scheme s = Scheme::ParenHan;
        std::optional<int> v = take_cn(c);
        if (!v) {
            v = take_digits(c, 2);
            s = Scheme::ParenDigit;
        }
        if (!v) {
            // "(i)" "（iv）": a small Roman numeral; "（A）" "(b)": a letter.
            Cursor letters = c;
            std::u32string run;
            while (run.size() < 6) {
                char32_t l = letters.peek();
                if (!((l >= U'a' && l <= U'z') || (l >= U'A' && l <= U'Z'))) break;
                run.push_back(letters.take());
            }
            if (auto r = roman_value(run)) v = r, s = Scheme::Roman, c = letters;
            else if (run.size() == 1) v = static_cast<int>(run[0] >= U'a' ? run[0] - U'a' : run[0] - U'A') + 1, s = Scheme::Latin, c = letters;
        }
        if (!v) return none;
        c.skip_blanks();
        if (!c.take_if(U"）)")) return none;
        Cursor after = c;
        after.skip_blanks();
        if (after.take_if(U"、.．")) c = after;
        return done(s, {*v}, c, from);
    }

    if (first >= U'①' && first <= U'⑳') {
        c.take();
        return done(Scheme::Circled, {static_cast<int>(first - U'①') + 1}, c, from);
    }

    if (is_cn_numeral(first)) {
        auto v = take_cn(c);
        if (!v) return none;
        const bool spaced = is_blank(c.peek());
        c.skip_blanks();
        if (c.take_if(U"、")) return done(Scheme::Han, {*v}, c, from);
        if (c.peek() == U'.' || c.peek() == U'．') {
            c.take();
            if (is_digit(c.peek())) return none;
            return done(Scheme::Han, {*v}, c, from);
        }
        // "一 总则": a numeral, a blank and a short title, written without the 、; never letter-spaced
        // text ("一 次 性 付 款") nor a sentence.
        if (spaced && short_title(text.substr(c.at))) return done(Scheme::Han, {*v}, c, from);
        return none;
    }

    if (is_digit(first)) {
        std::vector<int> values;
        bool zero = false;
        auto v = take_digits(c, 3, &zero);
        if (!v || *v == 0 || zero) return none;
        values.push_back(*v);
        // A dotted number "5.7.1", "34. 4. 2": dots between digit runs.
        while (true) {
            Cursor probe = c;
            probe.skip_blanks();
            if (!probe.take_if(U".．")) break;
            probe.skip_blanks();
            if (!is_digit(probe.peek())) break;
            bool lead = false;
            auto next = take_digits(probe, 3, &lead);
            if (!next || lead) return none;  // "1.05", "0.955": a decimal
            values.push_back(*next);
            c = probe;
        }
        if (values.size() > 1) {
            if (values.size() > 6) return none;
            Cursor after = c;
            after.skip_blanks();
            char32_t f = after.peek();
            if (f == U'.' || f == U'．' || f == U'、') {
                after.take();
                c = after;
            } else if (measure_follows(f) || is_digit(f)) {
                return none;
            } else if (values.size() == 2 && units_follow(f)) {
                // "1.5年", "2.5 天": a decimal and its unit; "2.1 人员配置" goes on with a word.
                Cursor next = after;
                next.take();
                const char32_t w = next.peek();
                if (!util::is_han(w)) return none;
            }
            return done(Scheme::Dotted, std::move(values), c, from);
        }
        // A number of a form in its chapter: "6-1 响应函", "6-2、报价一览表"; not a range ("1-2 层", "6-8月").
        {
            Cursor probe = c;
            if (probe.take_if(U"-－")) {
                bool lead = false;
                auto sub = take_digits(probe, 2, &lead);
                if (sub && !lead && *sub > 0) {
                    bool broke = is_blank(probe.peek());
                    probe.skip_blanks();
                    char32_t f = probe.peek();
                    if (f == U'、' || f == U'.' || f == U'．') probe.take(), broke = true;
                    if (broke && !units_follow(probe.peek()) && short_title(text.substr(probe.at))) {
                        values.push_back(*sub);
                        c = probe;
                        return done(Scheme::Dotted, std::move(values), c, from);
                    }
                }
            }
        }
        c.skip_blanks();
        char32_t d = c.peek();
        if (d == U'.' || d == U'．') {
            c.take();
            char32_t n = c.peek();
            if (is_digit(n) || n == U'%' || n == U'％') return none;
            return done(Scheme::Dotted, std::move(values), c, from);
        }
        if (d == U'、') {
            c.take();
            return done(Scheme::Comma, std::move(values), c, from);
        }
        if (d == U'）' || d == U')') {
            c.take();
            return done(Scheme::HalfParen, std::move(values), c, from);
        }
        return none;
    }

    // Roman numerals in Latin letters: "II." "III、" "iv." (two letters or more, or a lone "I" / "i"); a lone "V" or
    // "X" reads as a letter, and the structure takes it for 5 or 10 where it goes on from "IV" or "IX".
    if (first == U'I' || first == U'V' || first == U'X' || first == U'i' || first == U'v' || first == U'x') {
        Cursor r = c;
        std::u32string run;
        const bool upper = first <= U'Z';
        while (run.size() < 6) {
            char32_t l = r.peek();
            if (upper ? !(l == U'I' || l == U'V' || l == U'X') : !(l == U'i' || l == U'v' || l == U'x')) break;
            run.push_back(upper ? static_cast<char32_t>(l - U'A' + U'a') : l);
            r.take();
        }
        if ((run.size() >= 2 || run == U"i") && r.take_if(U".．、")) {
            const char32_t n = r.peek();
            const bool word = (n >= U'a' && n <= U'z') || (n >= U'A' && n <= U'Z') || is_digit(n);
            if (auto v = roman_value(run); v && !word) return done(Scheme::Roman, {*v}, r, from);
        }
    }
    if ((first >= U'a' && first <= U'z') || (first >= U'A' && first <= U'Z')) {
        c.take();
        if (!c.take_if(U".．、）)")) return none;
        char32_t n = c.peek();
        if ((n >= U'a' && n <= U'z') || (n >= U'A' && n <= U'Z') || is_digit(n)) return none;
        int v = first >= U'a' ? static_cast<int>(first - U'a') + 1 : static_cast<int>(first - U'A') + 1;
        return done(Scheme::Latin, {v}, c, from);
    }
    return none;
}

}  // namespace

namespace {

// A capital Latin letter (half or full width) as an ordinal, A = 1; nothing for anything else.
int capital_value(char32_t l) {
    if (l >= U'A' && l <= U'Z') return static_cast<int>(l - U'A') + 1;
    if (l >= U'Ａ' && l <= U'Ｚ') return static_cast<int>(l - U'Ａ') + 1;
    return 0;
}

bool latin_letter(char32_t l) { return (l >= U'a' && l <= U'z') || (l >= U'A' && l <= U'Z') || capital_value(l) > 0; }

// A counter of a letter and a number, "A-1", "B.2", "A1", "Ｃ－3": the number, with `joined` set when a dash or a
// dot stands between them; nothing before more letters ("PDF-1") or a number that is no counter ("A-01", "A-0").
std::optional<int> take_letter_number(Cursor& c, bool* joined) {
    Cursor at = c;
    if (capital_value(at.take()) == 0 || latin_letter(at.peek())) return std::nullopt;
    *joined = at.take_if(U"-－—–.．");
    bool lead = false;
    auto n = take_digits(at, 2, &lead);
    if (!n || *n <= 0 || lead) return std::nullopt;
    c = at;
    return n;
}

}  // namespace

// A Word heading's number written bare, a blank and its title after it ("7  项目管理机构", "2　法定代表人身份证明"):
// no stop after the number, so only a heading paragraph in a run numbered so reads it (number_bare_headings).
namespace detail {

Numbering read_bare_number(std::string_view text) {
    Numbering none;
    Cursor c{text};
    c.skip_blanks();
    const std::size_t from = c.at;
    bool lead = false;
    auto v = take_digits(c, 2, &lead);
    if (!v || *v == 0 || lead || !is_blank(c.peek())) return none;
    Cursor after = c;
    after.skip_blanks();
    if (!short_title(text.substr(after.at))) return none;
    return done(Scheme::Dotted, {*v}, c, from);
}

}  // namespace detail

Numbering read_prefixed(std::string_view text, std::string* prefix) {
    Numbering none;
    Cursor c{text};
    c.skip_blanks();
    const std::size_t from = c.at;
    // A counter of a letter and a number with no word before it ("A-1 投标函", "B.2 报价表", "A-3授权委托书"): the
    // letter is the word, each letter's forms counting from 1 under it, one run over the letters as over "商务-1" …
    // "技术-1" (the title may follow the number with no blank when a dash or a dot joins them).
    if (capital_value(c.peek()) > 0) {
        Cursor at = c;
        bool joined = false;
        auto n = take_letter_number(at, &joined);
        if (!n) return none;
        const char32_t f = at.peek();
        const bool ideograph = util::is_han(f);
        // A PDF reader may drop the blank between "C3" and its name: run on without a dash or a dot only into a
        // form's name ("C3投标报价表", never "A4纸张…").
        if (f != 0 && !is_blank(f) && f != U'：' && f != U':' && f != U'、' &&
            !(ideograph && (joined || names_form(text.substr(at.at)))))
            return none;
        at.skip_blanks();
        at.take_if(U"：:、");
        Cursor rest = at;
        rest.skip_blanks();
        const char32_t t = rest.peek();
        if (t != 0 && !util::is_han(t)) return none;  // "A-1 10kV", "A1-2": a code, not a form's number
        if (prefix) {
            Cursor one = c;
            one.take();
            *prefix = std::string(text.substr(from, one.at - from)) + "-";
        }
        return done(Scheme::Attachment, {*n}, at, from);
    }
    // The word: up to eight ideographs, no numeral among them; never 第 (第X章, 第一包 are numbers of their own).
    std::size_t word_chars = 0;
    for (char32_t ch = c.peek(); util::is_han(ch) && !is_cn_numeral(ch) && word_chars < 8; ch = c.peek()) {
        c.take();
        ++word_chars;
    }
    if (word_chars == 0) return none;
    const std::string_view word = text.substr(from, c.at - from);
    if (word.starts_with("第")) return none;
    c.skip_blanks();
    // "商务-1", "技术－2": the word and its counter joined by a dash; each volume counts from 1 under its own word.
    // A stem as the word ("甲-1", "乙.2") joins its counter with a dot too.
    const bool stem = word_chars == 1 && kStems.find(Cursor{word}.peek()) != std::u32string_view::npos;
    const bool dashed = c.take_if(stem ? std::u32string_view(U"-－—–.．") : std::u32string_view(U"-－—–"));
    c.skip_blanks();
    std::vector<int> values;
    bool run_on = false;  // the name may follow the counter with no blank ("表A-1开标一览表")
    if (auto v = take_cn(c)) {
        values.push_back(*v);
    } else if (Cursor lc = c; !dashed && !word.ends_with("图") && [&] {  // "图A-1": a figure's number
                   bool joined = false;
                   auto n = take_letter_number(lc, &joined);
                   if (!n) return false;
                   // "表A-1", "格式A1", "样表B.2": the letter numbers a part, the number its form.
                   values = {capital_value(c.peek()), *n};
                   run_on = joined;
                   return true;
               }()) {
        c = lc;
    } else if (auto d = take_digits(c, 2)) {
        values.push_back(*d);
        Cursor sub = c;  // "表 5-1", "材料2.3": a second level
        if (!dashed && sub.take_if(U"-－—.．")) {
            bool lead = false;
            if (auto part = take_digits(sub, 2, &lead); part && *part > 0 && !lead) values.push_back(*part), c = sub;
        }
    } else if (auto l = take_letter(c)) {
        values.push_back(*l);
    }
    if (values.empty() || values.front() <= 0) return none;
    // A break after the counter: "文件一：", "表 5-2 ", "材料3、"; never a word run on ("统一社会", "唯一性").
    const char32_t f = c.peek();
    if (f != 0 && !is_blank(f) && f != U'：' && f != U':' && f != U'、' && f != U'.' && f != U'．' &&
        !(run_on && util::is_han(f)))
        return none;
    c.skip_blanks();
    if (c.take_if(U".．")) {
        if (is_digit(c.peek())) return none;
    } else {
        c.take_if(U"：:、");
    }
    Cursor rest = c;
    rest.skip_blanks();
    // The name, when there is one, starts with a word: "周一：9:00" is a time, not a form.
    const char32_t t = rest.peek();
    if (t != 0 && (is_digit(t) || (t < 0x80 && !((t >= U'A' && t <= U'Z') || (t >= U'a' && t <= U'z'))))) return none;
    if (prefix) *prefix = std::string(word) + (dashed ? "-" : "");
    return done(Scheme::Attachment, std::move(values), c, from);
}

std::size_t number_prefixed_runs(std::vector<Block>& blocks, std::size_t from, std::size_t to) {
    struct Item {
        std::size_t at;
        std::string word;
        Numbering num;
        bool named;
        // The run it may stand in: its word, or one run for every word joined to its counter by a dash
        // ("商务-1" … "技术-1" … "财务-1": one scheme over the volumes).
        std::string key() const { return word.ends_with("-") ? std::string("-") : word; }
    };
    to = std::min(to, blocks.size());
    std::vector<Item> items;
    std::size_t numbered_form = to;  // the first form headed by a number of another kind
    auto sentence = [](std::string_view t) { return util::contains_any(t, {"，", "。", "；", ",", ";"}); };
    for (std::size_t k = from; k < to; ++k) {
        const Block& b = blocks[k];
        if (b.contents || b.table_row || util::utf8_length(b.text) > 40) continue;
        if (b.num.scheme != Scheme::None) {
            const std::string_view title = std::string_view(b.text).substr(std::min(b.num.title_at, b.text.size()));
            if (numbered_form == to && b.num.scheme != Scheme::Chapter && !sentence(title) && names_form(title)) numbered_form = k;
            continue;
        }
        Item it{k, {}, {}, false};
        it.num = read_prefixed(b.text, &it.word);
        if (it.num.scheme == Scheme::None) continue;
        std::string_view title = std::string_view(b.text).substr(std::min(it.num.title_at, b.text.size()));
        if (sentence(title)) continue;
        // A counter alone on its line takes its name from the next ("文件三" / "法定代表人授权书").
        if (util::trim_ws(title).empty() && k + 1 < to && !blocks[k + 1].table_row && blocks[k + 1].num.scheme == Scheme::None)
            title = blocks[k + 1].text;
        std::string c = util::remove_white_space(title);
        it.named = !sentence(c) && util::utf8_length(c) <= 30 &&
                   (names_form(c) || c.ends_with("资料") || c.ends_with("材料") || c.ends_with("文件") || c.ends_with("方案"));
        items.push_back(std::move(it));
    }
    // Whether b goes on from a: one more (a skipped number is a gap), the next part's first ("表 5-3" → "表 6-1"),
    // or the first under the next volume's word ("商务-5" → "技术-1").
    auto goes_on = [](const Item& x, const Item& y) {
        const Numbering &a = x.num, &b = y.num;
        if (x.word != y.word) return b.values.size() == 1 && b.value() == 1;
        if (a.values.size() != b.values.size()) return false;
        if (a.values.size() == 1) return b.value() > a.value() && b.value() <= a.value() + 2;
        if (a.values.front() == b.values.front()) return b.value() > a.value() && b.value() <= a.value() + 2;
        return b.values.front() == a.values.front() + 1 && b.value() == 1;
    };
    // Runs of one word, in order; the first that qualifies decides the word.
    std::string word;
    std::size_t done_count = 0;
    std::vector<bool> used(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (used[i] || (!word.empty() && items[i].key() != word)) continue;
        std::vector<std::size_t> run{i};
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (!used[j] && items[j].key() == items[i].key() && goes_on(items[run.back()], items[j])) run.push_back(j);
        for (std::size_t r : run) used[r] = true;
        std::size_t named = 0;
        for (std::size_t r : run) named += items[r].named;
        if (run.size() < 2 || named * 2 <= run.size()) continue;
        if (word.empty() && items[i].at > numbered_form) continue;
        word = items[i].key();
        for (std::size_t r : run) blocks[items[r].at].num = items[r].num;
        done_count += run.size();
    }
    return done_count;
}

std::string_view scheme_name(Scheme s) {
    switch (s) {
        case Scheme::None: return "none";
        case Scheme::Chapter: return "chapter";
        case Scheme::Section: return "section";
        case Scheme::Article: return "article";
        case Scheme::Han: return "han";
        case Scheme::ParenHan: return "paren-han";
        case Scheme::Dotted: return "dotted";
        case Scheme::Comma: return "comma";
        case Scheme::ParenDigit: return "paren-digit";
        case Scheme::HalfParen: return "half-paren";
        case Scheme::Circled: return "circled";
        case Scheme::Latin: return "latin";
        case Scheme::Attachment: return "attachment";
        case Scheme::Roman: return "roman";
        case Scheme::Bullet: return "bullet";
        case Scheme::Stem: return "stem";
    }
    return "none";
}

namespace {

// The schemes a list written inside one paragraph numbers its items with.
bool inline_scheme(Scheme s) {
    switch (s) {
        case Scheme::Han: case Scheme::ParenHan: case Scheme::Dotted: case Scheme::Comma: case Scheme::ParenDigit:
        case Scheme::HalfParen: case Scheme::Circled: case Scheme::Latin: case Scheme::Roman: return true;
        default: return false;
    }
}

// A number in brackets or in one glyph ("（2）", "(b)", "②", "⑵") stands out of the text on its own; one
// written with a mark behind it ("2.", "2、", "2）", "b.", "二、") is an item's only after a stop or a blank.
bool self_marked(std::string_view label) {
    if (label.starts_with("（") || label.starts_with("(")) return true;
    std::size_t i = 0;
    const char32_t c = label.empty() ? 0 : util::utf8_next(label, i);
    return (c >= U'①' && c <= U'⑳') || numbered_glyph(c).scheme != Scheme::None;
}

bool item_stop(char32_t c) {
    return c == U'；' || c == U';' || c == U'。' || c == U'，' || c == U',' || c == U'：' || c == U':' || c == U'！' || c == U'？';
}

// Whether the character at byte `i` may begin a number: a digit, a letter, a bracket, a circled or
// boxed glyph, a Chinese numeral.
bool may_number(std::string_view t, std::size_t i) {
    const unsigned char b = static_cast<unsigned char>(t[i]);
    if (b < 0x80) return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '(';
    std::size_t k = i;
    const char32_t c = util::utf8_next(t, k);
    return c == U'（' || (c >= U'①' && c <= U'⑳') || numbered_glyph(c).scheme != Scheme::None || is_cn_numeral(c);
}

bool same_case(std::string_view a, std::string_view b) {
    auto upper = [](std::string_view l) {
        for (char ch : l)
            if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return ch <= 'Z';
        return false;
    };
    return upper(a) == upper(b);
}

// The list whose first item's number starts at byte `first`, or nothing when fewer than two items follow;
// its first value is 1 unless `any_start`.
std::optional<InlineList> list_from(std::string_view t, std::size_t first, bool any_start) {
    const Numbering lead = read_leading(t.substr(first));
    if (!inline_scheme(lead.scheme) || (lead.value() != 1 && !any_start)) return std::nullopt;
    const bool marked = self_marked(lead.label);
    InlineList out;
    out.head_end = first;
    std::size_t start = first, i = first + lead.title_at;
    int expected = lead.value() + 1;
    char32_t before = 0;  // the last character that is no blank
    bool blank = false;   // a blank stands between it and `i`
    while (i < t.size()) {
        if (may_number(t, i) && (marked ? before != U'第' && before != U'、' && before != U'至' : item_stop(before) || blank)) {
            const Numbering n = read_leading(t.substr(i));
            if (n.scheme == lead.scheme && n.value() == expected && n.values.size() == lead.values.size() &&
                self_marked(n.label) == marked && (n.scheme != Scheme::Latin || same_case(n.label, lead.label)) &&
                n.title_at < t.size() - i) {
                out.items.emplace_back(start, i);
                start = i;
                ++expected;
                i += n.title_at;
                before = 0, blank = false;
                continue;
            }
        }
        const char32_t c = util::utf8_next(t, i);
        if (is_blank(c) || c == U'\n') blank = true;
        else before = c, blank = false;
    }
    if (out.items.empty()) return std::nullopt;
    // The last item ends with its sentence; what follows is none of the list.
    std::size_t end = t.size();
    for (std::string_view stop : {"。", "！", "？"})
        if (std::size_t at = t.find(stop, start); at != std::string_view::npos) end = std::min(end, at + stop.size());
    out.items.emplace_back(start, end);
    out.end = end;
    for (const auto& [b, e] : out.items) {
        const Numbering n = read_leading(t.substr(b, e - b));
        if (util::utf8_length(util::trim_ws(t.substr(b + n.title_at, e - b - n.title_at))) < 2) return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<InlineList> inline_list(std::string_view text) {
    // A paragraph that numbers on after its own number ("（1）…；（2）…；（3）…。") is a list with no head.
    if (auto l = list_from(text, 0, true)) return l;
    // Else the first item follows the head's colon, or is a number in brackets or one glyph valued 1.
    std::size_t tries = 0;
    for (std::size_t i = 0; i < text.size() && tries < 8;) {
        const std::size_t at = i;
        const char32_t c = util::utf8_next(text, i);
        std::size_t first = std::string_view::npos;
        if (c == U'：' || c == U':') {
            Cursor after{text, i};
            after.skip_blanks();
            first = after.at;
        } else if (at >= 12 && (c == U'（' || c == U'(' || c == U'①' || c == U'⑴')) {
            first = at;
        }
        if (first == std::string_view::npos || first >= text.size() || !may_number(text, first)) continue;
        ++tries;
        if (auto l = list_from(text, first, false)) return l;
    }
    return std::nullopt;
}

}  // namespace telka_desktop_lib::store::structure
