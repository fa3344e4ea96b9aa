// A drawn blank's meaning from the sentence it stands in: whose name, which
// party, the project the bidder's verb takes ("授权____为我方代理人",
// "____系____的法定代表人", "根据贵方为____项目的招标公告").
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

// Words that grant the authority a power of attorney gives, in a clause; the
// form's own name ("本授权委托书声明：") grants nothing.
bool grants_authority(std::string_view clause) {
    std::string c(clause);
    for (std::string_view title : {"授权委托书", "委托授权书", "授权书", "委托书"}) c = util::replace_all(c, title, "");
    return util::contains_any(c, {"授权", "委托"}) || ends_with_any(c, {"职工", "员工"});
}

}  // namespace

std::size_t head_post_at(std::string_view a, std::string_view form_head, std::size_t& len) {
    for (std::size_t k = a.find("的"); k != std::string_view::npos; k = a.find("的", k + 1)) {
        const std::string_view at = a.substr(k + std::string_view("的").size());
        for (std::string_view post : kHeadPosts) {
            if (!at.starts_with(post)) continue;
            const std::string_view rest = at.substr(post.size());
            // "的主任医师", "的院长助理" are other posts.
            std::size_t i = 0;
            if (!rest.empty() && util::is_han_any(util::utf8_next(rest, i)) && !grant_follows(rest)) continue;
            if (post == form_head || grant_follows(rest)) {
                len = post.size();
                return k + std::string_view("的").size();
            }
        }
    }
    return std::string_view::npos;
}

bool speaks_of_head(std::string_view line, std::string_view form_head) {
    for (auto w : kLegalWords)
        if (util::contains(line, std::string("的") + std::string(w))) return true;
    std::size_t len = 0;
    return head_post_at(line, form_head, len) != std::string_view::npos;
}

// "____ 系 … 的法定代表人", "____同志，现任我单位____职务，为法定代表人", "本人____系____的院长，
// 现授权…": the name before is the bidder's head's, when the sentence gives him that title
// (not one he grants: "…为法定代表人授权的代理人"; nor the 委派代表 a partner sends).
bool names_legal_after(std::string_view after, std::string_view form_head) {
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
    std::size_t post_len = 0;
    if (const std::size_t k = head_post_at(a, form_head, post_len); k < at) at = k, len = post_len;
    if (at == std::string_view::npos) return false;
    const std::string_view head = a.substr(0, at);
    if (util::contains_any(head, {"授权", "委托", "代理", "贵"}) || util::contains_any(head, kOtherParties) ||
        (has_buyer_word(head) && !has_bidder_word(head)))
        return false;
    return !starts_with_any(a.substr(at + len), {"授权", "委托", "的授权", "的委托", "的代理", "委派代表"});
}
// "____（姓名），身份证号：____，现任我单位____职务，为我单位法人代表。": the sentence gives him
// the title after his own details, clause by clause; a clause that grants authority ends the
// search (what follows is about the agent).
bool names_legal_later(std::string_view after, std::string_view form_head) {
    std::string_view a = after.substr(0, std::min({after.find("。"), after.find("；"), after.find(";")}));
    while (!a.empty()) {
        const std::size_t cut = std::min(a.find("，"), a.find(","));
        const std::string_view clause = a.substr(0, cut);
        if (util::contains_any(clause, {"授权", "委托", "代理"})) return false;
        if (names_legal_after(clause, form_head)) return true;
        if (cut == std::string_view::npos) break;
        a.remove_prefix(cut + (a.compare(cut, 1, ",") == 0 ? 1 : std::string_view("，").size()));
    }
    return false;
}

namespace {

// "兹有____（比选申请人名称）法定代表人____，委托…", "…的法定代表人____，授权…":
// the bidder's legal representative named right after his title, his sentence
// going on; a signature line ("法定代表人____（签字）"), the buyer's or another
// party's representative is not. `unit_blank`: a blank stands right before the
// title's "的", the unit's ("注册于____的____的法定代表人____，授权…").
bool legal_named_after_title(std::string_view clause, std::string_view after, bool unit_blank) {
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
    // "…的院长____，现授权…": a post that heads the unit before its "的", named before the grant he makes.
    for (auto w : kHeadPosts)
        if (!titled && rest.ends_with(std::string("的") + std::string(w)) && grant_follows(after)) {
            rest.remove_suffix(w.size());
            titled = true;
        }
    if (!titled || util::contains_any(clause, kOtherParties) || asks_for_others(clause)) return false;
    if (rest.ends_with("的")) rest.remove_suffix(std::string_view("的").size());
    rest = util::trim_ws(rest);
    // Whose title: the bidder's own words, or its name's hint ("兹有（比选申请人名称）"); never
    // the buyer's (贵单位, 采购人, 甲方) nor another's.
    if (rest.empty() || ends_with_any(rest, {"我", "兹有", "现有"}) || ends_with_self_word(rest)) return true;
    if (unit_blank && !has_buyer_word(rest)) return true;
    if (ends_with_bidder_word(rest) && !has_buyer_word(rest)) return true;
    for (std::string_view open : {"（", "(", "【", "[", "〔"})
        if (const std::size_t at = rest.rfind(open); at != std::string_view::npos) {
            const auto ms = hint_meanings(rest.substr(at));
            return ms.size() == 1 && ms[0] == M::CompanyName;
        }
    return false;
}

}  // namespace

// Whose name a bare 姓名 asks for, from the clause before the blank and the text after it.
namespace {
// "____（姓名）为正式的合法代表人", "____为我方代理人": the sentence after the name makes him the
// bidder's representative (his title one the legal representative grants, not the head's own).
bool names_agent_after(std::string_view after) {
    std::string_view a = after;
    for (std::string_view honour : {"同志", "先生", "女士"})
        if (a.starts_with(honour)) {
            a.remove_prefix(honour.size());
            break;
        }
    if (!a.starts_with("为")) return false;
    a = a.substr(0, std::min({a.find("，"), a.find("。"), a.find("；"), a.find(","), a.find(";")}));
    if (util::contains_any(a, kLegalWords)) return false;
    return ends_with_any(a, {"代表人", "代理人", "授权代表", "全权代表", "签字代表", "代表", "受托人"});
}
}  // namespace

M person_by_context(std::string_view clause, std::string_view after, bool legal_line, std::string_view form_head) {
    if (names_legal_after(after, form_head)) return M::LegalRep;
    if (names_agent_after(after)) return M::Agent;
    // The person named right before: "法定代表人____（姓名）", "被授权人（姓名）"; the bid form's
    // "签字代表____（姓名、职务）经正式授权…" is the one the power of attorney authorises.
    if (ends_with_any(clause, {"被授权人", "授权代表", "授权代表人", "全权代表", "委托代理人", "代理人", "受托人", "签字代表"}))
        return M::Agent;
    if (ends_with_any(clause, kLegalWords)) return M::LegalRep;
    if (grants_authority(clause)) return M::Agent;
    if (names_legal_later(after, form_head)) return M::LegalRep;
    if (legal_line) return M::LegalRep;
    return M::Other;
}
namespace {

// A verb whose object, in the bidder's reply, is the tender itself: what the
// bidder received, read or studied, or takes part in ("我方收到贵单位", "已仔细阅读了",
// "经研究", "以我方名义参加", "参加贵方组织的").
bool takes_the_tender(std::string_view clause) {
    std::string_view c = clause;
    for (std::string_view you : {"贵单位", "贵方", "贵公司", "贵司", "贵院", "贵中心", "贵校", "贵局", "贵处", "贵部门", "贵行", "贵所"})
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
        "磋商", "比选", "询价", "询比价", "征集", "协商", "竞价", "遴选", "招标", "单一来源", "竞争性", "公开招标", "邀请招标",
        "应聘", "选聘", "比价", "招募",
        // the acts of procurements that recruit, invite or auction: 应募, 应征, 报名, 竞买 …
        "应募", "应征", "应选", "报名", "竞买", "竞租", "竞拍"};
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
    return ends_with_self_word(c);
}

}  // namespace

// The meaning of a drawn blank that has no hint, from the words around it and
// the text right after it, up to the next blank.
M gap_by_context(std::string_view before, std::string_view after, std::string_view next, bool unit_blank,
                 std::string_view form_head) {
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
                if (const M who = person_by_context(clause, "", false, form_head); who != M::Other) return who;
            } else if (p.post) {
                // "现授权____（职务：____）为我单位代理人": the bracket asks the post of the person
                // this blank names, whom the words before and after the bracket decide.
                if (const M who = person_by_context(clause, past_bracket(after), false, form_head);
                    who == M::Agent || who == M::LegalRep)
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
    // "注册于____的____（投标人名称）的法定代表人": where the unit is registered, its registered address.
    if (ends_with_any(clause, {"注册于", "注册在", "注册地为", "注册地址为", "住所为", "住所地为"}) &&
        !util::contains_any(clause, kOtherParties) && !has_buyer_word(clause) && !util::contains(clause, "贵") &&
        (after.empty() || starts_with_any(after, {"的", "。", "，", "；", ",", ";"})))
        return M::Address;
    if (names_itself(clause) && starts_with_any(after, {"自愿参加", "愿意参加", "决定参加", "申请参加", "自愿参与", "愿意参与",
                                                        "参加", "参与", "自愿", "愿意", "郑重", "承诺", "声明", "保证",
                                                        "响应", "特此", "现参加", "现提交", "现就", "现", "已", "经", "在此",
                                                        "兹", "同意", "接受", "完全", "收到", "按照", "谨", "提交", "递交",
                                                        "报名", "申请", "拟", "具备", "符合", "满足"}))
        return M::CompanyName;  // "我单位____已认真阅读…", "本公司____在此声明": its name, then its act
    if (after.starts_with("项目") &&
        !starts_with_any(after.substr(std::string_view("项目").size()), {"编号", "名称", "负责", "经理", "代码", "编码", "所在"}))
        return M::ProjectName;
    if (names_legal_after(after, form_head) || legal_named_after_title(clause, after, unit_blank)) return M::LegalRep;
    // "兹有____，身份证号：____，…为我单位法人代表": a short lead-in, his title later in the sentence.
    if (util::utf8_length(clause) <= 4 && !has_buyer_word(clause) && !util::contains(clause, "贵") &&
        names_legal_later(after, form_head))
        return M::LegalRep;
    // "本公司参加____的____采购活动": the buyer, then its project.
    if (clause.ends_with("参加") && starts_with_any(after, {"的采购活动", "单位的"})) return M::Purchaser;
    if (clause.ends_with("参加的") && after.starts_with("采购活动")) return M::ProjectName;
    // "并授权该代理人在有关____招标工作中": the work the tender is.
    if (ends_with_any(clause, {"有关", "关于"}) &&
        starts_with_any(after, {"招标工作", "招标活动", "招标事宜", "采购工作", "采购活动", "采购事宜", "投标工作", "投标活动",
                                "投标事宜"}))
        return M::ProjectName;
    // "我公司____自愿参加____，已认真阅读…", "愿意参加____。": the bidder's verb takes the tender
    // alone, its clause closing after it (never "贵单位参加____").
    if (ends_with_any(clause, {"参加", "参与"}) && !util::contains(clause, "贵") && !has_buyer_word(clause) &&
        starts_with_any(after, {"，", "。", "；", ",", ";"}))
        return M::ProjectName;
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
        if (starts_with_verb_and_self(a, {"为", "作为", "代表"}) || starts_with_any(a, {"以我方", "为委托"}) ||
            starts_with_any(after, {"同志为", "先生为", "女士为", "同志作为", "同志代表"}))
            return M::Agent;
    }
    if (grants_authority(clause) && ends_with_any(clause, {"职工", "员工", "同志"})) return M::Agent;
    // "系____的法定代表人", "系____的首席合伙人", "系____的院长，现授权…": the unit the head heads.
    if (ends_with_any(clause, {"系", "是", "为"})) {
        std::string_view a = after;
        if (a.starts_with("的")) a.remove_prefix(std::string_view("的").size());
        std::size_t len = 0;
        if (starts_with_any(a, kLegalWords) || (a.size() < after.size() && starts_with_any(a, {"负责人", "主要负责人"})) ||
            head_post_at(after, form_head, len) == std::string_view("的").size())
            return M::CompanyName;
    }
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

}  // namespace line_pieces

}  // namespace telka_desktop_lib::store::formtpl
