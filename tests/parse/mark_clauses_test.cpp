// What the rule layer stores as a ★ / ▲ item or a veto item, on small tenders
// LibreOffice writes (.docx and PDF, read by the product's readers): a sentence
// about the marks — how marked clauses are scored, what a mark means, how they
// are answered — is no item, while a clause that names the marks and voids the
// bid stays a veto item and a clause the mark stands on stays a ★ item. The
// list classes (long heads over dotted items, denied wording, another sheet's
// invalidity, contents lines) in shapes of their own. The one filter as a table.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "support/mark_fixture.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace util = telka_desktop_lib::util;
using vorla_test::MarkCase;

namespace mark_clauses_test {

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

void check(const MarkCase& c, const std::string& kind, const extract::ExtractedDoc& doc) {
    const std::string where = c.doc.name + " (" + kind + ")";
    auto clauses = rules::scan_invalid_clauses(structure::read_structure(doc));
    std::vector<std::string> texts;
    for (const auto& cl : clauses) texts.push_back(cl.mark_kind + " " + squeeze(cl.text));
    for (const auto& w : c.kept) {
        bool found = false;
        for (const auto& cl : clauses) {
            std::string t = squeeze(cl.text);
            found = found || (cl.mark_kind == w.kind && t.find(squeeze(w.head)) != std::string::npos &&
                              t.find(squeeze(w.item)) != std::string::npos);
        }
        EXPECT_TRUE(found) << where << ": " << w.kind << " " << w.head << " / " << w.item << "\n" << ::testing::PrintToString(texts);
    }
    for (const auto& no : c.never)
        for (const auto& t : texts) EXPECT_EQ(t.find(squeeze(no)), std::string::npos) << where << ": " << t;
    for (const auto& cl : clauses) EXPECT_TRUE(rules::clause_rejection(cl.text).empty()) << where << ": " << cl.text;
    // Items under one long head keep titles of their own, so the merge keeps every one.
    auto items = parse::invalid_clause_items(clauses);
    EXPECT_EQ(chunk::dedup_items({items}).items.size(), items.size()) << where;
}

}  // namespace mark_clauses_test

using namespace mark_clauses_test;

TEST(MarkClauses, SentencesAboutTheMarksAreNoItemsAsWordAndPdf) {
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-marks");
    auto all = vorla_test::mark_cases();
    std::vector<vorla_test::FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    std::string failed =
        vorla_test::read_fixture_tenders(docs, dir, [&](std::size_t i, const std::string& kind, const extract::ExtractedDoc& doc) {
            check(all[i], kind, doc);
        });
    EXPECT_EQ(failed, "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(MarkClauses, OneFilterTellsSentencesAboutTheMarks) {
    struct Row {
        const char* text;
        const char* why;  // "" when the text is a veto or ★ item
        rules::MarkUse use;
    };
    using U = rules::MarkUse;
    const Row rows[] = {
        // About the marks: scored, meant, answered.
        {"评分时，标注▲的技术指标每负偏离一项扣2分，最多扣10分。", "about", U::Names},
        {"▲号条款全部满足的加2分，其余按偏离情况计分。", "about", U::Names},
        {"▲参数每负偏离一项扣1分。", "about", U::Names},
        {"注：标“★”的条款为实质性要求，投标人必须满足；标“▲”的为重要参数。", "about", U::Names},
        {"带★、▲号的参数须在技术偏离表中逐条响应并提供证明材料。", "about", U::Names},
        {"表中「★」为关键参数，「▲」为重要参数。", "about", U::Names},
        {"技术参数中“▲”号条款每负偏离一项扣3分，负偏离不作为无效投标的依据。", "negated", U::Names},
        // Naming the marks and voiding the bid.
        {"投标产品不满足带“★”号条款的，其投标无效。", "", U::Names},
        {"★号条款有任何一项负偏离，即作无效投标处理。", "", U::Names},
        {"对标注▲的参数，负偏离超过3项的，按废标处理。", "", U::Names},
        {"采购需求中的“★”条款为实质性要求，不满足任何一条将导致响应无效。", "", U::Names},
        {"对技术需求中打“▲”的关键指标须提供检测报告，否则其投标文件将被视为无效。", "", U::Names},
        // A list's condition: its head holds the consequence.
        {"不满足采购需求中“★”号条款的；", "", U::Names},
        // The mark on a clause of its own.
        {"★整机质保期不少于5年", "", U::Marks},
        {"1 ▲处理器主频不低于2.8GHz", "", U::Marks},
        {"供货期（▲）：合同签订后20日内完成供货。", "", U::Marks},
        {"1、监测参数：心电、血氧；★3、具有中央监护系统接入功能。", "", U::Marks},
        {"★项目经理须具有一级建造师证书。", "", U::Marks},
        {"投标人须具有有效的营业执照，否则投标无效。", "", U::None},
        // The other classes hold beside it.
        {"投标人未提供样品的，该项不得分，但不作为否决投标的理由。", "negated", U::None},
        {"评委打分超出评分标准规定幅度的，该评委的评分表无效。", "other", U::None},
        {"六、废标条款………………………………23", "contents", U::None},
        {"应当拒绝其投标：", "fragment", U::None},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(rules::clause_rejection(r.text), r.why) << r.text;
        EXPECT_EQ(rules::mark_use(r.text), r.use) << r.text;
    }
}

TEST(MarkClauses, TheReviewsStepsAroundAnInvalidityAreNoVeto) {
    struct Row {
        const char* text;
        const char* why;  // "" when the text is a veto item
    };
    const Row rows[] = {
        // The review going on after bids were rejected.
        {"评标委员会根据本办法规定否决投标人投标后，如有效投标人不足三家，但仍具有竞争的，评标委员会可以继续评审。", "limit"},
        {"评标委员会依法否决投标人的投标后，如有效投标人不足三家，但仍具有竞争性的，评标委员会可以继续进行评审。", "limit"},
        // A hearing before a response is found invalid.
        {"评审小组对拟认定为采购响应文件无效、供应商资格不符合的，应组织相关供应商代表进行陈述、澄清或申辩。", "limit"},
        {"采购人拟判定供应商响应无效的，应当书面告知该供应商并听取其陈述和申辩。", "limit"},
        {"评审小组对拟认定为无效投标的，应当给予投标人澄清、说明的机会。", "limit"},
        {"评标委员会拟认定投标无效的，应当书面告知投标人，并组织其进行陈述、澄清或申辩；投标人逾期未作陈述的，视为放弃该权利。", "limit"},
        // A right given up is not the bid.
        {"投标人逾期未提出质疑的，视为放弃质疑的权利。", "limit"},
        // A measure the buyer does not judge by.
        {"招标人承诺不以上述参考牌号或分类号作为评标时确定无效投标的评判标准。", "negated"},
        {"采购人不以产品的参考品牌作为认定投标无效的依据。", "negated"},
        // Vetoes in the same words stay.
        {"投标人提供虚假材料的，评标委员会应当否决投标人的投标。", ""},
        {"评审小组认定供应商响应无效的，其响应文件不再进入详细评审。", ""},
        {"投标人不以本单位名义投标的，其投标无效。", ""},
        {"拟派项目负责人不具备注册证书的，其投标无效。", ""},
        {"投标人未在规定时间内提交投标保证金的，视为放弃投标。", ""},
        {"中标人逾期不签订合同的，视为放弃中标资格。", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(rules::clause_rejection(r.text), r.why) << r.text;
}

TEST(MarkClauses, OneFilterTellsTheBuyersProcedureFromAVeto) {
    struct Row {
        const char* text;
        const char* why;  // "" when the text is a veto or substantive item
    };
    const Row rows[] = {
        // Award and ranking among the bids that respond.
        {"四、成交原则：在质量和服务均能满足谈判文件实质性响应要求的供应商中，按照最后报价由低到高的顺序提出成交候选人。", "procedure"},
        {"评审小组对实质上响应比选文件的申请人按综合得分排序，得分最高者为第一成交候选人。", "procedure"},
        {"在满足实质性要求的基础上，采购人按报价由低到高确定中标供应商。", "procedure"},
        {"磋商小组要求所有实质性响应的供应商在规定时间内提交最后报价，提交最后报价的供应商不得少于3家。", "procedure"},
        // The rule of award or admission in other words.
        {"1.入围方法：采用价格优先法，对满足实质性要求的响应，按响应报价由低到高确定入围供应商。", "procedure"},
        {"成交原则：在满足比选文件全部实质性要求的前提下，报价最低者成交。", "procedure"},
        {"在满足采购文件实质性要求的响应中，以评审价最低者为中标人。", "procedure"},
        // The procurement cancelled: an earlier round, too few bidders.
        {"本项目于2027年3月2日首次发布招标公告，因提交投标文件的供应商不足三家，于2027年3月25日依法废标，现重新招标。", "procedure"},
        {"上一轮采购因实质性响应的供应商不足3家而废标，本次采购调整了预算。", "procedure"},
        {"开标时投标人少于三家的，本标段作废标处理，招标人将依法重新组织招标。", "procedure"},
        // Vetoes in the same words stay.
        {"供应商首次报价超过采购预算的，作废标处理。", ""},
        {"投标人不足三家的，不得开标；投标文件未密封的，按废标处理，并重新递交。", ""},
        {"未实质性响应磋商文件要求的供应商，不得进入最后报价。", ""},
        {"磋商小组应当要求实质性响应的供应商提交最后报价，否则其响应无效。", ""},
        {"投标人须实质性响应招标文件的全部条款，成交供应商不得转包。", ""},
        {"对未满足实质性要求的响应，按无效响应处理，其余响应按报价由低到高确定入围供应商。", ""},
        {"成交原则：报价最低者成交，未实质性响应比选文件的不得成交。", ""},
        {"投标文件未对招标文件作出实质性响应的，作废标处理，投标人不得通过修正或撤销不合要求的偏差重新组织其投标文件。", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(rules::clause_rejection(r.text), r.why) << r.text;
}

TEST(MarkClauses, OneFilterTellsTheLimitsOfInvalidityFromAVeto) {
    struct Row {
        const char* text;
        const char* why;  // "" when the text is a veto item
    };
    const Row rows[] = {
        // Invalidity as the condition of something else, its reach, its definition, what follows it.
        {"某一标段的投标被否决的，投标人在其余标段的投标仍按规定评审。", "limit"},
        {"投标被认定无效后，采购代理机构将在五个工作日内退还其投标保证金。", "limit"},
        {"评标委员会作出否决投标的决定前，应当给予投标人澄清的机会。", "limit"},
        {"被否决投标的投标人，其投标文件不予退还。", "limit"},
        {"在响应文件被拒绝的情况下，供应商可在三日内提出书面询问。", "limit"},
        {"评审小组应在评审报告中逐项写明否决其响应的理由。", "limit"},
        {"本文件所称无效投标，是指不符合本须知规定而被评标委员会否决的投标。", "limit"},
        {"上述无效情形的认定只对所投包有效。", "limit"},
        {"投标人在某一包投标无效，不影响其在其他包的中标资格。", "limit"},
        {"分包投标时，供应商对其中一包的响应无效的，其余各包的响应仍然有效。", "limit"},
        // A ground ruled out.
        {"除本章第3.2款所列情形外，评标委员会不得以任何理由否决投标。", "negated"},
        {"评审小组不得因供应商的资质证书为复印件而认定其响应无效。", "negated"},
        {"采购人不得拒绝其投标。", "negated"},
        {"投标文件存在细微偏差的，不得据此判定其投标无效。", "negated"},
        // Voiding denied some words after the 不 of the clause that rules its ground out.
        {"报价的大写金额与小写金额不一致的，以大写金额为准，不因大小写不符否决其投标。", "negated"},
        {"投标文件的格式与招标文件略有差异的，评标委员会不会因格式差异认定其投标无效。", "negated"},
        {"供应商提交的业绩证明为复印件的，评审小组不能据此判定其响应无效。", "negated"},
        {"投标人漏填非关键信息的，不以此作为否决投标的理由。", "negated"},
        {"开标一览表的单价与总价不符的，经投标人确认后修正，并不因该差错作无效投标处理。", "negated"},
        // A 不 elsewhere, or 因 / 据此 away from it: the case stays.
        {"不按要求提供法定代表人授权书的，其投标无效。", ""},
        {"不满足招标文件实质性要求的，作无效投标处理。", ""},
        {"因投标人自身原因导致投标文件不能解密的，其投标无效。", ""},
        {"投标报价不因市场变化而调整，投标人擅自调整报价的，其投标无效。", ""},
        {"投标人不具备本项目资格条件的，评标委员会据此否决其投标。", ""},
        {"投标文件未密封或因包装破损不能辨认的，招标人不予受理。", ""},
        // Cases worded alike stay.
        {"投标人在一个标段中投标无效的，其在本项目其他标段的投标同时无效。", ""},
        {"联合体任何一方不满足资格要求的，联合体投标无效，不影响其他投标人的评审。", ""},
        {"投标人的投标被认定为无效投标后又以他人名义重新递交的；", ""},
        {"投标截止时间后送达的投标文件为无效投标文件，招标人不予受理。", ""},
        {"投标文件未按规定签字盖章的，属于无效投标的情形。", ""},
        {"评标委员会否决投标的，应当在评标报告中说明理由；投标人未提供原件的，其投标无效。", ""},
        {"投标人以他人名义投标的，评标委员会应当否决其投标。", ""},
        {"某包报价超过该包最高限价的，该包投标无效，不影响其他包的评审。", ""},
        {"投标被否决的，不得再参与本项目其他包的评审。", ""},
        // The bidder's own pledge in a form; the tender's case about pledges stays.
        {"我方承诺：所提供的资格证明材料均真实有效，如有虚假，自愿接受废标处理并承担法律责任。", "pledge"},
        {"本公司郑重声明：近三年内无重大违法记录，若声明不实，本公司愿意接受取消投标资格的处理。", "pledge"},
        {"本人保证以上内容属实，否则自愿承担投标无效的后果。", "pledge"},
        {"供应商提供虚假承诺的，其投标无效。", ""},
        {"我方理解，投标人未按要求提交承诺函的，其投标无效。", ""},
        // A section's title that names the matter and states no case; short cases stay.
        {"二、投标无效的情形", "fragment"},
        {"3.5 否决投标", "fragment"},
        {"第二节 无效响应", "fragment"},
        {"四、资格性审查及无效投标认定", "fragment"},
        {"六、实质性要求响应表", "fragment"},
        {"逾期送达的投标文件不予受理", ""},
        {"报价超过的不予接受。", ""},
        {"（三）报价高于预算的作废标处理", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(rules::clause_rejection(r.text), r.why) << r.text;
}

TEST(MarkClauses, OneFilterTellsAScoreNoteFromAVeto) {
    struct Row {
        const char* text;
        const char* why;  // "" when the text is a veto or substantive item
    };
    const Row rows[] = {
        // A score lost or validity kept, the substantive words only qualifying the bidders scored, or none.
        {"磋商小组按评分标准对实质性响应的供应商进行打分；供应商未提供评分证明材料的，该项不得分，不影响其响应的有效性。", "score"},
        {"评标委员会对实质性响应的投标文件逐项评分，业绩证明材料不全的，该业绩不计分。", "score"},
        {"对满足实质性要求的响应，人员证书缺失的该项得0分，其比选申请仍然有效。", "score"},
        {"非实质性要求的参数每负偏离一项扣1分，不影响其投标的有效性。", "score"},
        {"投标人提供的业绩证明材料不全的，该项不得分，但不影响其投标的有效性。", "score"},
        {"响应文件存在细微偏差的，供应商补正后不影响其参加后续评审。", "score"},
        // Denied invalidity beside a score stays what it was.
        {"评分项中投标人未响应的，该项得0分，不视为无效投标。", "negated"},
        {"投标人漏报个别非主要配件的，该项扣1分，其投标不被认定为无效投标。", "negated"},
        {"业绩证明为复印件的，该业绩不计分，供应商的响应不会被视为无效响应。", "negated"},
        {"投标文件的装订顺序与要求不同的，评标委员会不应当否决其投标。", "negated"},
        // A case beside the score, a requirement on the bid, a mark or a waiver stays an item.
        {"投标人须实质性响应招标文件的全部要求，未提供检测报告的该项不得分。", ""},
        {"未实质性响应采购需求的，不得进入详细评审；其余缺项按评分标准扣分。", ""},
        {"业绩证明不全的，该项不得分；未提供营业执照的，其投标无效。", ""},
        {"报价超过最高限价的按废标处理，其余偏离按评分标准扣分，不影响投标有效性。", ""},
        {"★投标人须提供原厂授权书，未提供的该项不得分。", ""},
        {"对实质性响应的供应商进行评分，提供虚假证明材料的，该项不得分并取消其成交资格。", ""},
        {"投标人未按要求提交样品的，视为放弃投标，该项不得分。", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(rules::clause_rejection(r.text), r.why) << r.text;
}
