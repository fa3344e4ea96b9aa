// A label's meaning ("投标人名称（盖章）", "地    址", "致", "委托单位") and the
// names the chapter's note gives each meaning.
#include "store/formtpl/blanks_pieces.hpp"

#include <algorithm>

#include "store/formtpl/blank_words.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

using namespace blank_words;

namespace line_pieces {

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
// The person a label names, for the posts written under or after it.
M person_of_label(std::string_view key, bool legal_certificate) {
    if (has_agent_word(key)) return M::Agent;
    if (util::contains_any(key, kLegalWords) || (names_unit_head(key) && ends_with_any(key, {"负责人", "姓名"}))) return M::LegalRep;
    if (key == "姓名" && legal_certificate) return M::LegalRep;
    return M::Other;
}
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

}  // namespace line_pieces

using namespace line_pieces;

namespace {
// A person's field no record of ours holds ("被授权人性别", "法定代表人年龄", "代理人职称": a
// professional title is not the post the staff records keep). Where the label asks his name
// as well ("姓名及职称") the name is written.
bool asks_person_field(std::string_view key) {
    if (util::contains(key, "姓名")) return false;
    return util::contains_any(key, {"性别", "年龄", "出生", "民族", "学历", "学位", "职称", "专业", "籍贯", "文化程度",
                                    "工作年限", "从业年限", "证书", "政治面貌", "户籍", "照片", "工龄"});
}
}  // namespace

BlankMeaning label_meaning(std::string_view label) {
    const std::string bare = util::remove_white_space(label);
    if (bare.empty()) return M::Other;
    const std::string key = without_notes(bare);
    // "投标人（或联合体牵头方）加盖公章", "供应商盖章": the bidder seals its own name there.
    for (std::string_view seal : {"加盖单位公章", "加盖公章", "加盖单位章", "盖单位公章", "盖单位章", "盖公章", "盖章"})
        if (key.ends_with(seal) && is_bidder_word(key.substr(0, key.size() - seal.size()))) return M::CompanyName;
    if (util::contains_any(key, kOtherParties) || asks_for_others(bare)) return M::Other;
    // A bidder asked for with its seal ("供应商（盖单位公章或电子签章）") or its full name
    // ("投标人（全称）") is the company.
    if (is_bidder_word(key) && (seal_note(bare) || util::contains_any(bare, {"全称", "名称"}))) return M::CompanyName;
    // The unit named by its kind alone beside its seal ("单位（盖章）：", "公司（公章）：") seals its own name.
    if (seal_note(bare) && !util::contains(bare, "签"))
        for (std::string_view unit : {"单位", "公司", "企业", "本单位", "本公司"})
            if (key == unit) return M::CompanyName;
    // Signatures are the bidder's own; a company name with a signature note is still filled. The
    // 签字代表 who signs for the bidder is a person named, not a signature ("签字代表：____").
    const std::string signer_free = util::replace_all(util::replace_all(key, "签字代表", ""), "签署代表", "");
    if (util::contains(signer_free, "签")) return M::Signature;
    if (util::contains(util::replace_all(util::replace_all(bare, "签字代表", ""), "签署代表", ""), "签") && !names_company(key))
        return M::Signature;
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
    // "法定代表人或委托代理人：____", "法定代表人/授权代表：": either of the two signs there, as
    // the bidder chooses; no name of ours goes in (the legal representative is no agent).
    if (util::contains_any(key, kLegalWords) && has_agent_word(key) && util::contains_any(key, {"或", "/", "／"}))
        return M::Signature;
    if (util::contains_any(bare, kLegalWords)) {
        // "执行事务合伙人委派代表": the person a partner sends, not the head himself.
        if (util::contains(bare, "委派代表")) return M::Other;
        // "授权人（法定代表人）姓名": the one who grants the authority is the legal representative.
        const bool grantor = bare.starts_with("授权人") && !util::contains_any(bare, {"被授权", "授权代表"});
        if (util::contains(bare, "授权") && !grantor) return util::contains(bare, "授权代表") ? M::Agent : M::Other;
        if (util::contains_any(key, {"职务", "职位"})) return M::LegalPost;
        return asks_person_field(key) ? M::PersonDetail : M::LegalRep;
    }
    if (has_agent_word(key)) {
        if (util::contains_any(key, {"职务", "职位"})) return M::AgentPost;
        return asks_person_field(key) ? M::PersonDetail : M::Agent;
    }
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

}  // namespace telka_desktop_lib::store::formtpl
