#include "store/formtpl/blank_words.hpp"

#include "util/han.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl::blank_words {

using M = BlankMeaning;

bool is_underscore(char32_t c) { return c == U'_' || c == U'＿'; }
bool is_gap_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000' || c == 0xA0; }
bool is_open(char32_t c) { return c == U'（' || c == U'('; }
bool is_close(char32_t c) { return c == U'）' || c == U')'; }
// Hints some buyers write in square or lenticular brackets ("【投标人名称】",
// "〔供应商名称〕", "[姓名]"); labels keep them as text.
bool is_square_open(char32_t c) { return c == U'【' || c == U'〔' || c == U'[' || c == U'［' || c == U'〖'; }
bool is_square_close(char32_t c) { return c == U'】' || c == U'〕' || c == U']' || c == U'］' || c == U'〗'; }

namespace {
bool is_ascii_alnum(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
}  // namespace
bool is_colon(char32_t c) { return c == U'：' || c == U':'; }

// The character before byte `i` of `s` (0 at the start).
char32_t char_before(std::string_view s, std::size_t i) {
    if (i == 0) return 0;
    std::size_t at = i - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return util::utf8_next(s, at);
}

// A blank drawn as a placeholder instead of a line: 
// "×××" / "XXX" / "ＸＸＸ", "〇〇〇", "□□□", a dotted or leader run ("…………", "．．．．",
// "······", "......"). Answers its length in bytes at `i`, 0 when the text there is
// none: a "×" between figures, a checkbox "□" before its option, the "〇" of a year,
// "XXX" inside a Latin word or code, an ellipsis that closes a clause ("等……。").
std::size_t placeholder_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    std::size_t j = i;
    const char32_t c = util::utf8_next(s, j);
    auto same = [c](char32_t d) {
        if (c == U'…' || c == U'⋯') return d == U'…' || d == U'⋯';
        if (c == U'X' || c == U'x') return d == U'X' || d == U'x';
        return d == c;
    };
    std::size_t n = 1, end = j;
    while (end < s.size()) {
        std::size_t k = end;
        if (!same(util::utf8_next(s, k))) break;
        end = k;
        ++n;
    }
    // The marks on either side, past any white space drawn with the placeholder.
    std::size_t from = i;
    char32_t prev = char_before(s, from);
    while (prev != 0 && is_gap_space(prev)) {
        do --from;
        while (from > 0 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80);
        prev = char_before(s, from);
    }
    char32_t next = 0;
    for (std::size_t k = end; k < s.size();) {
        next = util::utf8_next(s, k);
        if (!is_gap_space(next)) break;
        next = 0;
    }
    switch (c) {
        case U'×':
        case U'Ｘ':
        case U'ｘ': return n >= 2 && !is_ascii_alnum(prev) && !is_ascii_alnum(next) ? end - i : 0;
        case U'X':
        case U'x': {
            // "ABC-XXX", "91330100MA2XXXXX1X": part of a Latin word or a code.
            auto latin = [](char32_t d) { return is_ascii_alnum(d) || d == U'-' || d == U'_' || d == U'/' || d == U'.'; };
            return n >= 3 && !latin(prev) && !latin(next) ? end - i : 0;
        }
        case U'〇':
        case U'○': {
            // "二〇〇〇年" is a year, "〇〇〇〇年〇〇月" a date the bidder writes by hand.
            const bool numeral = prev != 0 && std::u32string_view(U"一二三四五六七八九十零").find(prev) != std::u32string_view::npos;
            return n >= 2 && !numeral && next != U'年' && next != U'月' && next != U'日' ? end - i : 0;
        }
        case U'□': return n >= 2 ? end - i : 0;
        case U'．':
        case U'·':
        case U'・': return n >= 3 ? end - i : 0;
        case U'.': return n >= 4 && !is_ascii_alnum(prev) ? end - i : 0;
        case U'…':
        case U'⋯': {
            if (n >= 4) return end - i;
            if (n < 2) return 0;
            // "致：……", "现委托……（姓名）", "参加……的投标": a blank; "等……。" an ellipsis.
            const bool blank = is_colon(prev) || is_open(next) || is_square_open(next) || (util::is_han_any(prev) && util::is_han_any(next) && next != U'等');
            return blank && prev != U'等' ? end - i : 0;
        }
        default: return 0;
    }
}

// A table cell with nothing written in it, or only a drawn blank (underscores, spaces, tabs, a placeholder).
bool blank_cell(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = placeholder_at(s, i)) {
            i += n;
            continue;
        }
        const char32_t c = util::utf8_next(s, i);
        if (!is_underscore(c) && !is_gap_space(c)) return false;
    }
    return true;
}

// A cell's own drawn blank: three underscores in a row.
bool draws_blank(std::string_view s) { return util::contains(s, "___") || util::contains(s, "＿＿＿"); }

bool ends_with_colon(std::string_view s) { return s.ends_with(":") || s.ends_with("："); }
bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (s.starts_with(w)) return true;
    return false;
}
bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (s.ends_with(w)) return true;
    return false;
}

std::string_view drop_colons(std::string_view s) {
    for (;;) {
        if (s.ends_with(":")) s.remove_suffix(1);
        else if (s.ends_with("：")) s.remove_suffix(std::string_view("：").size());
        else return s;
    }
}

// A bracketed note with its brackets removed and its blanks squeezed out.
std::string bare_note(std::string_view note) {
    std::string s = util::remove_white_space(note);
    for (std::string_view b : {"（", "(", "【", "〔", "[", "［", "〖"})
        if (s.starts_with(b)) {
            s.erase(0, b.size());
            break;
        }
    for (std::string_view b : {"）", ")", "】", "〕", "]", "］", "〗"})
        if (s.ends_with(b)) {
            s.resize(s.size() - b.size());
            break;
        }
    return s;
}

// Text with every bracketed note removed.
std::string without_notes(std::string_view s) {
    std::string out;
    int depth = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t c = util::utf8_next(s, i);
        if (is_open(c)) ++depth;
        else if (is_close(c) && depth > 0) --depth;
        else if (depth == 0) out.append(s.substr(at, i - at));
    }
    return out;
}

// ---- the words of hints and labels ------------------------------------------------

namespace {
// The bidder as each kind of procurement calls it; a word of the procurement's
// kind may stand before it ("比选申请人", "磋商供应商", "投标申请人").
const std::initializer_list<std::string_view> kBidderWords = {
    "投标人", "供应商", "响应人", "竞标人", "磋商人", "申请人", "报价人", "承诺人", "投标单位", "响应单位",
    "投标方", "应答人", "参选人", "参选单位", "报价单位", "竞价人", "竞租人", "竞买人", "承租人", "承租方", "申请单位",
    "报名单位", "应聘人", "应聘单位", "应聘方", "社会资本方"};
const std::initializer_list<std::string_view> kProcurementKinds = {"竞争性磋商", "竞争性谈判", "比选", "磋商", "谈判",
                                                                       "询价", "投标", "响应", "遴选", "参选",
                                                                       "竞价", "竞租", "竞买", "承租", "选聘"};
// The buyer as each kind of procurement calls it (比选人 runs a selection, its
// bidder is the 比选申请人; 询价人 runs an inquiry; a lease's 出租方 lets the
// premises its 竞租人 / 承租人 bids for; a concession's 实施机构 grants it).
const std::initializer_list<std::string_view> kPurchaserWords = {"采购人", "采购单位", "招标人", "招标单位", "采购方",
                                                                     "业主",   "比选人",   "询价人", "询价单位",
                                                                     "出租方", "出租人",   "招租方", "招租人", "出租单位",
                                                                     "选聘单位", "选聘人", "实施机构"};

// The acts a bidder is named for: it bids, answers a call, applies, quotes,
// competes, takes the lease or the contract, supplies, invests.
const std::initializer_list<std::string_view> kRespondingActs = {
    "投标", "应征", "应聘", "应答", "应选", "应募", "应标", "响应", "参选", "参赛", "参展", "竞标", "竞租", "竞买", "竞价",
    "竞聘", "竞选", "竞拍", "竞投", "竞得", "报价", "报名", "申请", "申报", "承租", "承包", "承揽", "承建", "承运", "承保",
    "承销", "承诺", "供应", "供货", "受让", "买受", "投资", "磋商", "参与"};
// The acts a buyer is named for: it tenders, buys, calls for, recruits, selects, lets, sells.
const std::initializer_list<std::string_view> kBuyingActs = {"招标", "招募", "招租", "招商", "招聘", "采购", "征集", "比选",
                                                                 "询比价", "询价", "询比", "遴选", "选聘", "出租", "出让", "转让",
                                                                 "发包"};
// The nouns a party's word ends with, and for each the characters that, right
// after it, make it part of another word ("人民币", "方案", "商务").
struct PartyNoun {
    std::string_view noun;
    std::u32string_view not_before;
};
constexpr PartyNoun kPartyNouns[] = {{"单位", U""},
                                     {"银行", U""},
                                     {"机构", U""},
                                     {"企业", U""},
                                     {"人", U"民员数士才口力工身格次均选事物类群证像"},
                                     {"方", U"案式法面向可能为便针位圆形言剂块正米舱格框"},
                                     {"商", U"务业标场铺定议讨量榷户圈贸店"},
                                     {"者", U""}};
// Acts whose party only some nouns name: a 服务单位 or a 合作单位 in a record of
// past work is the client or the partner (a 合作方 or 合作银行 is the one sought);
// the funds placed are the bank's to hold.
struct NarrowAct {
    std::string_view act;
    std::initializer_list<std::string_view> nouns;
};
const NarrowAct kNarrowActs[] = {{"中介服务", {"商", "方", "机构"}},
                                 {"服务", {"商", "方", "机构"}},
                                 {"中介", {"机构"}},
                                 {"合作", {"方", "银行"}},
                                 {"存放", {"银行"}}};

// The length of the party's noun at byte `i` of `s` when one stands there and
// ends its word; 0 otherwise.
std::size_t noun_at(std::string_view s, std::size_t i, std::initializer_list<std::string_view> only = {}) {
    for (const auto& n : kPartyNouns) {
        if (!s.substr(i).starts_with(n.noun)) continue;
        if (only.size() > 0 && std::find(only.begin(), only.end(), n.noun) == only.end()) continue;
        std::size_t end = i + n.noun.size();
        // "出租方法定代表人": the party's 法定代表人, no 方法.
        if (end < s.size() && !n.not_before.empty() && !starts_with_any(s.substr(end), {"法定", "法人"})) {
            std::size_t k = end;
            if (n.not_before.find(util::utf8_next(s, k)) != std::u32string_view::npos) return 0;
        }
        return n.noun.size();
    }
    return 0;
}

// An act then a noun at byte `i` ("应征" + "人"); the longest such word's length.
std::size_t act_word_at(std::string_view s, std::size_t i, std::initializer_list<std::string_view> acts) {
    const std::string_view rest = s.substr(i);
    for (auto a : acts)
        if (rest.starts_with(a))
            if (const std::size_t n = noun_at(s, i + a.size())) return a.size() + n;
    return 0;
}

std::size_t listed_word_at(std::string_view s, std::size_t i, std::initializer_list<std::string_view> words) {
    const std::string_view rest = s.substr(i);
    std::size_t best = 0;
    for (auto w : words)
        if (w.size() > best && rest.starts_with(w)) {
            // A listed word ends where its noun would ("投标方式" is no 投标方, "申请人员" no 申请人).
            const std::size_t tail = w.ends_with("人") || w.ends_with("方") ? w.size() - 3 : w.size();
            if (tail == w.size() || noun_at(s, i + tail) == 3) best = w.size();
        }
    return best;
}
}  // namespace

std::size_t bidder_word_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    // "采购代理服务机构" is the agency, not a party that serves.
    if (s.substr(0, i).ends_with("代理")) return 0;
    std::size_t best = listed_word_at(s, i, kBidderWords);
    std::size_t at = i;
    // "意向合作方", "意向投资人": the party the buyer hopes to sign with.
    if (s.substr(i).starts_with("意向")) at += std::string_view("意向").size();
    if (const std::size_t n = act_word_at(s, at, kRespondingActs)) best = std::max(best, at - i + n);
    const std::string_view rest = s.substr(at);
    for (const auto& n : kNarrowActs)
        if (rest.starts_with(n.act)) {
            // After 意向 any party's noun: "意向合作单位".
            const std::size_t len = at > i ? noun_at(s, at + n.act.size()) : noun_at(s, at + n.act.size(), n.nouns);
            if (len > 0) best = std::max(best, at - i + n.act.size() + len);
        }
    return best;
}

std::size_t buyer_word_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    std::size_t best = listed_word_at(s, i, kPurchaserWords);
    const std::string_view rest = s.substr(i);
    for (auto a : kBuyingActs)
        if (rest.starts_with(a))
            if (const std::size_t n = noun_at(s, i + a.size(), {"人", "方", "单位"})) best = std::max(best, a.size() + n);
    return best;
}

namespace {
template <typename At>
bool has_word(std::string_view s, At at) {
    for (std::size_t i = 0; i < s.size();) {
        if (at(s, i) > 0) return true;
        util::utf8_next(s, i);
    }
    return false;
}
}  // namespace

bool has_bidder_word(std::string_view s) { return has_word(s, bidder_word_at); }
bool has_buyer_word(std::string_view s) { return has_word(s, buyer_word_at); }

bool ends_with_bidder_word(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t n = bidder_word_at(s, i); n > 0 && i + n == s.size()) return true;
        util::utf8_next(s, i);
    }
    return false;
}

// A procurement's own word for the one who represents the bidder in it
// ("投标代表", "谈判代表") is the authorised agent too.
const std::initializer_list<std::string_view> kAgentWords = {"被授权人", "被授权代表", "授权代表人", "授权代表", "全权代表",
                                                                 "授权代理人", "委托代理人", "授权委托人",
                                                                 "被委托人", "受委托人", "受托人", "代理人",
                                                                 "投标代表", "谈判代表", "磋商代表", "响应代表",
                                                                 "签字代表", "签署代表"};

std::size_t agent_word_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    const std::string_view rest = s.substr(i);
    std::size_t best = 0;
    for (auto w : kAgentWords)
        if (w.size() > best && rest.starts_with(w)) best = w.size();
    // "投标方代表", "供应商代表人": the bidder's own word and 代表 (a head count, "代表人数", is none).
    if (const std::size_t b = bidder_word_at(s, i); b > 0 && rest.substr(b).starts_with("代表") &&
        !rest.substr(b).starts_with("代表人数") && !rest.substr(b).starts_with("代表处")) {
        const std::size_t n = b + std::string_view("代表").size();
        best = std::max(best, rest.substr(n).starts_with("人") ? n + std::string_view("人").size() : n);
    }
    // "应答代表", "报价代表", "竞买代表人": the one who represents the bidder in its act.
    for (auto a : kRespondingActs)
        if (rest.starts_with(a) && rest.substr(a.size()).starts_with("代表")) {
            const std::size_t n = a.size() + std::string_view("代表").size();
            best = std::max(best, rest.substr(n).starts_with("人") ? n + std::string_view("人").size() : n);
        }
    return best;
}

bool has_agent_word(std::string_view s) { return has_word(s, agent_word_at); }

const std::initializer_list<std::string_view> kLegalWords = {"法定代表人", "法人代表", "单位负责人", "首席合伙人",
                                                                 "执行事务合伙人", "主任会计师"};
const std::initializer_list<std::string_view> kHeadPosts = {"院长", "校长", "理事长", "社长", "行长", "总经理", "董事长",
                                                                "所长", "主任", "站长", "馆长", "会长", "厂长", "合伙人"};
const std::initializer_list<std::string_view> kSelfWords = {
    "我方", "我单位", "本单位", "我公司", "本公司", "我企业", "本企业", "我机构", "本机构", "我行", "本行",
    "我所", "本所", "我院", "本院", "我校", "本校", "我中心", "本中心", "我社", "本社"};

bool names_head_title(std::string_view words) {
    const std::string w = util::remove_white_space(words);
    for (auto t : kLegalWords)
        if (w == t) return true;
    return w == "负责人" || w == "主要负责人";
}

bool ends_with_self_word(std::string_view s) { return ends_with_any(s, kSelfWords); }

bool starts_with_verb_and_self(std::string_view s, std::initializer_list<std::string_view> verbs) {
    for (std::string_view v : verbs)
        if (s.starts_with(v) && starts_with_any(s.substr(v.size()), kSelfWords)) return true;
    return false;
}

bool grant_follows(std::string_view s) {
    for (std::string_view mark : {"，", ","})
        if (s.starts_with(mark)) {
            s.remove_prefix(mark.size());
            break;
        }
    return starts_with_any(s, {"现授权", "兹授权", "特授权", "授权", "现委托", "兹委托", "特委托", "委托"});
}

std::string_view certified_post(std::string_view title) {
    const std::string t = util::remove_white_space(title);
    if (util::contains_any(t, {"授权", "委托"})) return {};
    std::size_t cut = t.find("身份证明");
    if (cut == std::string::npos) cut = t.find("证明书");
    if (cut == std::string::npos) return {};
    std::string_view before = std::string_view(t).substr(0, cut);
    if (before.ends_with("的")) before.remove_suffix(std::string_view("的").size());
    for (std::string_view post : kHeadPosts) {
        if (!before.ends_with(post)) continue;
        const std::string_view pre = before.substr(0, before.size() - post.size());
        // The title alone, after its number ("附件3", "（二）"), or with the bidder's word before it;
        // "副院长", "项目主任" are someone else.
        if (pre.empty() || !util::is_han_any(char_before(pre, pre.size())) || ends_with_bidder_word(pre) || ends_with_self_word(pre) ||
            pre.ends_with("单位"))
            for (std::string_view p : kHeadPosts)
                if (p == post) return p;  // the list's own storage, not the title's
    }
    return {};
}
// The project's number as each kind of procurement labels it; a certificate's,
// a licence's or a contract's number (证书编号, 许可证编号, 合同编号) is none of them.
const std::initializer_list<std::string_view> kProjectNumbers = {
    "采购编号", "项目编号", "招标编号", "比选编号", "磋商编号", "谈判编号", "询价编号", "询比价编号", "征集编号", "遴选编号",
    "竞价编号", "招标文件编号", "采购文件编号", "磋商文件编号", "谈判文件编号", "招租编号", "竞租编号", "挂牌编号",
    "出租编号", "招募编号", "比价编号", "询比编号", "选聘编号"};
// Names of parties that are not the bidder: a subcontractor, a joint member, a maker.
const std::initializer_list<std::string_view> kOtherParties = {"分包", "联合体", "制造商", "生产厂", "厂家",
                                                                   "制造厂", "担保人", "担保机构", "担保单位", "保证人"};

namespace {
// Words that ask about parties related to the bidder, not the bidder itself:
// "我方单位负责人同时为下列单位的负责人", "关联企业情况（…为同一人或者存在控股、管理关系的
// 不同单位）". The bidder's own people and names are no answer there.
const std::initializer_list<std::string_view> kRelatedParties = {
    "下列单位", "以下单位", "其他单位", "不同单位", "关联", "控股", "管理关系", "同一人", "其他供应商", "不同供应商",
    "其他投标人", "不同投标人"};
}  // namespace
bool asks_for_others(std::string_view words) { return util::contains_any(words, kRelatedParties); }

// An address that is not the bidder's: where the goods go or the work is done,
// the premises let or sold, or the buyer's (a lessor's included).
bool names_other_place(std::string_view key) {
    return !has_bidder_word(key) &&
           (util::contains_any(key, {"交货", "收货", "送货", "供货", "项目", "服务", "施工", "安装", "实施", "工程", "邮寄", "代理",
                                     "标的", "租赁", "房屋", "商铺", "场地", "出让", "转让"}) ||
            has_buyer_word(key));
}

bool names_purchaser(std::string_view key) {
    return has_buyer_word(key) && !util::contains(key, "代理");
}

namespace {
// A bidder's word with the procurement's kind before it left out ("比选申请人名称"
// → "申请人名称"); the words as they are when no bidder word follows the kind.
// The bidder's act may stand there as well ("报价供应商名称", "应答供应商全称", "竞标供应商"): the
// party that quotes is the supplier.
std::string_view without_kind(std::string_view s) {
    for (auto k : kProcurementKinds)
        if (s.starts_with(k) && bidder_word_prefix(s.substr(k.size())) > 0) return s.substr(k.size());
    for (auto a : kRespondingActs)
        if (s.starts_with(a) && listed_word_at(s, a.size(), kBidderWords) > 0) return s.substr(a.size());
    return s;
}
}  // namespace
bool names_agency(std::string_view key) {
    return util::contains_any(key, {"代理机构", "招标机构", "集中采购机构"}) || key.ends_with("代理");
}

// The bidder company's name asked for by a label's words (notes removed).
bool names_company(std::string_view key) {
    if (util::contains_any(key, kOtherParties)) return false;
    const bool named = util::contains(key, "名称") || util::contains(key, "全称");
    if (named && (has_bidder_word(key) || util::contains_any(key, {"单位", "企业", "公司"})))
        return true;
    return key == "授权单位" || key == "所在单位";
}

bool is_bidder_word(std::string_view key) {
    const std::string_view bare = without_kind(key);
    return (!key.empty() && bidder_word_prefix(key) == key.size()) || (!bare.empty() && bidder_word_prefix(bare) == bare.size());
}

// "负责人", "主要负责人", "投标人负责人": the head of the bidding unit (a branch office is led
// by its 负责人, as a company by its legal representative). A role's head ("项目负责人",
// "技术负责人", "采购人负责人") is someone else.
bool names_unit_head(std::string_view key) {
    const std::size_t at = key.find("负责人");
    if (at == std::string_view::npos || key.find("负责人", at + 1) != std::string_view::npos) return false;
    std::string_view head = key.substr(0, at);
    if (head.ends_with("的")) head.remove_suffix(std::string_view("的").size());
    if (head.ends_with("主要")) head.remove_suffix(std::string_view("主要").size());
    if (head.empty() || has_buyer_word(head) || util::contains_any(head, kOtherParties)) return head.empty();
    if (is_bidder_word(head)) return true;
    for (std::string_view w : {"单位", "企业", "公司", "我单位", "本单位", "我公司", "本公司", "分支机构", "机构", "投标机构"})
        if (head == w) return true;
    return false;
}

// Where "…的负责人", "…主要负责人" names the head of the unit the words before it
// name (the unit's blank, its hint, the bidder's word): npos for a role's head
// ("项目负责人", "本项目的负责人", "技术负责人").
std::size_t unit_head_at(std::string_view a) {
    for (std::size_t k = a.find("负责人"); k != std::string_view::npos; k = a.find("负责人", k + 1)) {
        std::string_view head = a.substr(0, k);
        if (head.ends_with("主要")) head.remove_suffix(std::string_view("主要").size());
        if (head.ends_with("的")) head.remove_suffix(std::string_view("的").size());
        // "（投标银行名称）的负责人": the hint names the unit.
        if (head.ends_with("）") || head.ends_with(")")) {
            const std::size_t wide = head.rfind("（"), narrow = head.rfind("(");
            const std::size_t open = wide == std::string_view::npos     ? narrow
                                     : narrow == std::string_view::npos ? wide
                                                                        : std::max(wide, narrow);
            if (open == std::string_view::npos) continue;
            const auto parts = hint_parts(bare_note(head.substr(open)));
            if (parts.size() == 1 && parts[0].meaning == M::CompanyName) return k;
            continue;
        }
        // "系____的负责人" (its blank left out of the words), "系我行的负责人".
        if (head == "系" || head == "是" || head == "为") return k;
        if (ends_with_self_word(head) || ends_with_bidder_word(head)) return k;
    }
    return std::string_view::npos;
}

bool names_a_title(std::string_view words) {
    std::string_view w = words;
    for (std::string_view alt : {"或者", "或", "即"})
        if (w.starts_with(alt)) {
            w.remove_prefix(alt.size());
            break;
        }
    if (w.empty()) return false;
    for (auto l : kLegalWords)
        if (w == l) return true;
    if (w == "负责人" || w == "主要负责人") return true;
    return agent_word_prefix(w) == w.size() || bidder_word_prefix(w) == w.size() || buyer_word_prefix(w) == w.size();
}

bool ends_with_title(std::string_view s) {
    // A title is a few characters long: only the last eight are looked at.
    std::size_t at = s.size(), n = 0;
    while (at > 0 && n < 8) {
        --at;
        while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
        ++n;
        if (n >= 2 && names_a_title(s.substr(at)) && !starts_with_any(s.substr(at), {"或", "即"})) return true;
    }
    return false;
}

// A label naming a party that is not the bidder ("分包人名称", "制造商", "联合体成员单位").
bool names_other_party(std::string_view key) {
    return util::contains_any(key, kOtherParties) &&
           (util::contains_any(key, {"名称", "全称", "单位"}) || ends_with_any(key, {"人", "商", "方", "厂", "家"}));
}

// Where another party's details are asked for (a subcontracting or a joint
// form, a maker's table), its address, people and names are not the bidder's:
// only words that name the bidder ask for the company's values there.
BlankMeaning for_the_bidder(BlankMeaning m, std::string_view words, bool other_party) {
    if (!other_party || has_bidder_word(words)) return m;
    switch (m) {
        case M::CompanyName:
        case M::CreditCode:
        case M::Address:
        case M::LegalRep:
        case M::LegalPost:
        case M::Agent:
        case M::AgentPost:
        case M::AgentId:
        case M::PersonDetail:
        case M::ProjectLeader: return M::OtherParty;
        default: return m;
    }
}

namespace {
// The unit's head by either of its titles ("法定代表人或负责人姓名", "法定代表人或
// 主要负责人", "负责人或法定代表人姓名"): his name, asked once.
bool heads_either_way(std::string_view s) {
    const std::size_t at = s.find("或");
    if (at == std::string_view::npos || at == 0) return false;
    std::string_view left = s.substr(0, at), right = s.substr(at + std::string_view("或").size());
    if (right.ends_with("姓名")) right.remove_suffix(std::string_view("姓名").size());
    if (left.ends_with("姓名")) left.remove_suffix(std::string_view("姓名").size());
    auto head = [](std::string_view w) {
        for (auto l : kLegalWords)
            if (w == l) return true;
        return w == "负责人" || w == "主要负责人";
    };
    return head(left) && head(right) && left != right;
}
}  // namespace

HintPart hint_word(std::string_view w) {
    std::string s = util::replace_all(w, "的", "");
    // "填写投标人名称", "投标人全称并加盖公章": what to write and, after it, the seal that goes beside it.
    for (std::string_view verb : {"请填写", "请填入", "填写", "填入", "请填", "填"})
        if (s.starts_with(verb) && s.size() > verb.size()) {
            s.erase(0, verb.size());
            break;
        }
    for (std::string_view seal : {"并加盖单位公章", "并加盖单位章", "并加盖公章", "并盖单位章", "并盖公章", "并盖章"})
        if (s.ends_with(seal) && s.size() > seal.size()) {
            s.resize(s.size() - seal.size());
            break;
        }
    // "供应商法定代表人姓名", "投标人授权代表姓名": the bidder's own people, named with the bidder's word.
    if (const std::string_view rest = without_kind(s); const std::size_t w = bidder_word_prefix(rest))
        if (starts_with_any(rest.substr(w), kLegalWords) || agent_word_prefix(rest.substr(w)) > 0) s = std::string(rest.substr(w));
    if (s.empty()) return {};
    if (s == "姓名" || s == "全名") return {M::Other, true, false};
    if (s == "职务" || s == "职位") return {M::Other, false, true};
    // The 签字代表 who signs for the bidder is a person to name; any other 签 asks for a signature.
    const std::string unsigned_words = util::replace_all(util::replace_all(s, "签字代表", ""), "签署代表", "");
    if (util::contains_any(s, kOtherParties) || asks_for_others(s) || util::contains_any(unsigned_words, {"签", "盖章", "公章"}))
        return {};
    auto stem_of = [](std::string_view word, std::initializer_list<std::string_view> heads,
                      std::initializer_list<std::string_view> tails) {
        for (auto h : heads)
            if (word.starts_with(h)) {
                std::string_view rest = word.substr(h.size());
                for (auto t : tails)
                    if (rest == t) return true;
            }
        return false;
    };
    auto stem = [&](std::initializer_list<std::string_view> heads, std::initializer_list<std::string_view> tails) {
        return stem_of(s, heads, tails);
    };
    // The international tenders' 招标机构 and a 集中采购机构 run the procurement as an agency does.
    if (stem({"采购代理机构", "招标代理机构", "代理机构", "采购代理", "招标代理", "招标机构", "集中采购机构"}, {"", "名称", "全称"}))
        return {M::Agency};
    // A party's word, then one of the fields asked of it ("应征人" + "名称").
    auto party_then = [](std::string_view word, std::size_t len, std::initializer_list<std::string_view> tails) {
        if (len == 0) return false;
        for (auto t : tails)
            if (word.substr(len) == t) return true;
        return false;
    };
    if (party_then(s, buyer_word_prefix(s), {"", "名称", "全称", "单位名称"})) return {M::Purchaser};
    if (stem({"项目", "采购项目", "招标项目", "比选项目", "磋商项目", "谈判项目", "询价项目", "选聘项目", "工程", "招标", "采购"},
             {"名称", "全称"}))
        return {M::ProjectName};
    // "集中招标项目名称", "本次采购项目名称": the project's name with the procedure's words before it.
    if (stem({"集中招标", "集中采购", "公开招标", "本次招标", "本次采购", "本招标", "本采购", "本", "本次", "所投", "拟投"},
             {"项目名称", "项目全称", "工程名称"}))
        return {M::ProjectName};
    if (stem({"项目", "采购项目", "招标项目", "比选项目", "磋商项目", "谈判项目", "询价项目", "采购", "招标", "比选", "磋商",
              "谈判", "询价", "询比价", "征集", "遴选", "竞价", "招标文件", "采购文件", "磋商文件", "谈判文件", "招租", "竞租",
              "挂牌", "出租", "招募", "比价", "询比", "选聘", "选聘项目"},
             {"编号", "代码"}))
        return {M::ProjectCode};
    if (stem(kLegalWords, {"", "姓名"}) || heads_either_way(s)) return {M::LegalRep};
    if (stem({"项目负责人", "项目经理", "拟派项目负责人", "拟派项目经理"}, {"姓名"})) return {M::ProjectLeader};
    // "（负责人姓名）", "（主要负责人职务）": the unit's head; a bare "（主要负责人）" after
    // "…的负责人" only says which head is meant.
    if (names_unit_head(s)) {
        if (ends_with_any(s, {"职务", "职位"})) return {M::LegalPost};
        if (s.ends_with("姓名")) return {M::LegalRep};
    }
    if (party_then(s, agent_word_prefix(s), {"", "姓名"})) return {M::Agent};
    // "【代理人职务】", "（法定代表人职务）": the post with its person named.
    if (party_then(s, agent_word_prefix(s), {"职务", "职位"})) return {M::AgentPost};
    if (stem(kLegalWords, {"职务", "职位"})) return {M::LegalPost};
    if (s == "统一社会信用代码" || s == "社会信用代码") return {M::CreditCode};
    if (stem({"", "单位", "公司", "注册", "通讯", "通信", "法定", "投标人", "供应商", "联系", "办公", "详细", "单位注册", "公司注册",
              "企业", "企业注册"},
             {"地址"}) ||
        stem({"", "单位", "公司", "企业", "注册"}, {"住所", "住所地"}) ||
        stem({"", "单位", "公司", "企业"}, {"注册地", "注册所在地"}) ||
        party_then(without_kind(s), bidder_word_prefix(without_kind(s)), {"地址", "住所", "注册地址", "通讯地址", "联系地址"}))
        return {M::Address};
    if (party_then(without_kind(s), bidder_word_prefix(without_kind(s)), {"", "名称", "全称"}) ||
        stem({"单位", "企业", "公司"}, {"名称", "全称"}))
        return {M::CompanyName};
    return {};
}

// A seal asked for in a note ("（盖章）", "（盖单位公章或电子签章）"), not a signature.
bool seal_note(std::string_view note) {
    return util::contains(note, "章") && !util::contains_any(note, {"签字", "签名"});
}

namespace {
// "采购人或采购代理机构名称", "招标人/招标代理机构": the letter goes to either party, the
// purchaser when known, else the agency.
HintPart either_party(std::string_view part) {
    for (std::string_view sep : {"或", "/"}) {
        const std::size_t at = part.find(sep);
        if (at == std::string_view::npos || at == 0) continue;
        const HintPart a = hint_word(part.substr(0, at));
        HintPart b = hint_word(part.substr(at + sep.size()));
        // "采购人或代理机构名称": the second names its kind only.
        if (b.meaning == M::Other) b = hint_word(std::string("采购") + std::string(part.substr(at + sep.size())));
        const bool pa = a.meaning == M::Purchaser || a.meaning == M::Agency;
        const bool pb = b.meaning == M::Purchaser || b.meaning == M::Agency;
        if (pa && pb && a.meaning != b.meaning) return {M::Addressee};
    }
    return {};
}
}  // namespace

namespace {
// A field's head: its words without what they ask of it ("项目名称" → "项目",
// "授权代表姓名" → "授权代表").
std::string_view field_head(std::string_view word) {
    for (std::string_view tail : {"名称", "全称", "姓名"})
        if (word.ends_with(tail) && word.size() > tail.size()) return word.substr(0, word.size() - tail.size());
    return {};
}

// A field after another that names only what is asked ("编号" after "项目名称"):
// read with the first one's head; none when that says nothing either.
HintPart field_after(std::string_view word, std::string_view before) {
    HintPart p = hint_word(word);
    if (p.known() || before.empty()) return p;
    const std::string_view head = field_head(before);
    if (head.empty()) return {};
    return hint_word(std::string(head) + std::string(word));
}

// "项目名称及编号", "被授权人姓名和职务", "投标人名称与地址": two fields in one part,
// both known ("项目名称" and "项目" + "编号"); or, with no conjunction, a bare field
// after the part before it ("项目名称、编号"). Empty when either is no fill word.
std::vector<HintPart> joined_fields(std::string_view part, std::string_view before) {
    for (std::string_view conj : {"以及", "及", "和", "与"}) {
        const std::size_t at = part.find(conj);
        if (at == std::string_view::npos || at == 0 || at + conj.size() >= part.size()) continue;
        const std::string_view left = part.substr(0, at), right = part.substr(at + conj.size());
        const HintPart a = hint_word(left);
        if (!a.known()) continue;
        const HintPart b = field_after(right, left);
        if (!b.known() || (a.post && b.post)) continue;
        return {a, b};
    }
    const HintPart alone = field_after(part, before);
    if (alone.known() && !before.empty()) return {alone};
    return {};
}
}  // namespace

// A hint's words, split at "、" and "，" (a person and his post, a purchaser and
// the project); alternatives written with "/" take the first known one.
namespace {
// "法定代表人（负责人）姓名", "投标人名称（全称）": a bracket nested in a hint holds the title's
// alternative or says the name is full, and the hint is read without it. Any other bracket
// there ("附件（一）", "项目名称（第一包）") is words the hint does not ask: "" for no hint.
std::string without_asides(std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t c = util::utf8_next(s, i);
        if (is_close(c)) return {};
        if (!is_open(c)) {
            out.append(s, at, i - at);
            continue;
        }
        std::size_t k = i;
        while (k < s.size()) {
            const std::size_t m = k;
            const char32_t d = util::utf8_next(s, k);
            if (is_open(d)) return {};
            if (is_close(d)) {
                const std::string_view inner = std::string_view(s).substr(i, m - i);
                if (!names_a_title(inner) && inner != "全称" && inner != "全名") return {};
                i = k;
                break;
            }
        }
        if (k >= s.size() && i != k) return {};
    }
    return out;
}
}  // namespace

namespace {
// A lot's field named by its word ("包号", "标段", "标包号", "合同段编号", "采购包").
bool is_lot_field(std::string_view part) {
    std::string_view p = part;
    for (std::string_view head : {"采购", "招标", "所投", "投标"})
        if (p.starts_with(head)) {
            p.remove_prefix(head.size());
            break;
        }
    for (std::string_view w : {"标段", "标包", "包件", "合同段", "批次", "分包", "包"})
        if (p.starts_with(w)) {
            const std::string_view rest = p.substr(w.size());
            return rest.empty() || rest == "号" || rest == "名称" || rest == "编号" || rest == "序号";
        }
    return false;
}
}  // namespace

std::vector<HintPart> hint_parts(std::string_view hint) {
    std::string s = util::remove_white_space(hint);
    if (util::contains_any(s, {"（", "(", "）", ")"})) s = without_asides(std::move(s));
    for (std::string_view sep : {"，", ",", "；"}) s = util::replace_all(s, sep, "、");
    std::vector<HintPart> out;
    std::string prev;  // the part before, whose head a bare field after it shares
    std::size_t at = 0;
    for (;;) {
        std::size_t cut = s.find("、", at);
        std::string_view part = std::string_view(s).substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        HintPart found = either_party(part);
        std::size_t a = 0;
        for (; !found.known();) {
            std::size_t slash = part.find('/', a);
            HintPart p = hint_word(part.substr(a, slash == std::string_view::npos ? std::string_view::npos : slash - a));
            if (p.known()) {
                found = p;
                break;
            }
            if (slash == std::string_view::npos) break;
            a = slash + 1;
        }
        // "项目名称及编号", "姓名和职务", "项目名称、编号": two fields joined, the second named
        // by its own words or by the head the first one gave it ("项目" + "编号").
        if (!found.known()) {
            const std::vector<HintPart> pair = joined_fields(part, prev);
            if (!pair.empty()) {
                out.insert(out.end(), pair.begin(), pair.end());
                prev = std::string(part);
                if (cut == std::string::npos) break;
                at = cut + std::string_view("、").size();
                continue;
            }
        }
        // The seal asked for beside a name ("单位名称，盖章") is no word of the blank's own.
        const bool seal = !found.known() && seal_note(part) && !util::contains(part, "签") && util::utf8_length(part) <= 8;
        // "（项目名称、项目编号、包号）": the lot's field beside the project's, its words kept.
        if (!found.known() && !seal && !out.empty() && is_lot_field(part)) {
            HintPart lot;
            lot.lot = true;
            lot.words = std::string(part);
            out.push_back(std::move(lot));
            prev = std::string(part);
            if (cut == std::string::npos) break;
            at = cut + std::string_view("、").size();
            continue;
        }
        if (!found.known() && !seal) return {};
        if (!seal) out.push_back(found);
        prev = std::string(part);
        if (cut == std::string::npos) break;
        at = cut + std::string_view("、").size();
    }
    // A post alone, or a name alone, asks for nobody in particular here; the
    // words around decide a bare 姓名.
    if (out.empty() || (out.size() == 1 && out[0].post)) return {};
    return out;
}

}  // namespace telka_desktop_lib::store::formtpl::blank_words
