// The scanners of the fact check: amounts, qualification names, certificate
// numbers and labelled facts, and the normal forms they are compared in. All
// positions are counted in characters, so the text is decoded once.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "store/factcheck/factcheck.hpp"
#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::factcheck {

namespace {

using U = std::u32string;
using UV = std::u32string_view;

// Malformed input is left to utf8_next, which moves i forward by one character a call. Callers
// index the result, so a distance of 10 means ten characters whatever their byte length.
U decode(std::string_view s) {
    U out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}

// Three bytes a character is the UTF-8 size of common Chinese text, so the reserve avoids regrowth
// there; a four-byte character just makes the string grow.
std::string encode(UV u) {
    std::string out;
    out.reserve(u.size() * 3);
    for (char32_t c : u) util::utf8_append(out, c);
    return out;
}

std::string trimmed(UV u) { return std::string(util::trim_ws(encode(u))); }

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_alnum(char32_t c) { return is_digit(c) || is_letter(c); }
// Folds ASCII letters and returns other characters unchanged, so it can run over mixed text.
char32_t upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

// Full-width punctuation. The backward walk in find_qualifications stops at these marks, and
// name_key drops them from its keys.
bool is_mark(char32_t c) {
    return UV(U"、。《》【】（），：；·").find(c) != UV::npos;
}

bool starts_with(UV s, UV p) { return s.substr(0, p.size()) == p; }
// The size test comes first because the subtraction would wrap around for an s shorter than p.
bool ends_with(UV s, UV p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

std::size_t cjk_count(UV s) { return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), util::is_han)); }

struct Table {
    AmountKind kind;
    std::vector<UV> words;
};
// Words that decide what an amount is about. find_amounts takes the table whose word begins
// nearest before the number, so a new word can change the kind of amounts that already match
// another table.
const Table kTables[] = {
    {AmountKind::UncheckedAmount,
     {U"预算", U"保证金", U"报价", U"控制价", U"限价", U"最高限", U"招标金额", U"采购金额", U"标底"}},
    {AmountKind::CapitalAmount, {U"注册资本", U"实收资本", U"注册资金"}},
    {AmountKind::PerformanceAmount,
     {U"业绩", U"合同", U"完成", U"承接", U"中标", U"承建", U"造价", U"总投资", U"结算", U"竣工", U"项目金额"}},
};

// Casting a double outside the 64-bit range is undefined, so such values are clamped before the
// cast. The upper limit written here becomes 2^63 as a double, which is one too large to cast;
// hence >= and not >.
std::int64_t round_saturating(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);  // halves away from zero
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace

// A smaller result means a nearer word. For the window 合同金额为 and the keyword 合同 it is 5 - 0 = 5,
// counted from the start of the word and not from its end.
std::optional<std::size_t> keyword_distance(UV window, UV keyword) {
    std::size_t at = window.find(keyword);
    if (at == UV::npos) return std::nullopt;
    return window.size() - at;
}

// Reads a run of digits and separators, then requires 元, 万 or 万元 after optional white space. In
// "1,200.5万元" the comma is dropped, 1200.5 is multiplied by 10000, and yuan becomes 12005000. A
// number without a unit yields no claim.
std::vector<AmountClaim> find_amounts(std::string_view text) {
    const U u = decode(text);
    const std::size_t n = u.size();
    std::vector<AmountClaim> out;
    std::size_t i = 0;
    while (i < n) {
        if (!is_digit(u[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::string number;
        std::size_t j = i;
        while (j < n && (is_digit(u[j]) || u[j] == U'.' || u[j] == U',' || u[j] == U'，')) {
            // The run holds digits, dots and two kinds of comma, so what passes here is ASCII and
            // the cast to char loses nothing.
            if (u[j] != U',' && u[j] != U'，') number.push_back(static_cast<char>(u[j]));
            ++j;
        }
        // A number that runs to the end of the text has no unit after it, and nothing is left to
        // scan.
        if (j == n) break;
        std::size_t k = j;
        while (k < n && util::is_white_space(u[k])) ++k;
        bool wan;
        std::size_t unit_end;
        if (k < n && u[k] == U'元') {
            wan = false;
            unit_end = k + 1;
        } else if (k < n && u[k] == U'万') {
            wan = true;
            unit_end = k + 1;
            if (unit_end < n && u[unit_end] == U'元') ++unit_end;
        } else {
            // No unit follows, so the scan resumes after the number and not inside it; otherwise
            // the tail of the same digits would be tried again.
            i = j;
            continue;
        }
        // Moved on before the checks below, so that their continue cannot visit the same number
        // twice.
        i = unit_end;
        // Two dots, as in "1.2.3元", do not form one number; strtod would quietly stop at the
        // second dot and return 1.2.
        if (std::count(number.begin(), number.end(), '.') > 1) continue;
        const double value = std::strtod(number.c_str(), nullptr) * (wan ? 10000.0 : 1.0);
        AmountClaim a;
        a.yuan = round_saturating(value);
        // The quoted claim shows up to ten characters before the number and two after the unit.
        // Both ends are clamped to the text.
        const std::size_t from = start >= 10 ? start - 10 : 0;
        a.claim = trimmed(UV(u).substr(from, std::min(n, unit_end + 2) - from));
        // The kind is judged from the 24 characters before the first digit, so words after the
        // amount have no influence.
        const std::size_t wfrom = start >= 24 ? start - 24 : 0;
        const UV window = UV(u).substr(wfrom, start - wfrom);
        std::optional<std::size_t> best;
        // Finds the nearest word in each table, then the nearest table. In "注册资本1000万元，合同金额300万元"
        // the window before 300 holds 15 characters: 注册资本 is at distance 15 and 合同 at 4, so the
        // second amount is a PerformanceAmount.
        for (const auto& t : kTables) {
            std::optional<std::size_t> d;
            for (UV w : t.words)
                if (auto x = keyword_distance(window, w); x && (!d || *x < *d)) d = x;
            if (d && (!best || *d < *best)) {
                best = d;
                a.kind = t.kind;
            }
        }
        if (!best) a.kind = AmountKind::UncheckedAmount;
        out.push_back(std::move(a));
    }
    return out;
}

// Reduces a name to the form duplicates are detected by. ASCII runs survive only if they mix
// letters and digits, written in upper case without hyphens; ASCII punctuation, white space and
// marks vanish. "iso 9001质量管理体系认证" and "ISO-9001质量管理体系认证" both give "ISO9001质量管理体系认证", while a
// bare year or a plain English word adds nothing.
std::string name_key(std::string_view text) {
    std::string out;
    std::string run;
    bool joiner = false;
    auto flush = [&] {
        bool letter = false, digit = false;
        for (char ch : run) {
            letter |= is_letter(static_cast<unsigned char>(ch));
            digit |= is_digit(static_cast<unsigned char>(ch));
        }
        if (letter && digit)
            for (char ch : run)
                if (ch != '-') out.push_back(static_cast<char>(upper(static_cast<unsigned char>(ch))));
        run.clear();
    };
    // True while the run has no digit and no joining hyphen yet, so a run can be joined once at
    // most.
    auto letters_only = [&] {
        return std::all_of(run.begin(), run.end(), [](char ch) { return is_letter(static_cast<unsigned char>(ch)); });
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t from = i;
        const char32_t c = util::utf8_next(text, i);
        if (is_alnum(c)) {
            // The separator is added only now that a letter or digit follows it. flush takes it
            // out again, but until then it marks the run as already joined.
            if (joiner) run.push_back('-');
            run.push_back(static_cast<char>(c));
            joiner = false;
        } else if ((c == U'-' || c == U' ') && !run.empty() && !joiner && letters_only()) {
            // One hyphen or space after pure letters is held back to see whether "ISO" continues
            // with "9001". A second separator in a row ends the run instead.
            joiner = true;
        } else {
            flush();
            joiner = false;
            if (c < 0x80 || util::is_white_space(c) || is_mark(c)) continue;
            out.append(text.substr(from, i - from));
        }
    }
    // A code at the very end of the text has no following character to flush it.
    flush();
    return out;
}

// Starts from each keyword and looks backwards for the name in front of it, then trims
// conjunctions and lead-in verbs and rejects general phrases. Results are grouped by keyword, not
// in text order, and the first claim with a given key is kept.
std::vector<QualificationClaim> find_qualifications(std::string_view text) {
    static const UV kKeywords[] = {U"资质", U"证书", U"认证", U"等级"};
    static const UV kConj = U"与及和并或";
    static const UV kLeadIns[] = {U"已通过", U"本公司", U"我公司", U"持有", U"具有", U"具备", U"取得",
                                  U"获得",   U"拥有",   U"提供",   U"签署", U"出具", U"载明", U"通过",
                                  U"我司",   U"公司",   U"持",     U"附",   U"均",   U"须"};
    static const UV kGenericEnds[] = {U"合格", U"资格", U"执业", U"上岗", U"职称", U"学历", U"毕业", U"人员", U"岗位",
                                      U"名单", U"材料", U"证明", U"相关", U"相应", U"有效", U"所需", U"经历",
                                      U"以",   U"凭",   U"按",   U"见",   U"下列", U"以下", U"上述"};
    static const UV kGenericWhole[] = {U"企业资质", U"单位资质", U"公司资质", U"相关资质"};
    static const UV kAuthEnds[] = {U"身份", U"登录", U"实名", U"因素", U"因子", U"指纹",
                                   U"人脸", U"用户", U"密码", U"统一", U"权限", U"单点"};
    const U u = decode(text);
    auto boundary = [](char32_t c) { return (c < 0x80 && !is_alnum(c)) || is_mark(c) || util::is_white_space(c); };
    std::vector<QualificationClaim> out;
    std::set<std::string> keys;
    for (UV kw : kKeywords) {
        for (std::size_t pos = UV(u).find(kw); pos != UV::npos; pos = UV(u).find(kw, pos + kw.size())) {
            std::size_t s = pos, steps = 0;
            while (s > 0 && steps < 12 && !boundary(u[s - 1])) --s, ++steps;
            if (steps == 12 && s > 0 && is_alnum(u[s - 1]))
                while (s > 0 && is_alnum(u[s - 1])) --s;
            UV cand = UV(u).substr(s, pos + kw.size() - s);
            // kConj is searched as a set of single characters; what follows the last of them is
            // kept, so in a joined list the item next to the keyword remains.
            if (auto c = cand.find_last_of(kConj); c != UV::npos) cand = cand.substr(c + 1);
            std::size_t cut = 0;
            // Takes the furthest end over all lead-ins, so the order of kLeadIns does not matter,
            // nor does a short word contained in a longer one.
            for (UV w : kLeadIns)
                if (auto at = cand.rfind(w); at != UV::npos) cut = std::max(cut, at + w.size());
            cand = cand.substr(cut);
            // With the present tables the keyword survives both cuts. The size test keeps the
            // subtraction below from wrapping if a new table word ever overlaps a keyword.
            if (cand.size() < kw.size() || !ends_with(cand, kw)) continue;
            const UV prefix = cand.substr(0, cand.size() - kw.size());
            const bool letter = std::any_of(prefix.begin(), prefix.end(), is_letter);
            const bool digit = std::any_of(prefix.begin(), prefix.end(), is_digit);
            // The name must hold a code with both letters and digits, or at least three Chinese
            // characters; a bare 资质 or 证书 stops here.
            if (!((letter && digit) || cjk_count(prefix) >= 3)) continue;
            if (std::any_of(std::begin(kGenericEnds), std::end(kGenericEnds), [&](UV e) { return ends_with(prefix, e); }))
                continue;
            if (std::find(std::begin(kGenericWhole), std::end(kGenericWhole), prefix) != std::end(kGenericWhole))
                continue;
            // 等级 is a common word, so it counts only when the text before it states a grade with
            // 级.
            if (kw == U"等级" && prefix.find(U'级') == UV::npos) continue;
            // 认证 also means logging in, as in 统一身份认证, which is no qualification.
            if (kw == U"认证" &&
                std::any_of(std::begin(kAuthEnds), std::end(kAuthEnds), [&](UV e) { return ends_with(prefix, e); }))
                continue;
            std::string claim = encode(cand);
            std::string key = name_key(claim);
            // The length test runs first, so a key that is too short is not recorded as seen.
            if (util::utf8_length(key) < 3 || !keys.insert(key).second) continue;
            out.push_back({std::move(claim), std::move(key)});
        }
    }
    return out;
}

// Longer labels come before the ones they contain. 编号 matches again inside 证书编号, but by then the
// number is in seen, so the claim quoted with the full label is the one kept.
std::vector<CertNoClaim> find_cert_numbers(std::string_view text) {
    static const UV kLabels[] = {U"证书编号", U"证书号", U"编号", U"证号"};
    static const UV kNotCerts[] = {U"项目", U"采购", U"招标", U"标段", U"合同", U"文件", U"设备", U"资产", U"订单"};
    static const UV kSeps = U" (:\u3000为是（：";
    const U u = decode(text);
    std::vector<CertNoClaim> out;
    std::set<std::string> seen;
    for (UV label : kLabels) {
        for (std::size_t pos = UV(u).find(label); pos != UV::npos; pos = UV(u).find(label, pos + label.size())) {
            // The two characters before the label tell whose number it is: 采购编号 and 合同编号 are
            // passed over. At the start of the text the slice is shorter and matches nothing.
            const UV lead = UV(u).substr(pos >= 2 ? pos - 2 : 0, pos >= 2 ? 2 : pos);
            if (std::find(std::begin(kNotCerts), std::end(kNotCerts), lead) != std::end(kNotCerts)) continue;
            if (pos > 0 && u[pos - 1] == U'包') continue;
            std::size_t v = pos + label.size();
            while (v < u.size() && kSeps.find(u[v]) != UV::npos) ++v;
            std::size_t e = v;
            // Takes at most 32 characters. Dots are allowed inside a number, so trailing ones are
            // removed afterwards as the end of a sentence.
            while (e < u.size() && e - v < 32 &&
                   (is_alnum(u[e]) || u[e] == U'-' || u[e] == U'.' || u[e] == U'/' || u[e] == U'_'))
                ++e;
            while (e > v && u[e - 1] == U'.') --e;
            U number(UV(u).substr(v, e - v));
            std::transform(number.begin(), number.end(), number.begin(), upper);
            // At least four characters with a digit among them. The upper-casing above makes two
            // spellings that differ in case count as one number.
            if (number.size() < 4 || std::none_of(number.begin(), number.end(), is_digit)) continue;
            std::string num = encode(number);
            if (!seen.insert(num).second) continue;
            const std::size_t from = pos >= 8 ? pos - 8 : 0;
            out.push_back({trimmed(UV(u).substr(from, e - from)), std::move(num)});
        }
    }
    return out;
}

// The meaning of limit depends on the type: for Text it is the most characters accepted, for Code
// the fewest, and Date and PersonName ignore it. Row order is also the order of the results. The
// table is built on the first call and lives until the program ends, so the reference may be kept.
const std::vector<FactCheckField>& fact_fields() {
    static const std::vector<FactCheckField> rows = {
        {FieldValueKind::Text, 20, "issuer",
         {"发证机关", "发证机构", "颁发单位", "发证单位", "签发机关", "认证机构"}, "发证机构", true},
        {FieldValueKind::Date, 0, "validity", {"证书有效期至", "有效期至", "有效期到", "到期日", "有效期截止"},
         "证书有效期", false},
        {FieldValueKind::PersonName, 0, "staff",
         {"项目经理", "项目负责人", "技术负责人", "总工程师", "安全负责人", "质量负责人", "施工员", "造价工程师",
          "注册建造师"},
         "在册人员", false},
        {FieldValueKind::Text, 30, "project", {"项目名称", "工程名称", "业绩名称", "承接项目", "类似业绩"},
         "业绩项目", true},
        {FieldValueKind::Date, 0, "perfDate",
         {"竣工时间", "竣工日期", "完工日期", "交付时间", "验收时间", "签约日期"}, "业绩日期", false},
        {FieldValueKind::Code, 15, "creditCode", {"统一社会信用代码", "信用代码", "营业执照注册号"}, "营业执照", false},
        {FieldValueKind::PersonName, 0, "legalPerson", {"法定代表人", "法人代表"}, "法定代表人", false},
    };
    return rows;
}

namespace {

// Judges the whole Chinese run after a label: two or three characters starting with a listed
// surname, or three or four starting with a double surname. A longer run, where a name flows
// straight into a sentence, is refused.
bool is_person_name(UV run) {
    static const UV kSurnames =
        U"王李张刘陈杨黄赵吴周徐孙马朱胡郭何林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘蒋蔡余杜叶苏魏吕丁沈姚卢姜崔钟谭陆汪范金廖贾夏韦"
        U"付傅邹孟熊秦邱尹薛闫阎段侯陶黎贺顾郝龚邵钱覃戴莫孔汤乔赖葛伍";
    static const UV kDouble[] = {U"欧阳", U"司马", U"诸葛", U"上官", U"东方", U"皇甫",
                                 U"尉迟", U"公孙", U"慕容", U"长孙", U"宇文", U"司徒"};
    // Common words whose first character is also a surname; they must be tested before the surname
    // rules.
    static const UV kNotNames[] = {U"周报", U"周会", U"周例", U"周末", U"周期", U"周边", U"金额", U"陈述", U"孙公司", U"夏季"};
    if (run.size() < 2) return false;
    for (UV w : kNotNames)
        if (starts_with(run, w)) return false;
    for (UV d : kDouble)
        if (starts_with(run, d)) return run.size() == 3 || run.size() == 4;
    return run.size() <= 3 && kSurnames.find(run[0]) != UV::npos;
}

}  // namespace

// Searches the rows whose key the caller passes in. Each label is followed by optional separators
// and then a value read by the rule of the row's type; a label without an acceptable value gives
// no claim.
std::vector<FieldClaim> find_field_claims(std::string_view text, const std::set<std::string>& keys) {
    static const UV kSeps = U" (:=\u3000为是由（：＝";
    const U u = decode(text);
    const std::size_t n = u.size();
    std::vector<FieldClaim> out;
    for (const auto& row : fact_fields()) {
        if (!keys.count(row.key)) continue;
        // Shared by the labels of one row, so 信用代码 found again inside 统一社会信用代码 does not repeat the
        // same value.
        std::set<std::string> seen;
        for (const char* label_text : row.labels) {
            const U label = decode(label_text);
            for (std::size_t pos = UV(u).find(label); pos != UV::npos;) {
                std::size_t v = pos + label.size();
                while (v < n && kSeps.find(u[v]) != UV::npos) ++v;
                std::size_t e = v;
                std::optional<std::string> value;
                // Each case moves e to the end of what it read; the quoted claim and the next
                // search position both depend on it.
                switch (row.type) {
                    case FieldValueKind::Text:
                    case FieldValueKind::PersonName: {
                        while (e < n && util::is_han(u[e])) ++e;
                        const UV run = UV(u).substr(v, e - v);
                        // A run that is too long is dropped, not shortened to the limit.
                        if (row.type == FieldValueKind::Text ? (!run.empty() && run.size() <= row.limit)
                                                             : is_person_name(run))
                            value = encode(run);
                        break;
                    }
                    case FieldValueKind::Date: {
                        // Fourteen characters leave room for the longest usual form; "2024年03月15日"
                        // has eleven.
                        while (e < n && e - v < 14 &&
                               (is_digit(u[e]) || UV(U"-./年月日").find(u[e]) != UV::npos))
                            ++e;
                        value = norm_date(encode(UV(u).substr(v, e - v)));
                        break;
                    }
                    case FieldValueKind::Code: {
                        while (e < n && e - v < 32 && (is_alnum(u[e]) || u[e] == U'-' || u[e] == U'_')) ++e;
                        if (e - v >= row.limit) {
                            U code(UV(u).substr(v, e - v));
                            std::transform(code.begin(), code.end(), code.begin(), upper);
                            value = encode(code);
                        }
                        break;
                    }
                }
                // Without a value the search resumes right after the label, so a label standing in
                // the skipped text can still match.
                std::size_t next = pos + label.size();
                if (value) {
                    if (seen.insert(*value).second)
                        out.push_back({row.key, trimmed(UV(u).substr(pos, e - pos)), *value});
                    next = std::max(next, e);
                }
                pos = UV(u).find(label, next);
            }
        }
    }
    return out;
}

// Works on the digit runs and ignores what separates them: "2024年3月5日" gives 2024, 3 and 5 and
// becomes "2024-03-05". Runs after the third are ignored, so a time of day does no harm. The first
// run must have exactly four digits.
std::optional<std::string> norm_date(std::string_view text) {
    std::vector<std::string> runs;
    std::string cur;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            cur.push_back(ch);
        } else if (!cur.empty()) {
            runs.push_back(std::move(cur));
            // A moved-from string has an unspecified content, so it is cleared before reuse.
            cur.clear();
        }
    }
    if (!cur.empty()) runs.push_back(std::move(cur));
    if (runs.size() < 3 || runs[0].size() != 4) return std::nullopt;
    auto number = [](const std::string& r) -> long {
        std::size_t i = r.find_first_not_of('0');
        if (i == std::string::npos) return 0;
        // Digits come from free text and can be of any length; stol would throw on a very long
        // run. Leading zeros are gone by now, so "0003" is still 3.
        if (r.size() - i > 3) return 1000;  // far out of range either way
        return std::stol(r.substr(i));
    };
    const long month = number(runs[1]), day = number(runs[2]);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%02ld-%02ld", month, day);
    return runs[0] + buf;
}

}  // namespace telka_desktop_lib::store::factcheck
