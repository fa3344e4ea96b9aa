#include "store/formtpl/blanks.hpp"

#include <algorithm>

#include "store/formtpl/blank_words.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

using namespace blank_words;

namespace {

constexpr std::string_view kTenBlanks = "__________";
constexpr std::string_view kSixBlanks = "______";
constexpr std::string_view kWideSpace = "\u3000\u3000";

using M = BlankMeaning;
using O = BlankOutcome;

}  // namespace

// The pieces of a line, named (not anonymous) since the line filler, a friend of
// FormFiller, holds them.
namespace line_pieces {

enum class Kind : std::uint8_t { Text, Gap, Note, Value };

struct Piece {
    Kind kind = Kind::Text;
    std::string text;            // as the form writes it (a Value: the blank it replaced)
    std::string out = {};        // a Value's written text
    M gap_meaning = M::Other;    // a Gap's meaning from the words around it; a Value's, what it was asked for
    bool recorded = false;       // a Gap already in the record (its meaning known, no value)
    bool filled = false;         // a Value holding a value (not a blank left)
    bool drawn = false;          // a Gap drawn as a line or a placeholder, not as white space alone
    bool placeholder = false;    // a Gap drawn as a placeholder ("×××", "…………", "【机构名称】")
    std::string open, close;     // the brackets a Gap is drawn in ("（          ）"): kept around what is written
    std::size_t at = 0;          // where it stands in the line's text with its blanks left out
    std::size_t span = 0;        // how much of that text it takes (a blank: none)
};

// The words in square brackets that stand for a blank: a field's name ("机构名称",
// "信用代码", "代理人职务"), or any short words where a label asks for its value
// ("日期：【年月日】"); a number, Latin letters or a note ("【附件1】", "【注】",
// "【此处粘贴营业执照】") are text.
bool square_placeholder(std::string_view words, bool after_label) {
    const std::size_t n = util::utf8_length(words);
    if (n == 0 || n > 12) return false;
    for (std::size_t i = 0; i < words.size();)
        if (!is_han(util::utf8_next(words, i))) return false;
    if (after_label) return true;
    return ends_with_any(words, {"名称", "全称", "姓名", "名字", "编号", "代码", "地址", "住所", "职务", "职位", "电话",
                                 "号码", "日期", "年月日"});
}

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
            // A note: up to its closing bracket, with no bracket, colon or drawn blank inside.
            std::size_t k = j, spaces = 0;
            bool closed = false;
            while (k < s.size()) {
                std::size_t m = k;
                const char32_t d = util::utf8_next(s, m);
                if (square ? is_square_close(d) : is_close(d)) {
                    closed = true;
                    k = m;
                    break;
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

// Text that begins with a lot's word: the blank before it takes the lot's number.
bool opens_lot(std::string_view s) {
    return starts_with_any(s, {"标段", "标包", "包件", "合同段", "包"}) && !starts_with_any(s, {"包括", "包含"});
}

// What is written in a blank drawn in brackets keeps them: "（李四）", "（______）".
std::string in_brackets(const Piece& gap, std::string v) {
    if (gap.open.empty()) return v;
    return gap.open + (v.empty() ? std::string(kSixBlanks) : v) + gap.close;
}

// Text ending in a word (a Chinese character), not in a mark ("委托人", not "、").
bool ends_with_word(std::string_view s) {
    char32_t last = 0;
    for (std::size_t i = 0; i < s.size();) last = util::utf8_next(s, i);
    return last >= 0x4E00 && last <= 0x9FFF;
}

// The text since the last of the marks.
std::string_view since_last(std::string_view before, std::initializer_list<std::string_view> marks) {
    std::size_t cut = 0;
    for (std::string_view p : marks) {
        std::size_t at = before.rfind(p);
        if (at != std::string_view::npos) cut = std::max(cut, at + p.size());
    }
    return before.substr(cut);
}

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

// Words that grant the authority a power of attorney gives, in a clause; the
// form's own name ("本授权委托书声明：") grants nothing.
bool grants_authority(std::string_view clause) {
    std::string c(clause);
    for (std::string_view title : {"授权委托书", "委托授权书", "授权书", "委托书"}) c = util::replace_all(c, title, "");
    return util::contains_any(c, {"授权", "委托"}) || ends_with_any(c, {"职工", "员工"});
}

// "____ 系 … 的法定代表人", "____同志，现任我单位____职务，为法定代表人": the name
// before is the legal representative's, when the sentence gives him that title
// (not one he grants: "…为法定代表人授权的代理人").
bool names_legal_after(std::string_view after) {
    std::string_view a = after;
    for (std::string_view honour : {"同志", "先生", "女士"})
        if (a.starts_with(honour)) {
            a.remove_prefix(honour.size());
            break;
        }
    for (std::string_view mark : {"，", ","})
        if (a.starts_with(mark)) {
            a.remove_prefix(mark.size());
            break;
        }
    if (!starts_with_any(a, {"系", "是", "为", "现任"})) return false;
    a = a.substr(0, std::min({a.find("。"), a.find("；"), a.find(";")}));
    std::size_t at = std::string_view::npos, len = 0;
    for (auto w : kLegalWords)
        if (const std::size_t k = a.find(w); k < at) at = k, len = w.size();
    // "系____（投标银行名称）的负责人": a unit led by its 负责人 (a bank's branch) names him so.
    if (const std::size_t k = unit_head_at(a); k < at) at = k, len = std::string_view("负责人").size();
    if (at == std::string_view::npos) return false;
    const std::string_view head = a.substr(0, at);
    if (util::contains_any(head, {"授权", "委托", "代理", "贵"}) || util::contains_any(head, kOtherParties) ||
        (has_buyer_word(head) && !has_bidder_word(head)))
        return false;
    return !starts_with_any(a.substr(at + len), {"授权", "委托", "的授权", "的委托", "的代理"});
}

// "兹有____（比选申请人名称）法定代表人____，委托…", "…的法定代表人____，授权…":
// the bidder's legal representative named right after his title, his sentence
// going on; a signature line ("法定代表人____（签字）"), the buyer's or another
// party's representative is not.
bool legal_named_after_title(std::string_view clause, std::string_view after) {
    if (!starts_with_any(after, {"，", ",", "；", "委托", "授权", "特此", "特授权", "特委托", "现委托", "现授权", "兹委托",
                                 "代表", "同志", "先生", "女士"}))
        return false;
    std::string_view rest = clause;
    bool titled = false;
    for (auto w : kLegalWords)
        if (rest.ends_with(w)) {
            rest.remove_suffix(w.size());
            titled = true;
            break;
        }
    if (!titled || util::contains_any(clause, kOtherParties) || asks_for_others(clause)) return false;
    if (rest.ends_with("的")) rest.remove_suffix(std::string_view("的").size());
    rest = util::trim_ws(rest);
    // Whose title: the bidder's own words, or its name's hint ("兹有（比选申请人名称）"); never
    // the buyer's (贵单位, 采购人, 甲方) nor another's.
    if (rest.empty() ||
        ends_with_any(rest, {"我", "我方", "我单位", "我公司", "本公司", "本单位", "本企业", "我企业", "我行", "本行", "兹有", "现有"}))
        return true;
    if (ends_with_bidder_word(rest) && !has_buyer_word(rest)) return true;
    for (std::string_view open : {"（", "(", "【", "[", "〔"})
        if (const std::size_t at = rest.rfind(open); at != std::string_view::npos) {
            const auto ms = hint_meanings(rest.substr(at));
            return ms.size() == 1 && ms[0] == M::CompanyName;
        }
    return false;
}

// Whose name a bare 姓名 asks for, from the clause before the blank and the text after it.
M person_by_context(std::string_view clause, std::string_view after, bool legal_line) {
    if (names_legal_after(after)) return M::LegalRep;
    // The person named right before: "法定代表人____（姓名）", "被授权人（姓名）"; the bid form's
    // "签字代表____（姓名、职务）经正式授权…" is the one the power of attorney authorises.
    if (ends_with_any(clause, {"被授权人", "授权代表", "授权代表人", "全权代表", "委托代理人", "代理人", "受托人", "签字代表"}))
        return M::Agent;
    if (ends_with_any(clause, kLegalWords)) return M::LegalRep;
    if (grants_authority(clause)) return M::Agent;
    if (legal_line) return M::LegalRep;
    return M::Other;
}

// A verb whose object, in the bidder's reply, is the tender itself: what the
// bidder received, read or studied, or takes part in ("我方收到贵单位", "已仔细阅读了",
// "经研究", "以我方名义参加", "参加贵方组织的").
bool takes_the_tender(std::string_view clause) {
    std::string_view c = clause;
    for (std::string_view you : {"贵单位", "贵方", "贵公司", "贵司", "贵院", "贵中心", "贵校", "贵局", "贵处", "贵部门"})
        if (c.ends_with(you)) {
            c.remove_suffix(you.size());
            break;
        }
    const std::initializer_list<std::string_view> verbs = {"收到", "收悉", "阅读", "查阅", "研究", "审阅", "审查", "研读",
                                                           "获取", "领取", "购买", "参加", "参与"};
    // "参加贵方组织的____", "收到贵方发布的____": the verb, then who set the tender out.
    if (ends_with_any(c, {"组织的", "发布的", "发出的"})) return util::contains_any(c, verbs);
    if (c.ends_with("了")) c.remove_suffix(std::string_view("了").size());
    return ends_with_any(c, verbs);
}

// The words right after a blank (up to the next one) name the tender as that
// verb's object: the blank's own hint in a bracket its colon kept open
// ("（项目名称、项目编号：", "(项目编号："), the tender's documents or the procedure
// ("的单一来源采购文件", "招标文件", "的入围征集活动", "的投标", "的谈判").
bool names_the_tender(std::string_view next) {
    if (next.starts_with("（") || next.starts_with("(")) {
        std::string words = bare_note(next);
        for (std::string_view stop : {"：", ":", "、", "，", ","})
            if (const std::size_t at = words.find(stop); at != std::string::npos) words.resize(at);
        const HintPart p = hint_word(words);
        return p.meaning == M::ProjectName || p.meaning == M::ProjectCode || words == "编号";
    }
    // "的采购活动" stays out: the small business declaration's blank before it is the buyer.
    const std::initializer_list<std::string_view> kTenderWords = {
        "采购文件", "招标文件", "谈判文件", "磋商文件", "征集文件", "比选文件", "询价文件", "公告", "邀请书", "投标", "谈判",
        "磋商", "比选", "询价", "询比价", "征集", "协商", "竞价", "遴选", "招标", "单一来源", "竞争性", "公开招标", "邀请招标"};
    std::string_view n = next;
    // Words between ("____本项目的投标", "____组织的…") make the blank something else.
    if (!n.starts_with("的")) return starts_with_any(n, kTenderWords);
    n.remove_prefix(std::string_view("的").size());
    n = n.substr(0, std::min({n.find("，"), n.find("。"), n.find("；"), n.find(",")}));
    return util::contains_any(n, kTenderWords);
}

// The text after a bracket the text opens with ("（职务：）为我单位代理人" → "为我单位代理人");
// "" when it does not close.
std::string_view past_bracket(std::string_view text) {
    const std::size_t wide = text.find("）"), narrow = text.find(")");
    if (wide == std::string_view::npos && narrow == std::string_view::npos) return {};
    return wide < narrow ? text.substr(wide + std::string_view("）").size()) : text.substr(narrow + 1);
}

// "本单位（本人）", "我公司", "我方": the bidder's word for itself ends the clause, the
// person it may also be in a bracket after it; a blank there takes its name when
// the act of bidding follows ("____自愿参加…").
bool names_itself(std::string_view clause) {
    std::string_view c = clause;
    if (c.ends_with("）") || c.ends_with(")")) {
        const std::size_t wide = c.rfind("（"), narrow = c.rfind("(");
        const std::size_t open = wide == std::string_view::npos ? narrow
                                 : narrow == std::string_view::npos ? wide
                                                                    : std::max(wide, narrow);
        if (open == std::string_view::npos) return false;
        const std::string inner = bare_note(c.substr(open));
        bool self = false;
        for (std::string_view w : {"本人", "个人", "自然人", "单位", "公司", "企业"}) self = self || inner == w;
        if (!self) return false;
        c = c.substr(0, open);
    }
    return ends_with_any(c, {"本单位", "我单位", "本公司", "我公司", "本企业", "我企业", "我方", "本机构", "我机构", "我行", "本行"});
}

// The meaning of a drawn blank that has no hint, from the words around it and
// the text right after it, up to the next blank.
M gap_by_context(std::string_view before, std::string_view after, std::string_view next) {
    const std::string_view clause = clause_of(before);
    if (asks_for_others(sentence_of(before))) return M::Other;
    // "兹授权____（被授权人姓名，职务：____）": a hint whose bracket holds the next field's label as
    // well, so it stays open; its first words name this blank.
    if (next.starts_with("（") || next.starts_with("(")) {
        std::string words = bare_note(next);
        const std::size_t cut = std::min({words.find("：", 0), words.find(":"), words.find("，"), words.find(","), words.find("、")});
        if (cut != std::string::npos && cut > 0) {
            words.resize(cut);
            const HintPart p = hint_word(words);
            if (p.name) {
                if (const M who = person_by_context(clause, "", false); who != M::Other) return who;
            } else if (p.post) {
                // "现授权____（职务：____）为我单位代理人": the bracket asks the post of the person
                // this blank names, whom the words before and after the bracket decide.
                if (const M who = person_by_context(clause, past_bracket(after), false); who == M::Agent || who == M::LegalRep)
                    return who;
            } else if (p.meaning != M::Other && p.meaning != M::ProjectName && p.meaning != M::ProjectCode) {
                return p.meaning;  // the project's own are read below with the verb before them
            }
        }
    }
    // "…合法企业，经营地址____。": the bidder's address, where the clause names nothing else.
    if (ends_with_any(clause, {"经营地址", "注册地址", "办公地址", "公司地址", "单位地址", "企业地址", "通讯地址", "通信地址",
                               "联系地址", "住所地", "住所"}) &&
        !util::contains_any(clause, kOtherParties) && !names_other_place(clause) &&
        (after.empty() || starts_with_any(after, {"。", "，", "；", ",", ";", "）", ")"})))
        return M::Address;
    if (names_itself(clause) && starts_with_any(after, {"自愿参加", "愿意参加", "决定参加", "申请参加", "自愿参与", "愿意参与",
                                                        "参加", "参与", "自愿", "愿意", "郑重", "承诺", "声明", "保证",
                                                        "响应", "特此", "现参加", "现提交", "现就"}))
        return M::CompanyName;
    if (after.starts_with("项目") &&
        !starts_with_any(after.substr(std::string_view("项目").size()), {"编号", "名称", "负责", "经理", "代码", "编码", "所在"}))
        return M::ProjectName;
    if (names_legal_after(after) || legal_named_after_title(clause, after)) return M::LegalRep;
    // "本公司参加____的____采购活动": the buyer, then its project.
    if (clause.ends_with("参加") && starts_with_any(after, {"的采购活动", "单位的"})) return M::Purchaser;
    if (clause.ends_with("参加的") && after.starts_with("采购活动")) return M::ProjectName;
    if (takes_the_tender(clause) && names_the_tender(next)) return M::ProjectName;
    // "授权____为我方代理人", "委托____同志（身份证号：____）代表我公司": an honour and the next
    // field's label in a bracket may stand between the blank and the words that make him the agent.
    if (grants_authority(clause)) {
        std::string_view a = after;
        for (std::string_view honour : {"同志", "先生", "女士"})
            if (a.starts_with(honour)) {
                a.remove_prefix(honour.size());
                break;
            }
        if (a.starts_with("（") || a.starts_with("(")) a = past_bracket(a);
        if (starts_with_any(a, {"为我方", "为我单位", "为我公司", "为本单位", "为本公司", "为我行", "为本行", "作为我方", "以我方",
                                "为委托", "代表我方", "代表我单位", "代表我公司", "代表本单位", "代表本公司", "代表我行"}) ||
            starts_with_any(after, {"同志为", "先生为", "女士为", "同志作为", "同志代表"}))
            return M::Agent;
    }
    if (grants_authority(clause) && ends_with_any(clause, {"职工", "员工", "同志"})) return M::Agent;
    if (ends_with_any(clause, {"系", "是", "为"}) &&
        starts_with_any(after, {"的法定代表人", "的法人代表", "的单位负责人", "法定代表人", "单位负责人", "的负责人", "的主要负责人"}))
        return M::CompanyName;
    if (ends_with_any(clause, {"总价为", "报价为", "价格为", "金额为", "总价", "报价", "金额", "大写", "小写", "人民币", "￥", "¥"}) ||
        starts_with_any(after, {"元", "万元"}))
        return M::Price;
    return M::Other;
}

// A name written right before its hint ("四川某有限公司(采购人)") fills the blank already.
bool written_before(std::string_view before, M m, std::string_view value) {
    if (!value.empty() && before.ends_with(value)) return true;
    if (m != M::CompanyName && m != M::Purchaser && m != M::Agency) return false;
    return ends_with_any(before, {"公司", "院", "局", "厅", "委", "中心", "大学", "学校", "集团", "研究所", "所", "站", "馆",
                                  "厂", "社", "行", "会", "办", "政府", "街道"});
}

std::string meaning_name(M m) {
    switch (m) {
        case M::CompanyName: return "投标人名称";
        case M::CreditCode: return "统一社会信用代码";
        case M::Address: return "地址";
        case M::LegalRep: return "法定代表人";
        case M::LegalPost: return "法定代表人职务";
        case M::Agent: return "授权代表";
        case M::AgentPost: return "授权代表职务";
        case M::AgentId: return "被授权人身份证号码";
        case M::ProjectName: return "项目名称";
        case M::ProjectCode: return "项目编号";
        case M::Purchaser: return "采购人";
        case M::Agency: return "采购代理机构";
        case M::ProjectLeader: return "项目负责人";
        case M::Addressee: return "致函单位（采购人或代理机构）";
        case M::Price: return "报价金额";
        case M::Date: return "日期";
        case M::Signature: return "签字盖章";
        default: return "";
    }
}

bool is_person(M m) { return m == M::LegalRep || m == M::Agent; }
M post_of(M person) { return person == M::Agent ? M::AgentPost : M::LegalPost; }

// The person a label names, for the posts written under or after it.
M person_of_label(std::string_view key, bool legal_certificate) {
    if (has_agent_word(key)) return M::Agent;
    if (util::contains_any(key, kLegalWords) || (names_unit_head(key) && ends_with_any(key, {"负责人", "姓名"}))) return M::LegalRep;
    if (key == "姓名" && legal_certificate) return M::LegalRep;
    return M::Other;
}

bool is_post_key(std::string_view key) { return key == "职务" || key == "职位"; }

// A label asking how to reach the bidder: no record of ours holds these.
bool asks_contact(std::string_view label) {
    const std::string key = without_notes(util::remove_white_space(label));
    return util::utf8_length(key) <= 8 && ends_with_any(key, {"联系人", "电话", "手机", "传真", "邮编", "邮政编码", "邮箱", "电子邮件"});
}

// The principal of a delegation named as a unit ("委托单位：", "授权方（盖章）："), or
// as a party that seals ("委托人（盖章）：", "授权人（公章）："; one that signs,
// "委托人（签字）", is a person): the bidder, in the bidder's own delegation form;
// elsewhere (an agency's record) the 委托单位 may be the buyer, so the form decides.
M principal_of(std::string_view label, M m, bool delegation_form) {
    if (m != M::Other || !delegation_form) return m;
    const std::string bare = util::remove_white_space(label);
    const std::string key = without_notes(bare);
    for (std::string_view w : {"委托单位", "委托方", "委托公司", "授权方", "授权公司"})
        if (key == w) return M::CompanyName;
    if ((key == "委托人" || key == "授权人") && key != bare && seal_note(bare) && !util::contains(bare, "签"))
        return M::CompanyName;
    return m;
}

// One segment of a line: the text between two wide blanks.
struct Seg {
    std::string out;    // what is written
    std::string tail;   // the form's text after its last filled value (a label is read from it)
    std::size_t end_at = 0;  // where it ends in the line's text with its blanks left out
    bool has_value = false;
    bool opens_with_note = false;
    std::string first_note;
    M gap_after = M::Other;  // meaning of the blank that ends it
    bool gap_recorded = false;
    bool drawn_after = false;  // the blank that ends it is drawn with underscores, not spaces
    std::string open_after, close_after;  // the brackets that blank is drawn in
    M value_meaning = M::Other;  // what its last value (or hint's blank) was asked for
};

// "____项目（编号：____）", "项目名称：____　编号：____": a bare 编号 right after the
// project's name, or after its blank (`before`), is the project's number; a
// certificate's or a licence's 编号 is labelled with its own name.
bool numbers_the_project(std::string_view tail, M before) {
    std::string_view t = util::trim_ws(drop_colons(tail));
    if (!t.ends_with("编号")) return false;
    t = util::trim_ws(t.substr(0, t.size() - std::string_view("编号").size()));
    for (std::string_view open : {"（", "("})
        if (t.ends_with(open)) {
            t.remove_suffix(open.size());
            break;
        }
    if (t.ends_with("项目")) return true;
    return util::trim_ws(t).empty() && before == M::ProjectName;
}

// An item's number in brackets ("（1）", "(2)", "（一）").
bool item_number(std::string_view note) {
    const std::string bare = bare_note(note);
    const std::size_t n = util::utf8_length(bare);
    if (n == 0 || n > 3) return false;
    for (std::size_t i = 0; i < bare.size();) {
        const std::size_t at = i;
        const char32_t c = util::utf8_next(bare, i);
        if (!(c >= U'0' && c <= U'9') && !util::contains(std::string_view("一二三四五六七八九十"), bare.substr(at, i - at)))
            return false;
    }
    return true;
}

// A line opened by a section's number in words ("三、", "十二、"): a heading, not a field.
bool section_number(std::string_view s) {
    std::size_t i = 0, n = 0;
    while (i < s.size()) {
        std::size_t j = i;
        util::utf8_next(s, j);
        if (!util::contains(std::string_view("一二三四五六七八九十"), s.substr(i, j - i))) break;
        i = j;
        ++n;
    }
    return n > 0 && n <= 3 && s.substr(i).starts_with("、");
}

bool has_text_mark(std::string_view s) { return util::contains_any(s, {"）", "，", "；", "、", "。", ")"}); }
bool begins_with_bracket(std::string_view s) { return s.starts_with("(") || s.starts_with("（"); }
bool begins_closing(std::string_view s) {
    return starts_with_any(s, {"）", ")", "，", "。", "；", "、", "】", "”", "’", "》", ",", "."});
}
bool only_colons(std::string_view s) { return !s.empty() && drop_colons(s).empty(); }
bool is_label(const Seg& s) { return ends_with_colon(s.tail) && !drop_colons(s.tail).empty(); }

// A piece of a date: it starts with a date unit ("年", "月 日", "日起至").
bool opens_date(std::string_view s) {
    if (!starts_with_any(s, {"年", "月", "日", "时", "分"}) || ends_with_colon(s)) return false;
    std::string_view rest = s.substr(std::string_view("年").size());
    return rest.empty() || starts_with_any(rest, {" ", "\u3000", "（", "(", "起", "止", "至", "内", "前", "后", "，", "。", "；", "、"});
}

bool date_token(std::string_view s) {
    for (std::string_view u : {"年", "月", "日", "时", "分"})
        if (s == u) return true;
    return false;
}

// Words an amount follows ("人民币（大写）", "¥", "（小写）：￥"): a blank drawn after them at a
// line's end is the amount's. A blank after a seal ("（盖章）______") only closes the line.
bool amount_words(std::string_view tail) {
    std::string t = util::remove_white_space(tail);
    if (ends_with_any(t, {"¥", "￥", "RMB", "人民币"})) return true;
    for (std::string_view note : {"（大写）", "(大写)", "（小写）", "(小写)"})
        if (t.ends_with(note)) return true;
    return false;
}

// The words before a blank drawn at a line's end name a field without its colon
// ("联系电话", "邮编", "开户银行", "地址"): a short clause ending in a word. A seal's note
// ("（盖章）______"), a sentence ("特此证明。______") or a value written before only
// close the line.
bool field_at_end(std::string_view tail) {
    const std::string c = util::remove_white_space(clause_of(tail));
    const std::size_t n = util::utf8_length(c);
    if (n < 2 || n > 8 || !ends_with_word(c) || has_text_mark(c) || util::contains_any(c, {"（", "(", "【", "["})) return false;
    if (ends_with_any(c, {"年", "月", "日", "时", "分"})) return false;
    return label_meaning(c) != M::Other ||
           ends_with_any(c, {"电话", "传真", "邮编", "邮政编码", "邮箱", "电子邮件", "手机", "联系人", "账号", "帐号", "开户行",
                             "开户银行", "网址", "职务", "职位", "职称", "姓名", "名称", "号码"});
}

// A label written with letter spacing over a cell or line of its own ("投 标 总  价").
bool spaced_label(const std::vector<Seg>& segs) {
    if (segs.size() < 2) return false;
    std::size_t total = 0;
    bool date = false;
    for (const auto& s : segs) {
        if (s.has_value || s.opens_with_note || s.drawn_after) return false;  // "工期____日历天" draws its blank
        std::string bare = util::remove_white_space(s.out);
        const std::size_t n = util::utf8_length(bare);
        if (n == 0 || n > 3 || util::contains_any(bare, {":", "：", "_"})) return false;
        for (std::size_t i = 0; i < bare.size();) {
            const char32_t c = util::utf8_next(bare, i);
            if (c < 0x3400) return false;  // letters, digits and marks: no spaced label
        }
        date = date || date_token(bare);
        total += n;
    }
    return !date && total <= 8;
}

// The text beside a label, after a gap of spaces, that is the label's value
// already: the value the records hold, or a fact of the tender the buyer wrote
// there ("项目编号： 0625-25215B86-5", "采购人：  浙江省中医院"). Words, a note,
// a date or the next label beside it are no value.
bool holds_value(const Seg& beside, M m, std::string_view value, BlankOutcome outcome) {
    if (beside.opens_with_note || beside.has_value || is_label(beside) || opens_date(beside.out)) return false;
    const std::string text = util::remove_white_space(beside.out);
    if (text.empty()) return false;
    if (outcome == O::Filled && !util::is_blank(value) && text.starts_with(util::remove_white_space(value))) return true;
    // A fact of the tender's own: the buyer fills it in the form it publishes; the bidder's values it cannot know.
    if (m != M::ProjectName && m != M::ProjectCode && m != M::Purchaser && m != M::Agency && m != M::Addressee) return false;
    return !has_text_mark(text) && !starts_with_any(text, {"_", "＿"}) && util::utf8_length(text) >= 3;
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
    for (const auto& p : tokenize(line)) {
        if (p.kind == Kind::Gap) {
            gap = p.placeholder || !p.open.empty() || draws_blank(p.text);
            n += gap;
            continue;
        }
        // "【投标人名称】", "本人（姓名）系（投标人名称）的…": a hint stands for its blank; a seal or a
        // signature note ("（盖章）") is none.
        if (p.kind == Kind::Note && !gap && !hint_parts(bare_note(p.text)).empty()) ++n;
        gap = false;
    }
    return n;
}

namespace {

// A cell asking only a name and drawing its blank ("姓名：__________", "姓名：").
bool name_cell(std::string_view cell) {
    std::string bare = util::remove_white_space(cell);
    while (!bare.empty() && bare.back() == '_') bare.pop_back();
    while (bare.ends_with("＿")) bare.resize(bare.size() - std::string_view("＿").size());
    return bare == "姓名：" || bare == "姓名:";
}

// A cell holding only a hint that names a blank ("（项目名称）", "【投标人名称】").
bool hint_cell(std::string_view cell) {
    const std::string bare = util::remove_white_space(cell);
    const std::vector<Piece> ps = tokenize(bare);
    return ps.size() == 1 && ps[0].kind == Kind::Note && !hint_meanings(bare).empty();
}

}  // namespace

BlankMeaning label_meaning(std::string_view label) {
    const std::string bare = util::remove_white_space(label);
    if (bare.empty()) return M::Other;
    const std::string key = without_notes(bare);
    if (util::contains_any(key, kOtherParties) || asks_for_others(bare)) return M::Other;
    // A bidder asked for with its seal ("供应商（盖单位公章或电子签章）") or its full name
    // ("投标人（全称）") is the company.
    if (is_bidder_word(key) && (seal_note(bare) || util::contains_any(bare, {"全称", "名称"}))) return M::CompanyName;
    // Signatures are the bidder's own; a company name with a signature note is still filled.
    if (util::contains(key, "签")) return M::Signature;
    if (util::contains(bare, "签") && !names_company(key)) return M::Signature;
    if (util::contains_any(bare, {"项目名称", "工程名称"})) return M::ProjectName;
    if (util::contains_any(bare, kProjectNumbers)) return M::ProjectCode;
    // The buyer side's own details ("出租方地址", "采购人法定代表人", "招标人联系电话") are not the bidder's.
    if ((names_purchaser(key) || names_agency(key)) && !has_bidder_word(key) &&
        util::contains_any(key, {"法定代表人", "法人代表", "负责人", "地址", "住所", "信用代码", "电话", "联系人", "传真", "邮编",
                                 "账号", "开户", "邮箱"}))
        return M::Other;
    if (util::contains(bare, "社会信用代码")) return M::CreditCode;
    if (util::contains_any(key, {"身份证", "证件号"}))
        return has_agent_word(key) ? M::AgentId : M::PersonDetail;
    // A person's own address or telephone ("法定代表人住址", "被授权人联系电话"): no record of ours.
    if ((util::contains_any(key, kLegalWords) || has_agent_word(key)) &&
        util::contains_any(key, {"地址", "住所", "住址", "电话", "手机", "邮箱", "传真"}))
        return M::PersonDetail;
    // The project's leader the team designates ("项目负责人：", "拟派项目经理：").
    for (std::string_view head : {"", "拟派", "拟任", "拟投入"})
        for (std::string_view role : {"项目负责人", "项目经理"})
            for (std::string_view tail : {"", "姓名"})
                if (key == std::string(head) + std::string(role) + std::string(tail)) return M::ProjectLeader;
    // "负责人姓名：", "主要负责人职务：": a branch office's head, as the company's legal representative.
    if (const std::size_t at = key.find("负责人"); at != std::string::npos && names_unit_head(key)) {
        const std::string_view rest = std::string_view(key).substr(at + std::string_view("负责人").size());
        if (rest.empty() || rest == "姓名") return M::LegalRep;
        if (rest == "职务" || rest == "职位") return M::LegalPost;
    }
    if (util::contains_any(bare, kLegalWords)) {
        // "授权人（法定代表人）姓名": the one who grants the authority is the legal representative.
        const bool grantor = bare.starts_with("授权人") && !util::contains_any(bare, {"被授权", "授权代表"});
        if (util::contains(bare, "授权") && !grantor) return util::contains(bare, "授权代表") ? M::Agent : M::Other;
        if (util::contains_any(key, {"职务", "职位"})) return M::LegalPost;
        return M::LegalRep;
    }
    if (has_agent_word(key))
        return util::contains_any(key, {"职务", "职位"}) ? M::AgentPost : M::Agent;
    // The company's domicile as its licence names it ("住所", "住所地"); a person's 住址 is his own.
    if (util::contains_any(bare, {"地址", "住所"})) return names_other_place(key) ? M::Other : M::Address;
    if (names_agency(key)) return M::Agency;
    if (names_purchaser(key)) return util::contains(key, "名称") || util::utf8_length(key) <= 5 ? M::Purchaser : M::Other;
    if (names_company(key)) return M::CompanyName;
    // "致：____": the letter goes to the buyer. The agency only where the form names it
    // ("致：____（采购代理机构）", "（采购人或采购代理机构名称）"): a buyer unknown is no
    // reason to write the agency in its place.
    if (key == "致") return M::Purchaser;
    if (util::contains_any(key, {"日期", "时间"}) || key == "年月日") return M::Date;
    if (util::contains_any(key, {"投标总价", "投标报价", "报价", "总价", "单价", "合价", "金额", "大写", "小写", "价格"}))
        return M::Price;
    // A role whose own words say nothing, named by its hint ("委托人（投标人名称）"): the hint says what it asks.
    if (key != bare && util::utf8_length(key) <= 6)
        for (const auto& p : tokenize(bare)) {
            if (p.kind != Kind::Note) continue;
            const auto ms = hint_meanings(p.text);
            if (ms.size() == 1 && (ms[0] == M::CompanyName || ms[0] == M::ProjectName || ms[0] == M::ProjectCode ||
                                   ms[0] == M::Purchaser || ms[0] == M::Agency))
                return ms[0];
        }
    return M::Other;
}

FormFiller::FormFiller(const FormContext& ctx, std::string_view form_title) : ctx_(ctx) {
    const std::string t = util::remove_white_space(form_title);
    other_party_form_ = util::contains_any(without_notes(t), kOtherParties) && !has_bidder_word(t);
    legal_certificate_ = (util::contains_any(t, kLegalWords) || names_unit_head(t)) && util::contains_any(t, {"证明", "身份"}) &&
                         !util::contains_any(t, {"授权", "委托"});
    delegation_form_ = util::contains_any(t, {"授权", "委托"}) && !other_party_form_;
    past_work_form_ = util::contains_any(t, {"业绩", "类似项目", "经历", "简历", "履历"});
}

FormFiller::Resolved FormFiller::resolve(BlankMeaning m) const {
    auto company = [&](std::string company::CompanyProfile::*field) -> Resolved {
        if (!ctx_.company) return {std::string(kMissingCompanyValue), O::Placeholder, m};
        auto v = util::trim_ws((*ctx_.company).*field);
        if (v.empty()) return {std::string(kMissingCompanyValue), O::Placeholder, m};
        return {std::string(v), O::Filled, m};
    };
    auto fact = [&](std::string_view v, M as) -> Resolved {
        auto t = util::trim_ws(v);
        if (t.empty()) return {"", O::NoFact, as};
        return {std::string(t), O::Filled, as};
    };
    auto agent_is_legal = [&] {
        if (!ctx_.agent || !ctx_.company) return false;
        auto legal = util::trim_ws(ctx_.company->legal_person);
        return !legal.empty() && util::remove_white_space(ctx_.agent->name) == util::remove_white_space(legal);
    };
    switch (m) {
        case M::CompanyName: return company(&company::CompanyProfile::name);
        case M::CreditCode: return company(&company::CompanyProfile::credit_code);
        case M::Address: return company(&company::CompanyProfile::address);
        case M::LegalRep: return company(&company::CompanyProfile::legal_person);
        case M::ProjectName: return fact(ctx_.project_name, m);
        case M::ProjectCode: return fact(ctx_.project_code, m);
        case M::Purchaser: return fact(ctx_.purchaser, m);
        case M::Agency: return fact(ctx_.agency, m);
        case M::Addressee:
            if (!util::is_blank(ctx_.purchaser)) return fact(ctx_.purchaser, M::Purchaser);
            if (!util::is_blank(ctx_.agency)) return fact(ctx_.agency, M::Agency);
            return {"", O::NoFact, m};
        case M::Agent:
        case M::AgentPost: {
            if (!ctx_.agent || util::is_blank(ctx_.agent->name)) return {"", O::NoAgent, m};
            if (agent_is_legal()) return {"", O::AgentIsLegal, m};
            auto v = util::trim_ws(m == M::Agent ? ctx_.agent->name : ctx_.agent->title);
            if (v.empty()) return {"", O::NotHeld, m};
            return {std::string(v), O::Filled, m};
        }
        case M::AgentId: return {"", O::Sealed, m};
        case M::ProjectLeader: {
            // A past project's leader (a performance record, a résumé) is not this project's.
            if (past_work_form_ || !ctx_.project_leader || util::is_blank(ctx_.project_leader->name)) return {"", O::NotHeld, m};
            return {std::string(util::trim_ws(ctx_.project_leader->name)), O::Filled, m};
        }
        case M::OtherParty: return {"", O::OtherParty, m};
        case M::Signature:
        case M::Date:
        case M::Price: return {"", O::Bidder, m};
        default: return {"", O::NotHeld, m};
    }
}

std::optional<std::string> FormFiller::label_value(std::string_view label) const {
    const M m = label_meaning(label);
    if (m == M::Other) return std::nullopt;
    auto r = resolve(m);
    if (r.outcome != O::Filled && r.outcome != O::Placeholder) return std::nullopt;
    return r.value;
}

void FormFiller::record(std::string before, std::string hint, std::string label, const Resolved& r) {
    FormBlank b;
    b.before = std::move(before);
    b.hint = std::move(hint);
    b.label = label.empty() ? meaning_name(r.meaning) : std::move(label);
    b.meaning = r.meaning;
    b.outcome = r.outcome;
    if (r.outcome == O::Filled || r.outcome == O::Placeholder) b.value = r.value;
    blanks_.push_back(std::move(b));
}

// The work on one line; a friend of the filler for its context, state and record.
struct LineFill {
    FormFiller& f;
    std::vector<Piece> ps;
    std::string line;         // the form's text of the line, blanks left out
    bool legal_line = false;  // the line speaks of "…的法定代表人"
    bool other_here = false;    // a label of this line named another party
    bool buyer_here = false;    // a label of this line named the buyer side (出租方, 采购人)
    bool other_party() const { return other_here || f.other_party_form_ || f.other_party_table_ || f.other_block_; }
    bool label_above = false;   // the line above ended with a label and no blank drawn, its value written there
    bool label_at_end = false;  // this line ends so
    M hint_person = M::Other;   // the last person a hint of this line named ("____（姓名）（职务：____）")

    // The words around a place of the line: a window of them, enough for a
    // clause and its context words, so a long line costs no more per blank.
    static constexpr std::size_t kContext = 150;
    // A sentence the page wrapped ("…现授权委托本单位在职职" / "工____（姓名）以我方…")
    // goes on from the line above: its end is the words before this line's first blanks.
    std::string carried;
    std::string before_of(std::size_t at) const {
        std::size_t from = at > kContext ? at - kContext : 0;
        while (from < at && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) ++from;
        if (from == 0 && !carried.empty()) return carried + line.substr(0, at);
        return line.substr(from, at - from);
    }
    std::string after_of(std::size_t at) const {
        std::size_t to = std::min(line.size(), at + kContext);
        while (to < line.size() && (static_cast<unsigned char>(line[to]) & 0xC0) == 0x80) ++to;
        return at < to ? line.substr(at, to - at) : std::string();
    }

    bool written(const FormFiller::Resolved& r) const { return r.outcome == O::Filled || r.outcome == O::Placeholder; }

    // Step 1: every hint that names a blank, with the drawn blank before it.
    void hints() {
        std::vector<Piece> out;
        for (std::size_t i = 0; i < ps.size(); ++i) {
            const Piece& p = ps[i];
            std::vector<HintPart> parts;
            if (p.kind == Kind::Note) parts = hint_parts(bare_note(p.text));
            if (parts.empty()) {
                out.push_back(p);
                continue;
            }
            const bool gap = !out.empty() && out.back().kind == Kind::Gap;
            const std::string before = before_of(p.at);
            const std::string after = after_of(p.at + p.text.size());
            const std::string_view clause = clause_of(before);
            // Whose name, and a name the company or party words mean elsewhere.
            M person = M::Other;
            std::vector<FormFiller::Resolved> rs;
            for (const auto& part : parts) {
                M m = part.meaning;
                if (part.name) m = person_by_context(clause, after, legal_line);
                if (part.post) m = is_person(person) ? post_of(person) : M::Other;
                if (m == M::CompanyName && !has_bidder_word(bare_note(p.text))) {
                    if (ends_with_any(clause, {"制造商为", "制造商", "承接", "分包给", "由"})) m = M::Other;
                    else if (clause.ends_with("参加")) m = M::Purchaser;
                }
                m = for_the_bidder(m, bare_note(p.text), other_party() || asks_for_others(sentence_of(before)));
                if (is_person(m)) person = hint_person = m;
                rs.push_back(m == M::Other ? FormFiller::Resolved{"", O::NotHeld, M::Other} : f.resolve(m));
            }
            if (rs.front().meaning == M::Other && rs.size() == 1) {  // a bare 姓名 nobody's
                out.push_back(p);
                continue;
            }
            // "委托人（投标人名称）：____", "（单位名称）：____": the hint names the label's blank, after its colon.
            // (A buyer's hint there heads the letter: "（采购人名称）：" is its salutation.)
            const bool heads = out.empty() && rs.front().meaning != M::Purchaser && rs.front().meaning != M::Agency &&
                               rs.front().meaning != M::Addressee;
            if (!gap && (heads || (!out.empty() && out.back().kind == Kind::Text && ends_with_word(out.back().text))) && i + 1 < ps.size() &&
                ps[i + 1].kind == Kind::Text && (ps[i + 1].text.starts_with("：") || ps[i + 1].text.starts_with(":"))) {
                out.push_back(p);
                continue;
            }
            if (!gap && written(rs.front()) && written_before(before, rs.front().meaning, rs.front().value)) {
                out.push_back(p);  // the value stands before its hint already
                continue;
            }
            std::string drawn;
            if (gap) {
                drawn = out.back().text;
                out.pop_back();
            }
            // The value: a person with his post, a purchaser with its project.
            std::string value;
            bool any = false;
            for (std::size_t k = 0; k < rs.size(); ++k) {
                const auto& r = rs[k];
                std::string v = written(r) ? r.value : std::string(kSixBlanks);
                any = any || written(r);
                if (k == 0) {
                    value = v;
                } else if (r.meaning == M::ProjectName && rs[k - 1].meaning == M::Purchaser && written(r)) {
                    value = written(rs[k - 1]) && !r.value.starts_with(rs[k - 1].value) ? rs[k - 1].value + r.value : r.value;
                } else if (r.meaning == M::ProjectCode && rs[k - 1].meaning == M::ProjectName && written(r) && written(rs[k - 1])) {
                    value += "（" + v + "）";  // "（项目名称，项目编号）": the name, its number after it
                } else {
                    value += "、" + v;
                }
            }
            for (std::size_t k = 0; k < rs.size(); ++k)
                f.record(before, p.text,
                         rs[k].meaning == M::Other || rs[k].meaning == M::OtherParty ? bare_note(p.text) : std::string(), rs[k]);
            Piece v{Kind::Value, drawn + p.text};
            v.gap_meaning = rs.back().meaning;
            v.at = p.at;
            v.span = p.span;
            if (any) {
                if (after.starts_with("项目") && value.ends_with("项目") && rs.back().meaning == M::ProjectName)
                    value.resize(value.size() - std::string_view("项目").size());
                // Two values side by side: the second in brackets, as the form's hint was.
                if (!out.empty() && out.back().kind == Kind::Value && out.back().filled) value = "（" + value + "）";
                v.out = value;
                v.filled = true;
            } else {
                v.out = (gap ? std::string(kSixBlanks) : std::string()) + p.text;
            }
            out.push_back(std::move(v));
            // Blank space drawn after the hint, before the sentence goes on, is the same blank
            // ("【企业名称】______，住所地：…": the clause closes after it); one before a lot's word is
            // the lot's number ("____（项目名称）____标段").
            if (i + 2 < ps.size() && ps[i + 1].kind == Kind::Gap && ps[i + 2].kind == Kind::Text &&
                (!ends_with_colon(ps[i + 2].text) || begins_closing(ps[i + 2].text)) && !opens_lot(ps[i + 2].text))
                ++i;
        }
        ps = std::move(out);
    }

    // Step 2: drawn blanks inside a sentence, by the words around them.
    void context() {
        // "________________：" alone on its line, or drawn with wide spaces as a .doc does
        // ("　　　　　　　　："): the letter's addressee, the buyer.
        if (ps.size() == 2 && ps[0].kind == Kind::Gap && ps[1].kind == Kind::Text && only_colons(ps[1].text) &&
            (ps[0].drawn || util::contains(ps[0].text, "\u3000") || util::utf8_length(ps[0].text) >= 4)) {
            auto r = f.resolve(M::Purchaser);
            f.record("", "", "", r);
            ps[0] = Piece{Kind::Value, ps[0].text, in_brackets(ps[0], written(r) ? r.value : std::string(kTenBlanks))};
            ps[0].filled = written(r);
            return;
        }
        // "投标人名称________（盖章）": a label written without its colon, then its blank and the seal beside it.
        if (ps.size() >= 2 && ps[0].kind == Kind::Text && !ends_with_colon(ps[0].text) && ps[1].kind == Kind::Gap &&
            (ps.size() == 2 || (ps.size() == 3 && ps[2].kind == Kind::Note && seal_note(ps[2].text) &&
                                !util::contains(ps[2].text, "签")))) {
            const M m = has_text_mark(ps[0].text) || util::utf8_length(ps[0].text) > 12
                            ? M::Other
                            : for_the_bidder(label_meaning(ps[0].text), ps[0].text, other_party());
            if (m == M::CompanyName || m == M::ProjectName || m == M::ProjectCode || m == M::Address || m == M::CreditCode ||
                m == M::Purchaser || m == M::Agency) {
                auto r = f.resolve(m);
                f.record(ps[0].text, "", util::remove_white_space(ps[0].text), r);
                const std::size_t at = ps[1].at;
                const std::string v = in_brackets(ps[1], written(r) ? r.value : std::string(kTenBlanks));
                ps[1] = Piece{Kind::Value, ps[1].text, ps[1].open.empty() && written(r) ? "\u3000" + v : v};
                ps[1].filled = written(r);
                ps[1].at = at;
                return;
            }
        }
        // "竞买人（盖章）______　日期：": the bidder's role word and its seal, no colon, then its blank
        // and, at most, the next field's label. A person's signature ("（签字）") is his own.
        if (ps.size() >= 3 && ps[0].kind == Kind::Text && is_bidder_word(util::remove_white_space(ps[0].text)) &&
            ps[1].kind == Kind::Note && seal_note(ps[1].text) && !util::contains(ps[1].text, "签") && ps[2].kind == Kind::Gap &&
            ps[2].drawn && ps[2].open.empty() &&
            (ps.size() == 3 || (ps[3].kind == Kind::Text && ends_with_colon(ps[3].text) && util::utf8_length(ps[3].text) <= 8))) {
            const M m = for_the_bidder(M::CompanyName, ps[0].text, other_party());
            if (m == M::CompanyName) {
                auto r = f.resolve(m);
                f.record(ps[0].text + ps[1].text, "", util::remove_white_space(ps[0].text), r);
                const std::size_t at = ps[2].at;
                const std::string v = written(r) ? "\u3000" + r.value : std::string(kTenBlanks);
                ps[2] = Piece{Kind::Value, ps[2].text, ps.size() > 3 ? v + std::string(kWideSpace) : v};
                ps[2].filled = written(r);
                ps[2].at = at;
                return;
            }
        }
        // A blank at the line's head stands in a sentence only when the line above goes on into it,
        // or when the words after it name its person ("______同志，现任我单位…，为法定代表人").
        const bool head_open = !carried.empty() && !ends_with_colon(carried);
        for (std::size_t i = 0; i + 1 < ps.size(); ++i) {
            Piece& g = ps[i];
            if (g.kind != Kind::Gap) continue;
            if (i == 0 && !head_open && !names_legal_after(after_of(g.at))) continue;
            const Piece& next = ps[i + 1];
            if (i > 0 && ps[i - 1].kind == Kind::Text && ends_with_colon(ps[i - 1].text)) continue;  // a label's blank
            if (next.kind != Kind::Text) continue;
            const std::string before = before_of(g.at);
            const std::string after = after_of(g.at);
            g.gap_meaning = for_the_bidder(gap_by_context(before, after, next.text), "", other_party());
            if (g.gap_meaning == M::Other || g.gap_meaning == M::Price) continue;
            if (is_person(g.gap_meaning)) f.persons_here_.push_back(g.gap_meaning);  // whose post a 职务 after it asks
            auto r = f.resolve(g.gap_meaning);
            f.record(before, "", "", r);
            if (!written(r)) {
                g.recorded = true;
                continue;
            }
            std::string value = r.value;
            if (g.gap_meaning == M::ProjectName && after.starts_with("项目") && value.ends_with("项目") && g.open.empty())
                value.resize(value.size() - std::string_view("项目").size());
            const std::size_t at = g.at;
            const M meaning = g.gap_meaning;
            g = Piece{Kind::Value, g.text, in_brackets(g, value)};
            g.gap_meaning = meaning;
            g.filled = true;
            g.at = at;
            // "（项目名称、项目编号：____）" after the name written: its hint goes, the number's label stays.
            if (g.gap_meaning == M::ProjectName)
                for (std::string_view hint : {"项目名称、", "项目名称，", "项目名称,"})
                    for (std::string_view open : {"（", "("})
                        if (ps[i + 1].text.starts_with(std::string(open) + std::string(hint)))
                            ps[i + 1].text.erase(open.size(), hint.size());
            // "李四（被授权人姓名，职务：____）": the words that named the blank go the same way.
            for (std::string_view open : {"（", "("}) {
                std::string& t = ps[i + 1].text;
                if (!t.starts_with(open)) continue;
                const std::size_t cut = std::min({t.find("，"), t.find("、"), t.find(",")});
                if (cut == std::string::npos || t.find_first_of(":") < cut || t.find("：") < cut) continue;
                const HintPart p = hint_word(t.substr(open.size(), cut - open.size()));
                if (p.meaning == meaning || (p.name && is_person(meaning)))
                    t.erase(open.size(), cut - open.size() + (t.compare(cut, 1, ",") == 0 ? 1 : std::string_view("，").size()));
            }
        }
    }

    std::vector<Seg> segments() const {
        std::vector<Seg> segs;
        Seg cur;
        bool open = false;
        auto close = [&](M gap, bool recorded, bool drawn = false, const Piece* g = nullptr) {
            if (!open) return;
            cur.gap_after = gap;
            cur.gap_recorded = recorded;
            cur.drawn_after = drawn;
            if (g) cur.open_after = g->open, cur.close_after = g->close;
            segs.push_back(std::move(cur));
            cur = Seg{};
            open = false;
        };
        for (const auto& p : ps) {
            if (p.kind == Kind::Gap) {
                close(p.gap_meaning, p.recorded, p.drawn, &p);
                continue;
            }
            // A note written right after a label's colon is a segment of its own.
            if (p.kind == Kind::Note && open && !cur.has_value && is_label(cur)) close(M::Other, false);
            if (!open) {
                open = true;
                cur.opens_with_note = p.kind == Kind::Note || begins_with_bracket(p.kind == Kind::Value ? p.out : p.text);
                if (p.kind == Kind::Note) cur.first_note = p.text;
            }
            cur.end_at = p.at + p.span;
            if (p.kind == Kind::Value) {
                cur.out += p.out;
                cur.has_value = true;
                cur.value_meaning = p.gap_meaning;
                cur.tail.clear();
            } else {
                cur.out += p.text;
                cur.tail += p.text;
            }
        }
        close(M::Other, false);
        return segs;
    }

    // The label blank after segment `s`: its meaning, with the note that follows it
    // and the people named on this line and the one above.
    M label_blank(std::string_view label, const Seg& seg, const Seg* next, M before, std::size_t& posts) {
        M m = label_meaning(label);
        // "（项目名称、项目编号：____）": a label listing fields asks, after its colon, for the last of them.
        if (const std::size_t at = label.rfind("、"); at != std::string_view::npos)
            if (const M last = label_meaning(label.substr(at + std::string_view("、").size())); last != M::Other) m = last;
        const std::string key = without_notes(util::remove_white_space(label));
        if (next && next->opens_with_note && !next->first_note.empty()) {
            M with_note = label_meaning(std::string(label) + next->first_note);
            if (with_note == M::CompanyName || with_note == M::Signature) m = with_note;
        }
        if (m == M::Other && key == "姓名" && f.legal_certificate_) m = M::LegalRep;
        m = principal_of(label, m, f.delegation_form_);
        // "委托人：____（盖单位章）": the seal beside the blank says the principal is a unit.
        if (m == M::Other && next && next->opens_with_note && !next->first_note.empty())
            m = principal_of(std::string(label) + next->first_note, m, f.delegation_form_);
        if (m == M::Other && key == "编号" && numbers_the_project(seg.tail, seg.has_value ? seg.value_meaning : before))
            m = M::ProjectCode;
        if (m == M::Other && is_post_key(key)) {
            M person = M::Other;
            if (!f.persons_here_.empty()) person = f.persons_here_.back();
            else if (hint_person != M::Other) person = hint_person;
            else if (!f.persons_above_.empty()) person = f.persons_above_[std::min(posts, f.persons_above_.size() - 1)];
            ++posts;
            if (person != M::Other) m = post_of(person);
        }
        if (M p = person_of_label(key, f.legal_certificate_); p != M::Other && !is_post_key(key) &&
                                                              m != M::AgentPost && m != M::LegalPost)
            f.persons_here_.push_back(p);
        // "分包人名称：____　地址：____", "出租方：____　地址：____": what follows on the line is
        // the other party's, or the buyer side's, until a label names the bidder, in its words
        // or in its note ("乙方（意向合作方）：").
        const std::string whose = util::remove_white_space(label);
        M own = for_the_bidder(m, whose, other_party());
        if (buyer_here && for_the_bidder(own, whose, true) == M::OtherParty) own = M::Other;  // no record of ours
        if (names_other_party(key)) other_here = true;
        if (m == M::Purchaser || m == M::Agency) buyer_here = true;
        else if (has_bidder_word(whose)) buyer_here = false;
        return own;
    }

    // Step 3: labels and the blanks left, segment by segment.
    std::string write() {
        std::vector<Seg> segs = segments();
        // "地" + "址：" → "地址：": labels written with letter spacing.
        std::vector<Seg> merged;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (i + 1 < segs.size() && !segs[i].has_value && !segs[i + 1].has_value &&
                util::utf8_length(segs[i].out) == 1 && util::utf8_length(segs[i + 1].out) <= 8 &&
                ends_with_colon(segs[i + 1].out)) {
                Seg m = segs[i + 1];
                m.out = segs[i].out + m.out;
                m.tail = segs[i].tail + m.tail;
                merged.push_back(std::move(m));
                ++i;
            } else {
                merged.push_back(std::move(segs[i]));
            }
        }
        segs = std::move(merged);
        if (spaced_label(segs)) {
            std::vector<std::string> words;
            for (const auto& s : segs) words.push_back(s.out);
            return util::join(words, " ");
        }

        // A line drawn from its first blank ("______（姓名）为…") keeps that blank,
        // unless it is the blank of the label the line above ends with, written there
        // ("（项目编号：" / "____）的…" as a page wrapped it).
        std::string out = !ps.empty() && ps.front().kind == Kind::Gap && ps.front().drawn &&
                                  !label_above
                              ? in_brackets(ps.front(), std::string(kSixBlanks))
                              : std::string();
        // "　　　　年　　月　　日" as a .doc indents its date (the line read with its indent
        // cut: "年　　月　　日"): the space before 年 is the year's.
        if (out.empty() && segs.size() >= 2 && segs[0].out == "年" && !segs[0].has_value && segs[1].out.starts_with("月"))
            out = kWideSpace;
        std::size_t posts = 0;
        bool date_seen = false;
        M before = M::Other;  // what the blank before the segment at hand asks for
        // A blank drawn in brackets keeps them around what is written for it.
        const Seg* bracketed = nullptr;
        std::size_t bracket_at = 0;
        auto close_brackets = [&] {
            if (!bracketed) return;
            std::string w = out.substr(bracket_at);
            while (w.ends_with(kWideSpace)) w.resize(w.size() - kWideSpace.size());
            out.resize(bracket_at);
            out += bracketed->open_after + (w.empty() ? std::string(kSixBlanks) : w) + bracketed->close_after;
            bracketed = nullptr;
        };
        for (std::size_t i = 0; i < segs.size(); ++i) {
            close_brackets();
            const Seg& seg = segs[i];
            out += seg.out;
            if (!seg.open_after.empty()) bracketed = &seg, bracket_at = out.size();
            const Seg* next = i + 1 < segs.size() ? &segs[i + 1] : nullptr;
            if (!is_label(seg)) before = seg.gap_after != M::Other || !seg.has_value ? seg.gap_after : seg.value_meaning;
            if (is_label(seg)) {
                const std::string label = label_of(seg.tail);
                M m = label_blank(label, seg, next, before, posts);
                // "投标人：" alone on its line, among the letter's signatures: the bidder
                // writes its name there (and seals it), as with "投标人：____（盖章）".
                if (m == M::Other && !next && segs.size() == 1 && is_bidder_word(util::remove_white_space(drop_colons(seg.tail))) &&
                    seg.out == seg.tail)
                    m = for_the_bidder(M::CompanyName, "", other_party());
                before = m;
                auto r = f.resolve(m);
                const bool has = written(r) && m != M::Other;
                const std::string name = util::remove_white_space(without_notes(label));
                date_seen = date_seen || m == M::Date || m == M::Signature;
                if (next && only_colons(next->out)) {
                    // "致：____：": the blank stands between the two colons.
                    out += has ? r.value : std::string(kTenBlanks);
                    f.record(before_of(seg.end_at), "", name, r);
                } else if (next) {
                    // "项目编号： 0625-25215B86-5": the label holds its value already, no blank follows it.
                    if (!seg.drawn_after && holds_value(*next, m, r.value, r.outcome)) {
                        continue;
                    }
                    bool underscores = false;
                    if (has) out += r.value;
                    else if (opens_date(next->out)) {
                        // "日期： 年 月 日": the date is written by hand, no line drawn
                    } else if (next->opens_with_note && item_number(next->first_note)) {
                        // "如我方中标：（1）我方承诺…": the colon leads into the items
                    } else if (util::utf8_length(next->out) >= 3 || has_text_mark(next->out) || next->opens_with_note ||
                               seg.drawn_after) {  // "电话：______　　传真______": the form drew its line
                        out += kTenBlanks;
                        underscores = true;
                    }
                    if (has || underscores || m == M::Date || m == M::Signature) f.record(before_of(seg.end_at), "", name, r);
                    if (!next->opens_with_note && !begins_closing(next->out) &&
                        (!underscores || is_label(*next) || (seg.drawn_after && field_at_end(next->out))))
                        out += kWideSpace;
                } else if (has) {
                    out += r.value;
                    f.record(before_of(seg.end_at), "", name, r);
                    label_at_end = ps.back().kind != Kind::Gap;
                } else {
                    std::string_view before = drop_colons(seg.tail);
                    bool introduces = util::contains_any(before, {"，", "。", "《"});
                    for (std::string_view w : {"如下", "以下", "承诺", "声明", "保证", "注明", "附件", "条件", "说明", "内容", "扫描件", "复印件"})
                        if (label.ends_with(w)) introduces = true;
                    if (name == "附") introduces = true;  // "附：" over the copies to attach
                    // "为此：", "特此：": a connective leads into the lines below.
                    if (name == "为此" || name == "特此" || name == "据此" || name == "对此") introduces = true;
                    // The head of a list ("三、不存在以下情况：", "下列单位："): its items follow, no blank.
                    if (util::contains_any(name, {"以下", "下列", "如下"}) || ends_with_any(name, {"情况", "情形", "事项"}))
                        introduces = true;
                    if (m == M::Other && section_number(name)) introduces = true;
                    // A numbered sentence that ends in a colon leads into the lines below it.
                    if (m == M::Other && util::utf8_length(name) > 12) introduces = true;
                    // An organisation's name over the letter ("某某招标有限公司：") is its salutation.
                    if (m == M::Other && i == 0 && written_before(name, M::Purchaser, "") && !ends_with_any(name, {"住所", "场所"}))
                        introduces = true;
                    if (!introduces) {
                        out += kTenBlanks;
                        f.record(before_of(seg.end_at), "", name, r);
                        label_at_end = ps.back().kind != Kind::Gap;
                    }
                }
            } else if (next) {
                if (only_colons(next->out)) continue;
                const bool short_pair = util::utf8_length(seg.out) <= 2 && util::utf8_length(next->out) <= 2 &&
                                        !has_text_mark(seg.out) && !has_text_mark(next->out);
                if (!next->opens_with_note && (short_pair || opens_date(next->out))) {
                    out += kWideSpace;  // 年　　月　　日: spacing kept, no blank drawn
                    if (!date_seen && opens_date(next->out)) {
                        date_seen = true;
                        f.record(before_of(seg.end_at), "", "日期", f.resolve(M::Date));
                    }
                } else if (!next->opens_with_note && is_label(*next) && !seg.has_value &&
                           seg.gap_after == M::Other && (seg.opens_with_note || ends_with_colon(seg.out))) {
                    out += kWideSpace;  // between one field and the next label
                } else {
                    out += kSixBlanks;
                    if (!seg.gap_recorded) {
                        const M m = seg.gap_after;
                        std::string name = m == M::Other ? snippet(before_of(seg.end_at)) + "____" : "";
                        f.record(before_of(seg.end_at), "", std::move(name), f.resolve(m));
                    }
                }
            } else if (seg.drawn_after && amount_words(seg.tail)) {
                // "人民币（大写）______", "（小写）：¥______": the line ends with the amount's blank.
                out += kSixBlanks;
                f.record(before_of(seg.end_at), "", "", f.resolve(M::Price));
            } else if (seg.drawn_after && field_at_end(seg.tail)) {
                // "…，联系电话______", "邮编______": a field named without its colon, its blank at the
                // line's end. The company's own values go in; the rest stays a blank to write by hand.
                const std::string name = util::remove_white_space(clause_of(seg.tail));
                const M m = for_the_bidder(label_meaning(name), name, other_party());
                const bool ours = m == M::CompanyName || m == M::CreditCode || m == M::Address;
                const auto r = f.resolve(ours || m == M::Date || m == M::Signature || m == M::Price ? m : M::Other);
                out += ours && written(r) ? "\u3000" + r.value : std::string(kSixBlanks);
                f.record(before_of(seg.end_at), "", name, r);
            }
        }
        close_brackets();
        return out;
    }
};

namespace {

// A line a page wrapped in mid-sentence: long, ending in no mark that closes a
// sentence, a clause or a label.
bool wrapped_line(std::string_view line) {
    if (util::utf8_length(line) < 20) return false;
    return !ends_with_any(line, {"。", "：", ":", "；", ";", "！", "？", "!", "?", "】"});
}

// A line that begins an item of its own ("1.", "2．", "（一）", "一、"): no
// sentence goes on into it.
bool opens_item(std::string_view line) {
    std::size_t i = 0;
    if (i >= line.size()) return false;
    const char32_t c = util::utf8_next(line, i);
    if ((c >= U'0' && c <= U'9') || c == U'（' || c == U'(') return true;
    if (!util::contains(std::string_view("一二三四五六七八九十"), line.substr(0, i))) return false;
    return line.substr(i).starts_with("、") || line.substr(i).starts_with("．") || line.substr(i).starts_with(".");
}

}  // namespace

std::string FormFiller::line(std::string_view text) {
    LineFill lf{*this, tokenize(text), {}};
    for (auto& p : lf.ps) {
        p.at = lf.line.size();
        if (p.kind == Kind::Gap) continue;
        p.span = p.text.size();
        lf.line += p.text;
    }
    if (!opens_item(lf.line)) lf.carried = carry_;
    lf.label_above = label_at_end_;
    lf.legal_line = util::contains(lf.line, "的法定代表人");
    lf.hints();
    lf.context();
    std::string out = lf.write();
    if (!persons_here_.empty()) persons_above_ = std::move(persons_here_);
    persons_here_.clear();
    label_at_end_ = lf.label_at_end;
    // A signature block another party signs ("担保人名称：____（盖单位章）" over 地址, 电话 …): its
    // lines ask for that party's details until the bidder is named or the text goes on in sentences.
    if (lf.other_here) other_block_ = true;
    else if (has_bidder_word(lf.line) || util::contains(lf.line, "。") || util::utf8_length(lf.line) > 40)
        other_block_ = false;
    // The end of a wrapped line, kept for the words before the next line's first blanks.
    carry_.clear();
    if (wrapped_line(lf.line)) {
        std::size_t from = lf.line.size() > LineFill::kContext ? lf.line.size() - LineFill::kContext : 0;
        while (from < lf.line.size() && (static_cast<unsigned char>(lf.line[from]) & 0xC0) == 0x80) ++from;
        carry_ = lf.line.substr(from);
    }
    return out;
}

std::string FormFiller::cell(std::string_view text) {
    // No sentence goes on from a paragraph into a table, nor from cell to cell.
    carry_.clear();
    label_at_end_ = false;
    std::string out = line(text);
    carry_.clear();
    label_at_end_ = false;
    return out;
}

std::string FormFiller::table_row(const std::vector<std::string>& cells) {
    std::vector<std::string> out = cells;
    M before = M::Other;  // what the label cell before asked for ("项目名称 | | 编号 | ")
    bool leader_row = false;  // a cell named the project's leader ("项目经理 | 姓名：____"): the row's name is his
    bool buyer_row = false;  // a cell named the buyer side ("出租方 | | 地址 | "): the row's details are its
    for (std::size_t i = 0; i < cells.size();) {
        if (blank_cell(cells[i])) {
            ++i;
            continue;
        }
        // A label cell beside an empty cell, or one drawn with underscores or spaces, fills that
        // cell; a label that draws its own blank is filled in place.
        if (i + 1 < cells.size() && blank_cell(cells[i + 1]) && !draws_blank(cells[i])) {
            const std::string label(drop_colons(util::trim_ws(cells[i])));
            const M named = label_meaning(label);
            M m = for_the_bidder(named, label, other_party_form_ || other_party_table_ || other_block_);
            if (buyer_row && for_the_bidder(m, label, true) == M::OtherParty) m = M::Other;
            buyer_row = named == M::Purchaser || named == M::Agency || (buyer_row && !has_bidder_word(label));
            if (m == M::Other && numbers_the_project(label, before)) m = M::ProjectCode;
            m = principal_of(label, m, delegation_form_ && !other_party_table_);
            m = past_work_cell(m);
            // The legal representative's certificate asks his name in a cell as on a line ("姓名 | ").
            const std::string key = util::remove_white_space(label);
            if (m == M::Other && legal_certificate_ && key == "姓名") m = M::LegalRep;
            // "受托人姓名 | " over "职务 | ": the post of the person the row above named.
            if (m == M::Other && is_post_key(key) && is_person(table_person_)) m = post_of(table_person_);
            if (is_person(m)) table_person_ = m;
            before = m;
            auto r = resolve(m);
            if ((r.outcome == O::Filled || r.outcome == O::Placeholder) && m != M::Other) {
                out[i + 1] = r.value;
                record(label, "", util::remove_white_space(without_notes(label)), r);
                i += 2;
                continue;
            }
            // A contact detail no record holds ("联系电话 | "): the cell stays and the note names it.
            if (m == M::Other && asks_contact(label)) record(label, "", util::remove_white_space(without_notes(label)), r);
            // "法定代表人（签字）：" | "": the empty cell is the label's blank; the label draws none of its own.
            if (ends_with_colon(util::trim_ws(cells[i]))) {
                if (m != M::Other)
                    record(label, "", util::remove_white_space(without_notes(label)), r);
                i += 2;
                continue;
            }
        }
        // "项目名称：" beside a cell holding its hint ("（项目名称）"): the hint's cell takes the value.
        if (i + 1 < cells.size() && ends_with_colon(util::trim_ws(cells[i])) && hint_cell(cells[i + 1])) {
            ++i;
            continue;
        }
        // "1 | 项目经理 | 姓名：____" (a works tender's appendix to its bid form): the name the row asks
        // is the leader's the team designates.
        if (leader_row && name_cell(cells[i])) {
            const auto r = resolve(M::ProjectLeader);
            record(cells[i], "", "项目负责人", r);
            if (r.outcome == O::Filled) {
                out[i] = "姓名：" + r.value;
                ++i;
                continue;
            }
        }
        const std::string key = util::remove_white_space(drop_colons(util::trim_ws(cells[i])));
        if (for_the_bidder(label_meaning(key), key, other_party_form_ || other_party_table_) == M::ProjectLeader)
            leader_row = true;
        out[i] = cell(cells[i]);
        ++i;
    }
    std::string html = "<tr>";
    for (const auto& c : out) html += form_cell_html(c);
    return html + "</tr>";
}

std::string FormFiller::table_rows(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return {};
    // A table that names another party ("分包人名称", "制造商名称") asks for its details, not the bidder's.
    other_party_table_ = false;
    table_person_ = M::Other;
    for (const auto& row : rows)
        for (const auto& c : row)
            other_party_table_ = other_party_table_ || names_other_party(without_notes(util::remove_white_space(c)));
    std::string html = table_rows_filled(rows);
    other_party_table_ = false;
    return html;
}

std::string FormFiller::table_rows_filled(const std::vector<std::vector<std::string>>& rows) {
    std::string html = table_row(rows[0]);
    if (rows.size() < 2) return html;
    // A header row naming the bidder's columns: its first data row takes them.
    const auto& head = rows[0];
    std::size_t named = 0;
    for (const auto& c : head) named += !c.empty();
    std::vector<std::string> first = rows[1];
    std::vector<bool> given(first.size(), false);
    if (named >= 3 && named == head.size()) {
        for (std::size_t c = 0; c < head.size() && c < first.size(); ++c) {
            if (!blank_cell(first[c])) continue;
            const M m = past_work_cell(for_the_bidder(label_meaning(head[c]), head[c], other_party_table_ || other_party_form_));
            if (m == M::Price) {
                record(head[c], "", util::remove_white_space(without_notes(head[c])), resolve(m));
                continue;
            }
            if (m != M::CompanyName && m != M::CreditCode && m != M::Address && m != M::LegalRep &&
                m != M::ProjectName && m != M::ProjectCode)
                continue;
            auto r = resolve(m);
            record(head[c], "", util::remove_white_space(without_notes(head[c])), r);
            first[c] = r.value;
            given[c] = true;
        }
    }
    if (std::find(given.begin(), given.end(), true) == given.end()) {
        html += table_row(rows[1]);
    } else {
        std::vector<std::string> rest;
        html += "<tr>";
        for (std::size_t c = 0; c < first.size(); ++c) {
            if (given[c]) html += form_cell_html(first[c]);
            else html += form_cell_html(first[c].empty() ? first[c] : cell(first[c]));
        }
        html += "</tr>";
    }
    for (std::size_t r = 2; r < rows.size(); ++r) html += table_row(rows[r]);
    return html;
}

std::string chapter_note(std::string_view form_title, const std::vector<FormBlank>& blanks, const FormContext& ctx) {
    std::vector<std::string> filled, placeholder, no_fact, not_held, other_party;
    bool no_agent = false, agent_is_legal = false, sealed = false, price = false, bidder = false;
    auto add = [](std::vector<std::string>& list, const std::string& name) {
        if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    };
    for (const auto& b : blanks) {
        const std::string named = meaning_name(b.meaning);
        switch (b.outcome) {
            case O::Filled: add(filled, named.empty() ? b.label : named); break;
            case O::Placeholder: add(placeholder, named); break;
            case O::NoFact: add(no_fact, named); break;
            case O::NoAgent: no_agent = true; break;
            case O::AgentIsLegal: agent_is_legal = true; break;
            case O::Sealed: sealed = true; break;
            case O::Bidder:
                bidder = true;
                price = price || b.meaning == M::Price;
                break;
            case O::NotHeld: add(not_held, named.empty() ? b.label : named); break;
            case O::OtherParty: add(other_party, b.label.empty() ? std::string("____") : b.label); break;
        }
    }
    std::string note = "本章按招标文件「" + std::string(form_title) + "」的格式原样套用，";
    if (filled.empty()) note += "没有能从项目信息、企业信息库或项目班子填入的空。";
    else note += "已填入" + util::join(filled, "、") + "。";
    if (!placeholder.empty())
        note += "企业信息库里缺" + util::join(placeholder, "、") + "，已写「" + std::string(kMissingCompanyValue) + "」。";
    const std::string legal = ctx.company ? util::trim_ws_copy(ctx.company->legal_person) : std::string();
    if (no_agent)
        note += "授权代表没有填：项目班子里没有指派授权代表（岗位「授权代表」或「被授权人」）" +
                (legal.empty() ? std::string() : "，法定代表人" + legal + "不能做自己的代理人") +
                "；请在「项目班子」里指派后重新生成本章。";
    if (agent_is_legal)
        note += "授权代表没有填：项目班子指派的授权代表" + (ctx.agent ? ctx.agent->name : std::string()) +
                "就是法定代表人，不能自己授权自己；请改派其他在职人员后重新生成本章。";
    if (!no_fact.empty()) note += util::join(no_fact, "、") + "没有填：项目信息和招标文件的解析结果里都没有。";
    if (sealed) note += "被授权人身份证号码没有填：人员库里的身份证号加密保存，不写进标书正文。";
    if (!not_held.empty()) note += "留空待填：" + util::join(not_held, "、") + "（项目、企业信息库和项目班子里没有）。";
    if (!other_party.empty())
        note += "分包人、联合体成员、制造商等其他单位的信息没有填（" + util::join(other_party, "、") + "），请由该单位填写。";
    if (bidder || price) note += std::string("签字、盖章、日期") + (price ? "、金额" : "") + "请在打印稿上填写。";
    return note;
}

}  // namespace telka_desktop_lib::store::formtpl
