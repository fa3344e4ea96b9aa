// The scan for clauses that void or disqualify a bid, over the tender's
// structure: every item of a veto / invalid-bid list is kept with its head (the
// head alone is no item), a ★ / ▲ heading gives one item with the clause under
// it, and any other paragraph is kept when it carries a clause keyword. One
// filter (`clause_rejection`) keeps denied wording, another sheet's invalidity,
// contents lines and bare heads out, for these items and for the model's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "store/rules/clause_tables.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/text_steps.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules {

namespace ts = textsteps;
namespace sx = structure;

namespace {

struct Keyword {
    std::string_view word;
    const char* kind;
};

constexpr std::array<Keyword, 36> kKeywords = {{
    {"★", "star"},           {"▲", "star"},
    {"否决投标", "veto"},     {"否决其投标", "veto"},   {"投标无效", "veto"},     {"无效投标", "veto"},
    {"无效标", "veto"},       {"无效响应", "veto"},     {"响应无效", "veto"},     {"响应文件无效", "veto"},
    {"竞标无效", "veto"},     {"按无效处理", "veto"},   {"取消成交资格", "veto"}, {"取消其成交资格", "veto"},
    {"废标", "veto"},         {"作废标处理", "veto"},   {"按废标处理", "veto"},   {"拒绝其投标", "veto"},
    {"不予受理", "veto"},     {"不予接受", "veto"},     {"取消投标资格", "veto"}, {"取消其投标资格", "veto"},
    {"取消中标资格", "veto"}, {"一票否决", "veto"},     {"投标将被否决", "veto"},
    {"作否决处理", "veto"},   {"作无效处理", "veto"},
    {"实质性响应", "substantive"}, {"实质性要求", "substantive"}, {"实质上响应", "substantive"},
    {"不得偏离", "substantive"},   {"不允许偏离", "substantive"}, {"必须满足", "substantive"},
    {"视为放弃", "waiver"},   {"视同放弃", "waiver"},   {"视为自动放弃", "waiver"},
}};

// What makes a list head: a list word ("下列", "以下", "之一的") and a word of invalidity.
// 如下 only with the cases it names: "…的原则及顺序如下：" lists rules, not cases.
constexpr std::array<std::string_view, 11> kListWords = {"下列", "以下", "情形之一", "之一的", "任一情形", "任何一种", "下述",
                                                         "情形如下", "情况如下", "如下情形", "如下情况"};

bool star_without_text(std::string_view t) {
    if (!ts::contains(t, "★") && !ts::contains(t, "▲")) return false;
    std::size_t other = 0;
    for (std::size_t i = 0; i < t.size();) {
        char32_t c = util::utf8_next(t, i);
        if (c == U' ' || util::is_white_space(c) || c == U'★' || c == U'▲') continue;
        ++other;
    }
    return other < 6;
}

// Where the clause that ends `before` begins: after its last comma, stop, semicolon or colon.
std::size_t clause_start(std::string_view before) {
    std::size_t clause = 0;
    for (std::string_view p : {"，", "。", "；", "：", ",", ";", ":"}) {
        std::size_t at = before.rfind(p);
        if (at != std::string_view::npos) clause = std::max(clause, at + p.size());
    }
    return clause;
}

// Words that deny a keyword: right before it ("但不做废标处理", "不视为放弃"), or
// a judgement denied in its clause ("…不作为确定无效投标的评判标准", "但不因此认定响应无效", "其投标不被认定为无效投标"),
// its ground ruled out some words before it included ("…的，不因计算错误否决其投标", "不会因格式差异认定其投标无效").
bool negated_at(std::string_view t, std::size_t i) {
    std::string_view before = t.substr(0, i);
    for (std::string_view n : {"不做", "不作", "不作为", "不视为", "不视作", "不按", "不构成", "不属于", "不以", "不会", "不得作为",
                               "不能作为", "不应", "不应当", "不予", "不", "不得", "不能", "不可", "无权"})
        if (before.ends_with(n)) return true;
    std::string_view span = before.substr(clause_start(before));
    // Every word below but one holds 不: most clauses are passed over by one search.
    if (!ts::contains(span, "不")) return ts::contains(span, "并非");
    for (std::string_view n : {"不作为", "不做为", "不视为", "不视作", "不构成", "不属于", "不会导致", "不会作为", "不导致", "不影响",
                               "不得作为", "不能作为", "不予作为", "不成为", "不列为", "不认定", "不予认定", "不判定", "不因", "不会因", "不据此", "不据以",
                               "不以此", "不会以此", "不能据此", "不会据此", "不应据此", "并非",
                               "不得认定", "不得被认定", "不应认定", "不能认定", "不得判定", "不得视为", "不应视为", "不得随意", "不得据此",
                               "不得因此", "不被认定", "不被视为", "不被判定", "不被作为", "不会被", "不应当认定", "不应当视为",
                               "不应当作为"})
        if (ts::contains(span, n)) return true;
    // A ground ruled out ("除…外，不得以投标文件的其他瑕疵为由认定投标无效", "不得因…而否决其投标").
    if (util::contains_any(span, {"不得以", "不能以", "不应以", "不得仅以", "不得因", "不能因", "不应因", "不得仅因"}) &&
        util::contains_any(span, {"为由", "理由", "为依据", "而"}))
        return true;
    // A measure the buyer says it does not judge by ("不以上述参考牌号作为确定无效投标的评判标准").
    if (ts::contains(span, "不以") && util::contains_any(span, {"作为评", "作为确定", "作为认定", "作为判定", "为依据", "为标准"})) return true;
    return false;
}

bool starts_mark(std::string_view s) { return s.starts_with("★") || s.starts_with("▲"); }

// Quotes and brackets a buyer puts round a mark: “★”, 「▲」, （★）, 【★】.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kMarkWraps = {{
    {"“", "”"}, {"\"", "\""}, {"「", "」"}, {"『", "』"}, {"‘", "’"}, {"'", "'"}, {"＂", "＂"}, {"《", "》"},
    {"（", "）"}, {"(", ")"}, {"【", "】"}, {"[", "]"},
}};

// Whether the ★ / ▲ at byte `at` of `t` names the marks instead of marking the
// clause it stands in: quoted (“★”号条款, 「▲」), written as a word (★号, ▲项,
// ★条款, ★的为…, ▲表示…, ▲参数每负偏离一项…), or after a verb that puts it on
// something (带★, 标▲, 标注★, 打★, 凡★). A mark in brackets only ("（★）交货期") still marks.
bool names_mark_at(std::string_view t, std::size_t at) {
    std::string_view before = t.substr(0, at), after = t.substr(at + std::string_view("★").size());
    for (std::size_t w = 0; w < kMarkWraps.size(); ++w) {
        const auto& [open, close] = kMarkWraps[w];
        if (!before.ends_with(open) || !after.starts_with(close)) continue;
        if (w < 8) return true;  // quoted
        before.remove_suffix(open.size());
        after.remove_prefix(close.size());
        break;
    }
    // Marks named together ("★、▲号", "★或▲", "“★”和“▲”"): what follows the last one counts.
    for (bool more = true; more;) {
        more = false;
        for (std::string_view join : {"、", "/", "／", "和", "及", "或", "与", "，", ""}) {
            std::string_view rest = after;
            if (!rest.starts_with(join)) continue;
            rest.remove_prefix(join.size());
            std::string_view close;
            for (const auto& [o, c] : kMarkWraps)
                if (rest.starts_with(o)) {
                    rest.remove_prefix(o.size());
                    close = c;
                    break;
                }
            if (!starts_mark(rest)) continue;
            rest.remove_prefix(std::string_view("★").size());
            if (!close.empty() && rest.starts_with(close)) rest.remove_prefix(close.size());
            if (!close.empty() && join.empty()) return true;  // quoted in turn
            after = rest;
            more = true;
            break;
        }
    }
    for (std::string_view word : {"号", "标记", "标识", "标志", "标示", "符号", "记号", "条款", "的", "表示", "代表", "是指", "系指", "即为",
                                  "为实质", "为重要", "为关键", "为核心", "为主要", "为必须", "为不可", "为否决", "为废标", "为无效"})
        if (after.starts_with(word)) return true;
    if (after.starts_with("项") && !after.starts_with("项目")) return true;
    // A class of clauses under the mark, scored one by one ("▲参数每负偏离一项扣3分").
    for (std::string_view noun : {"技术参数", "参数", "指标", "要求", "技术要求"})
        if (after.starts_with(noun) && after.substr(noun.size()).starts_with("每")) return true;
    for (std::string_view verb : {"带", "标", "注", "打", "加", "含", "凡", "以", "用", "有", "为"})
        if (before.ends_with(verb)) return true;
    return false;
}

}  // namespace

MarkUse mark_use(std::string_view text) {
    MarkUse use = MarkUse::None;
    // Both marks start with the byte E2: only the places of that byte are tried.
    for (std::size_t i = text.find('\xE2'); i != std::string_view::npos && i + 2 < text.size(); i = text.find('\xE2', i + 1)) {
        if (!starts_mark(text.substr(i))) continue;
        if (!names_mark_at(text, i)) return MarkUse::Marks;
        use = MarkUse::Names;
    }
    return use;
}

namespace {

// Invalidity of a score sheet or of one score item is no veto of the bid.
bool sheet_invalidity(std::string_view compact) {
    for (std::string_view w : {"打分表无效", "评分表无效", "评分无效", "得分无效", "该项无效", "评审表无效", "无效票", "评审结论无效",
                               "视为无效备份", "均视为无效"})
        if (ts::contains(compact, w)) return true;
    return false;
}

// The text without white space: keywords are matched across the blanks a PDF
// puts between letter-spaced characters ("投 标 无 效").
std::string without_white_space(std::string_view t) { return util::remove_white_space(t); }

// The first keyword of the table the text contains, found in one pass: at
// each character only the keywords starting with that character are tried.
// A ★ / ▲ that only names the marks is no keyword; an occurrence that is
// denied does not count, unless `denied_too`.
const Keyword* find_keyword(std::string_view t, bool denied_too = false) {
    static const std::unordered_map<std::uint32_t, std::vector<std::size_t>> by_first = [] {
        std::unordered_map<std::uint32_t, std::vector<std::size_t>> m;
        for (std::size_t k = 0; k < kKeywords.size(); ++k) {
            std::string_view w = kKeywords[k].word;
            std::uint32_t key = (std::uint32_t(std::uint8_t(w[0])) << 16) | (std::uint32_t(std::uint8_t(w[1])) << 8) |
                                std::uint8_t(w[2]);
            m[key].push_back(k);
        }
        return m;
    }();
    // The second and third bytes of each keyword's first character, to pass over most
    // characters without a look-up in the table.
    static const std::vector<bool> tail_seen = [] {
        std::vector<bool> seen(1u << 16, false);
        for (const auto& kw : kKeywords) seen[(std::uint32_t(std::uint8_t(kw.word[1])) << 8) | std::uint8_t(kw.word[2])] = true;
        return seen;
    }();
    std::size_t best = kKeywords.size();
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(t[i]);
        if (b < 0xE2) continue;
        std::uint32_t tail = (std::uint32_t(std::uint8_t(t[i + 1])) << 8) | std::uint8_t(t[i + 2]);
        if (!tail_seen[tail]) continue;
        std::uint32_t key = (std::uint32_t(b) << 16) | tail;
        auto it = by_first.find(key);
        if (it == by_first.end()) continue;
        for (std::size_t k : it->second)
            if (k < best && t.compare(i, kKeywords[k].word.size(), kKeywords[k].word) == 0 && (denied_too || !negated_at(t, i)) &&
                (k >= 2 || !names_mark_at(t, i)))
                best = k;
        if (best == 0) break;
    }
    return best < kKeywords.size() ? &kKeywords[best] : nullptr;
}

// A window of at most 240 characters of the text around the keyword's first
// occurrence, cut from the text as it is (no marks added), so the quote can be
// found word for word on its page.
std::string quote_window(std::string_view text, std::string_view keyword) {
    std::u32string u = ts::to_u32(text);
    if (u.size() <= 240) return std::string(text);
    std::size_t at = keyword.empty() ? std::string_view::npos : text.find(keyword);
    if (at == std::string_view::npos) return ts::from_u32(std::u32string_view(u).substr(0, 240));
    std::size_t k = ts::chars(text.substr(0, at)) + ts::chars(keyword) + 40;
    std::size_t end = std::min(k, u.size());
    std::size_t start = end > 240 ? end - 240 : 0;
    return ts::from_u32(std::u32string_view(u).substr(start, std::min<std::size_t>(240, u.size() - start)));
}

// The piece of `quote` that reads `piece` when white space is left out of both (a PDF's wrapped
// lines run on in a paragraph's text and stay broken in its quote); `quote` itself when none does.
std::string piece_quote(const std::string& quote, std::string_view piece) {
    std::string flat, want = without_white_space(piece);
    std::vector<std::size_t> from;  // the quote's byte of each byte of `flat`
    flat.reserve(quote.size());
    from.reserve(quote.size());
    for (std::size_t i = 0; i < quote.size();) {
        std::size_t at = i;
        if (util::is_white_space(util::utf8_next(quote, i))) continue;
        for (std::size_t k = at; k < i; ++k) flat.push_back(quote[k]), from.push_back(k);
    }
    std::size_t at = want.empty() ? std::string::npos : flat.find(want);
    if (at == std::string::npos) return quote;
    return quote.substr(from[at], from[at + want.size() - 1] + 1 - from[at]);
}

// A head's word of invalidity when the keyword table has none ("投标文件将被视为无效：",
// "应按照无效响应文件处理：", "…其投标书无效：", "…其投标将被拒绝："): 无效 / 否决 / 拒绝 not
// of an award, a contract, a sheet, nor a refusal denied ("不得拒绝", "无权拒绝").
// Whether the word of invalidity right after `before` voids something else than the bid (an award, a
// contract, a sheet) or is a refusal denied ("不得拒绝").
bool voids_other(std::string_view before) {
    for (std::string_view o : {"中标", "成交", "合同", "结果", "打分表", "评分表", "评分", "得分", "该项", "通知书", "保函", "授权",
                               "备份投标文件", "不得", "不能", "无权", "不应"})
        if (before.ends_with(o)) return true;
    return false;
}

// Whether the clause before a consequence at `at` is about a score item or a piece of evidence, not the
// response ("该项不予评审", "业绩证明材料不全的，该业绩不予评审").
bool of_a_part(std::string_view compact, std::size_t at) {
    std::string_view before = compact.substr(0, at);
    return util::contains_any(before.substr(clause_start(before)), {"该项", "此项", "该部分", "该业绩", "该证书", "该材料", "业绩",
                                                                     "材料", "证书", "证明", "资料", "分项", "得分", "评分", "内容"});
}

// Reads `words` one after another from the front of `s` (each at most once, in any order); whether all
// of `s` was read so.
bool made_of(std::string_view s, std::initializer_list<std::string_view> words) {
    for (bool again = true; again && !s.empty();) {
        again = false;
        for (std::string_view w : words)
            if (s.starts_with(w)) {
                s.remove_prefix(w.size());
                again = true;
                break;
            }
    }
    return s.empty();
}

// A consequence that keeps the response out of the review or the contest in other words than invalidity:
// not reviewed or not admitted to (the rest of) it ("不予评审", "不进入评审", "不得进入详细评审", "不再参与后续
//评审"), the entrant's standing withdrawn ("取消其应征资格", "取消参赛资格"), put out ("予以淘汰"). Never of
// a score item or a piece of evidence, nor denied ("但不因此取消其参赛资格"); the place a review is held
// ("不得进入评审现场") is none.
std::optional<std::string> review_exclusion(std::string_view compact) {
    // The review's nouns all start with 评: only its places are looked at.
    constexpr std::string_view kReview = "评";
    for (std::size_t at = compact.find(kReview); at != std::string_view::npos; at = compact.find(kReview, at + kReview.size())) {
        std::string_view second = compact.substr(at + kReview.size(), 3);
        if (second != "审" && second != "标" && second != "选" && second != "比" && second != "议") continue;
        const std::size_t noun = kReview.size() + second.size();
        std::string_view after = compact.substr(at + noun);
        if (util::contains_any(after.substr(0, 9), {"委员会", "小组", "专家", "现场", "室", "区域", "场所", "地点", "会场"}) ||
            after.starts_with("资格"))
            continue;
        std::string_view before = compact.substr(0, at);
        // Its 不 within the ten characters before: the search never runs back over a long paragraph.
        const std::size_t from = at > 30 ? at - 30 : 0;
        std::size_t no = before.substr(from).rfind("不");
        if (no == std::string_view::npos) continue;
        no += from;
        if (!made_of(before.substr(no + std::string_view("不").size()),
                     {"予以", "予", "再", "得", "能", "被", "允许", "进入", "参与", "参加", "纳入", "列入", "后续", "详细", "下一阶段",
                      "下一轮", "下阶段", "技术", "商务", "综合", "的"}) ||
            negated_at(compact, no) || of_a_part(compact, no) ||
            util::contains_any(before.substr(0, no), {"专家", "评委", "委员会成员", "回避"}))  // a reviewer stands down
            continue;
        return std::string(compact.substr(no, at + noun - no));
    }
    static constexpr std::array<std::string_view, 24> kStanding = {"应征", "参赛", "参选", "竞选", "比选", "报名", "评审", "参评",
                                                                   "参与", "入围", "竞标", "竞价", "竞买", "竞租", "响应", "磋商",
                                                                   "谈判", "申请", "应答", "参加", "投标", "竞争", "评选", "入选"};
    for (std::size_t at = compact.find("取消"); at != std::string_view::npos; at = compact.find("取消", at + 1)) {
        std::string_view rest = compact.substr(at + std::string_view("取消").size(), 30);
        std::size_t q = rest.find("资格");
        if (q == std::string_view::npos || rest.substr(q).starts_with("资格审查") || rest.substr(q).starts_with("资格预审")) continue;
        std::string_view middle = rest.substr(0, q);
        if (middle.ends_with("的")) middle.remove_suffix(std::string_view("的").size());
        if (middle.ends_with("人")) middle.remove_suffix(std::string_view("人").size());
        // "取消其资格" is the entrant's standing as well, unless a reviewer's.
        if (util::contains_any(middle, {"，", "。", "；", "、"}) ||
            (!middle.empty() && middle != "其" &&
             std::none_of(kStanding.begin(), kStanding.end(), [&](auto w) { return middle.ends_with(w); })) ||
            negated_at(compact, at) || of_a_part(compact, at) || util::contains_any(compact.substr(0, at), {"专家", "评委", "委员会成员"}))
            continue;
        return std::string(compact.substr(at, q + std::string_view("资格").size() + std::string_view("取消").size()));
    }
    if (ts::contains(compact, "淘汰") || ts::contains(compact, "落选"))
        for (std::string_view w : {"予以淘汰", "作淘汰处理", "直接淘汰", "将被淘汰", "作落选处理", "按落选处理", "视为落选"})
            if (std::size_t at = compact.find(w); at != std::string_view::npos && !negated_at(compact, at)) return std::string(w);
    // The response's documents refused at the door ("应征文件有下列情形之一的，不予接收"); goods refused on delivery are none.
    if (util::contains_any(compact, {"投标文件", "响应文件", "应征文件", "申请文件", "报价文件", "比选文件", "竞选文件", "参选文件", "标书"}))
        for (std::string_view w : {"不予接收", "拒收", "不予签收"})
            if (std::size_t at = compact.find(w); at != std::string_view::npos && !negated_at(compact, at) && !voids_other(compact.substr(0, at)))
                return std::string(w);
    return std::nullopt;
}

bool names_invalidity_at(std::string_view compact, std::size_t at, std::size_t len);

// A word of invalidity in a head: never of an award, a contract, a sheet, denied, nor one that only names the
// circumstance of something else ("在对卖方违约提出警告无效的情况下，买方可…终止…合同：").
std::optional<std::string> head_invalidity(std::string_view compact) {
    for (std::string_view w : {"无效", "否决", "拒绝"}) {
        for (std::size_t at = compact.find(w); at != std::string_view::npos; at = compact.find(w, at + w.size())) {
            if (!voids_other(compact.substr(0, at)) && !negated_at(compact, at) && !names_invalidity_at(compact, at, w.size()))
                return std::string(w);
        }
    }
    if (auto w = review_exclusion(compact)) return w;
    // A review the bid fails ("…之一的，不予通过符合性审查", "…资格审查不合格"): it goes no further, as a veto.
    for (std::string_view w : {"不予通过", "不能通过", "视为不通过", "不通过"}) {
        std::size_t at = compact.find(w);
        if (at == std::string_view::npos) continue;
        std::string_view after = compact.substr(at + w.size(), 18);
        if (util::contains_any(after, {"审查", "评审"})) return std::string(w);
    }
    for (std::string_view w : {"审查不合格", "评审不合格", "审查不通过"})
        if (util::contains(compact, w)) return std::string(w);
    return std::nullopt;
}

// The keyword a clause is stored under, with its word: the table's first; for a
// clause that only names the marks and has none of the table, its word of
// invalidity ("…打“▲”的关键技术指标需提供技术支持资料，否则…其投标文件将被视为无效" is a veto item).
std::optional<std::pair<const Keyword*, std::string>> clause_keyword(std::string_view compact) {
    if (const Keyword* kw = find_keyword(compact)) return std::make_pair(kw, std::string(kw->word));
    if (mark_use(compact) == MarkUse::Names)
        if (auto w = head_invalidity(compact)) return std::make_pair(&kKeywords[2], *w);  // a veto
    return std::nullopt;
}

// The word that voids the bid in a sentence the keyword table does not know, in the buyer's own words
// ("…高于采购预算的，其报价无效", "…的作无效报价处理", "…的，否决其报价", "…的，其报价文件将被否决",
// "…的，其竞价将被拒绝"): 无效, 否决 or 拒绝 right after the sentence's condition (the clause that ends in 的, at most ten characters
// before it) and closing its clause, with the bid's own noun in that consequence; never denied, nor of
// an award, a contract, a sheet or a deposit. `compact` is one sentence without white space.
std::optional<std::string> bid_invalidity(std::string_view compact) {
    static constexpr std::array<std::string_view, 12> kBidNouns = {"投标", "响应", "报价", "竞标", "竞价", "竞租",
                                                                   "比选", "申请", "应答", "标书", "磋商", "谈判"};
    static constexpr std::array<std::string_view, 9> kStops = {"，", "。", "；", "！", "？", ",", ";", "、", "："};
    for (std::string_view w : {"无效", "否决", "拒绝"}) {
        for (std::size_t at = compact.find(w); at != std::string_view::npos; at = compact.find(w, at + w.size())) {
            std::size_t de = compact.substr(0, at).rfind("的");
            if (de == std::string_view::npos || ts::chars(compact.substr(de, at - de)) > 11) continue;
            std::size_t end = compact.size();
            for (auto stop : kStops) end = std::min(end, compact.find(stop, at));
            if (ts::chars(compact.substr(at + w.size(), end - at - w.size())) > 6) continue;
            std::string_view consequence = compact.substr(de + std::string_view("的").size(), end - de - 3);
            // Rejecting every bid ("…的，可以否决所有投标") ends the procurement; it is no case of one bid.
            if (voids_other(compact.substr(0, at)) || negated_at(compact, at) ||
                util::contains_any(consequence, {"保证金", "所有", "全部"}) ||
                std::none_of(kBidNouns.begin(), kBidNouns.end(), [&](auto n) { return ts::contains(consequence, n); }))
                continue;
            if (sheet_invalidity(compact)) return std::nullopt;
            return std::string(w);
        }
    }
    return std::nullopt;
}

// The sentences of a text, as byte ranges: each ends after its stop (。；;！？ or a line feed).
std::vector<std::pair<std::size_t, std::size_t>> sentences(std::string_view t) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t from = 0;
    for (std::size_t i = 0; i < t.size();) {
        char32_t c = util::utf8_next(t, i);
        if (c == U'。' || c == U'；' || c == U';' || c == U'！' || c == U'？' || c == U'\n') {
            out.emplace_back(from, i);
            from = i;
        }
    }
    if (from < t.size()) out.emplace_back(from, t.size());
    return out;
}

// One veto sentence of a paragraph, `s` within `t`, as the item it makes: with what goes before it up
// to the last full stop when it only says the consequence ("…须提供原厂授权；否则，投标无效。") or its
// condition is too short to say what it is about ("…须提供原厂授权书。未提供的，视为无效报价。"), and
// without the field's label and value it opens with ("采购预算：人民币捌拾万元整（¥800,000.00），供应商报价
// 高于采购预算的，其报价无效" gives the sentence from 供应商 on).
std::string_view after_number(std::string_view s) {
    if (auto num = sx::read_numbering(s); num.scheme != sx::Scheme::None) return s.substr(std::min(num.title_at, s.size()));
    return s;
}

// An amount, a rate, or a figure that is no item's number ("78万元", "5%", "90天", "A包68万元"; never
// "1、投标人需…"), with no condition in it.
bool figure_value(std::string_view value) {
    bool figure = util::contains_any(value, {"元", "¥", "￥", "%", "％"}) ||
                  (!value.empty() && value.front() >= '0' && value.front() <= '9' &&
                   sx::read_numbering(value).scheme == sx::Scheme::None);
    return figure && !ts::contains(value, "的");
}

// Words that name a ceiling on the price: a unit price's, a lot's, a rate's or the total's.
bool names_ceiling(std::string_view s) {
    return util::contains_any(s, {"限价", "控制价", "上限", "拦标价", "最高价", "最高单价", "最高报价", "封顶"});
}

// `s` without the field's label and value it opens with: a label of up to sixteen characters and its
// colon, then a value of one or more figures with no condition, each up to a comma (each lot's amount
// goes, never the first alone); `s` itself when it opens otherwise. A ceiling's figures are the
// clause's own: a field that states a ceiling keeps them when what follows voids a price above it
// ("最高限价：单价最高限价…元/页…，超过单价最高限价的报价无效"), as no key fact carries a unit price's or a lot's.
std::string_view without_field_value(std::string_view s) {
    std::string_view lead = after_number(s);
    std::size_t colon = lead.find("：");
    if (colon == std::string_view::npos || ts::more_chars_than(lead.substr(0, colon), 16) ||
        util::contains_any(lead.substr(0, colon), {"，", "。", "的", ",", " "}))
        return s;
    std::string_view rest = lead.substr(colon + std::string_view("：").size());
    std::size_t cut = 0;
    for (std::size_t comma = rest.find("，"); comma != std::string_view::npos && figure_value(rest.substr(cut, comma - cut));
         comma = rest.find("，", cut))
        cut = comma + std::string_view("，").size();
    if (cut == 0) return s;
    std::string_view after = util::trim_ws(rest.substr(cut));
    if (names_ceiling(after) && names_ceiling(lead.substr(0, colon + std::string_view("：").size() + cut))) return s;
    // A condition that only points back at the figure ("超过的", "超出者") says nothing without it.
    if (!ts::more_chars_than(after.substr(0, std::min(after.find("的"), after.find("，"))), 3)) return s;
    // A value that opened a bracket the clause stands in ("…元（各包预算见下表，投标报价超过…的，投标无效）") leaves its close.
    auto count = [&](std::string_view mark) {
        std::size_t n = 0;
        for (std::size_t at = after.find(mark); at != std::string_view::npos; at = after.find(mark, at + mark.size())) ++n;
        return n;
    };
    for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"（", "）"}, {"(", ")"}})
        if (after.ends_with(close) && count(open) < count(close)) after = util::trim_ws(after.substr(0, after.size() - close.size()));
    return after;
}

std::string_view veto_sentence(std::string_view t, std::pair<std::size_t, std::size_t> s) {
    auto [from, to] = s;
    std::string_view own = util::trim_ws(t.substr(from, to - from));
    std::string_view lead = after_number(own);
    std::string_view condition = lead.substr(0, lead.find("的"));
    if (lead.starts_with("否") || lead.starts_with("违者") || !ts::more_chars_than(lead, 8) ||
        (condition.size() < lead.size() && !ts::more_chars_than(condition, 7))) {
        // Back over the sentence before to the full stop before that one.
        std::string_view before = util::trim_ws(t.substr(0, from));
        for (std::string_view stop : {"。", "；", ";", "！", "？"})
            if (before.ends_with(stop)) {
                before.remove_suffix(stop.size());
                break;
            }
        std::size_t stop = before.rfind("。");
        std::size_t begin = stop == std::string_view::npos ? 0 : stop + std::string_view("。").size();
        return without_field_value(util::trim_ws(t.substr(begin, to - begin)));
    }
    return without_field_value(own);
}

bool has_list_word(std::string_view t) {
    // It runs for every paragraph, up to three times. Every list word holds 一 or 下 (E4 B8 80, E4 B8 8B), and
    // the byte B8 in the middle of a character stands in few of them (U+4E00 to U+4E3F), so the text is searched
    // for that byte (memchr) and the words are compared only around the 一 and 下 it finds.
    struct Pivot {
        std::string_view word;
        std::size_t at;   // where the 一 or 下 stands in the word
        char last;        // its third byte
    };
    static const std::optional<std::vector<Pivot>> pivots = []() -> std::optional<std::vector<Pivot>> {
        std::vector<Pivot> out;
        for (auto w : kListWords) {
            bool held = false;
            for (std::size_t at = 0; at + 3 <= w.size(); at += 3)
                if (w.substr(at, 2) == "\xE4\xB8" && (w[at + 2] == '\x80' || w[at + 2] == '\x8B')) {
                    out.push_back({w, at, w[at + 2]});
                    held = true;
                }
            if (!held) return std::nullopt;  // a word without either: the whole scan below
        }
        return out;
    }();
    if (!pivots) {
        for (auto w : kListWords)
            if (t.find(w) != std::string_view::npos) return true;
        return false;
    }
    const char* data = t.data();
    for (std::size_t from = 1; from + 1 < t.size();) {
        const void* hit = std::memchr(data + from, 0xB8, t.size() - 1 - from);
        if (!hit) break;
        const std::size_t j = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        from = j + 1;
        if (data[j - 1] != '\xE4' || (data[j + 1] != '\x80' && data[j + 1] != '\x8B')) continue;
        const std::size_t c = j - 1;  // the character's first byte
        for (const auto& p : *pivots)
            if (p.last == data[j + 1] && c >= p.at && t.substr(c - p.at).starts_with(p.word)) return true;
    }
    return false;
}

bool fewer_chars_than(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (unsigned char b : s)
        if ((b & 0xC0) != 0x80 && ++count >= n) return false;
    return true;
}

bool ends_clause(std::string_view t) {
    t = util::trim_ws(t);
    for (std::string_view e : {"。", "；", ";", "：", ":", "！", "？"})
        if (t.ends_with(e)) return true;
    return false;
}

// The head as it goes before each item: up to its last colon, 80 characters at most.
std::string head_text(std::string_view t) {
    t = util::trim_ws(t);
    for (std::string_view c : {"：", ":"})
        if (t.ends_with(c)) t.remove_suffix(c.size());
    return truncate_chars(util::trim_ws(t), 80);
}

// A clause's condition without its consequence ("不满足采购需求中“★”号条款的；"): an
// item of a list whose head says what follows.
bool condition_only(std::string_view compact) {
    for (bool again = true; again;) {
        again = false;
        for (std::string_view end : {"；", ";", "。", "，", ","})
            if (compact.ends_with(end)) compact.remove_suffix(end.size()), again = true;
    }
    return compact.ends_with("的");
}

// A sentence about the marks, no clause of its own: it names ★ / ▲ without
// marking itself and says no more than what a mark means, how marked clauses
// are scored or answered ("标“★”的为实质性条款", "“▲”号条款每负偏离一项扣3分",
// "★号条款须在偏离表中逐条响应"). Invalidity it names keeps it a veto item
// ("不满足带“★”号条款的，投标无效").
bool about_marks(std::string_view compact, const Keyword* kw) {
    if (kw && std::string_view(kw->kind) != "substantive") return false;
    return mark_use(compact) == MarkUse::Names && !condition_only(compact) && !head_invalidity(compact);
}

// Every keyword of the table the text holds where it is meant (not denied, not a mark
// only named), each with its byte offset. Run only on a text already taken for an item.
std::vector<std::pair<const Keyword*, std::size_t>> keyword_hits(std::string_view compact) {
    std::vector<std::pair<const Keyword*, std::size_t>> hits;
    for (const auto& kw : kKeywords)
        for (std::size_t at = compact.find(kw.word); at != std::string_view::npos; at = compact.find(kw.word, at + 1))
            if (!negated_at(compact, at) && (std::string_view(kw.kind) != "star" || !names_mark_at(compact, at)))
                hits.emplace_back(&kw, at);
    return hits;
}

// The sentence of `compact` around byte `at`: from the last full stop before it to the next.
std::string_view sentence_at(std::string_view compact, std::size_t at) {
    std::size_t from = 0, to = compact.size();
    for (std::string_view stop : {"。", "；", ";", "！", "？"}) {
        std::size_t b = compact.rfind(stop, at);
        if (b != std::string_view::npos) from = std::max(from, b + stop.size());
        std::size_t e = compact.find(stop, at);
        if (e != std::string_view::npos) to = std::min(to, e);
    }
    return compact.substr(from, to > from ? to - from : 0);
}

// Whether the substantive keyword at `at` only qualifies the bidders or bids an act
// is done to ("所有实质性响应的供应商", "满足采购文件实质性响应要求的供应商中", "在满足实质性要求的前提下"),
// as against a requirement put on the bid ("投标人须实质性响应招标文件") or those who fail it
// ("未实质性响应…的供应商，不得进入…").
bool qualifies_bidders(std::string_view compact, std::size_t at, std::string_view word) {
    std::string_view before = compact.substr(0, at);
    if (util::contains_any(before.substr(clause_start(before)), {"未", "不", "没有", "无法", "非"})) return false;
    std::string_view rest = compact.substr(at + word.size());
    std::size_t cut = rest.size();
    for (std::string_view p : {"，", "。", "；", "：", ",", ";", ":"}) cut = std::min(cut, rest.find(p));
    rest = rest.substr(0, std::min(cut, std::size_t{36}));  // a dozen characters
    for (std::size_t d = rest.find("的"); d != std::string_view::npos; d = rest.find("的", d + 1)) {
        std::string_view after = rest.substr(d + std::string_view("的").size());
        for (std::string_view noun : {"供应商", "投标人", "响应人", "申请人", "竞标人", "报价人", "比选人", "磋商供应商", "谈判供应商",
                                      "投标文件", "响应文件", "投标", "响应", "报价", "单位", "前提", "基础"})
            if (after.starts_with(noun)) return true;
    }
    return false;
}

// The buyer's award and ranking: candidates named, offers ranked, a winner chosen or entrants admitted, final
// offers asked, the rule of award named ("成交原则", "报价最低者成交").
bool names_award(std::string_view compact) {
    return util::contains_any(compact, {"候选人", "成交供应商", "中标供应商", "成交人", "中标人", "最后报价", "最终报价", "排序", "排名",
                                        "由低到高", "由高到低", "从低到高", "从高到低", "基准价", "综合得分", "确定成交", "确定中标",
                                        "推荐成交", "推荐中标", "最低者成交", "最低者中标", "最低的成交", "成交原则", "中标原则",
                                        "确定入围", "入围供应商", "入围原则", "入围方法"});
}

// A sentence that says how the buyer proceeds with the bids that respond, not a case that voids
// one: the award rule of a negotiation or consultation ("从…实质性响应要求的供应商中，按照最后报价由低到高
// 的顺序提出成交候选人"), the call for final offers ("要求所有实质性响应的供应商…提交最后报价"). Its only
// keyword words are "实质性响应" and its kin, each qualifying the bidders, with no word of invalidity.
// `first` is the text's first keyword of the table: the cheap tests go before the look at every keyword.
bool award_procedure(std::string_view compact, const Keyword& first) {
    if (std::string_view(first.kind) != "substantive" || !names_award(compact) || ts::contains(compact, "否则") ||
        head_invalidity(compact))
        return false;
    for (const auto& [kw, at] : keyword_hits(compact))
        if (std::string_view(kw->kind) != "substantive" || !qualifies_bidders(compact, at, kw->word)) return false;
    return true;
}

// The procurement itself cancelled, not a bid: what happened in an earlier round of a re-tender
// ("本项目于…首次发布招标公告，因…不足三家，于…依法废标。…重新组织公开招标"), or what the buyer does
// when too few bid ("…供应商不足三家的，本标项作废标处理，重新组织采购"). Its only keyword words are
// 废标's (besides "实质性响应" qualifying the bidders); each sentence with one names the project or
// the count of bidders, or an earlier round; the text names the round before or the new one.
bool project_cancelled(std::string_view compact, const Keyword& first) {
    if (std::string_view(first.kind) != "substantive" && !ts::contains(first.word, "废标")) return false;
    auto earlier = [](std::string_view s) {
        return util::contains_any(s, {"首次发布", "首次招标", "首次公告", "首次采购", "首次开标", "第一次招标", "第一次公告", "第一次采购",
                                      "前次招标", "前次采购", "上次招标", "上一次招标", "上一轮", "原招标", "原采购"});
    };
    if (!earlier(compact) && !util::contains_any(compact, {"重新招标", "重新组织", "重新采购", "重新公开", "重新发布", "再次招标",
                                                           "再次组织", "二次招标", "重新开展", "重新进行", "变更采购方式"}))
        return false;
    bool cancelled = false;
    for (const auto& [kw, at] : keyword_hits(compact)) {
        if (std::string_view(kw->kind) == "substantive" && qualifies_bidders(compact, at, kw->word)) continue;
        if (!ts::contains(kw->word, "废标")) return false;
        cancelled = true;
        std::string_view s = sentence_at(compact, at);
        if (!earlier(s) && !util::contains_any(s, {"不足三家", "不足3家", "少于三家", "少于3家", "不足法定", "本项目", "该项目", "本标项",
                                                    "本标段", "本采购包", "本包", "本次招标", "本次采购", "采购活动", "采购任务",
                                                    "项目废标", "依法废标"}))
            return false;
    }
    return cancelled;
}

// Whether the word of invalidity at `at` (`len` bytes) only names an invalidity to say what follows
// from it, how far it reaches or what it is, instead of voiding a bid: the condition of another
// consequence ("投标人对某一包的投标无效的，不影响…", "投标被否决后，…", "作出否决投标的决定前，应…"), the voided
// bid as a party, a document or a circumstance ("被否决投标的投标人…", "无效投标的投标文件不予退还", "在投标被
// 拒绝的情况下"), the reason a reviewer records ("写明否决其投标的理由"), its reach ("…无效只对该包有效",
// "无效投标的认定仅限于该包") or its definition ("无效投标是指…"). What it voids is read past the bid's own
// nouns after the word ("无效投标的" reads as "的").
bool names_invalidity_at(std::string_view compact, std::size_t at, std::size_t len) {
    static constexpr std::array<std::string_view, 9> kStops = {"，", "。", "；", "：", ",", ";", ":", "！", "？"};
    std::string_view after = compact.substr(at + len);
    std::size_t end = after.size();
    for (auto stop : kStops) end = std::min(end, after.find(stop));
    std::string_view tail = after.substr(0, end);
    for (bool again = true; again;) {
        again = false;
        // "否决投标人的投标后" reads the keyword 否决投标 in "否决投标人": the bidder's bid is the bid's noun too.
        for (std::string_view noun : {"其", "投标文件", "响应文件", "投标书", "人的投标", "人投标", "投标", "响应", "报价", "竞标", "标",
                                      "处理", "成交", "中标", "资格"})
            if (tail.starts_with(noun)) {
                tail.remove_prefix(noun.size());
                again = true;
                break;
            }
    }
    // A finding still to be made, and what goes before it ("拟认定为响应文件无效的，应组织…陈述、澄清或申辩",
    // "采购人拟判定供应商响应无效的，应当书面告知…"): the review's procedure, no case.
    {
        std::string_view before = compact.substr(0, at);
        std::size_t intent = before.rfind("拟");
        if (intent != std::string_view::npos && intent >= clause_start(before) &&
            util::contains_any(before.substr(intent, 12), {"拟认定", "拟判定", "拟确定", "拟否决", "拟作", "拟按", "拟宣布", "拟视为"}))
            return true;
    }
    std::string_view next = end < after.size() ? after.substr(end) : std::string_view();
    const bool goes_on = next.starts_with("，") || next.starts_with(",");
    if (goes_on) next.remove_prefix(next.starts_with(",") ? 1 : std::string_view("，").size());
    // The condition of what the sentence goes on to say.
    if (!tail.empty() && goes_on && !next.empty() &&
        made_of(tail, {"的", "后", "时", "之后", "以后", "前", "之前", "以前", "决定"}))
        return true;
    if (tail.starts_with("的")) {
        std::string_view noun = tail.substr(std::string_view("的").size());
        for (std::string_view n : {"投标人", "供应商", "响应人", "申请人", "竞标人", "投标文件", "响应文件", "投标保证金", "保证金", "投标",
                                   "情况下", "情形下"})
            if (noun.starts_with(n)) return true;
    }
    // The reason a reviewer records or gives ("应当在评标报告中写明否决理由").
    if (std::string_view reason = tail.starts_with("的") ? tail.substr(std::string_view("的").size()) : tail;
        (reason.starts_with("理由") || reason.starts_with("原因")) &&
        util::contains_any(sentence_at(compact, at), {"写明", "说明", "注明", "载明", "告知", "通知", "记录", "记载"}))
        return true;
    static constexpr std::array<std::string_view, 9> kReach = {"只对", "仅对", "只限", "仅限", "只适用", "仅适用", "不影响",
                                                               "只影响", "仅影响"};
    if (std::any_of(kReach.begin(), kReach.end(), [&](auto w) { return ts::contains(tail, w); })) return true;
    // Its reach said in the next clause ("投标人在某一包投标无效，不影响其在其他包的评审"), the invalidity standing
    // in the sentence's first clause: after a condition ("…超过该包限价的，该包投标无效，不影响…") it is a case.
    if (tail.empty() && goes_on && std::any_of(kReach.begin(), kReach.end(), [&](auto w) { return next.starts_with(w); })) {
        std::string_view before = compact.substr(0, at);
        std::size_t sentence = 0;
        for (std::string_view stop : {"。", "；", "：", ";", ":", "！", "？"})
            if (std::size_t b = before.rfind(stop); b != std::string_view::npos) sentence = std::max(sentence, b + stop.size());
        if (clause_start(before) <= sentence) return true;
    }
    for (std::string_view d : {"是指", "系指", "指的是", "即指"})
        if (tail.starts_with(d) || (tail.empty() && goes_on && next.starts_with(d))) return true;
    return false;
}

// Whether the waiver keyword at `at` (`len` bytes) gives up a right, not the bid ("逾期未作陈述的，视为放弃该权利",
// "视为放弃质疑的权利", "视为放弃申辩").
bool waives_a_right_at(std::string_view compact, std::size_t at, std::size_t len) {
    std::string_view after = compact.substr(at + len);
    std::size_t end = after.size();
    for (std::string_view stop : {"，", "。", "；", "：", ",", ";", ":", "！", "？"}) end = std::min(end, after.find(stop));
    after = after.substr(0, end);
    return ts::contains(after, "权利") || ts::contains(after, "权力") ||
           util::contains_any(after.substr(0, 9), {"陈述", "申辩", "澄清", "质疑", "异议", "投诉", "听证"});
}

// A text that names invalidity without stating a case that voids a bid (see `names_invalidity_at`):
// every word of invalidity it holds, not denied nor of an award or a sheet, only names one, and
// nothing keeps the response out of the review or the contest ("…不得再参与本项目其他包的评审" is a
// case). A list's condition ("…在其他包中的投标被认定无效的；") is a case under its head.
bool names_invalidity_only(std::string_view compact) {
    if (condition_only(compact)) return false;
    bool named = false;
    for (std::string_view w : {"无效", "否决", "拒绝", "废标", "取消", "不予受理", "不予接受"})
        for (std::size_t at = compact.find(w); at != std::string_view::npos; at = compact.find(w, at + w.size())) {
            if (negated_at(compact, at) || voids_other(compact.substr(0, at))) continue;
            if (!names_invalidity_at(compact, at, w.size())) return false;
            named = true;
        }
    if (!named || review_exclusion(compact) ||
        util::contains_any(compact, {"不得参加", "不得参与", "不得进入", "不得再", "不再参加", "不再参与", "不再进入", "不再评审"}))
        return false;
    // A ★ mark, a substantive requirement or a waiver of the bid beside it is an item of its own kind; a right
    // given up after the hearing it names is not.
    const auto hits = keyword_hits(compact);
    return std::all_of(hits.begin(), hits.end(), [&](const auto& h) {
        const std::string_view kind = h.first->kind;
        return kind == "veto" || (kind == "waiver" && waives_a_right_at(compact, h.second, h.first->word.size()));
    });
}

// The bidder's own pledge in a form, in the first person: it accepts invalidity should its word prove untrue
// ("我方承诺：…如有虚假，自愿接受废标处理…", "…若声明不实，本公司愿意接受取消投标资格的处理"). The tender's cases are
// elsewhere; a pledge is what the bidder signs. Every word of invalidity in it is one the pledge accepts.
bool bidder_pledge(std::string_view compact) {
    if (!util::contains_any(compact, {"我方", "我公司", "本公司", "我单位", "本单位", "本人", "我司"})) return false;
    bool accepted = false;
    for (std::string_view w : {"无效", "否决", "废标", "取消", "拒绝"})
        for (std::size_t at = compact.find(w); at != std::string_view::npos; at = compact.find(w, at + w.size())) {
            if (negated_at(compact, at)) continue;
            std::string_view before = compact.substr(0, at);
            if (!util::contains_any(before.substr(clause_start(before)), {"自愿", "愿意", "同意接受", "甘愿"})) return false;
            accepted = true;
        }
    return accepted;
}

// What a fault costs in the score ("该项不得分", "酌情扣分", "该项得0分", "该业绩不计分").
bool names_score_loss(std::string_view compact) {
    return util::contains_any(compact, {"不得分", "扣分", "扣减", "得0分", "得零分", "计0分", "记0分", "计零分", "不计分", "不予计分",
                                        "不给分", "不加分", "分值为0", "按0分", "为0分"});
}

// Validity said to stand after a fault ("不影响其响应的有效性", "补正后不影响其投标有效性", "不影响其参加后续评审",
// "其比选申请仍然有效"): what 不影响 governs, up to its clause's end, is the response's validity or standing.
bool validity_stands(std::string_view compact) {
    constexpr std::string_view kNot = "不影响";
    for (std::size_t at = compact.find(kNot); at != std::string_view::npos; at = compact.find(kNot, at + kNot.size())) {
        std::string_view after = compact.substr(at + kNot.size(), 45);  // fifteen characters
        std::size_t end = after.size();
        for (std::string_view stop : {"，", "。", "；", "：", ",", ";", ":"}) end = std::min(end, after.find(stop));
        if (util::contains_any(after.substr(0, end), {"有效", "评审", "资格", "入围", "参加", "参与"})) return true;
    }
    return util::contains_any(compact, {"仍然有效", "仍为有效", "仍属有效", "依然有效", "仍有效"});
}

// A note on what a fault costs in the score, or that the response stays valid, not a case that voids it
// ("磋商小组按评分标准对实质性响应的供应商进行打分；供应商未提供评分证明材料的，该项不得分，不影响其响应的有效性",
// "非实质性要求每负偏离一项扣1分"): it names a score lost or validity standing, and nothing in it voids the
// response or keeps it out that is not denied: no word of invalidity, no veto keyword, no ★ / ▲ mark, no waiver,
// and its substantive words only qualify the bidders scored or are denied ("非实质性要求"). A scoring
// note beside a case ("…该项不得分；未提供营业执照的，其投标无效") stays the case's item.
bool score_note(std::string_view compact) {
    if (!names_score_loss(compact) && !validity_stands(compact)) return false;
    if (head_invalidity(compact) ||
        util::contains_any(compact, {"不得参加", "不得参与", "不得进入", "不得再", "不再参加", "不再参与", "不再进入", "不再评审"}))
        return false;
    for (const auto& [kw, at] : keyword_hits(compact)) {
        if (std::string_view(kw->kind) != "substantive") return false;
        if (!qualifies_bidders(compact, at, kw->word) && !compact.substr(0, at).ends_with("非")) return false;
    }
    return true;
}

// A section's title that only names the matter it holds, no case of its own ("二、投标无效的情形", "3.5 否决投标",
// "第二节 无效响应", "二、符合性审查及投标无效情形", "六、实质性要求响应表"): short, one phrase, made of the keyword
// table's words and the nouns such titles use. A clause under a ★ / ▲ mark is the item itself.
bool names_a_section(std::string_view v) {
    std::string_view title = util::trim_ws(after_number(v));
    if (ts::more_chars_than(title, 20) || util::contains_any(title, {"，", "。", "；", "：", ",", ";", ":", "！", "？"}) ||
        mark_use(title) == MarkUse::Marks)
        return false;
    // Read from the front, word by word: each a keyword, a word of invalidity or a noun of such titles.
    const std::string compact = without_white_space(title);
    std::string_view rest = compact;
    bool named = false;
    for (bool again = true; again && !rest.empty();) {
        again = false;
        for (const auto& kw : kKeywords)
            if (rest.starts_with(kw.word)) {
                rest.remove_prefix(kw.word.size());
                again = named = true;
                break;
            }
        for (std::string_view w : {"无效", "否决", "废标"})
            if (!again && rest.starts_with(w)) {
                rest.remove_prefix(w.size());
                again = named = true;
            }
        for (std::string_view w : {"情形", "情况", "条款", "事项", "内容", "条件", "标准", "规定", "认定", "处理", "说明", "须知", "响应表",
                                   "一览表", "审查", "符合性", "资格性", "资格", "实质性", "要求", "投标文件", "响应文件", "投标", "响应",
                                   "报价", "及其", "及", "和", "与", "、", "的", "其他", "有关", "相关", "主要", "表", "（", "）", "(", ")"})
            if (!again && rest.starts_with(w)) {
                rest.remove_prefix(w.size());
                again = true;
            }
    }
    return named && rest.empty();
}

// Why a text is no veto / ★ item (see `clause_rejection`). An item of a veto
// list (`alone` false) has its consequence in the head: naming the marks does
// not make it a sentence about them.
std::string_view rejection(std::string_view text, bool alone) {
    std::string t = sx::strip_heading_marks(util::trim_ws(text));
    std::string_view v = util::trim_ws(t);
    if (fewer_chars_than(v, 6)) return "fragment";
    if (is_contents_line(v) || has_leader_run(v)) return "contents";
    std::string compact = without_white_space(v);
    // A list head alone, or the end of one broken off ("会应当否决其投标："): its items are the clauses.
    if (compact.ends_with("：") || compact.ends_with(":")) return "fragment";
    if (names_a_section(v)) return "fragment";
    const Keyword* kw = find_keyword(compact);
    if (!kw && find_keyword(compact, true)) return "negated";
    if ((!kw || std::string_view(kw->kind) == "veto") && sheet_invalidity(compact)) return "other";
    if ((!kw || std::string_view(kw->kind) == "veto") && names_invalidity_only(compact)) return "limit";
    if (kw && std::string_view(kw->kind) == "waiver") {
        const auto hits = keyword_hits(compact);
        if (std::all_of(hits.begin(), hits.end(), [&](const auto& h) {
                return std::string_view(h.first->kind) == "waiver" && waives_a_right_at(compact, h.second, h.first->word.size());
            }))
            return "limit";
    }
    if ((!kw || std::string_view(kw->kind) == "veto") && bidder_pledge(compact)) return "pledge";
    if (alone && about_marks(compact, kw)) return "about";
    // A list's item has its consequence in the head: only a sentence standing alone is read for the buyer's procedure.
    if (alone && kw && (award_procedure(compact, *kw) || project_cancelled(compact, *kw))) return "procedure";
    if (alone && score_note(compact)) return "score";
    return {};
}

struct Scan {
    const sx::TenderStructure& st;
    std::vector<bool> used;
    std::vector<InvalidClause> out;
    std::unordered_set<std::string> seen;

    explicit Scan(const sx::TenderStructure& s) : st(s), used(s.blocks.size(), false) {}

    bool full() const { return out.size() >= 200; }

    void emit(const Keyword& kw, std::string_view mark, std::string text, std::string quote, std::uint32_t page,
              std::string head = {}) {
        if (full()) return;
        InvalidClause c;
        c.mark_kind = kw.kind;
        c.mark = std::string(mark);
        c.text = clause_excerpt(text, mark);
        c.quote = quote_window(quote, mark);
        c.page = page;
        c.head = std::move(head);
        if (seen.insert(compact_key(c.text)).second) out.push_back(std::move(c));
    }

    // An item of a list under `head`: stored under its own keyword, else under the head's.
    void emit_item(const std::string& head, const Keyword& kw, std::string_view mark, std::string_view text,
                   std::string quote, std::uint32_t page) {
        const Keyword* own = find_keyword(without_white_space(text));
        emit(own ? *own : kw, own ? std::string_view(own->word) : mark, head + "：" + std::string(text), std::move(quote), page,
             head);
    }

    // A paragraph, or a sentence of one, kept when it carries a clause keyword and is no rejected text. A
    // veto is kept as its sentences that void, each an item: the paragraph's other matter (a budget's
    // amount, a deposit's terms, the requirements before) is no part of it. A sentence that voids the bid
    // in the buyer's own words (`bid_invalidity`) is one too.
    void clause(std::string_view t, const std::string& quote, std::uint32_t page) {
        if (fewer_chars_than(t, 8) || star_without_text(t)) return;
        const std::string compact = without_white_space(t);
        auto kw = clause_keyword(compact);
        if (!kw && !util::contains_any(compact, {"无效", "否决", "拒绝"})) return;  // no word that could void
        if (kw && std::string_view(kw->first->kind) != "veto") {
            if (clause_rejection(t).empty()) emit(*kw->first, kw->second, std::string(t), piece_quote(quote, t), page);
            return;
        }
        if (kw && !clause_rejection(t).empty()) return;
        if (has_list_word(t) && semicolon_items(t, quote, page)) return;
        if (!veto_sentences(t, quote, page, kw) && kw) emit(*kw->first, kw->second, std::string(t), piece_quote(quote, t), page);
    }

    // A head inside a paragraph over cases parted by semicolons, with no number the list reader knows
    // ("…有下列情形之一的，按无效响应处理：一是…的；二是…的；三是…的。", "…其投标无效：未按规定密封的；…"): each
    // case an item with the head; the paragraph's sentences after the cases are read as clauses.
    bool semicolon_items(std::string_view t, const std::string& quote, std::uint32_t page) {
        for (std::size_t colon = t.find("："); colon != std::string_view::npos; colon = t.find("：", colon + 3)) {
            std::string_view head_part = t.substr(0, colon);
            if (!has_list_word(head_part)) continue;
            auto inv = invalidity_of_head(head_part);
            if (!inv) return false;
            std::size_t stop = t.find("。", colon);
            if (stop == std::string_view::npos) stop = t.size();
            std::string_view rest = t.substr(colon + 3, stop - colon - 3);
            std::vector<std::string_view> cases;
            for (std::size_t from = 0; from <= rest.size();) {
                std::size_t semi = std::min(rest.find("；", from), rest.find(";", from));
                std::string_view piece = util::trim_ws(rest.substr(from, semi == std::string_view::npos ? std::string_view::npos : semi - from));
                if (!piece.empty()) cases.push_back(piece);
                if (semi == std::string_view::npos) break;
                from = semi + (rest.substr(semi).starts_with(";") ? 1 : 3);
            }
            if (cases.size() < 2 || std::any_of(cases.begin(), cases.end(), [](auto c) { return fewer_chars_than(c, 4); }))
                return false;
            const std::string head = head_text(head_part);
            for (auto c : cases)
                if (rejection(c, false).empty()) emit_item(head, *inv->first, inv->second, c, piece_quote(quote, c), page);
            if (stop < t.size()) {
                std::string_view after = util::trim_ws(t.substr(stop + 3));
                if (!fewer_chars_than(after, 8)) veto_sentences(after, quote, page);
            }
            return true;
        }
        return false;
    }

    // Each sentence of `t` that voids the bid, as an item of its own (see `veto_sentence`); whether any did.
    // `whole` is the keyword of all of `t` when it passed the filter already: a text of one sentence is
    // not looked at twice.
    bool veto_sentences(std::string_view t, const std::string& quote, std::uint32_t page,
                        const std::optional<std::pair<const Keyword*, std::string>>& whole = std::nullopt) {
        bool any = false;
        const auto parts = sentences(t);
        for (auto range : parts) {
            std::optional<std::pair<const Keyword*, std::string>> kw = whole;
            if (parts.size() > 1 || !kw) {
                std::string compact = without_white_space(t.substr(range.first, range.second - range.first));
                kw = clause_keyword(compact);
                if (kw && std::string_view(kw->first->kind) != "veto") continue;
                if (!kw)
                    if (auto own = bid_invalidity(compact)) kw = std::make_pair(&kKeywords[2], *own);
            }
            if (!kw) continue;
            std::string_view item = veto_sentence(t, range);
            bool checked = whole && item.size() == util::trim_ws(t).size();
            if (fewer_chars_than(item, 8) || (!checked && !clause_rejection(item).empty())) continue;
            emit(*kw->first, kw->second, std::string(item), piece_quote(quote, item), page);
            any = true;
        }
        return any;
    }

    // A list written inside the paragraph `text` ("…之一的，投标无效：（1）…；（2）…。"), quoted by `quote` on `page`: each
    // item with the head, as a list of paragraphs gives them; an item that opens a list of its own gives
    // that list's items. Under a list's `outer` head (its keyword `kw`) the paragraph's head goes on from
    // the outer one and need not void anything itself ("（3）投标报价有下列情形之一的：a.…；b.…"); standing
    // alone, it must be a veto head. The paragraph's sentences after the list are read as clauses.
    bool inline_items(std::string_view text, const std::string& quote, std::uint32_t page, const std::string& outer,
                      const Keyword* kw, const std::string& mark, int depth) {
        auto il = sx::inline_list(text);
        if (!il) return false;
        std::string_view head_part = util::trim_ws(text.substr(0, il->head_end));
        auto inv = head_part.empty() ? std::nullopt : invalidity_of_head(head_part);
        if (outer.empty() ? !inv || !has_list_word(head_part)
                          : !head_part.empty() && !inv && !has_list_word(head_part) && !ends_clause(head_part))
            return false;
        // Items that number on in an item's paragraph ("（1）…；（2）…") stand under the outer head itself.
        std::string head = outer.empty() ? head_text(head_part) : head_part.empty() ? outer : outer + "：" + head_text(head_part);
        // Under an outer head, the paragraph's own word counts only when it is one of the keyword table.
        const bool own = inv && (outer.empty() || find_keyword(without_white_space(head_part)));
        const Keyword& use = own ? *inv->first : *kw;
        const std::string m = own ? inv->second : mark;
        for (const auto& [from, to] : il->items) {
            std::string_view item = util::trim_ws(text.substr(from, to - from));
            if (depth < 2 && inline_items(item, quote, page, head, &use, m, depth + 1)) continue;
            if (!rejection(item, false).empty()) continue;
            emit_item(head, use, m, item, piece_quote(quote, item), page);
        }
        if (depth == 0) clause(util::trim_ws(text.substr(il->end)), quote, page);
        return true;
    }

    // A veto list head: a list word and a word of invalidity, over items of its own.
    std::optional<std::pair<const Keyword*, std::string>> veto_head(std::size_t block) const {
        const auto& b = st.blocks[block];
        if (b.node < 0 || st.nodes[static_cast<std::size_t>(b.node)].children.empty() || !has_list_word(b.text))
            return std::nullopt;
        if (sx::list_items(st, b.node).empty()) return std::nullopt;
        return invalidity_of_head(b.text);
    }

    // A list head whose items are the rows of the table right under it: a head ending in a colon
    // ("…有下列情形之一的，作否决处理：" / "| 序号 | 否决情形 |" / "| 1 | 未按要求密封… |"), a heading that
    // says it in brackets ("二、符合性审查（以下任何一项不满足要求的，其投标无效）"), a sentence over the table
    // ("…出现下表任一情形的，作无效响应处理。"). Its list word is in its last sentence.
    std::optional<std::pair<const Keyword*, std::string>> table_veto_head(std::size_t block) const {
        const auto& b = st.blocks[block];
        if (b.table_row || b.contents || table_under(block) == 0) return std::nullopt;
        return head_over_rows(b.text);
    }

    // The first row of the table right under `block`, or past a caption between them ("表3-2 符合性审查表");
    // 0 when no table follows so.
    std::size_t table_under(std::size_t block) const {
        std::size_t k = block + 1;
        if (k < st.blocks.size()) {
            const auto& c = st.blocks[k];
            std::string_view t = util::trim_ws(c.text);
            bool caption = !cltable::is_row(st, k) && !c.contents && ts::contains(t, "表") && !ts::more_chars_than(t, 20) &&
                           (c.num.scheme == sx::Scheme::None || t.starts_with("表")) &&
                           !util::contains_any(t, {"。", "；", "：", ":", "，"});
            if (caption) ++k;
        }
        // A Word table, or a text's lines of tab-separated cells.
        return k < st.blocks.size() && cltable::is_row(st, k) ? k : 0;
    }

    // Whether a text heads the rows under it as a veto list: its last sentence has a list word (or 下表) and
    // a word of invalidity.
    std::optional<std::pair<const Keyword*, std::string>> head_over_rows(std::string_view text) const {
        auto parts = sentences(util::trim_ws(text));
        if (parts.empty()) return std::nullopt;
        std::string_view last = util::trim_ws(text);
        if (parts.size() > 1 && !ts::more_chars_than(last.substr(parts.back().first), 1)) parts.pop_back();  // a stop alone
        last = last.substr(parts.back().first);
        if (!has_list_word(last) && (!ts::contains(last, "下表") || figures_below(last))) return std::nullopt;
        return invalidity_of_head(last);
    }

    // Whether a sentence sends the reader to the table below for amounts, not for cases ("项目总预算：…（各包预算见
    // 下表，投标报价超过所投包预算的，投标无效）", "各分项最高单价详见下表"): the rows are figures the sentence's one case
    // measures against, and the sentence is that case.
    static bool figures_below(std::string_view sentence) {
        const std::string compact = without_white_space(sentence);
        for (std::size_t at = compact.find("下表"); at != std::string::npos; at = compact.find("下表", at + 1)) {
            std::string_view before = std::string_view(compact).substr(0, at);
            if (!before.ends_with("见") && !before.ends_with("如")) continue;
            if (util::contains_any(before.substr(clause_start(before)), {"预算", "限价", "控制价", "金额", "保证金", "单价", "价格", "费用",
                                                                         "费率", "数量"}))
                return true;
        }
        return false;
    }

    // A head after the table it voids ("以上任何一项不符合要求的，其投标无效。", "上述审查内容有一项不满足的，
    // 按无效投标处理"): it starts by pointing back, and it is no item itself.
    std::optional<std::pair<const Keyword*, std::string>> head_after_table(std::size_t block) const {
        const auto& b = st.blocks[block];
        if (b.contents || block == 0 || !st.blocks[block - 1].table_row) return std::nullopt;
        return head_pointing_back(b.text);
    }

    std::optional<std::pair<const Keyword*, std::string>> head_pointing_back(std::string_view text) const {
        std::string_view t = util::trim_ws(text);
        if (auto num = sx::read_numbering(t); num.scheme != sx::Scheme::None) t = t.substr(std::min(num.title_at, t.size()));
        // It points back at the rows one by one ("任何一项", "之一", "不满足"): "以上报价含运输费用…" is about the
        // table as a whole, and its rows are no cases.
        // What it points back with, after an opener at most ("凡有上述情形之一的", "出现以上任一情形的").
        std::size_t back = std::string_view::npos;
        for (std::string_view w : {"以上", "上述", "上表", "上列", "前述"})
            if (std::size_t at = t.substr(0, 18).find(w); at < back) back = at;
        if (back == std::string_view::npos ||
            !made_of(t.substr(0, back), {"凡", "如", "若", "有", "出现", "存在", "发生", "属"}) || ts::more_chars_than(t, 80) ||
            !util::contains_any(t, {"一项", "任一", "任何", "之一", "任意", "一条", "不满足", "不符合", "不具备"}))
            return std::nullopt;
        return invalidity_of_head(t);
    }

    // The last of the numbered paragraphs from `block` on that each say a condition only ("（1）…逾期送达的；"),
    // numbered on from 1 in one scheme, when the paragraph right after them is a head pointing back at them
    // one by one ("凡有上述情形之一的，不予评审。"); `block` when they are not so.
    std::size_t conditions_pointed_back(std::size_t block) const {
        const auto& first = st.blocks[block].num;
        if (first.scheme == sx::Scheme::None || first.scheme == sx::Scheme::Chapter || first.scheme == sx::Scheme::Attachment ||
            first.value() != 1)
            return block;
        auto condition = [&](std::size_t k) {
            const auto& b = st.blocks[k];
            return !b.table_row && !b.contents && !used[k] && fewer_chars_than(b.text, 201) &&
                   condition_only(util::trim_ws(b.text));
        };
        std::size_t last = block;
        while (last + 1 < st.blocks.size() && last - block < 30 && condition(last) &&
               st.blocks[last + 1].num.scheme == first.scheme && st.blocks[last + 1].num.value() == st.blocks[last].num.value() + 1)
            ++last;
        if (last == block || !condition(last) || last + 1 >= st.blocks.size()) return block;
        const auto& after = st.blocks[last + 1];
        if (used[last + 1] || after.table_row || after.contents || after.num.scheme != sx::Scheme::None) return block;
        return last;
    }

    // A list head over items that carry no number (a buyer's bullets lost, a one-column table a PDF
    // gives as lines): the paragraphs right under it that each end like a clause ("…的；", "…的。").
    std::size_t plain_items_after(std::size_t block) const {
        std::size_t k = block + 1;
        for (; k < st.blocks.size() && k - block <= 60; ++k) {
            const auto& b = st.blocks[k];
            if (b.table_row || b.contents || b.node >= 0 || b.num.scheme != sx::Scheme::None || fewer_chars_than(b.text, 4) ||
                !fewer_chars_than(b.text, 201))
                break;
            std::string_view t = util::trim_ws(b.text);
            for (std::string_view end : {"；", ";", "。", "，", ","})
                if (t.ends_with(end)) t.remove_suffix(end.size());
            if (!t.ends_with("的")) break;
        }
        return k - block - 1;
    }

    std::optional<std::pair<const Keyword*, std::string>> plain_veto_head(std::size_t block) const {
        const auto& b = st.blocks[block];
        if (b.table_row || !has_list_word(b.text) || (b.node >= 0 && !sx::list_items(st, b.node).empty())) return std::nullopt;
        std::string_view t = util::trim_ws(b.text);
        if ((!t.ends_with("：") && !t.ends_with(":")) || plain_items_after(block) < 2) return std::nullopt;
        return invalidity_of_head(b.text);
    }

    std::optional<std::pair<const Keyword*, std::string>> invalidity_of_head(std::string_view text) const {
        std::string compact = without_white_space(text);
        if (sheet_invalidity(compact)) return std::nullopt;
        if (const Keyword* kw = find_keyword(compact); kw && std::string_view(kw->kind) != "star") {
            if (ts::contains(kw->word, "废标") && calls_off_procurement(compact)) return std::nullopt;
            return std::make_pair(kw, std::string(kw->word));
        }
        if (auto w = head_invalidity(compact)) return std::make_pair(&kKeywords[2], *w);  // a veto
        return std::nullopt;
    }

    // Every item of the run under `node`, with `head`; an item that heads a run of
    // its own gives that run's items instead ("1.技术资信标…未通过的情形：" / "（1）…").
    void list(int node, const std::string& head, const Keyword* kw, const std::string& mark, int depth) {
        for (int item : sx::list_items(st, node)) {
            const auto& n = st.nodes[static_cast<std::size_t>(item)];
            std::size_t b = n.block;
            for (std::size_t k = b; k < n.title_end && k < used.size(); ++k) used[k] = true;
            // An item written on in the next paragraph (its sentence not ended) takes that paragraph too.
            std::string text = st.blocks[b].text;
            for (std::size_t k = b + 1, more = 0; k < st.blocks.size() && more < 3 && !ends_clause(text); ++k, ++more) {
                const auto& next = st.blocks[k];
                if (next.owner != item || next.node >= 0 || next.contents || next.cells > 1) break;
                text += next.text;
                used[k] = true;
            }
            if (depth < 3 && inline_items(text, sx::block_quote(st, b), st.blocks[b].page, head, kw, mark, depth)) continue;
            // An item over sub-items of its own ("（3）投标报价有下列情形之一的：" / "a.…" "b.…"): each
            // sub-item is a case of its own; under an item that voids nothing itself, with both heads.
            const bool colon = text.ends_with("：") || text.ends_with(":");
            if (depth < 3 && !sx::list_items(st, item).empty() &&
                (colon || veto_head(b) || (has_list_word(text) && !ends_clause(text)))) {
                auto inner = veto_head(b);
                std::string own_head = inner ? head_text(text) : head + "：" + head_text(text);
                list(item, own_head, inner ? inner->first : kw, inner ? inner->second : mark, depth + 1);
                continue;
            }
            if (!rejection(text, false).empty() && !colon) continue;
            emit_item(head, *kw, mark, text, sx::block_quote(st, b), st.blocks[b].page);
        }
    }

    // The rows of the table under a list head, each an item with the head (cltable::row_cases): its
    // condition without the row's number or category; column heads and rows that do not apply give none.
    void table_list(std::size_t first, std::size_t end, const std::string& head, const Keyword* kw, const std::string& mark) {
        for (std::size_t b = first; b < end; ++b) used[b] = true;
        for (const auto& rc : cltable::row_cases(st, first, end)) {
            if (full()) break;
            // A row whose cell lists cases of its own ("（1）…；（2）…"): each is a case under the head.
            if (inline_items(rc.text, rc.quote, st.blocks[rc.block].page, head, kw, mark, 1)) continue;
            if (fewer_chars_than(rc.text, 4) || !rejection(rc.text, false).empty()) continue;
            emit_item(head, *kw, mark, rc.text, piece_quote(rc.quote, rc.text), st.blocks[rc.block].page);
        }
    }

    std::size_t table_end(std::size_t first) const { return cltable::rows_end(st, first); }

    // A head in a row's last cell over rows numbered 1, 2, 3… in their first cell: each row a case.
    bool numbered_rows_under(std::size_t b) {
        const auto cells = cltable::cells_of(st, b);
        if (cells.empty()) return false;
        std::string_view head = util::trim_ws(cells.back());
        if ((!head.ends_with("：") && !head.ends_with(":")) || !has_list_word(head)) return false;
        auto inv = invalidity_of_head(head);
        const std::size_t end = inv ? cltable::numbered_rows_end(st, b + 1) : b + 1;
        if (end == b + 1) return false;
        used[b] = true;
        table_list(b + 1, end, head_text(head), inv->first, inv->second);
        return true;
    }

    // The procurement itself called off ("本次政府采购活动中，出现下列情况之一的，应予以废标："): its grounds void no bid.
    static bool calls_off_procurement(std::string_view compact) {
        return util::contains_any(compact, {"采购活动", "招标活动", "本次采购", "本次招标"}) &&
               !util::contains_any(compact, {"投标文件", "响应文件", "投标人", "供应商", "其投标", "其响应"});
    }

    // A list inside a column of a data sheet whose head voids the bid (cltable::cell_list): each item with
    // the head, its items running on in the rows under it and past a page break; whether there was one.
    // The grounds for calling the procurement off are read and give none.
    bool cell_list(std::size_t b) {
        auto cl = cltable::cell_list(st, b);
        if (!cl) return numbered_rows_under(b);
        if (!has_list_word(cl->head)) return false;
        auto inv = invalidity_of_head(cl->head);
        if (!inv && ts::contains(cl->head, "废标") && calls_off_procurement(without_white_space(cl->head)))
            for (std::size_t k : cl->rows) used[k] = true;
        if (!inv) return used[b];
        const std::string head = head_text(cl->head);
        for (std::size_t k : cl->rows) used[k] = true;
        for (const auto& item : cl->items) {
            if (full()) break;
            const std::uint32_t page = st.blocks[item.block].page;
            if (inline_items(item.text, item.quote, page, head, inv->first, inv->second, 1)) continue;
            if (!rejection(item.text, false).empty()) continue;
            emit_item(head, *inv->first, inv->second, item.text, piece_quote(item.quote, item.text), page);
        }
        return true;
    }

    // The last of the numbered paragraphs right after `b` whose numbers run on in one scheme, or `b`.
    std::size_t numbered_on(std::size_t b) const {
        std::size_t last = b;
        for (std::size_t k = b + 1; k < st.blocks.size() && k - b <= 20; ++k) {
            const auto& n = st.blocks[k].num;
            if (st.blocks[k].table_row || st.blocks[k].contents || n.scheme == sx::Scheme::None ||
                n.scheme == sx::Scheme::Chapter || n.scheme == sx::Scheme::Attachment ||
                (k > b + 1 && (n.scheme != st.blocks[b + 1].num.scheme || n.value() != st.blocks[k - 1].num.value() + 1)))
                break;
            last = k;
        }
        return last;
    }

    // The quote of a run of blocks on one page: their lines as they stand.
    std::string joined_quote(std::size_t first, std::size_t last) const {
        std::string q = sx::block_quote(st, first);
        for (std::size_t k = first + 1; k <= last; ++k) {
            if (st.blocks[k].page != st.blocks[first].page || st.blocks[k].table_row ||
                st.blocks[k].first != st.blocks[k - 1].end)
                break;
            q += "\n" + sx::block_quote(st, k);
        }
        return q;
    }

    // A row whose cell numbers cases on under a label that voids ("无效投标情形 | （1）…；（2）…；（3）…"): each
    // case with the row's other cells (its number left out) as the head. A label of requirements
    // ("报价要求（实质性要求） | 1.…2.…") keeps its row one clause.
    bool labelled_list(const sx::Block& blk) {
        const std::vector<std::string> cells = sx::row_cells(st.lines[blk.first].text);
        for (std::size_t k = 0; k < cells.size() && cells.size() > 1; ++k) {
            auto il = sx::inline_list(cells[k]);
            if (!il || !util::trim_ws(std::string_view(cells[k]).substr(0, il->head_end)).empty()) continue;
            std::string label;
            for (std::size_t o = 0; o < cells.size(); ++o)
                if (o != k && sx::read_numbering(cells[o] + "、").scheme == sx::Scheme::None)
                    label += (label.empty() ? "" : " ") + cells[o];
            auto lk = invalidity_of_head(label);
            if (lk && std::string_view(lk->first->kind) == "veto" && inline_items(cells[k], cells[k], blk.page, label, lk->first, lk->second, 0)) return true;
        }
        return false;
    }

    void table_row(std::size_t b) {
        const auto& blk = st.blocks[b];
        // A cell that writes a veto list in its paragraph gives its items ("无效投标 | 有下列情形之一的，投标无效：（1）…").
        if (has_list_word(blk.text)) {
            bool listed = false;
            for (const auto& c : sx::row_cells(st.lines[blk.first].text))
                listed = (has_list_word(c) && inline_items(c, c, blk.page, {}, nullptr, {}, 0)) || listed;
            if (listed) return;
        }
        std::string compact = without_white_space(blk.text);
        auto kw = clause_keyword(compact);
        if ((kw || util::contains_any(compact, {"无效", "否决", "拒绝"})) && labelled_list(blk)) return;
        // The row's cells as written: a quote is cut from one of them, never from the row's label and cell joined.
        const std::vector<std::string> cells = sx::row_cells(st.lines[blk.first].text);
        if (!kw && util::contains_any(compact, {"无效", "否决", "拒绝"})) {
            // A cell that voids the bid in the buyer's own words: its sentences that do.
            for (const auto& c : cells) veto_sentences(c, c, blk.page);
            return;
        }
        if (!kw || (std::string_view(kw->first->kind) == "veto" && sheet_invalidity(compact))) return;
        auto quote_of = [&](std::string_view word) {
            for (const auto& c : cells)
                if (ts::contains(without_white_space(c), word)) return c;
            return cells.empty() ? std::string() : cells.back();
        };
        if (cells.size() > 1 && !fewer_chars_than(blk.text, 241)) {
            std::string label;
            for (std::size_t k = 0; k + 1 < cells.size(); ++k) label += (k ? " " : "") + cells[k];
            for (auto& [page, piece] : split_long_clauses({{blk.page, blk.text}}, {{0, label}})) {
                std::string pc = without_white_space(piece);
                auto found = clause_keyword(pc);
                const Keyword* pk = found ? found->first : nullptr;
                if (!pk || (std::string_view(pk->kind) == "veto" && sheet_invalidity(pc)) || about_marks(pc, pk)) continue;
                std::string_view body = piece;
                std::string prefix = label + "：";
                if (!label.empty() && body.starts_with(prefix)) body.remove_prefix(prefix.size());
                std::string q = quote_of(found->second);
                std::size_t at = q.find(std::string(util::trim_ws(body)).substr(0, 12));
                emit(*pk, found->second, piece, at == std::string::npos ? q : q.substr(at), page);
            }
            return;
        }
        if (!clause_rejection(blk.text).empty()) return;
        emit(*kw->first, kw->second, blk.text, quote_of(kw->second), blk.page);
    }

    void run() {
        const std::size_t n = st.blocks.size();
        for (std::size_t b = 0; b < n && !full(); ++b) {
            if (used[b]) continue;
            const auto& blk = st.blocks[b];
            if (blk.contents) continue;
            if (blk.table_row && has_list_word(blk.text) && cell_list(b)) continue;
            if (!blk.table_row)
                if (std::size_t last = conditions_pointed_back(b); last > b)
                    if (auto head = head_pointing_back(st.blocks[last + 1].text)) {
                        const std::string words = head_text(st.blocks[last + 1].text);
                        for (std::size_t k = b; k <= last + 1; ++k) used[k] = true;
                        for (std::size_t k = b; k <= last; ++k)
                            if (rejection(st.blocks[k].text, false).empty())
                                emit_item(words, *head->first, head->second, st.blocks[k].text, sx::block_quote(st, k), st.blocks[k].page);
                        continue;
                    }
            // A head over a caption and a table takes the rows, not the caption numbered as its item ("表7 …").
            const bool captioned = table_under(b) == b + 2 && table_veto_head(b);
            if (auto head = veto_head(b); head && !captioned) {
                used[b] = true;
                list(blk.node, head_text(blk.text), head->first, head->second, 0);
                continue;
            }
            // A sentence over the table of the amounts it measures against: the sentence is the case, the rows are
            // figures ("…（各包预算见下表，投标报价超过所投包预算的，投标无效）").
            if (!blk.table_row && !blk.contents && table_under(b) && figures_below(blk.text)) {
                used[b] = true;
                std::string_view t = util::trim_ws(blk.text);
                for (std::string_view colon : {"：", ":"})
                    if (t.ends_with(colon)) t.remove_suffix(colon.size());
                veto_sentences(t, sx::block_quote(st, b), blk.page);
                continue;
            }
            if (auto head = table_veto_head(b)) {
                std::size_t first = table_under(b);
                for (std::size_t k = b; k < first; ++k) used[k] = true;
                table_list(first, table_end(first), head_text(blk.text), head->first, head->second);
                continue;
            }
            if (blk.table_row && (b == 0 || !st.blocks[b - 1].table_row)) {
                std::size_t end = table_end(b);
                if (end < n && !used[end] && !st.blocks[end].table_row)
                    if (auto head = head_after_table(end)) {
                        used[end] = true;
                        table_list(b, end, head_text(st.blocks[end].text), head->first, head->second);
                        continue;
                    }
                // The head as a row of the table, one cell across it: its first row over the cases, or its
                // last row after them ("| 以上任何一项不满足的，其投标无效 |").
                if (end - b >= 3 && blk.cells == 1)
                    if (auto head = head_over_rows(blk.text)) {
                        used[b] = true;
                        table_list(b + 1, end, head_text(blk.text), head->first, head->second);
                        continue;
                    }
                if (end - b >= 3 && st.blocks[end - 1].cells == 1)
                    if (auto head = head_pointing_back(st.blocks[end - 1].text)) {
                        used[end - 1] = true;
                        table_list(b, end - 1, head_text(st.blocks[end - 1].text), head->first, head->second);
                        continue;
                    }
            }
            if (auto head = plain_veto_head(b)) {
                used[b] = true;
                std::string head_words = head_text(blk.text);
                for (std::size_t k = b + 1, n = plain_items_after(b); k <= b + n && !full(); ++k) {
                    used[k] = true;
                    const std::string& text = st.blocks[k].text;
                    if (!rejection(text, false).empty()) continue;
                    emit_item(head_words, *head->first, head->second, text, sx::block_quote(st, k), st.blocks[k].page);
                }
                continue;
            }
            if (blk.cells > 1) {
                table_row(b);
                continue;
            }
            std::string_view t = util::trim_ws(blk.text);
            // A ★ / ▲ heading with its clause on the lines under it ("▲1.投标报价" / "本次招标涉及费用包括…").
            if (blk.star && !names_mark_at(t, 0) && fewer_chars_than(t, 31) && !ts::contains(t, "。") && b + 1 < n) {
                const auto& next = st.blocks[b + 1];
                if (!next.contents && !next.star && next.cells <= 1 && next.num.scheme == sx::Scheme::None &&
                    next.node < 0 && !fewer_chars_than(next.text, 8)) {
                    used[b + 1] = true;
                    const Keyword& star = ts::contains(t, "★") ? kKeywords[0] : kKeywords[1];
                    // A mark and a number alone ("★4.") run on into the clause; a title takes it after a colon.
                    std::string joined = std::string(t) + (star_without_text(t) ? "" : "：") + next.text;
                    emit(star, star.word, joined, joined_quote(b, b + 1), blk.page);
                    continue;
                }
            }
            if (has_list_word(t)) {
                if (inline_items(t, sx::block_quote(st, b), blk.page, {}, nullptr, {}, 0)) continue;
                // A PDF line that begins with one of the list's numbers starts a paragraph of its own: the
                // numbered paragraphs that go on with the numbering are the rest of the list.
                if (std::size_t last = numbered_on(b); last > b) {
                    std::string joined(t);
                    for (std::size_t k = b + 1; k <= last; ++k) joined += "\n" + st.blocks[k].text;
                    if (inline_items(joined, joined_quote(b, last), blk.page, {}, nullptr, {}, 0)) {
                        for (std::size_t k = b + 1; k <= last; ++k) used[k] = true;
                        continue;
                    }
                }
            }
            clause(t, sx::block_quote(st, b), blk.page);
        }
    }
};

}  // namespace

std::string_view clause_rejection(std::string_view text) { return rejection(text, true); }

std::vector<InvalidClause> scan_invalid_clauses(const structure::TenderStructure& st) {
    Scan s(st);
    s.run();
    return std::move(s.out);
}

std::vector<InvalidClause> scan_invalid_clauses(const extract::ExtractedDoc& doc) {
    return scan_invalid_clauses(structure::read_structure(doc));
}

}  // namespace telka_desktop_lib::store::rules
