// Key facts of tenders that name their project and parties by the procedure's own words rather than a tender's
// labels: a cover title that ends with its procedure (…询比采购, …方案征集, …合作伙伴招募) over its document's word, the
// buyer's line over such a title, the notice's first sentence ("本招标项目X已由…批准", "现公开遴选X，…"), and the
// parties labelled by the procedure (招募人, 征 集 人, 比选人, 选聘人; 组织机构, 比选代理, 招募代理机构). LibreOffice
// writes each case as .docx and PDF, read back by the product's readers. The respondents' words (比选申请人, 应征人),
// the organisation code's label, a bidder's own team and a party a call recruits stay out.
#include <gtest/gtest.h>

#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;

namespace fact_procedure_words_test {

using namespace vorla_test::fact_case;

std::vector<Case> cases() {
    return {
        // ---- the name a cover's title gives, its procedure's word kept ----
        // A compound procedure word on both lines, and the buyer's line over the title that calls itself by its
        // short name after its place: the buyer, never the title's head.
        {{"cover-compound-word-under-buyer",
          {p("江苏东岭港口集团有限公司"), p("东岭港口2027年度拖轮燃料油询比采购"), p("询比采购文件"),
           p("采购编号：DLGK-XB-2027-008"), page("第一章 询比采购公告"), p("1.采购内容：拖轮燃料油约1200吨。")}},
         {{"projectName", "东岭港口2027年度拖轮燃料油询比采购"}, {"purchaser", "江苏东岭港口集团有限公司"}}},
        // A call for works: what it collects ends the title, its notice's word under it.
        {{"cover-call-for-works",
          {p("西川县2027年乡村振兴主题摄影作品征集"), p("征集公告"), p("征集人：西川县文学艺术界联合会"),
           p("一、征集内容：反映乡村振兴成果的摄影作品，每人限投5幅。")}},
         {{"projectName", "西川县2027年乡村振兴主题摄影作品征集"}, {"purchaser", "西川县文学艺术界联合会"}}},
        // A recruitment's cover with its spaced word; the partner it recruits is what it is for.
        {{"cover-recruitment",
          {p("南湾区公共充电设施运营合作伙伴招募"), p("招 募 文 件"), p("招募人：南湾区城市更新投资有限公司"),
           p("招募代理机构：南湾恒信招标咨询有限公司"), p("二〇二七年九月"), page("第一章 招募公告"), p("一、合作内容：公共充电设施的投资与运营。")}},
         {{"projectName", "南湾区公共充电设施运营合作伙伴招募"}, {"purchaser", "南湾区城市更新投资有限公司"},
          {"agency", "南湾恒信招标咨询有限公司"}}},

        // An inquiry by comparison of prices: its word is a document's word like 采购文件.
        {{"cover-price-comparison",
          {p("东岭县人民医院2027年度医用氧气采购项目"), p("询比价文件"), p("东岭县人民医院"), p("二〇二七年五月"),
           page("第一章 询比价公告"), p("一、采购内容：医用氧气。")}},
         {{"projectName", "东岭县人民医院2027年度医用氧气采购项目"}, {"purchaser", "东岭县人民医院"}}},

        // ---- the name a notice's heading gives with its procedure's word ----
        {{"notice-call-for-schemes",
          {p("北岭市城市形象标识设计方案征集公告"), p("一、征集内容：城市形象标识一套及其应用规范。")}},
         {{"projectName", "北岭市城市形象标识设计方案征集"}}},
        {{"notice-selection-of-a-firm",
          {p("东岭县2027年度常年法律顾问服务机构比选公告"), p("一、比选内容：常年法律顾问服务。")}},
         {{"projectName", "东岭县2027年度常年法律顾问服务机构比选"}}},
        {{"notice-recruitment",
          {p("南湾港务集团冷链仓储运营合作伙伴招募公告"), p("一、合作内容：冷链仓储的运营与维护。")}},
         {{"projectName", "南湾港务集团冷链仓储运营合作伙伴招募"}}},
        // A buyer alone before its word, and a chapter's heading: no name.
        {{"notice-no-name",
          {p("北岭市第一人民医院遴选公告"), p("第一章 征集公告"), p("一、遴选内容：详见第三章。")}},
         {{"projectName", ""}}},

        // ---- the name the notice's first sentence gives ----
        {{"sentence-works-approved",
          {p("第一章 招标公告"), p("1.招标条件"),
           p("本招标项目南岭县第二污水处理厂提标改造工程已由南岭县发展和改革局以南发改〔2027〕15号文批准建设，建设资金来自县级财政，项目已具备招标条件。")}},
         {{"projectName", "南岭县第二污水处理厂提标改造工程"}}},
        {{"sentence-purchase-approved",
          {p("询比采购公告"), p("1.采购条件"), p("本采购项目东岭矿区2027年井下照明灯具询比采购已批准，采购资金为企业自筹。")}},
         {{"projectName", "东岭矿区2027年井下照明灯具询比采购"}}},
        // A call that names what it calls for right after its word, the buyer before it.
        {{"sentence-call-names-object",
          {p("遴选公告"), p("北沙市第三人民医院现公开遴选2027年度医用织物洗涤消毒服务项目，欢迎符合条件的服务商报名参加。")}},
         {{"projectName", "2027年度医用织物洗涤消毒服务项目"}, {"purchaser", "北沙市第三人民医院"}}},
        // Funds approved, a stage of the works approved, a sentence of parties, a call for a partner: no project's name.
        {{"sentence-no-name",
          {p("第一章 招募公告"), p("本项目采购资金已落实。"), p("本项目初步设计已由东岭县发展和改革局批准。"),
           p("本招标项目的施工图设计已经东岭县住房和城乡建设局审查批准。"), p("本招标项目招标人为东岭县教育局，项目已具备招标条件，现对该项目进行公开招标。"),
           p("西川港务集团有限公司现公开招募战略合作伙伴，欢迎符合条件的企业参与。")}},
         {{"projectName", ""}}},

        // ---- the parties labelled by the procedure's word ----
        {{"party-recruiter-and-its-agency",
          {p("招募公告"), p("一、招募人：西川城市发展投资集团有限公司"), p("二、招募代理机构：西川明信工程咨询有限公司"), p("意向合作方：（盖章）")}},
         {{"purchaser", "西川城市发展投资集团有限公司"}, {"agency", "西川明信工程咨询有限公司"}}},
        // The organiser beside the caller, the respondent's line under them.
        {{"party-organiser-beside-caller",
          {p("征集公告"), p("征 集 人：东岭县自然资源局"), p("组织机构：东岭县国土规划设计院"), p("应征人：（盖章）")}},
         {{"purchaser", "东岭县自然资源局"}, {"agency", "东岭县国土规划设计院"}}},
        // A data sheet's cells: the spaced selector and the selection's agent by its short label.
        {{"party-selection-cells",
          {p("第二章 比选申请人须知"),
           table({{"条款号", "条款名称", "编列内容"}, {"1.1", "比 选 人", "北岭市交通运输局"}, {"1.2", "比选代理", "北岭正衡项目管理有限公司"}})}},
         {{"purchaser", "北岭市交通运输局"}, {"agency", "北岭正衡项目管理有限公司"}}},
        {{"party-engager-and-its-agency",
          {p("选聘公告"), p("选聘人：西川市国有资产监督管理委员会"), p("选聘代理机构：西川衡达招标代理有限公司")}},
         {{"purchaser", "西川市国有资产监督管理委员会"}, {"agency", "西川衡达招标代理有限公司"}}},
        // A note after the name that gives it the procedure's role, in a sentence without labels.
        {{"note-caller-in-sentence",
          {p("征集公告"), p("东岭县文化和旅游局（以下简称“征集人”）决定面向社会征集东岭县旅游宣传口号，欢迎社会各界人士参与。")}},
         {{"purchaser", "东岭县文化和旅游局"}}},
        {{"note-recruiter-entrusts",
          {p("招募公告"), p("西川城市发展投资集团有限公司（招募人）委托西川明信工程咨询有限公司（招募代理机构）组织本次招募，现将有关事项公告如下。")}},
         {{"purchaser", "西川城市发展投资集团有限公司"}, {"agency", "西川明信工程咨询有限公司"}}},
        {{"note-selector-and-agent-apart",
          {p("比选公告"), p("1.北岭市交通运输局（以下简称比选人）负责本次比选的组织与监督。"),
           p("2.北岭正衡项目管理有限公司（以下简称“比选代理机构”）承办本次比选的具体事务。")}},
         {{"purchaser", "北岭市交通运输局"}, {"agency", "北岭正衡项目管理有限公司"}}},
        // A sentence that says who takes each role by the procedure's word.
        {{"sentence-caller-is",
          {p("一、项目概况"), p("本次方案征集的征集人为东岭县自然资源局，资金来源为县级财政。")}},
         {{"purchaser", "东岭县自然资源局"}}},
        {{"sentence-recruiter-and-agent-are",
          {p("一、招募说明"), p("本次招募的招募人为西川城市发展投资集团有限公司，招募代理机构为西川明信工程咨询有限公司。")}},
         {{"purchaser", "西川城市发展投资集团有限公司"}, {"agency", "西川明信工程咨询有限公司"}}},
        {{"sentence-selector-agent-is",
          {p("1.比选说明"), p("本项目遴选人为北岭市机关事务管理局，遴选代理机构为北岭正衡项目管理有限公司，遴选申请人为具备资质的企业。")}},
         {{"purchaser", "北岭市机关事务管理局"}, {"agency", "北岭正衡项目管理有限公司"}}},
        // The respondents, the organisation code, a bidder's own team: no party of the tender.
        {{"party-respondents-and-codes",
          {p("附件2 比选申请人基本情况表"), p("比选申请人：北岭市华通建设有限公司"), p("应征人名称：东岭县设计研究院"),
           p("组织机构代码：91350200MA31234567"), p("组织机构：见附表"), p("拟派组织机构：北岭华通建设有限公司项目部"),
           p("北岭市华通建设有限公司（比选申请人）承诺所填内容真实。"), p("东岭县设计研究院（应征人）承诺方案为原创。"),
           p("本次比选的比选申请人为北岭市华通建设有限公司，应征人为东岭县设计研究院。")}},
         {{"purchaser", ""}, {"agency", ""}}},
    };
}

}  // namespace fact_procedure_words_test

TEST(FactProcedureWords, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_procedure_words_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-procedure-words",
                                    [&](std::size_t i, const std::string&, const rules::KeyFacts& kf, const std::string& where,
                                        const std::string& text) {
                                        for (const auto& w : all[i].want)
                                            EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
                                    });
}
