#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include "base/crash.hpp"
#include "json/json_write.hpp"
#include "store/rules/fact_caps.hpp"
#include "store/rules/fact_prose.hpp"
#include "store/rules/fact_labels.hpp"
#include "store/rules/fact_shapes.hpp"
#include "store/rules/fact_notice.hpp"
#include "store/rules/fact_times.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/text_steps.hpp"
#include "util/han.hpp"

namespace telka_desktop_lib::store::rules {

namespace ts = textsteps;
namespace json = ipc::json;

namespace {

namespace fs = factshape;

struct KeyPattern {
    const char* key;
    // "~" stands for the layout's spaces inside a label ("采   购   人"); "{WAY}" for
    // the words of the ways of buying, "{BUYER}" for the buyer's labels they make.
    std::string_view text;
};

using fs::kBuyerWays;
using fs::kWays;
// The one who lets, sells or disposes of what the bidders take and pay for (a lease, a transfer,
// an auction of scrap): the purchaser's role in such a tender. The one who takes it (承租方,
// 受让方, 竞买人) is the bidder.
// Alternatives that share their first character are one branch, so the engine tries each place of the page
// against four first characters instead of ten.
constexpr std::string_view kSellerRoles = "出~(?:租~(?:方|人|单~位)|让~(?:方|人)|售~方)|处~置~(?:单~位|方)|转~让~(?:方|人)";

// The field patterns, in the order the scan tries them; a key may have several,
// tried in turn while it has no value on the page. The labels carry the words of
// every way of buying, not only a tender's: a consultation's 磋商保证金, a
// negotiation's 谈判保证金, an inquiry's 询价编号 / 询价单位 / 报价截止时间, a
// selection's 比选人 / 比选编号 / 比选申请文件开启时间, a bidding's 竞价截止时间 /
// 竞标保证金 / 拦标价.
constexpr KeyPattern kKeyPatterns[] = {
    // The deadline's word may stand without 时间 before another time its label names ("递交截止及开启时间：…",
    // "投标截止/开标时间：…").
    {"bidDeadline",
     R"re((?:投标|响应|递交|提交|递送|报价|申请|竞价|竞标|竞租)(?:文件)?(?:的)?(?:递交|提交|接收|递送|送达)?(?:的)?截止(?:时间|时刻|日期|(?=[及和与、暨/／])){EN}[^\n：:]{0,8}[：:]?\s*([^\n。；;]{4,60}))re"},
    // A note in brackets may stand inside the label ("开标（竞租）时间", "开启(开标)时间").
    // The papers' opening may stand without its time word, its colon or cell right after it ("响应文件开启：同递交截止
    // 时间", "| 投标文件开启 | …"); the words before it stand behind the match. Its word may stand before the deadline
    // it joins ("开标及投标截止时间：…").
    {"openTime",
     R"re((?:开标|开启)(?:(?:[（(][^\n）)：:|]{1,6}[）)])?(?:时间|日期|(?=[及和与、暨/／][^\n：:|]{1,8}截止)){EN}[^\n：:]{0,8}[：:]?|(?<=文件开标|文件开启)[ \t　]*[：:|])\s*([^\n。；;]{4,60}))re"},
    {"projectCode",
     R"re((?:(?<=项目|标段|包|{WAY}|{WAYDOC})编\s*号|(?<=项目)编\s*码)(?:(?:[（(][^\n）)：:]{1,12}[）)])?[^\n：:]{0,4}[：:]\s*([A-Za-z0-9\p{Han}\-_/（）()\[\]【】〔〕．.]{4,48})|[ \t　]*(?:[：:][ \t　]*)?\|[ \t　]*([A-Za-z0-9\p{Han}\-_/（）()\[\]【】〔〕．.]{4,48})[ \t　]*\|))re"},
    {"projectName",
     R"re((?:(?:项~目|招~标|采~购|工~程)名~称|招标项目){EN}(?:[^\n：:|]{0,4}[：:]\s*([^\n。；;|]{2,60})|[ \t　]*(?:[：:][ \t　]*)?\|[ \t　]*([^|\n]{2,80}?)[ \t　]*\|))re"},
    // A way of buying's project: "选聘项目 | X", "遴选项目：X" (the label alone, a colon or a cell
    // after it); the way's word stands behind the match, so the engine looks for 项目 first.
    {"projectName",
     R"re((?<={WAY})项目{EN}(?:[ \t　]*[：:][ \t　]*([^\n。；;|]{2,60})|[ \t　]*(?:[：:][ \t　]*)?\|[ \t　]*([^|\n]{2,80}?)[ \t　]*\|))re"},
    // A purchaser label is the word itself (a buyer's, a seller's in a lease or a sale, a concession's
    // 实施机构), a bracketed note or 名称 before its colon
    // (or its table cell, as in the instructions' data sheet), and its value stands
    // on the same line: "招标人应当拒收：" is no label.
    {"purchaser",
     R"re((?:{BUYER}|{SELLER}|建~设~单~位|实~施~机~构)(?:[（(][^\n）)：:|]{1,8}[）)])?{EN}(?:名~称|全~称)?[ \t　]*(?:[：:][ \t　]*([^\n。；;| \t　][^\n。；;]{1,49})|(?:[：:][ \t　]*)?\|[ \t　]*([^|\n]{2,80}?)[ \t　]*\|))re"},
    // The block of the notice: "1.采购人信息" with "名    称：…" on the next line.
    {"purchaser",
     R"re((?:{BUYER})信息[ \t　]*[：:]?[ \t　]*\n[ \t　|]*名~称[ \t　]*[：:][ \t　]*([^\n。；;|]{2,50}))re"},
    // The agency under every way's word ("比选代理：X", "招募代理机构：X", "征集组织机构：X"), and the bare
    // 组织机构 a call for schemes names it by ("组织机构：X" beside "征集人：Y"); the organisation code's label
    // (组织机构代码) and a bidder's own team (项目组织机构) are no such label: a Han character never stands before
    // the bare word, and its value must name an organisation. (That test looks back from after 组, so the engine
    // still finds each match's start by its first character; before 组 it would try every place of a page.)
    {"agency",
     R"re((?:(?:{WAYS})~(?:代~理(?:~机~构|~单~位|~人|~公~司)?|组~织~机~构)|招~标~机~构|代~理~(?:机~构|公~司)|集~中~采~购~机~构|组(?<!\p{Han}组)~织~机~构){EN}(?:[（(][^\n）)：:|]{1,8}[）)])?(?:名~称|全~称)?[ \t　]*(?:[：:][ \t　]*([^\n。；;| \t　][^\n。；;]{1,49})|(?:[：:][ \t　]*)?\|[ \t　]*([^|\n]{2,80}?)[ \t　]*\|))re"},
    {"agency",
     R"re((?:采购代理机构|招标代理机构|代理机构)信息[ \t　]*[：:]?[ \t　]*\n[ \t　|]*名~称[ \t　]*[：:][ \t　]*([^\n。；;|]{2,50}))re"},
    {"budgetYuan", R"re((?:采购)?预算(?:金额|价|控制数)?{EN}[^\n：:]{0,6}[：:]?\s*([^\n。；;]{2,40}))re"},
    // The money a buyer has for it under other names: 项目经费, 经费预算, 采购资金, 预算资金 …
    // right before its colon or cell, so that 资金来源 or 经费来源 never reads as an amount; the
    // words before 经费 and 资金 stand behind the match.
    {"budgetYuan",
     R"re((?:(?<=项目|采购|服务)经费(?:预算)?|经费预算|(?<=项目|采购|预算)资金|资金预算)(?:[（(][^\n）)：:|]{1,8}[）)])?[ \t　]*(?:[：:][ \t　]*([^\n。；;|]{2,40})|\|[ \t　]*([^|\n]{2,60}?)[ \t　]*\|))re"},
    // An estimate of what is bought, mostly a framework agreement's or a year's ("框架协议期内预估采购金额：…",
    // "本年度采购预计金额 | …", "项目预估总金额约为…", "采购需求预估总额：…", "项目估算总价：…"): its word starts the
    // match, so the engine looks for 预 and 估 alone, and 采购, 采购需求 or 项目 must name the purchase as the
    // estimate's (never a contract sum, a rent or an investment: "预计合同金额", "租金预估金额", "投资估算金额"),
    // nor a price per unit ("预估采购单价").
    {"budgetYuan",
     R"re((?:预估|预计|估算)(?:采购(?:总)?(?:金额|总额|额|总价)|(?<=采购预估|采购预计|采购估算|项目预估|项目预计|项目估算|采购需求预估|采购需求预计|采购需求估算)(?:总)?(?:金额|总额|总价))(?:[（(][^\n）)：:|]{1,8}[）)])?{EN}[ \t　]*(?:(?:[：:]|约?为|约)[ \t　]*([^\n。；;|]{2,40})|\|[ \t　]*([^|\n]{2,60}?)[ \t　]*\|))re"},
    {"priceCapYuan",
     R"re((?:最高限价|招标控制价|最高投标限价|控制价|拦标价)(?:[（(][^\n）)：:]{1,12}[）)])?{EN}[^\n：:]{0,6}[：:]?\s*([^\n。；;]{2,40}))re"},
    // The kinds of deposit stand behind the match, so the engine looks for 保证金 alone first.
    {"depositYuan", R"re((?<=投标|响应|报价|竞标|{WAY})保证金{EN}[^\n：:]{0,12}[：:]?\s*([^\n。；;]{2,60}))re"},
    {"depositForm", R"re(保证金(?:的)?(?:缴纳|递交|提交)?形式(?:[^\n：:]{0,6}[：:]|[ \t　]+)\s*([^\n。；;]{2,40}))re"},
    {"submitPlace",
     R"re((?:投标|响应|递交|提交)?(?:文件)?(?:递交|提交|送达|接收|开标|开启|磋商)地点(?:[^\n：:]{0,4}[：:][ \t　]*([^\n。；;]{4,80})|[ \t　]*\|[ \t　]*([^|\n]{4,80}?)[ \t　]*\|))re"},
};

// The buyer's labels: each buying word with 人 and with 单位, a "~" between
// their characters ("征~集~(?:人|单~位)|…").
std::string buyer_labels() {
    std::string out;
    for (std::string_view way : kBuyerWays) {
        std::u32string word = ts::to_u32(way);
        if (!out.empty()) out += "|";
        for (std::size_t i = 0; i < word.size(); ++i) out += (i ? "~" : "") + ts::from_u32(word.substr(i, 1));
        out += "~(?:人|单~位)";  // one branch per way, its roles after it
    }
    return out;
}

// Every way's word with a "~" between its characters, the words that share their first character in one
// branch ("招~(?:标|募|租)|采~购|…"), so the engine tries each place of a page against one first character each.
std::string spaced_ways() {
    std::vector<std::pair<std::u32string, std::vector<std::u32string>>> by_first;  // two-character words
    for (std::string_view way : kWays) {
        std::u32string word = ts::to_u32(way);
        auto at = std::find_if(by_first.begin(), by_first.end(), [&](const auto& b) { return b.first == word.substr(0, 1); });
        if (at == by_first.end()) by_first.push_back({word.substr(0, 1), {word.substr(1)}});
        else at->second.push_back(word.substr(1));
    }
    std::string out;
    for (const auto& [first, rests] : by_first) {
        out += (out.empty() ? "" : "|") + ts::from_u32(first) + "~";
        if (rests.size() == 1) {
            out += ts::from_u32(rests[0]);
            continue;
        }
        out += "(?:";
        for (std::size_t i = 0; i < rests.size(); ++i) out += (i ? "|" : "") + ts::from_u32(rests[i]);
        out += ")";
    }
    return out;
}

// The pattern text as the engine receives it: the buying words and the buyer's
// labels put in, "~" become up to three spaces.
std::string expand_pattern(std::string_view text) {
    std::string ways;
    for (std::string_view w : kWays) ways += (ways.empty() ? "" : "|") + std::string(w);
    // A way's document by its number ("采购文件编号", "招标文件编号"): never a file of another kind ("批准文件编号").
    std::string way_docs;
    for (std::string_view w : kWays) way_docs += (way_docs.empty() ? "" : "|") + std::string(w) + "文件";
    std::string t = util::replace_all(text, "{WAYDOC}", way_docs);
    t = util::replace_all(t, "{WAYS}", spaced_ways());
    t = util::replace_all(t, "{WAY}", ways);
    // A label's English after it in brackets ("项目名称（Project Name）", "招标机构（Bidding Agency）").
    t = util::replace_all(t, "{EN}", "(?:[ \\t　]*[（(][A-Za-z][A-Za-z .,'/&\\-]{0,40}[）)])?");
    t = util::replace_all(t, "{BUYER}", buyer_labels());
    t = util::replace_all(t, "{SELLER}", kSellerRoles);
    return util::replace_all(t, "~", "[ \\t　]{0,3}");
}

struct CompiledKeyPattern {
    const char* key;
    util::Regex re;
};

const std::vector<CompiledKeyPattern>& key_fact_patterns() {
    static const std::vector<CompiledKeyPattern> table = [] {
        std::vector<CompiledKeyPattern> t;
        for (const auto& p : kKeyPatterns) {
            auto r = util::Regex::compile(expand_pattern(p.text));
            if (!r) lib::fatal(std::string("关键事实正则必须可编译: ") + r.error());
            t.push_back({p.key, std::move(r).value()});
        }
        return t;
    }();
    return table;
}

using fs::has_key;
using fs::make_fact;

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool ends_sentence(std::string_view s) {
    std::u32string u = ts::to_u32(util::trim_ws(s));
    if (u.empty()) return false;
    char32_t c = u.back();
    return c == U'。' || c == U'！' || c == U'；' || c == U'!' || c == U';';
}

// What the scan of one document keeps beyond each page's first values.
struct DocScan {
    std::optional<Fact> open_as_deadline;  // an opening given as the deadline, where it was said
    facttime::DeadlineRef open_ref;        // and which time of the deadline's it is
    std::vector<Fact> names;               // every project name read, in page order
    std::map<std::string, Fact> wholes;    // a money key's first value whose label names the whole (项目总预算)
    facttime::NoticeTitles titles;         // the notice titles of the text the field patterns read now
};

// Whether `candidate` gives the opening as the deadline ("同投标截止时间", "投标截止时间当日14:30");
// the first such one is kept, for the deadline's value once every page is read. `said`: the caller has read
// that it does ("投标截止时间即为开标时间"), and `candidate` is the quote.
bool note_open_as_deadline(DocScan& doc, std::string_view candidate, std::uint32_t page, bool said = false) {
    auto ref = said ? std::optional<facttime::DeadlineRef>(facttime::DeadlineRef{}) : facttime::deadline_reference(candidate);
    if (!ref) return false;
    if (!doc.open_as_deadline) {
        std::string_view quote = util::trim_ws(candidate);
        while (quote.starts_with("：") || quote.starts_with(":")) quote = util::trim_ws(quote.substr(quote.starts_with(":") ? 1 : 3));
        doc.open_as_deadline = make_fact(*basic_field("openTime"), "", quote, page);
        doc.open_ref = std::move(*ref);
    }
    return true;
}

// A colon that is no label's: one inside a time of day ("14:30", "9：30").
bool label_colon(std::string_view s) {
    for (std::size_t at = 0; at < s.size(); ++at) {
        std::size_t len = s[at] == ':' ? 1 : s.compare(at, 3, "：") == 0 ? 3 : 0;
        if (!len) continue;
        bool in_time = at > 0 && ascii_digit(s[at - 1]) && at + len < s.size() && ascii_digit(s[at + len]);
        if (!in_time) return true;
    }
    return false;
}

// A heading that names the times over a line that holds a time alone, without a label
// ("四、提交投标文件截止时间、开标时间和地点" / "2027年03月03日 09点30分（北京时间）" / "地点：…"),
// perhaps after a sentence without a figure ("投标人应于下列时间前递交投标文件：") and before the
// line's other fields ("…09:30，地点：…"): the time is each one the heading names.
void bare_time_under_heading(std::string_view title, const std::vector<std::string_view>& lines, std::uint32_t page,
                             std::vector<Fact>& list) {
    std::string_view first;
    std::size_t seen = 0;
    for (std::string_view l : lines) {
        if (util::is_blank(l)) continue;
        std::string_view t = util::trim_ws(l);
        if (ascii_digit(t.front())) {
            first = t;
            break;
        }
        // Only a sentence without a figure or a field of its own stands between the heading and the time.
        if (++seen > 2 || t.find_first_of("0123456789") != std::string_view::npos || t.starts_with("|") ||
            patterns::rules::notice_field().test(t))
            return;
    }
    if (first.empty()) return;
    first = first.substr(0, std::min({first.find("，"), first.find(','), first.find("；"), first.find(';'), first.find("。"), first.size()}));
    first = util::trim_ws(first);
    if (label_colon(first) || ts::contains(first, "|")) return;
    auto value = normalize_fact_value(ValueKind::DateTime, fs::join_date_digits(first));
    if (!value || value->find('T') == std::string::npos || ts::contains(first, "至")) return;
    bool deadline = ts::contains(title, "截止");
    bool opening = ts::contains(title, "开标") || ts::contains(title, "开启");
    if (deadline && !has_key(list, "bidDeadline")) list.push_back(make_fact(*basic_field("bidDeadline"), *value, first, page));
    if (opening && !has_key(list, "openTime")) list.push_back(make_fact(*basic_field("openTime"), *value, first, page));
}

// Announcement sub-sections such as 「三、开标时间和地点」 with their field lines.
void scan_notice_sections(std::string_view text, std::uint32_t page, std::vector<Fact>& list, DocScan& doc) {
    const auto& heading = patterns::rules::notice_heading();
    const auto& field_line = patterns::rules::notice_field();
    const auto& numbering = patterns::rules::cell_numbering();
    auto heads = heading.find_all(text);
    for (std::size_t h = 0; h < heads.size(); ++h) {
        std::string_view title = heads[h].str(text, 1);
        bool open = ts::contains(title, "开启") || ts::contains(title, "开标");
        // A heading that names the bid papers' deadline ("五、投标截止时间"), never another step's.
        bool deadline = ts::contains(title, "截止") && fs::timetable_key(title) != nullptr;
        bool submission = (ts::contains(title, "提交") || ts::contains(title, "递交") || deadline) && !open;
        if (!open && !submission) continue;
        const bool both = open && fs::timetable_keys(title).size() == 2;
        std::size_t body_end = h + 1 < heads.size() ? heads[h + 1].start() : text.size();
        std::string_view body = text.substr(heads[h].end(), body_end - heads[h].end());
        auto lines = collect_split(body);
        bare_time_under_heading(title, lines, page, list);
        for (std::size_t li = 0; li < lines.size(); ++li) {
            auto m = field_line.find(lines[li]);
            if (!m) continue;
            std::string_view label = m->str(lines[li], 1);
            const char* key = nullptr;
            // A deadline's label may name another time with it ("截止时间和开标时间", "截止时间及磋商时间"): that
            // time is the opening only where the label names one, never a negotiation's or consultation's.
            bool also_open = false;
            if (label == "开启时间" || label == "开标时间") key = "openTime";
            else if (label.starts_with("截止")) {
                key = "bidDeadline";
                const char* named = fs::timetable_key(label);
                also_open = named && std::string_view(named) == "openTime";
            }
            else if (label == "地点") key = "submitPlace";
            // A bare time under a heading that names both ("五、递交截止与开启" / "时间：…") is both.
            else if (both) key = "bidDeadline", also_open = true;
            else key = submission ? "bidDeadline" : "openTime";
            if (has_key(list, key)) {
                if (!also_open || has_key(list, "openTime")) continue;
                key = "openTime", also_open = false;  // the deadline known, the field still gives the opening
            }
            const BasicField* field = basic_field(key);
            std::string candidate(m->str(lines[li], 2));
            if (std::string_view(key) == "openTime" && note_open_as_deadline(doc, candidate, page)) continue;
            if (field->kind == ValueKind::Text) {
                for (std::size_t k = 1; k <= 3 && li + k < lines.size(); ++k) {
                    if (ends_sentence(candidate)) break;
                    std::string_view next = lines[li + k];
                    if (util::is_blank(next) || field_line.test(next) || numbering.test(ltrim_ws(next))) break;
                    candidate += util::trim_ws(next);
                }
            }
            auto value = normalize_fact_value(field->kind, candidate);
            bool date_only = value && field->kind == ValueKind::DateTime && value->find('T') == std::string::npos;
            if ((!value || date_only) && li + 1 < lines.size()) {
                std::string joined = candidate + std::string(util::trim_ws(lines[li + 1]));
                if (auto again = normalize_fact_value(field->kind, joined)) {
                    value = std::move(again);
                    candidate = std::move(joined);
                }
            }
            if (!value || !basic_value_plausible(key, *value)) continue;
            if (also_open && !has_key(list, "openTime")) list.push_back(make_fact(*basic_field("openTime"), *value, candidate, page));
            list.push_back(make_fact(*field, std::move(*value), candidate, page));
        }
    }
}

bool is_money_key(std::string_view key) {
    return key == "budgetYuan" || key == "priceCapYuan" || key == "depositYuan";
}

bool is_name_key(std::string_view key) { return key == "projectName" || key == "purchaser" || key == "agency"; }

// The leading amount of a candidate ("1860000.00", "￥1,860,000"), or empty.
std::string leading_number(std::string_view c) {
    std::size_t i = 0;
    while (i < c.size()) {
        std::size_t j = i;
        char32_t ch = util::utf8_next(c, j);
        if (!(util::is_white_space(ch) || ch == U'¥' || ch == U'￥' || ch == U'：' || ch == U':')) break;
        i = j;
    }
    std::size_t start = i;
    while (i < c.size() && ((c[i] >= '0' && c[i] <= '9') || c[i] == ',' || c[i] == '.')) ++i;
    if (i == start || c[start] < '0' || c[start] > '9') return {};
    return std::string(c.substr(start, i - start));
}

// How far the look for a line's start or end goes from a match: a page that
// is one long line (broken or hostile text) would otherwise be read whole for
// every match on it.
constexpr std::size_t kLineReach = 4096;

// The text before `pos` back to its line's start, at most `reach` bytes (cut at a character's start).
std::string_view line_before(std::string_view text, std::size_t pos, std::size_t reach) {
    std::size_t from = pos > reach ? pos - reach : 0;
    while (from < pos && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    std::string_view before = text.substr(from, pos - from);
    std::size_t nl = ts::last_line_feed(before);
    return nl == std::string_view::npos ? before : before.substr(nl + 1);
}

// Words in the label cell that make a deadline someone else's: the deposit's,
// the samples', the registration's ("投标保证金递交截止时间").
bool foreign_deadline(std::string_view text, std::size_t label_start) {
    std::string_view cell = line_before(text, label_start, 240);
    if (std::size_t bar = cell.rfind('|'); bar != std::string_view::npos) cell = cell.substr(bar + 1);
    // A label naming two steps' deadline at once ("报名及竞价文件递交截止时间", "投标保证金及投标文件递交截止
    // 时间") names the bid papers' too: the words before the match end in the joining word.
    std::string_view before = util::trim_ws(cell);
    // The second step's papers may be named by a word that leads no deadline's label ("报名及资格文件提交截止时间",
    // "报名和资格证明文件递交截止时间"): the joining word stands before it.
    for (std::string_view papers : {"资格证明文件", "资格审查文件", "资格文件"})
        if (before.ends_with(papers)) {
            before = util::trim_ws(before.substr(0, before.size() - papers.size()));
            break;
        }
    for (std::string_view join : {"及", "和", "与", "、", "暨"})
        if (before.ends_with(join)) return false;
    for (std::string_view w : {"保证金", "样品", "报名"})
        if (ts::contains(cell, w)) return true;
    return false;
}

// A unit price: the label word is preceded by 单价 ("单价控制价", "综合单价最高限价").
bool unit_price_label(std::string_view text, std::size_t label_start) {
    std::string_view before = text.substr(0, label_start);
    return before.ends_with("单价") || before.ends_with("单价的");
}

// A name ends at its field: before the next label on its line ("投标人：") or a
// seal note ("（加盖单位章）"); a blank to fill in ("______") is no value.
std::string cut_at_next_field(std::string_view c) {
    std::size_t cut = c.size();
    for (std::string_view w : {"（加盖", "(加盖", "（盖章", "(盖章", "（签字", "(签字", "（公章", "(公章"})
        if (auto at = c.find(w); at != std::string_view::npos && at < cut) cut = at;
    if (auto m = patterns::rules::next_label().find(c.substr(0, cut))) cut = m->start();
    std::string out = util::trim_ws_copy(c.substr(0, cut));
    bool only_blank = true;
    for (std::size_t i = 0; i < out.size();) {
        char32_t ch = util::utf8_next(out, i);
        if (!(ch == U'_' || ch == U'＿' || ch == U'—' || ch == U'-' || util::is_white_space(ch))) only_blank = false;
    }
    return only_blank ? std::string() : out;
}

// A party's name without the note after it that says how the purchase is run ("某某银行股份有限公司
// （本项目由采购人自行组织）", "…（下同）"): a note in brackets at its end that holds such words, after a
// name of an organisation. A name in brackets ("…中心（北岭市排水设施养护所）") stays.
std::string drop_role_note(std::string candidate) {
    std::string_view t = util::trim_ws(candidate);
    if (!(t.ends_with("）") || t.ends_with(")"))) return candidate;
    std::size_t open = std::min(t.rfind("（"), t.rfind('('));
    if (open == std::string_view::npos || open == 0) return candidate;
    std::string_view note = t.substr(open), name = util::trim_ws(t.substr(0, open));
    if (!util::contains_any(note, {"自行", "组织", "负责", "委托", "简称", "下同", "由"}) || !fs::names_organisation(name)) return candidate;
    return std::string(name);
}

// A party's name without the office of it that runs the purchase, in brackets at its end ("某某银行股份有限公司上海分行
// （行政保卫部）", "某某县人民医院（招标采购办公室）", "某某大学（后勤保障处）"): a short note of Han characters that ends
// in a unit's word, after the name of an organisation. Brackets of a registered name stay ("（集团）", "（有限合伙）",
// "（中国）"), and so does a note that names a body of its own by its place ("…（北岭市公共资源交易中心）") or that is
// an organisation's name ("…（北岭市排水设施养护所）").
std::string drop_internal_unit(std::string candidate) {
    std::string_view t = util::trim_ws(candidate);
    std::size_t close_len = t.ends_with("）") ? 3 : t.ends_with(")") ? 1 : 0;
    if (!close_len) return candidate;
    std::size_t open = std::min(t.rfind("（"), t.rfind('('));
    if (open == std::string_view::npos || open == 0) return candidate;
    std::size_t open_len = t[open] == '(' ? 1 : 3;
    std::string_view unit = t.substr(open + open_len, t.size() - close_len - open - open_len);
    std::string_view name = util::trim_ws(t.substr(0, open));
    std::u32string u = ts::to_u32(unit);
    if (u.size() < 2 || u.size() > 10) return candidate;
    for (char32_t c : u)
        if (!util::is_han(c)) return candidate;
    bool unit_word = false;
    for (std::string_view w : {"部", "办公室", "办", "处", "科", "室", "中心", "股", "组"})
        if (unit.ends_with(w)) unit_word = true;
    if (!unit_word || util::contains_any(unit, {"省", "市", "县", "区", "州", "镇", "乡", "公司", "集团", "局", "院", "所", "委员会"}))
        return candidate;
    if (!fs::names_organisation(name)) return candidate;
    return std::string(name);
}

// The cleaning a name takes after its label: the 名称 prefix, the contact fields
// and seal notes after it, the next field's label, a sign-off date, the envelope's
// choice note, and the layout's spaces.
std::string clean_name(std::string_view key, std::string candidate) {
    if (key == "purchaser" || key == "agency") {
        if (auto p = patterns::rules::name_prefix().find(candidate)) candidate = candidate.substr(p->end());
        if (auto c = patterns::rules::contact_field().find(candidate)) candidate = candidate.substr(0, c->start());
        candidate = util::trim_ws_copy(candidate);
    }
    candidate = fs::cut_seal_notes(candidate);
    if (key == "purchaser" || key == "agency") candidate = drop_role_note(candidate);
    candidate = cut_at_next_field(candidate);
    candidate = fs::cut_at_field_label(candidate);
    candidate = fs::cut_at_sign_off_date(candidate, key != "projectName");
    if (key == "projectName") candidate = fs::drop_choice_note(candidate);
    candidate = fs::drop_layout_spaces(candidate);
    if (key == "purchaser" || key == "agency") candidate = drop_internal_unit(candidate);
    if (fs::is_field_word(candidate)) return {};
    return candidate;
}

// A label line without a colon that goes on past its label words reaches into
// the next line only by accident ("开标时间和地点" above a sentence); a bare label
// cell above its value ("投标截止时间" / "2026年…") does not.
bool label_runs_into_next_line(std::string_view label) {
    std::size_t nl = label.find('\n');
    if (nl == std::string_view::npos || ts::contains(label, "：") || ts::contains(label, ":")) return false;
    std::string_view first = util::trim_ws(label.substr(0, nl));
    for (std::string_view end : {"时间", "日期", "时刻", "金额", "限价", "控制价", "预算", "保证金", "）", ")"})
        if (first.ends_with(end)) return false;
    return true;
}

// The byte of the line feed at or after `from` within `reach` bytes, npos when there is none that near.
std::size_t line_feed_near(std::string_view text, std::size_t from, std::size_t reach) {
    if (from >= text.size()) return std::string_view::npos;
    std::size_t nl = text.substr(from, reach).find('\n');
    return nl == std::string_view::npos ? nl : from + nl;
}

// The line after the one that ends at byte `end`, trimmed; empty when there is
// none (or its line ends farther off than the reach).
std::string_view next_line_after(std::string_view text, std::size_t end) {
    std::size_t nl = line_feed_near(text, end, kLineReach);
    if (nl == std::string_view::npos) return {};
    std::size_t stop = line_feed_near(text, nl + 1, kLineReach);
    if (stop == std::string_view::npos && text.size() - nl - 1 > kLineReach) return {};
    return util::trim_ws(text.substr(nl + 1, stop == std::string_view::npos ? std::string_view::npos : stop - nl - 1));
}

// The rest of the line from byte `from`, at most `reach` bytes.
std::string_view rest_of_line(std::string_view text, std::size_t from, std::size_t reach) {
    std::size_t nl = line_feed_near(text, from, reach);
    return text.substr(from, nl == std::string_view::npos ? reach : nl - from);
}

// A date cut by the line's end after its year or month ("…为2026年" / "01月23日…").
bool date_wraps(std::string_view candidate) {
    std::string_view t = util::trim_ws(candidate);
    if (!(t.ends_with("年") || t.ends_with("月"))) return false;
    std::string_view head = util::trim_ws(t.substr(0, t.size() - 3));
    return !head.empty() && head.back() >= '0' && head.back() <= '9';
}

// Whether the table row at byte `pos` is a header row: the reader writes a
// separator row ("| --- | --- |") under it. A header cell names a column and
// holds no value ("| 序号 | 项目名称 | 计量单位 |").
bool in_header_row(std::string_view text, std::size_t pos) {
    std::string_view next = next_line_after(text, pos);
    if (!next.starts_with("|")) return false;
    if (next.find_first_not_of("|-: \t") != std::string_view::npos || !ts::contains(next, "-")) return false;
    // A table of labels beside their values has no header: its first row is a row of values.
    return !fs::label_value_grid(text, pos);
}

// The line after a value that runs to its line's end, when it goes on with the value's sentence: a hard
// break of the text layer cut the value there ("…采购预算：人民" / "币86.4万元…"). Never a table row, a
// numbered item, a marked line or one that opens a label of its own; empty otherwise. The value's own
// line must be no table row either.
std::string_view continuation_after(std::string_view text, std::size_t line_start, std::size_t g_end) {
    bool at_line_end = g_end >= text.size() || text[g_end] == '\n' || text[g_end] == '\r';
    if (!at_line_end || ts::contains(text.substr(line_start, g_end - line_start), "|")) return {};
    std::string_view next = next_line_after(text, g_end);
    if (next.empty() || next.starts_with("|") || structure::starts_label(next)) return {};
    for (std::string_view mark : {"★", "▲", "●", "◆", "■", "□", "※", "注："})
        if (next.starts_with(mark)) return {};
    if (structure::read_numbering(next).scheme != structure::Scheme::None) return {};
    std::size_t stop = std::min({next.find("。"), next.find("；"), next.find(';'), next.size()});
    return next.substr(0, stop);
}

// The lots' amounts on the lines under a label that ends its line ("预算金额：" / "A包：30万元" / "B包：50万元" /
// "合计：80万元"): the page's text of those lines, with the whole's line after them; empty when the first line
// under the label states no part's amount.
std::string_view part_lines_under(std::string_view text, std::size_t from) {
    std::size_t nl = line_feed_near(text, from, kLineReach);
    if (nl == std::string_view::npos) return {};
    const std::size_t begin = nl + 1;
    std::size_t end = begin;
    for (std::size_t at = begin, n = 0; at < text.size() && n < 12; ++n) {
        std::size_t stop = line_feed_near(text, at, kLineReach);
        if (stop == std::string_view::npos) {
            if (text.size() - at > kLineReach) break;
            stop = text.size();
        }
        std::string_view line = util::trim_ws(text.substr(at, stop - at));
        bool part = fs::part_amount_line(line);
        if (!part && !(n > 0 && fs::whole_amount_line(line))) break;
        end = stop;
        if (!part) break;
        at = stop + 1;
    }
    return text.substr(begin, end - begin);
}

// An item's number alone ("1.", "（2）", "三、"): figures or numerals with the marks around them, nothing else.
bool list_number(std::string_view s) {
    std::u32string u = ts::to_u32(util::remove_white_space(s));
    if (u.empty() || u.size() > 6) return false;
    bool figure = false;
    for (char32_t c : u) {
        if ((c >= U'0' && c <= U'9') || std::u32string_view(U"一二三四五六七八九十").find(c) != std::u32string_view::npos) figure = true;
        else if (std::u32string_view(U".、．（）()").find(c) == std::u32string_view::npos) return false;
    }
    return figure;
}

// The lines under a label that ends its line that each open with a lot's name and a colon ("投标保证金：" / "第1包：
// 人民币伍仟元（¥5000元）" / "第2包：…"), with a line of their total; empty when the first line names no lot.
std::string_view lot_lines_under(std::string_view text, std::size_t from) {
    std::size_t nl = line_feed_near(text, from, kLineReach);
    if (nl == std::string_view::npos) return {};
    const std::size_t begin = nl + 1;
    std::size_t end = begin;
    for (std::size_t at = begin, n = 0; at < text.size() && n < 24; ++n) {
        std::size_t stop = line_feed_near(text, at, kLineReach);
        if (stop == std::string_view::npos) {
            if (text.size() - at > kLineReach) break;
            stop = text.size();
        }
        std::string_view line = util::trim_ws(text.substr(at, stop - at));
        std::size_t colon = std::min(line.find("："), line.find(':'));
        std::string lot = colon == std::string_view::npos ? std::string() : util::remove_white_space(line.substr(0, colon));
        if (lot.empty() || !(factcap::ends_with_lot_name(lot) || lot == "合计" || lot == "总计")) break;
        end = stop;
        at = stop + 1;
    }
    return text.substr(begin, end - begin);
}

// A number or an amount's unit the line's end cut: the value's last character and the next line's first
// belong to one number ("…人民币8" / "6.4万元", "2.5" / "万元", "2027年4月1" / "6日").
bool number_cut(std::string_view value, std::string_view next, std::initializer_list<std::string_view> units) {
    std::string_view v = util::trim_ws(value);
    if (v.empty() || next.empty()) return false;
    bool ends_number = ascii_digit(v.back()) || v.back() == '.';
    if (ends_number && (ascii_digit(next.front()) || next.front() == '.')) return true;
    if (!ends_number) return false;
    for (std::string_view u : units)
        if (next.starts_with(u)) return true;
    return false;
}

// Whether a money field's candidate is only the head of an amount the line's end cut ("人民", "为人民币",
// "¥", "人民币（大写）贰拾"): currency words, figures and numerals, never other words ("另行公布").
bool amount_head(std::string_view candidate) {
    static const std::u32string allowed = U"人民币为是约共计大写小写整零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟萬¥￥：:（）()，,.";
    std::u32string u = ts::to_u32(util::remove_white_space(candidate));
    if (u.empty()) return false;
    for (char32_t c : u)
        if (!(c < 0x80 ? (c >= U'0' && c <= U'9') || std::u32string_view(U"RMB.,:").find(c) != std::u32string_view::npos
                       : allowed.find(c) != std::u32string::npos))
            return false;
    return true;
}

// The amount of a money field's candidate. A breakdown in brackets is never the amount, nor are its words
// the label's ("4386.27万元（其中设计费148.50万元）" names no fee rule); an amount a currency mark leads is
// the one it leads ("¥5,000", "人民币 5,000.00"); a bare number takes the label's unit ("（万元）").
std::optional<std::string> money_value(std::string_view candidate, std::string_view unit) {
    std::string amount_text = fs::drop_breakdown_notes(candidate);
    if (!amount_belongs_to_label(amount_text)) return std::nullopt;
    if (auto v = fs::currency_amount(amount_text)) return v;
    auto value = normalize_fact_value(ValueKind::Money, amount_text);
    if (!value) {
        std::string number = leading_number(candidate);
        if (!unit.empty() && !number.empty()) value = normalize_fact_value(ValueKind::Money, number + std::string(unit));
    }
    return value;
}

// The value of one match, or nothing when the match holds none. `label` is the
// text from the match's start to its value; `label_out` takes the fact's label
// when the value needs a word more ("预算金额（每年）").
std::optional<std::string> read_match(std::string_view text, const util::RegexMatch& m, int g, std::string_view key,
                                      std::string& candidate, std::string& label_out, std::uint32_t page,
                                      DocScan& doc) {
    const BasicField* field = basic_field(key);
    const std::size_t g_start = m.groups[g]->first, g_end = m.groups[g]->second;
    std::string_view label = text.substr(m.start(), g_start - m.start());
    // A date's or an amount's label in a table cell: its value is the next cell, never
    // what the label's gap reached across the border (the cell after it, the next row).
    std::size_t value_at = g_start;  // where the value starts: after the label's gap, or its cell
    bool in_cell = false;
    if (std::size_t bar = label.find('|'); bar != std::string_view::npos && field->kind != ValueKind::Text) {
        value_at = m.start() + bar + 1;
        in_cell = true;
        std::string_view cell = rest_of_line(text, value_at, 600);
        candidate = std::string(util::trim_ws(cell.substr(0, std::min(cell.find('|'), cell.size()))));
        // A table of the old and the new value side by side: the new one's cell, never the old.
        bool old_cell = false;
        auto current = fs::cell_under_current_column(text, m.start() - line_before(text, m.start(), kLineReach).size(), value_at, old_cell);
        if (old_cell) {
            if (!current) return std::nullopt;
            candidate = std::move(*current);
            std::size_t at = util::find_text(rest_of_line(text, value_at, 4096), candidate);
            if (at == std::string_view::npos) return std::nullopt;
            value_at += at;
        }
        if (candidate.empty()) return std::nullopt;
        label = label.substr(0, bar);
    } else if (label_runs_into_next_line(label)) {
        return std::nullopt;
    }
    if (g == 2 && in_header_row(text, m.start())) return std::nullopt;
    if ((key == "bidDeadline" || key == "openTime") && foreign_deadline(text, m.start())) return std::nullopt;
    // The old time or amount a notice of change quotes ("原“提交投标文件截止时间：…”更正为…", "原预算金额96万元"),
    // and an earlier round's ("本项目于…首次发布招标公告（预算金额96万元…），…依法废标"), is never the value.
    if ((key == "bidDeadline" || key == "openTime" || is_money_key(key)) && facttime::earlier_round_value(doc.titles, text, m.start()))
        return std::nullopt;
    if (is_money_key(key) && unit_price_label(text, m.start())) return std::nullopt;
    // One part's ceiling or budget among the parts' ("设计费最高限价：…；施工费最高限价：…"): never the whole's.
    if (is_money_key(key) && fs::part_label_among_parts(text, m.start())) return std::nullopt;
    // One lot's among the lots' ("包1最高限价：30万元；包2最高限价：50万元"): never the tender's, nor lot 1's alone.
    if (is_money_key(key) && factcap::lot_label_among_lots(text, m.start())) return std::nullopt;
    // A value read after its label ends at its table cell's border.
    if (g == 1) candidate = util::trim_ws_copy(std::string_view(candidate).substr(0, std::min(candidate.find('|'), candidate.size())));
    // The opening given as the deadline: read from right after its label words (开标时间, 开启日期),
    // since the label's gap may have taken the reference's first words ("开标时间为投标截止时间当日…").
    if (key == "openTime") {
        std::size_t words = m.start() + 6;  // after 开标 or 开启, its note in brackets and 时间 or 日期
        // A label without its time word has none to look for: the value's own "截止时间" is no label's.
        std::string_view after_word = text.substr(words);
        bool time_word = after_word.starts_with("（") || after_word.starts_with("(") || after_word.starts_with("时间") ||
                         after_word.starts_with("日期");
        if (std::size_t t = std::min(util::find_text(text.substr(0, g_end), "时间", words), util::find_text(text.substr(0, g_end), "日期", words));
            time_word && t != std::string_view::npos)
            words = t + 6;
        std::string_view own = in_cell ? std::string_view(candidate) : text.substr(words, g_end - words);
        if (!in_cell && (own.starts_with("（") || own.starts_with("("))) {
            std::size_t close = std::min(own.find("）"), own.find(')'));  // the label's English
            if (close != std::string_view::npos && own.substr(0, close).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") != std::string_view::npos)
                own.remove_prefix(close + (own[close] == ')' ? 1 : 3));
        }
        own = own.substr(0, std::min(own.find('|'), own.size()));
        if (note_open_as_deadline(doc, own, page)) return std::nullopt;
    }
    const std::size_t line_start = g_start - line_before(text, g_start, kLineReach).size();
    if (field->kind == ValueKind::Text) {
        std::string whole = candidate;
        candidate = is_name_key(key) ? clean_name(key, candidate) : cut_at_next_field(candidate);
        if (candidate.empty()) return std::nullopt;
        // The bare 组织机构 also heads a bidder's own team or a note ("组织机构：见附表"): only an organisation's
        // name after it is the agency, never one that holds another field's label (a PDF's lines joined).
        if (key == "agency" && label.starts_with("组") &&
            (!fs::names_organisation(candidate) || util::contains_any(candidate, {"：", ":"})))
            return std::nullopt;
        // A party's name the line's end cut inside its words ("采购人：某某第二中心医" / "院，…") is read
        // on into the next line when only that makes it an organisation's name.
        if ((key == "purchaser" || key == "agency") && !fs::names_organisation(candidate))
            if (std::string_view next = continuation_after(text, line_start, g_end); !next.empty()) {
                auto joined = normalize_fact_value(ValueKind::Text, clean_name(key, whole + std::string(next)));
                if (joined && joined->size() > candidate.size() && joined->starts_with(candidate) && fs::names_organisation(*joined))
                    candidate = std::move(*joined);
            }
    }
    // A deposit's form ends where the deposit is named again: the next field of its cell ("银行保函或电汇" /
    // "投标保证金的金额：…" in one cell of the data sheet).
    if (key == "depositForm")
        if (std::size_t at = candidate.find("保证金"); at != std::string::npos && at > 0) {
            std::string_view head = std::string_view(candidate).substr(0, at);
            for (std::string_view w : {"投标", "响应", "磋商", "谈判", "竞标", "竞租", "报价"})
                if (head.ends_with(w)) head.remove_suffix(w.size());
            // A cell of numbered fields whose first names the form again ("1.投标保证金形式：（现金/银行汇票/保函等）
            // 2.递交投标保证金截止时间：…"): the form is that field's value, never its number.
            if (list_number(head)) {
                std::string_view rest = std::string_view(candidate).substr(at);
                std::size_t colon = std::min(rest.find("："), rest.find(':'));
                if (colon == std::string_view::npos || !ts::contains(rest.substr(0, colon), "形式")) return std::nullopt;
                rest = util::trim_ws(rest.substr(colon + (rest[colon] == ':' ? 1 : 3)));
                // The field's value: a bracketed list whole ("（现金/…）", the next field's number right after it in a
                // PDF's line), else up to the gap before the next field.
                if (std::size_t close = rest.find("）"); rest.starts_with("（") && close != std::string_view::npos)
                    rest = rest.substr(3, close - 3);
                else if (std::size_t shut = rest.find(')'); rest.starts_with("(") && shut != std::string_view::npos)
                    rest = rest.substr(1, shut - 1);
                else
                    rest = rest.substr(0, std::min({rest.find(' '), rest.find("　"), rest.size()}));
                head = rest;
            }
            candidate = util::trim_ws_copy(head);
            if (candidate.empty()) return std::nullopt;
        }
    // A value that names the place again before it ("CA 数字证书递交地点和开标地点在某某中心开标室"): the place after it.
    if (key == "submitPlace")
        for (std::string_view w : {"地点在", "地点为", "地点是"})
            if (std::size_t at = candidate.find(w); at != std::string::npos && ts::chars(candidate.substr(0, at)) <= 20 &&
                                                    ts::chars(candidate.substr(at + w.size())) >= 4) {
                candidate = util::trim_ws_copy(candidate.substr(at + w.size()));
                break;
            }
    // A place or a form inside a bracket the sentence opened before its label ("…可现场参加（开标地点：某某公司六楼
    // 开标室），也可…") ends with that bracket.
    if (key == "submitPlace" || key == "depositForm")
        for (std::string_view close : {"）", ")"})
            if (std::size_t at = candidate.find(close); at != std::string::npos && at > 0) {
                std::string_view before = std::string_view(candidate).substr(0, at);
                if (!ts::contains(before, "（") && !ts::contains(before, "(")) candidate = util::trim_ws_copy(before);
            }
    if (key == "projectCode") {
        candidate = fs::code_within_brackets(candidate);
        // A code the line's end cut: after a separator ("BLZC-2027-" / "GK-045，…"), or before a piece of
        // code that ends at the next line's punctuation ("…-0" / "45，…").
        if (std::string_view next = continuation_after(text, line_start, g_end); !next.empty() && !candidate.empty()) {
            std::size_t n = 0;
            while (n < next.size() && (std::isalnum(static_cast<unsigned char>(next[n])) || next[n] == '-' || next[n] == '_' || next[n] == '/'))
                ++n;
            bool separator = candidate.back() == '-' || candidate.back() == '_' || candidate.back() == '/';
            bool piece = n > 0 && (n == next.size() || util::contains_any(next.substr(n, 3), {"，", "、", "）", ",", ")"}));
            if (n > 0 && (separator || piece)) candidate += std::string(next.substr(0, n));
        }
    }
    // A code has letters or digits; a bracketed blank ("（采购编号）") is none.
    if (key == "projectCode" && candidate.find_first_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                                    std::string::npos)
        return std::nullopt;
    if (key == "projectName") {
        std::string_view before = text.substr(0, m.start());
        if (before.size() >= 6 && before.substr(before.size() - 6) == "投资") return std::nullopt;
        // The code's label shares the name label's words ("招标项目编号：E35…" beside "招标项目名称：…"): a label
        // whose words go on to a code's word is the code's, and its value no name.
        if (util::contains_any(util::remove_white_space(label), {"编号", "编码", "代码"})) return std::nullopt;
    }
    // "项目名称及编号：X（Y）" holds both: the one reader of such labels splits it.
    if ((key == "projectName" || key == "projectCode") &&
        fs::label_names_two_fields(line_before(text, m.start(), 240), label))
        return std::nullopt;
    // A table row's gap ("投标截止时间 | 2026 …") may have taken the value's first
    // digits, the label's gap the first words of an amount in words ("招标控制价为人民币壹佰
    // 玖拾陆万元整" leaves "玖拾陆万元整"): the value then starts where they do.
    if (field->kind != ValueKind::Text) {
        // (One pass for a digit, and the memchr searches of find_text: this runs for every date's and amount's match.)
        std::size_t digit = static_cast<std::size_t>(std::find_if(label.begin(), label.end(), ascii_digit) - label.begin());
        if (digit == label.size()) digit = std::string_view::npos;
        if (field->kind == ValueKind::Money)
            for (std::string_view w : {"人民币", "¥", "￥", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾"})
                digit = std::min(digit, util::find_text(label, w));
        if (digit != std::string_view::npos) {
            std::string_view from_digit = text.substr(m.start() + digit, g_end - m.start() - digit);
            std::size_t stop = std::min({from_digit.find("。"), from_digit.find("；"), from_digit.find(';')});
            candidate = std::string(util::trim_ws(from_digit.substr(0, stop)));
        }
    }
    std::optional<std::string> value;
    if (is_money_key(key)) {
        if (fs::amount_split_by_layout(candidate)) return std::nullopt;
        std::string_view unit = fs::label_unit(label);
        // An amount given as its parts and their total: the total, never a part; nothing
        // when no total is named. The parts start where the value does: after the cell's
        // border or the colon the label's gap may have crossed ("最高投标限价 | 勘察费：…").
        // Without a colon the label's gap may hold the value's first words ("【采购预算】每年人民币…"): the
        // value is read from the label on.
        std::size_t value_from = in_cell ? value_at : m.start();
        if (std::size_t colon = std::min(label.find("："), label.find(':')); !in_cell && colon != std::string_view::npos)
            value_from = m.start() + colon + (label[colon] == ':' ? 1 : 3);
        std::string_view value_line = rest_of_line(text, value_from, 600);
        value_line = value_line.substr(0, std::min(value_line.find('|'), value_line.size()));
        // A label that ends its line may have the lots' amounts on the lines under it.
        if (util::is_blank(value_line) && !in_cell) value_line = part_lines_under(text, value_from);
        // A deposit lot by lot, on the label's line or on the lines under it: each lot's, never the first's alone.
        if (key == "depositYuan") {
            std::string_view lot_text = util::is_blank(value_line) && !in_cell ? lot_lines_under(text, value_from) : value_line;
            if (auto lots = factcap::lot_pieces(lot_text, [&](std::string_view c) { return money_value(c, unit); });
                !lots.empty()) {
                std::string_view quote = util::trim_ws(lot_text);
                if (ts::chars(quote) > 120) quote = util::trim_ws(quote.substr(0, std::min(quote.find('\n'), quote.size())));
                candidate = std::string(quote);
                auto [value, lot_label] = factcap::lot_deposit(lots);
                label_out = std::move(lot_label);
                return value;
            }
        }
        // An amount the value states as changed ("由96万元调整为108万元"): the new one, never the old.
        {
            std::string_view sentence = value_line.substr(0, std::min({value_line.find("。"), value_line.find("；"), value_line.find(';'), value_line.size()}));
            if (auto change = fs::changed_amount(sentence); change.changed) {
                if (!change.value) return std::nullopt;
                candidate = std::string(util::trim_ws(sentence));
                return change.value;
            }
        }
        // The whole where the value names it after a part, a year's or a unit's amount; never a part or one
        // unit's amount for the whole (a deposit per lot is the deposit: each lot's bid pays it).
        auto amounts = fs::amounts_of_value(value_line);
        if (amounts.total) {
            candidate = std::string(util::trim_ws(value_line));
            return amounts.total;
        }
        if (amounts.first == fs::AmountBasis::Part) return std::nullopt;
        if (key != "depositYuan" && (amounts.first == fs::AmountBasis::PerUnit || amounts.first == fs::AmountBasis::PerPeriod))
            return std::nullopt;
        // Every lot's amount on one line, never the first lot's alone: the budget and the ceiling are read as the
        // lots' total, labelled so ("最高限价（6个标项合计）": the writer sees it is no one lot's figure); a deposit
        // binds each lot's bid on its own, and the sum of lots' deposits is paid by no bidder, so none is read.
        std::string_view line = util::trim_ws(rest_of_line(text, value_at, 600));
        if (in_cell) line = util::trim_ws(line.substr(0, std::min(line.find('|'), line.size())));
        if (auto lots = fs::lot_amounts(line, unit)) {
            if (key == "depositYuan") return std::nullopt;
            candidate = std::string(line);
            label_out = std::string(field->label) + "（" + std::to_string(lots->lots) + "个标项合计）";
            return fs::money_total(lots->total);
        }
        // A breakdown in brackets longer than the field's reach was cut inside its note ("48562300元（其中勘察设计费
        // 1120000元，建筑安装工程费47442…"): the amount is read from the whole sentence, its note closed there.
        if (std::size_t open = std::min(candidate.find("（"), candidate.find('(')); open != std::string::npos && !in_cell &&
            candidate.find_first_of(")", open) == std::string::npos && candidate.find("）", open) == std::string::npos) {
            std::string_view line = util::trim_ws(value_line);
            std::string_view sentence = line.substr(0, std::min({line.find("。"), line.find("；"), line.find(';'), line.size()}));
            if (sentence.size() > candidate.size() && sentence.starts_with(candidate)) candidate = std::string(sentence);
        }
        value = money_value(candidate, unit);
        // An amount the line's end cut ("…预算：人民" / "币86.4万元", "人民币8" / "6.4万元") is read
        // with the next line; a number cut that does not read whole so is no amount.
        std::string_view next = continuation_after(text, line_start, g_end);
        bool cut = number_cut(candidate, next, {"万", "千", "仟", "亿", "百", "佰", "元", "圆"}) ||
                   (!next.empty() && (candidate.ends_with("万") || candidate.ends_with("千")) && next.starts_with("元"));
        if ((cut || (!value && amount_head(candidate))) && !next.empty()) {
            std::string joined = candidate + std::string(next);
            auto again = fs::amount_split_by_layout(joined) ? std::nullopt : money_value(joined, unit);
            if (again) {
                value = std::move(again);
                candidate = std::move(joined);
            } else if (cut) {
                value.reset();
            }
        }
        if (value && fs::yearly_amount(candidate)) label_out = std::string(field->label) + "（每年）";
        return value;
    }
    if (field->kind == ValueKind::DateTime) {
        candidate = fs::join_date_digits(candidate);
        // A time the value states as changed: the new one, never the old ("原…，现变更为…").
        if (auto change = facttime::changed_time(candidate); change.changed) return change.value;
    }
    value = normalize_fact_value(field->kind, candidate);
    // A date or time the line's end cut inside a number ("…2027年4月1" / "6日…", "9时3" / "0分") reads
    // only with the next line; cut so and not read whole, it is no date.
    if (field->kind == ValueKind::DateTime)
        if (std::string_view next = continuation_after(text, line_start, g_end);
            number_cut(candidate, next, {"日", "时", "点", "分", ":", "："})) {
            std::string joined = fs::join_date_digits(candidate + std::string(next));
            if (auto again = normalize_fact_value(field->kind, joined)) {
                candidate = std::move(joined);
                return again;
            }
            return std::nullopt;
        }
    // A date the line wraps ("…为2026年" / "03月18日14时00分") is read with the next line.
    bool date_only = value && field->kind == ValueKind::DateTime && value->find('T') == std::string::npos;
    if (field->kind == ValueKind::DateTime && (!value || date_only) && !in_cell) {
        bool at_line_end = g_end >= text.size() || text[g_end] == '\n' || text[g_end] == '\r';
        std::string_view next = at_line_end ? next_line_after(text, g_end) : std::string_view{};
        bool plain_next = !ts::contains(next, "：") && !ts::contains(next, ":");
        bool continues = date_wraps(candidate) && !next.empty() && next.front() >= '0' && next.front() <= '9';
        if (!next.empty() && !next.starts_with("|") && (plain_next || continues)) {
            std::string joined = fs::join_date_digits(candidate + std::string(next));
            if (auto again = normalize_fact_value(field->kind, joined);
                again && (!value || again->find('T') != std::string::npos)) {
                value = std::move(again);
                candidate = std::move(joined);
            }
        }
    }
    return value;
}

// The accepted values of one pattern on a page, in order; only the first unless `all`.
std::vector<Fact> pattern_values(const CompiledKeyPattern& kp, std::string_view text, std::uint32_t page, DocScan& doc,
                                 bool all) {
    std::vector<Fact> out;
    const BasicField* field = basic_field(kp.key);
    std::size_t from = 0;
    while (from <= text.size()) {
        auto m = kp.re.find(text, from);
        if (!m) break;
        int g = m->has(1) ? 1 : 2;
        // A refused match is read again from its value on: the value may hold the line
        // that carries the field ("…开标时间和地点" / "1.开标时间：…"); or from the table
        // cell's border inside its label's gap, which may hold the next cell's label
        // ("开标时间和地点 | 开标时间：同投标截止时间").
        std::size_t value_at = m->groups[g]->first;
        std::size_t bar = text.substr(m->start(), value_at - m->start()).rfind('|');
        from = bar != std::string_view::npos ? m->start() + bar + 1 : value_at > m->start() ? value_at : m->end() + 1;
        std::string candidate(util::trim_ws(m->str(text, g)));
        if (candidate.empty()) continue;
        // A label cell that keeps its colon ("| 预算金额： | 100万元 |"): the value is the next cell, never the border
        // the label's gap reached.
        util::RegexMatch cell = *m;
        if (candidate.starts_with("|")) {
            const std::size_t border = text.find('|', value_at);
            const std::size_t close = text.find_first_of("|\n", border + 1);
            if (close == std::string_view::npos || text[close] != '|') continue;
            cell.groups[g] = std::make_pair(border + 1, close);
            candidate = std::string(util::trim_ws(text.substr(border + 1, close - border - 1)));
            if (candidate.empty()) continue;
        }
        std::string label = field->label;
        auto value = read_match(text, cell, g, kp.key, candidate, label, page, doc);
        if (!value || !basic_value_plausible(kp.key, *value)) continue;
        Fact f = make_fact(*field, std::move(*value), candidate, page);
        f.label = std::move(label);
        // An amount whose label names the whole ("项目总预算：120万元") is noted for a yearly amount read before
        // it: after a yearly one the page is read on for such a line ("预算金额：60万元/年" / "服务期限：两年" /
        // "项目总预算：120万元").
        bool yearly = !all && f.label.ends_with("（每年）");
        if (!all && field->kind == ValueKind::Money && !yearly) {
            std::string_view head = text.substr(m->start(), value_at - m->start());
            if (util::contains_any(std::string(line_before(text, m->start(), 240)) + std::string(head), {"总", "合计", "共计"}))
                doc.wholes.try_emplace(kp.key, f);
        }
        if (!all && !out.empty()) {
            if (doc.wholes.count(kp.key)) break;
            from = m->end() > m->start() ? m->end() : m->end() + 1;
            continue;
        }
        out.push_back(std::move(f));
        if (!all && !yearly) break;
        from = m->end() > m->start() ? m->end() : m->end() + 1;
    }
    return out;
}

void scan_field_patterns(std::string_view text, std::uint32_t page, std::vector<Fact>& list, DocScan& doc) {
    doc.titles = facttime::NoticeTitles(text);  // found on the first label that looks for them, once for the text
    for (const auto& kp : key_fact_patterns()) {
        bool name = std::string_view(kp.key) == "projectName";
        if (has_key(list, kp.key) && !name) continue;
        auto found = pattern_values(kp, text, page, doc, name);
        if (name) doc.names.insert(doc.names.end(), found.begin(), found.end());
        if (!found.empty() && !has_key(list, kp.key)) list.push_back(std::move(found.front()));
    }
}

// The project name: the first one read, unless a later one is the same name
// written in full ("荧光定量PCR仪等实验设备" on the cover, "浙江省中医院荧光定量PCR仪
// 等实验设备项目" in the data sheet): the cover, the page header and every form
// of the bid carry it.
void prefer_full_name(std::vector<Fact>& facts, const DocScan& doc) {
    for (auto& f : facts) {
        if (f.key != "projectName") continue;
        for (const auto& later : doc.names)
            if (auto full = fs::fuller_name(f.value, later.value)) {
                f.value = *full;
                f.raw = later.raw;
                f.anchor = later.anchor;
            }
    }
}

// A name the page's line wrap cut ("…服务框架协议" / "采购项目") is the cover's title
// that shows where it ends.
void complete_wrapped_name(std::vector<Fact>& facts, const extract::ExtractedDoc& doc) {
    if (doc.pages.empty()) return;
    for (auto& f : facts) {
        if (f.key != "projectName" || !f.anchor) continue;
        for (const auto& p : doc.pages)
            if (p.page == *f.anchor) {
                if (auto full = fs::name_cut_by_wrap(p.text, f.value, doc.pages.front().text)) f.value = *full;
                break;
            }
    }
}

// A yearly amount read first gives way to the whole a later line or page names ("预算金额：60万元/年" in the
// notice, "项目总预算：120万元" under it or in the data sheet), when the whole is the year's amount times a number of years (2 to
// 10): another page's total of something else keeps the year's amount.
void prefer_whole_over_yearly(std::vector<Fact>& facts, const DocScan& doc) {
    for (auto& f : facts) {
        if (!f.label.ends_with("（每年）")) continue;
        auto w = doc.wholes.find(f.key);
        if (w == doc.wholes.end()) continue;
        double year = std::stod(f.value), whole = std::stod(w->second.value);
        double years = year > 0 ? whole / year : 0;
        long n = std::lround(years);
        if (n < 2 || n > 10 || std::abs(years - static_cast<double>(n)) > 0.005 * years) continue;
        f = w->second;
    }
}

// An opening given as the deadline takes the deadline's value where it was said,
// unless an opening time of its own was read on an earlier page.
void resolve_open_as_deadline(std::vector<Fact>& facts, const DocScan& doc) {
    if (!doc.open_as_deadline) return;
    const Fact* deadline = nullptr;
    Fact* open = nullptr;
    for (auto& f : facts) {
        if (f.key == "bidDeadline") deadline = &f;
        if (f.key == "openTime") open = &f;
    }
    if (!deadline) return;
    if (open && open->anchor <= doc.open_as_deadline->anchor) return;
    auto value = facttime::opening_of(doc.open_ref, deadline->value);
    if (!value) return;
    Fact f = *doc.open_as_deadline;
    f.value = std::move(*value);
    if (open) *open = std::move(f);
    else facts.push_back(std::move(f));
}

// Each fact's quote is the text of its page it was read from, as it stands
// there: the reading joined wrapped lines, dropped a date's split blanks or put
// a label beside its value, and the writer sees the quote against the page.
void quotes_on_their_pages(std::vector<Fact>& facts, const extract::ExtractedDoc& doc) {
    for (auto& f : facts) {
        if (!f.anchor) continue;
        for (const auto& p : doc.pages)
            if (p.page == *f.anchor) {
                f.raw = util::take_chars(fs::quote_on_page(p.text, f.raw), 120);  // no "…": the page holds none
                break;
            }
    }
}

void sort_facts(std::vector<Fact>& facts) {
    std::stable_sort(facts.begin(), facts.end(),
                     [](const Fact& a, const Fact& b) { return fact_key_order(a.key) < fact_key_order(b.key); });
}

}  // namespace

bool amount_belongs_to_label(std::string_view c) {
    // A fee rule's words count up to the end of the first amount's clause: a clause after it is another
    // field's ("人民币3,265,800元，投标报价费率不得高于…85%" states the ceiling, then a rate's limit).
    std::string_view rule = c;
    if (auto m = patterns::rules::amount().find(c)) {
        std::string_view after = c.substr(m->end());
        std::size_t stop = after.size();
        for (std::string_view sep : {"，", ",", "；", ";", "。"}) stop = std::min(stop, after.find(sep));
        rule = c.substr(0, m->end() + stop);
    }
    for (std::string_view w : {"计取", "收取", "费率", "基数"})
        if (ts::contains(rule, w)) return false;
    // 计费 names a fee rule ("以预算金额为计费基数"), but not inside 设计费 ("其中设计费112万元").
    for (std::size_t at = util::find_text(rule, "计费"); at != std::string_view::npos; at = util::find_text(rule, "计费", at + 6))
        if (!(at >= 3 && rule.substr(at - 3, 3) == "设")) return false;
    // A price per unit ("8.60元/条") is no amount of the whole; one per year is
    // ("923680元/年"). Only the first amount's unit counts: a unit price later on
    // the line ("400000元，最高投标单价：0.0344元/条") is another field's.
    std::string compact = util::remove_white_space(c);
    if (auto m = patterns::rules::amount().find(compact)) {
        std::string_view after = std::string_view(compact).substr(m->end());
        bool per = after.starts_with("/") || after.starts_with("／") || after.starts_with("每");
        if (per && !fs::yearly_amount(compact)) return false;
    } else {
        for (std::string_view w : {"元/", "元／", "元每"})
            if (ts::contains(c, w)) return false;
    }
    // What stands before the amount, in figures or in words ("人民币贰万元整，以银行转账方式…").
    std::size_t digit = c.find_first_of("0123456789");
    for (std::string_view w : {"壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "拾"})
        digit = std::min(digit, c.find(w));
    std::string_view lead = c.substr(0, digit == std::string_view::npos ? c.size() : digit);
    for (std::string_view w : {"，", ",", "；", ";", "。", "按", "不足"})
        if (ts::contains(lead, w)) return false;
    return true;
}

KeyFacts scan_key_facts(const extract::ExtractedDoc& doc) { return scan_key_facts(structure::read_structure(doc), doc); }

KeyFacts scan_key_facts(const structure::TenderStructure& st, const extract::ExtractedDoc& doc) {
    KeyFacts out;
    DocScan scan;
    // The parties' detail blocks, by the page their name line stands on.
    std::map<std::uint32_t, std::vector<Fact>> details;
    for (auto& d : fs::detail_block_names(st)) {
        std::string value = clean_name(d.key, d.value);
        auto normal = normalize_fact_value(ValueKind::Text, value);
        if (!normal || !basic_value_plausible(d.key, *normal)) continue;
        details[d.page].push_back(make_fact(*basic_field(d.key), std::move(*normal), d.raw, d.page));
    }
    auto paragraphs = fs::paragraph_pages(st);
    // A Word paragraph's typed line breaks cut a label's value the way a PDF's hard breaks do.
    for (auto& [page, text] : fs::typed_break_pages(doc)) paragraphs.emplace(page, std::move(text));
    const std::size_t all = basic_fields().size();
    bool complete = false;
    for (const auto& p : doc.pages) {
        if (complete) {
            // Every key has its value: only later names are still read, for the full one.
            for (const auto& kp : key_fact_patterns())
                if (std::string_view(kp.key) == "projectName")
                    for (auto& f : pattern_values(kp, p.text, p.page, scan, true)) scan.names.push_back(std::move(f));
            continue;
        }
        std::vector<Fact> page_list;
        auto scan_text = [&](std::string_view text, bool with_details) {
            scan_notice_sections(text, p.page, page_list, scan);
            scan_field_patterns(text, p.page, page_list, scan);
            fs::scan_name_and_code(text, p.page, page_list);
            if (auto d = details.find(p.page); with_details && d != details.end())
                for (auto& f : d->second)
                    if (!has_key(page_list, f.key)) page_list.push_back(std::move(f));
            fs::scan_column_timetable(text, p.page, page_list);
            fs::scan_table_amounts(text, p.page, page_list);
            factcap::scan_table_deposits(text, p.page, page_list);
            fs::scan_role_brackets(text, p.page, page_list);
            fs::scan_role_sentences(text, p.page, page_list);
        };
        // A page whose lines run on into paragraphs is read as those paragraphs first: a line
        // the layout or a hard break cut ("…采购人：某某第二中心医" / "院，…") reads a piece of its
        // value, and a date cut inside its day ("…2027年4月1" / "6日…") another day. The page's
        // own lines then give what only they hold.
        if (auto j = paragraphs.find(p.page); j != paragraphs.end()) scan_text(j->second, false);
        // Labels in lenticular brackets ("【采购编号】…") read as labels and their colons.
        const std::string bracketed = factlabel::bracket_labels(p.text);
        scan_text(bracketed.empty() ? std::string_view(p.text) : std::string_view(bracketed), true);
        for (auto& f : page_list)
            if (!has_key(out.facts, f.key)) out.facts.push_back(std::move(f));
        complete = out.facts.size() >= all;
    }
    // Keys no line and no paragraph gave: a laid-out page's lines joined where a hard break cut a label
    // on lines the structure kept apart ("2.报价文件递交截止时" / "间：…"). Read after every page, so a key
    // a later page states on its own line keeps that page's value.
    std::string kind = util::lower_ascii(doc.kind);
    if (out.facts.size() < all && (kind == "pdf" || kind == "ofd"))
        for (const auto& p : doc.pages) {
            std::string loose = fs::loose_paragraphs(p.text);
            if (loose.empty()) continue;
            std::vector<Fact> page_list = out.facts;  // the keys known are not read again
            const std::size_t known = page_list.size();
            DocScan apart;                             // its names never make a fuller one
            scan_notice_sections(loose, p.page, page_list, apart);
            scan_field_patterns(loose, p.page, page_list, apart);
            for (std::size_t i = known; i < page_list.size(); ++i)
                if (!has_key(out.facts, page_list[i].key)) out.facts.push_back(std::move(page_list[i]));
            if (out.facts.size() >= all) break;
        }
    factprose::add_prose_facts(doc, out.facts);  // what only the prose or the cover states
    factprose::add_addressed_buyer(doc, out.facts);  // the buyer only the forms address
    // No label gave the ceiling: a sentence may bar the price ("投标报价不得超过人民币85万元"), read from the
    // page's paragraphs where its lines run on into them.
    if (!has_key(out.facts, "priceCapYuan")) {
        std::vector<std::pair<std::uint32_t, std::string_view>> pages;
        for (const auto& p : doc.pages) {
            auto j = paragraphs.find(p.page);
            pages.emplace_back(p.page, j != paragraphs.end() ? std::string_view(j->second) : std::string_view(p.text));
        }
        factcap::add_sentence_ceiling(pages, out.facts);
    }
    prefer_full_name(out.facts, scan);
    prefer_whole_over_yearly(out.facts, scan);
    complete_wrapped_name(out.facts, doc);
    // No opening read: a sentence may say the deadline is the opening ("投标截止时间即为开标时间"), or the opening's
    // value is 同上 under the deadline's field.
    if (!has_key(out.facts, "openTime") && !scan.open_as_deadline) {
        auto said = facttime::deadline_named_opening(doc);
        if (!said) said = facttime::opening_as_above(doc);
        if (said) note_open_as_deadline(scan, said->quote, said->page, true);
    }
    factnotice::apply_change_tables(doc, out.facts);  // a notice's table of old and new wordings
    facttime::apply_changed_times(doc, out.facts);  // a notice of change moves a time it read
    resolve_open_as_deadline(out.facts, scan);
    quotes_on_their_pages(out.facts, doc);
    sort_facts(out.facts);
    return out;
}

KeyFacts merge_model_facts(KeyFacts facts, const std::vector<BasicItem>& items) {
    if (!items.empty()) {
        for (const auto& row : basic_fields()) {
            const BasicItem* item = nullptr;
            for (const auto& it : items)
                if (util::trim_ws(it.title) == row.label) {
                    item = &it;
                    break;
                }
            if (!item) continue;
            auto value = normalize_fact_value(row.kind, item->content);
            if (!value) continue;
            if (std::string_view(row.key) == "projectCode") {
                std::size_t a = value->rfind(':');
                std::size_t b = value->rfind("：");
                std::size_t cut = std::string::npos, len = 0;
                if (a != std::string::npos) cut = a, len = 1;
                if (b != std::string::npos && (cut == std::string::npos || b > cut)) cut = b, len = 3;
                if (cut != std::string::npos) {
                    std::string after = util::trim_ws_copy(std::string_view(*value).substr(cut + len));
                    if (!after.empty()) value = after;
                }
            }
            if (!basic_value_plausible(row.key, *value)) continue;
            Fact* rule = nullptr;
            for (auto& f : facts.facts)
                if (f.key == row.key) {
                    rule = &f;
                    break;
                }
            if (!rule) {
                Fact f;
                f.key = row.key;
                f.label = row.label;
                f.value = *value;
                f.raw = item->content;
                if (item->source_page && *item->source_page >= 0 && *item->source_page <= 0xFFFFFFFFLL)
                    f.anchor = static_cast<std::uint32_t>(*item->source_page);
                f.source = "llm";
                facts.facts.push_back(std::move(f));
                continue;
            }
            if (rule->value == *value) {
                rule->source = "both";
                continue;
            }
            if (row.kind == ValueKind::Text) {
                std::string ml = util::lower_ascii(*value), rl = util::lower_ascii(rule->value);
                if (!ml.empty() && !rl.empty()) {
                    if (ts::contains(ml, rl)) {
                        rule->value = *value;
                        rule->source = "both";
                        continue;
                    }
                    if (ts::contains(rl, ml)) {
                        rule->source = "both";
                        continue;
                    }
                }
            }
            rule->source = "conflict";
            rule->other_value = *value;
        }
    }
    sort_facts(facts.facts);
    return facts;
}

std::string serialize_key_facts(const KeyFacts& kf) {
    json::Writer w;
    w.begin_object();
    w.key("facts");
    w.begin_array();
    for (const auto& f : kf.facts) {
        w.begin_object();
        w.key("key"), w.value(f.key);
        w.key("label"), w.value(f.label);
        w.key("value"), w.value(f.value);
        w.key("raw"), w.value(f.raw);
        w.key("anchor");
        if (f.anchor) w.value(static_cast<std::uint64_t>(*f.anchor));
        else w.null();
        w.key("source"), w.value(f.source);
        w.key("otherValue"), w.value(f.other_value);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return std::move(w).take();
}

std::string serialize_section_scan(const SectionScan& s) {
    json::Writer w;
    w.begin_object();
    w.key("sections");
    w.begin_array();
    for (const auto& f : s.sections) {
        w.begin_object();
        w.key("title"), w.value(f.title);
        w.key("key"), w.value(f.key);
        w.key("anchor"), w.value(static_cast<std::uint64_t>(f.anchor));
        w.end_object();
    }
    w.end_array();
    w.key("missing");
    w.begin_array();
    for (const auto& m : s.missing) w.value(m);
    w.end_array();
    w.key("note"), w.value(s.note);
    w.end_object();
    return std::move(w).take();
}

std::string limit_warning(std::uint64_t hits) {
    return "规则扫描有 " + std::to_string(hits) +
           " 处文本过于复杂，匹配超出回溯上限已被中止，这些位置的章节、废标条款或关键信息可能缺失，请对照原文核对。";
}

RuleStage run_rule_stage(const extract::ExtractedDoc& doc) {
    RuleStage st;
    std::uint64_t before = util::regex_limit_hits();
    const auto tree = structure::read_structure(doc);  // read once, for the sections, the clauses and the facts
    st.sections = scan_sections(tree, doc);
    st.clauses = scan_invalid_clauses(tree);
    st.facts = scan_key_facts(tree, doc);
    st.limit_hits = util::regex_limit_hits() - before;
    if (st.limit_hits > 0) st.warnings.push_back(limit_warning(st.limit_hits));
    return st;
}

std::vector<std::string> rule_stage_patterns() {
    std::vector<std::string> out;
    for (const auto& kp : kKeyPatterns) out.push_back(expand_pattern(kp.text));
    for (const auto& row : patterns::catalogue())
        if (std::string_view(row.module) == "rules") out.emplace_back(row.text);
    return out;
}

}  // namespace telka_desktop_lib::store::rules
