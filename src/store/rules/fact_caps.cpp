#include "store/rules/fact_caps.hpp"

#include <algorithm>

#include "store/rules/fact_shapes.hpp"
#include "store/rules/text_steps.hpp"

namespace telka_desktop_lib::store::rules::factcap {

namespace {

namespace ts = textsteps;

// How far a clause is looked for on either side of the word that bars the price: a page that is one long
// line (broken or hostile text) is never read whole for each such word.
constexpr std::size_t kReach = 240;

constexpr std::string_view kClauseMarks[] = {"，", ",", "。", "；", ";", "：", ":", "|", "\n", "！", "？", "!", "?"};

struct Clause {
    std::size_t start = 0;       // the clause's first byte
    std::string_view mark;       // the mark before it, empty at the reach's or the text's start
};

// The clause that ends at byte `at`: from right after the last clause mark within `reach` bytes.
Clause clause_before(std::string_view text, std::size_t at, std::size_t reach = kReach) {
    std::size_t from = at > reach ? at - reach : 0;
    while (from < at && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    std::string_view before = text.substr(from, at - from);
    Clause c{from, {}};
    for (std::string_view mark : kClauseMarks)
        if (std::size_t k = before.rfind(mark); k != std::string_view::npos && from + k + mark.size() > c.start)
            c = {from + k + mark.size(), mark};
    return c;
}

// The words at a subject's end that say how it is barred, not what: "投标报价的最高" is 投标报价.
std::string_view strip_tail(std::string_view s, std::initializer_list<std::string_view> words) {
    for (bool again = true; again;) {
        again = false;
        s = util::trim_ws(s);
        for (std::string_view w : words)
            if (s.ends_with(w)) {
                s.remove_suffix(w.size());
                again = true;
                break;
            }
    }
    return s;
}

bool numeral_or_latin(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
           std::u32string_view(U"一二三四五六七八九十第各每个").find(c) != std::u32string_view::npos;
}

bool lot_numeral(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || std::u32string_view(U"一二三四五六七八九十").find(c) != std::u32string_view::npos;
}

// The text since the last clause mark or line start within a few characters before byte `at`.
std::string_view lead_before(std::string_view text, std::size_t at) {
    const std::size_t start = clause_before(text, at, 36).start;
    return text.substr(start, at - start);
}

// The last character of text[from, at) that is no white space, with `at` moved to its start; 0 where there is none,
// and U+FFFF where the bytes do not read as one character there (the caller then reads the words whole).
char32_t last_word_char(std::string_view text, std::size_t from, std::size_t& at) {
    while (at > from) {
        std::size_t k = at - 1;
        while (k > from && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) --k;
        std::size_t next = k;
        const char32_t c = util::utf8_next(text, next);
        if (next != at) return 0xFFFF;
        at = k;
        if (!util::is_white_space(c)) return c;
    }
    return 0;
}

// Whether the words before a money label at byte `at` may end with a lot's name (ends_with_lot_name): their last
// character, past a 的, is one such a name ends with (段, 项, 标, 包, 号 or a lot's numeral). Looked at before the
// words are cut out and read: this runs for every money label, and nearly every one fails it.
bool may_end_with_lot_name(std::string_view text, std::size_t at) {
    const std::size_t from = at > 36 ? at - 36 : 0;
    char32_t c = last_word_char(text, from, at);
    if (c == U'的') c = last_word_char(text, from, at);
    return c == 0xFFFF || c == U'段' || c == U'项' || c == U'标' || c == U'包' || c == U'号' || lot_numeral(c);
}

}  // namespace

bool ends_with_lot_name(std::string_view words) {
    std::u32string u = ts::to_u32(util::remove_white_space(words));  // a PDF's "包 1 最高限价"
    if (!u.empty() && u.back() == U'的') u.pop_back();
    for (std::u32string_view w : {std::u32string_view(U"标段"), std::u32string_view(U"标项"), std::u32string_view(U"分标"),
                                  std::u32string_view(U"子包"), std::u32string_view(U"包")}) {
        // "第2包", "二标段", "A包", "1号包"
        if (u.size() > w.size() && std::u32string_view(u).ends_with(w)) {
            std::size_t k = u.size() - w.size();
            if (k > 0 && u[k - 1] == U'号') --k;
            if (k > 0 && lot_numeral(u[k - 1])) return true;
        }
        // "包1", "标段一", "标项二号"
        std::size_t k = u.size();
        if (k > 0 && u[k - 1] == U'号') --k;
        std::size_t digits = 0;
        while (k > 0 && digits < 3 && lot_numeral(u[k - 1])) --k, ++digits;
        if (digits > 0 && k >= w.size() && std::u32string_view(u).substr(k - w.size(), w.size()) == w) return true;
    }
    return false;
}

bool lot_label_among_lots(std::string_view text, std::size_t label_start) {
    if (!may_end_with_lot_name(text, label_start) || !ends_with_lot_name(lead_before(text, label_start))) return false;
    // The label's line with the lines on either side, within a bounded reach.
    std::size_t from = label_start > 600 ? label_start - 600 : 0, to = std::min(text.size(), label_start + 600);
    while (from < label_start && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
    std::string_view near = text.substr(from, to - from);
    std::size_t at = label_start - from;
    std::size_t start = near.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string_view::npos ? 0 : start;
    if (start > 0) start = near.rfind('\n', start - 1), start = start == std::string_view::npos ? 0 : start;
    std::size_t end = near.find('\n', at);
    if (end != std::string_view::npos) end = near.find('\n', end + 1);
    std::string_view lines = near.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::size_t lots = 0;
    for (std::string_view label : {"最高投标限价", "最高限价", "招标控制价", "控制价", "拦标价", "预算金额", "预算", "保证金"})
        for (std::size_t k = util::find_text(lines, label); k != std::string_view::npos; k = util::find_text(lines, label, k + label.size()))
            if (ends_with_lot_name(lead_before(lines, k))) ++lots;
    return lots >= 2;
}

namespace {

// A subject that names one lot among several ("包1报价", "第二标段投标报价", "各包报价"): its bar is that lot's,
// never the tender's. "报价（包括税费）" names none.
bool names_a_lot(std::string_view subject) {
    std::u32string u = ts::to_u32(subject);
    for (std::u32string_view word : {std::u32string_view(U"包"), std::u32string_view(U"标段"), std::u32string_view(U"标项"),
                                     std::u32string_view(U"分标")})
        for (std::size_t at = u.find(word); at != std::u32string::npos; at = u.find(word, at + 1)) {
            std::size_t after = at + word.size();
            if ((at > 0 && numeral_or_latin(u[at - 1])) || (after < u.size() && numeral_or_latin(u[after]))) return true;
        }
    return false;
}

// Whether a clause's subject names an amount of another kind than the bid's price (a deposit, a penalty, the
// agency's fee, a contract's or a budget's, a part's, a unit's or a year's) or one lot's.
bool other_amount(std::string_view subject) {
    for (std::string_view w : {"其中", "保证金", "违约", "罚", "赔偿", "滞纳", "预付", "押金", "代理", "中标服务费", "成交服务费", "招标服务费",
                               "交易服务费", "平台", "标书", "工本", "售价", "奖", "补贴", "单价", "每", "合同", "预算", "概算", "估算",
                               "投资", "结算", "审计", "业绩", "注册资本", "资产", "收入", "利润", "年度", "差价", "价差", "浮动",
                               "让利", "优惠", "扣", "偏差", "偏离", "单次", "单笔", "单项", "单台", "单个", "单件"})
        if (ts::contains(subject, w)) return true;
    return names_a_lot(subject);
}

// Whether a clause's subject is the bid's price: a price's word (报价, 投标总价 …) or the fee the tender buys
// ("代建管理费", "监理服务费"), and no amount of another kind.
bool bars_price(std::string_view subject) {
    if (subject.empty() || other_amount(subject)) return false;
    if (util::contains_any(subject, {"报价", "投标价", "总价", "响应价", "成交价", "竞价", "投标金额", "应答价"})) return true;
    return subject.ends_with("费") || subject.ends_with("费用");
}

bool money_numeral(char32_t c) {
    return std::u32string_view(U"零〇一二两三四五六七八九十百千万亿壹贰叁肆伍陆柒捌玖拾佰仟萬").find(c) != std::u32string_view::npos;
}

// The amount that opens `rest` after its joining words and currency mark ("为人民币628万元", "¥850,000.00元",
// "捌拾伍万元整"): its value and the bytes up to its end; nothing when no amount in yuan opens it, or the amount is
// one unit's or one period's ("350元/平方米", "38万元每年").
std::optional<std::pair<std::string, std::size_t>> opening_amount(std::string_view rest) {
    std::size_t i = 0;
    for (bool again = true; again;) {
        again = false;
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
        for (std::string_view w : {"为", "是", "：", ":", "人民币", "¥", "￥", "　", "（大写）", "(大写)"})
            if (rest.substr(i).starts_with(w)) {
                i += w.size();
                again = true;
                break;
            }
    }
    const std::size_t start = i;
    bool figures = i < rest.size() && rest[i] >= '0' && rest[i] <= '9';
    bool unit_seen = false;
    while (i < rest.size()) {
        std::size_t j = i;
        char32_t c = util::utf8_next(rest, j);
        bool ok = figures ? ((c >= U'0' && c <= U'9') || c == U',' || c == U'.' || c == U'，' || c == U' ' ||
                             (!unit_seen && std::u32string_view(U"亿万千仟百佰").find(c) != std::u32string_view::npos))
                          : money_numeral(c);
        if (!ok) break;
        if (figures && std::u32string_view(U"亿万千仟百佰").find(c) != std::u32string_view::npos) unit_seen = true;
        i = j;
        if (i - start > 60) return std::nullopt;
    }
    if (i == start) return std::nullopt;
    std::string_view tail = rest.substr(i);
    std::size_t mark = tail.starts_with("元") ? 3 : tail.starts_with("圆") ? 3 : 0;
    if (!mark) return std::nullopt;
    i += mark;
    auto value = normalize_fact_value(ValueKind::Money, rest.substr(start, i - start));
    if (!value) return std::nullopt;
    std::size_t end = i;
    if (rest.substr(i).starts_with("整")) end = i += 3;
    std::string_view after = util::trim_ws(rest.substr(i, 12));
    for (std::string_view per : {"/", "／", "每"})
        if (after.starts_with(per)) return std::nullopt;
    return std::make_pair(std::move(*value), end);
}

// Words after "超过…的" that make the bar the rule of invalid bids ("…的，其投标无效", "…的，作否决投标处理").
bool invalid_after(std::string_view rest) {
    std::size_t stop = rest.size();
    for (std::string_view mark : {"。", "；", ";", "\n"}) stop = std::min(stop, rest.find(mark));
    return util::contains_any(rest.substr(0, stop), {"无效", "否决", "拒绝", "不予", "废标", "作废", "不接受", "淘汰"});
}

// An item that ends right after "…的" ("（2）投标报价超过人民币230万元的；") under a head a few lines above it that
// names the rule of invalid bids ("投标文件有下列情形之一的，投标无效：").
bool invalid_list_item(std::string_view text, std::size_t item, std::string_view after) {
    std::string_view t = after;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r')) t.remove_prefix(1);
    if (!(t.empty() || t.starts_with("；") || t.starts_with(";") || t.starts_with("。") || t.starts_with("\n"))) return false;
    std::size_t from = item > 3 * kReach ? item - 3 * kReach : 0;
    while (from < item && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    return util::contains_any(text.substr(from, item - from), {"无效", "否决", "拒绝", "废标"});
}

// How a word states the ceiling: a cap (上限为…), a bar (不得超过…, 超过…的…无效), a bound (控制在…以内), or
// the price's own name (最高报价为…, 投标限价：…).
enum class Word { Cap, Bar, Within, Named };

// The ceiling the clause around the word at byte `at` (`len` bytes) states, or nothing.
std::optional<SentenceCeiling> ceiling_at(std::string_view text, std::size_t at, std::size_t len, Word word) {
    Clause clause = clause_before(text, at);
    std::string_view subject = text.substr(clause.start, at - clause.start);
    bool negated = false;
    if (word == Word::Bar) {
        for (std::string_view no : {"均不得", "不应当", "不允许", "不得", "不能", "不应", "不可", "严禁", "禁止", "不"})
            if (subject.ends_with(no)) {
                subject.remove_suffix(no.size());
                negated = true;
                break;
            }
    }
    subject = strip_tail(subject, {"的", "均", "一律", "最高", "总额", "总金额", "金额", "价格", "须", "必须", "应"});
    std::size_t quote_from = clause.start;
    // The subject before a comma or a colon: "投标人的报价，不得超过…", "报价要求：不得超过…".
    if (subject.empty() && clause.start > 0 && (clause.mark == "，" || clause.mark == "," || clause.mark == "：" || clause.mark == ":")) {
        Clause earlier = clause_before(text, clause.start - clause.mark.size());
        subject = strip_tail(text.substr(earlier.start, clause.start - clause.mark.size() - earlier.start), {"的", "要求", "限制"});
        quote_from = earlier.start;
    }
    // The price's own name is the subject: what stands before it must name no other amount, no part
    // ("设计费…") and no label the field patterns read ("最高投标限价").
    if (word == Word::Named &&
        (other_amount(subject) || subject.ends_with("费") || subject.ends_with("费用") || subject.ends_with("部分") ||
         text.substr(0, at).ends_with("最高") || text.substr(0, at).ends_with("单价")))
        return std::nullopt;
    const bool price_subject = word == Word::Named || bars_price(subject);
    // The price may be named after the bar instead ("凡超过85万元的投标报价，均按无效投标处理").
    const bool bare = strip_tail(subject, {"凡", "如", "若", "任何", "对"}).empty();
    if (!price_subject && !(word == Word::Bar && !negated && bare)) return std::nullopt;
    std::size_t from = at + len;
    std::string_view rest = text.substr(from, std::min(kReach, text.size() - from));
    auto amount = opening_amount(rest);
    if (!amount) return std::nullopt;
    // "超过…元的，…无效" without a negation before it bars only as the rule of invalid bids; with one, "…的" after
    // the amount makes it a condition ("报价不超过50万元的项目…") unless that rule follows.
    std::string_view after = util::trim_ws(rest.substr(amount->second));
    if (word == Word::Within && !util::contains_any(after.substr(0, 9), {"以内", "之内", "内"})) return std::nullopt;
    if (word == Word::Bar && (!negated || after.starts_with("的"))) {
        if (!after.starts_with("的") || !(invalid_after(after) || invalid_list_item(text, clause.start, after.substr(3))))
            return std::nullopt;
        if (!price_subject) {
            std::string_view named = util::trim_ws(after.substr(3));
            bool price = false;
            for (std::string_view w : {"投标报价", "投标总价", "响应报价", "报价"}) price = price || named.starts_with(w);
            if (!price) return std::nullopt;
        }
    }
    return SentenceCeiling{std::move(amount->first), std::string(util::trim_ws(text.substr(quote_from, from + amount->second - quote_from)))};
}

// The amount a sentence names the ceiling after it ("竞价起始价：人民币896,500.00元（含9%增值税），即本项目最高限价",
// "该金额即为最高投标限价", "以人民币420000元作为本工程的招标控制价"): the ceiling's word at byte `at` (`len` bytes)
// ends its clause, a joining word (即, 即为, 作为, 系 …) stands right before it, and right before that an amount in
// yuan, its bracketed note skipped. Never an amount of a deposit, a unit or a lot, nor a share of the ceiling
// ("即最高限价的90%"); a ceiling's word with a value of its own is the field patterns'.
std::optional<SentenceCeiling> declared_ceiling(std::string_view text, std::size_t at, std::size_t len) {
    std::string_view after = text.substr(at + len, std::min<std::size_t>(12, text.size() - at - len));
    auto skip_blanks = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        return s;
    };
    after = skip_blanks(after);
    if (after.starts_with("）")) after = skip_blanks(after.substr(3));
    else if (after.starts_with(")")) after = skip_blanks(after.substr(1));
    bool ends = after.empty();
    for (std::string_view mark : {"，", ",", "。", "；", ";", "|", "）", ")", "\n", "\r"}) ends = ends || after.starts_with(mark);
    if (!ends) return std::nullopt;
    std::size_t from = at > kReach ? at - kReach : 0;
    while (from < at && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
    std::string_view head = strip_tail(text.substr(from, at - from), {"本项目", "本次采购", "本次", "本工程", "本标段", "的"});
    bool joined = false;
    for (std::string_view w : {"即为", "即是", "亦即", "亦为", "也是", "就是", "作为", "即", "系"})
        if (head.ends_with(w)) {
            head.remove_suffix(w.size());
            joined = true;
            break;
        }
    if (!joined) return std::nullopt;
    head = strip_tail(head, {"此价格", "该价格", "此金额", "该金额", "此价", "该价", "均", "亦", "也", "此", "该", "，", ",", "（", "("});
    if (head.ends_with("）") || head.ends_with(")")) {  // the amount's note: "（含9%增值税）"
        std::size_t open = std::min(head.rfind("（"), head.rfind('('));
        if (open == std::string_view::npos || ts::contains(head.substr(open), "元")) return std::nullopt;
        head = util::trim_ws(head.substr(0, open));
    }
    if (head.ends_with("整")) head.remove_suffix(3);
    if (!head.ends_with("元")) return std::nullopt;
    // Back over the amount's figures or numerals, its separators, and its currency word.
    // (A PDF sets blanks around the figures: "人民币 420000 元".)
    std::u32string u = ts::to_u32(head.substr(0, head.size() - 3));
    while (!u.empty() && u.back() == U' ') u.pop_back();
    std::size_t k = u.size();
    while (k > 0 && ((u[k - 1] >= U'0' && u[k - 1] <= U'9') || u[k - 1] == U',' || u[k - 1] == U'.' || money_numeral(u[k - 1]) ||
                     (u[k - 1] == U' ' && k < u.size())))
        --k;
    while (k < u.size() && u[k] == U' ') ++k;
    if (k == u.size()) return std::nullopt;
    std::size_t amount_at = from + ts::from_u32(std::u32string_view(u).substr(0, k)).size();
    for (std::string_view mark : {"人民币", "¥", "￥"})
        if (text.substr(0, amount_at).ends_with(mark)) amount_at -= mark.size();
    auto amount = opening_amount(text.substr(amount_at, std::min(kReach, text.size() - amount_at)));
    if (!amount || amount_at + amount->second < from + head.size()) return std::nullopt;
    // The amount's label: back to its sentence's or cell's start.
    std::size_t subject_at = from;
    for (std::string_view mark : {"。", "；", ";", "\n", "|"})
        if (std::size_t m = text.substr(from, amount_at - from).rfind(mark); m != std::string_view::npos)
            subject_at = std::max(subject_at, from + m + mark.size());
    std::string_view subject = text.substr(subject_at, amount_at - subject_at);
    if (util::contains_any(subject, {"保证金", "押金", "单价", "每", "违约", "罚", "代理", "服务费"}) || names_a_lot(subject))
        return std::nullopt;
    return SentenceCeiling{std::move(amount->first), std::string(util::trim_ws(text.substr(subject_at, at + len - subject_at)))};
}

}  // namespace

std::vector<SentenceCeiling> sentence_ceilings(std::string_view text) {
    std::vector<std::pair<std::size_t, SentenceCeiling>> found;
    struct Trigger {
        std::string_view text;
        Word word;
    };
    for (const Trigger& t : {Trigger{"上限", Word::Cap}, Trigger{"超过", Word::Bar}, Trigger{"超出", Word::Bar}, Trigger{"高于", Word::Bar},
                             Trigger{"突破", Word::Bar}, Trigger{"控制在", Word::Within}, Trigger{"最高投标报价", Word::Named},
                             Trigger{"最高报价", Word::Named}, Trigger{"投标限价", Word::Named}, Trigger{"采购限价", Word::Named}})
        for (std::size_t at = util::find_text(text, t.text); at != std::string_view::npos;
             at = util::find_text(text, t.text, at + t.text.size()))
            if (auto c = ceiling_at(text, at, t.text.size(), t.word)) found.emplace_back(at, std::move(*c));
    for (std::string_view word : {"最高限价", "最高投标限价", "招标控制价", "拦标价"})
        for (std::size_t at = util::find_text(text, word); at != std::string_view::npos; at = util::find_text(text, word, at + word.size()))
            if (auto c = declared_ceiling(text, at, word.size())) found.emplace_back(at, std::move(*c));
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SentenceCeiling> out;
    for (auto& [at, c] : found) out.push_back(std::move(c));
    return out;
}

void add_sentence_ceiling(const std::vector<std::pair<std::uint32_t, std::string_view>>& pages, std::vector<Fact>& facts) {
    if (factshape::has_key(facts, "priceCapYuan")) return;
    std::optional<Fact> first;
    // The notice, the instructions and the invalid list state such a bar in a tender's first part: the read stops
    // after a megabyte of text (a tender of some two hundred pages), so a huge file without one costs little.
    constexpr std::size_t kSentenceBytes = 1 << 20;
    std::size_t bytes = 0;
    for (const auto& [page, whole] : pages) {
        if (bytes >= kSentenceBytes) break;
        std::string_view text = whole.substr(0, kSentenceBytes - bytes);
        while (text.size() < whole.size() && !text.empty() && (static_cast<unsigned char>(whole[text.size()]) & 0xC0) == 0x80)
            text.remove_suffix(1);
        bytes += text.size();
        for (auto& c : sentence_ceilings(text)) {
            if (first && first->value != c.value) return;
            if (!first) first = factshape::make_fact(*basic_field("priceCapYuan"), std::move(c.value), c.quote, page);
        }
    }
    if (first) facts.push_back(std::move(*first));
}

// ---- a deposit set per lot ----

namespace fs = factshape;

namespace {

// A lot's name of its row: the cell as written when it names one ("A包", "第二标段"), a bare number made a lot
// of the column's kind ("包号" / "1" → "第1包", "标段" → "第1标段", "标项" → "标项1").
std::string lot_of_row(std::string_view head, std::string_view cell) {
    std::string c = util::remove_white_space(cell), h = util::remove_white_space(head);
    if (c.empty()) return {};
    if (ends_with_lot_name(c)) return c;
    std::u32string u = ts::to_u32(c);
    if (u.size() > 3 || !std::all_of(u.begin(), u.end(), lot_numeral)) return {};
    if (ts::contains(h, "标段")) return "第" + c + "标段";
    if (ts::contains(h, "标项")) return "标项" + c;
    if (ts::contains(h, "包") || ts::contains(h, "标")) return "第" + c + "包";
    return {};
}

}  // namespace

std::pair<std::string, std::string> lot_deposit(const std::vector<LotAmount>& lots) {
    bool same = std::all_of(lots.begin(), lots.end(), [&](const LotAmount& l) { return l.yuan == lots.front().yuan; });
    if (same) return {lots.front().yuan, "投标保证金（每包）"};
    std::string value;
    for (const auto& l : lots) value += (value.empty() ? "" : "；") + l.lot + "：" + l.yuan + "元";
    return {value, "投标保证金（各包不同）"};
}

std::vector<LotAmount> lot_pieces(std::string_view value,
                                  const std::function<std::optional<std::string>(std::string_view)>& amount) {
    std::vector<LotAmount> out;
    std::size_t from = 0;
    for (std::size_t n = 0; from < value.size() && n < 64; ++n) {
        std::size_t stop = value.size(), width = 0;
        for (std::string_view mark : {"\n", "；", ";", "，", ","})
            if (std::size_t at = value.find(mark, from); at != std::string_view::npos && at < stop) stop = at, width = mark.size();
        std::string_view piece = util::trim_ws(value.substr(from, stop - from));
        from = stop + width;
        if (piece.empty()) continue;
        std::size_t colon = std::min(piece.find("："), piece.find(':'));
        if (colon == std::string_view::npos) return {};
        std::string_view lot = util::trim_ws(piece.substr(0, colon));
        std::string_view rest = util::trim_ws(piece.substr(colon + (piece[colon] == ':' ? 1 : 3)));
        if (std::string c = util::remove_white_space(lot); c == "合计" || c == "总计") continue;
        if (!ends_with_lot_name(lot)) return {};
        auto yuan = amount(rest);
        if (!yuan) return {};
        out.push_back({util::remove_white_space(lot), *yuan});
    }
    if (out.size() < 2) return {};
    return out;
}

void scan_table_deposits(std::string_view text, std::uint32_t page, std::vector<Fact>& list) {
    if (fs::has_key(list, "depositYuan") || !ts::contains(text, "保证金")) return;
    auto lines = collect_split(text);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        auto head = fs::table_cells(lines[i]);
        if (head.size() < 2 || (i > 0 && !fs::table_cells(lines[i - 1]).empty())) continue;
        if (!fs::separator_row(fs::table_cells(lines[i + 1]))) continue;
        for (std::size_t col = 1; col < head.size(); ++col) {
            std::string h = util::remove_white_space(head[col]);
            if (!ts::contains(h, "保证金") || util::contains_any(h, {"履约", "质量", "质保", "保修", "农民工", "比例", "%", "％"}))
                continue;
            std::string_view unit = fs::label_unit(h);
            std::vector<LotAmount> lots;
            std::string quote;
            bool sound = true;
            for (std::size_t r = i + 2; r < lines.size() && sound; ++r) {
                auto cells = fs::table_cells(lines[r]);
                if (cells.empty()) break;
                if (cells.size() != head.size()) sound = false;
                else if (std::string first = util::remove_white_space(cells[0]); first == "合计" || first == "总计") continue;
                else if (auto lot = lot_of_row(head[0], cells[0]); lot.empty()) sound = false;
                else {
                    std::string_view cell = util::trim_ws(cells[col]);
                    auto yuan = normalize_fact_value(ValueKind::Money, cell);
                    if (!yuan && !unit.empty()) yuan = fs::money_of(util::remove_white_space(cell), unit);
                    if (!yuan) sound = false;
                    else {
                        if (quote.empty()) quote = std::string(cell);
                        lots.push_back({std::move(lot), std::move(*yuan)});
                    }
                }
            }
            if (!sound || lots.empty()) continue;
            auto [value, label] = lots.size() == 1 ? std::pair<std::string, std::string>{lots[0].yuan, "投标保证金"} : lot_deposit(lots);
            Fact f = fs::make_fact(*basic_field("depositYuan"), std::move(value), quote, page);
            f.label = std::move(label);
            list.push_back(std::move(f));
            return;
        }
    }
}

}  // namespace telka_desktop_lib::store::rules::factcap
