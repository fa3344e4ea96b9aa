// Key facts where a tender states more than one figure or more than one field close together: an amount per
// year, per month or per unit beside the whole (the whole is the fact; a figure per unit alone is none), a
// budget split into lots with or without its total, and a line that holds a second field after its value (a
// sign-off date after the agency's name, the buyer's line over the cover's title). LibreOffice writes each case
// as PDF and .docx; the product's readers read them as a buyer's file.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "support/pdf_maker.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace fact_totals_test {

FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara page(const std::string& t) { return {t, 0, true}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

struct Want {
    const char* key;
    const char* value;       // "": no fact of that key
    const char* label = "";  // when not empty, the fact's label
};

struct Case {
    FixtureCase doc;
    std::vector<Want> want;
};

std::vector<Case> cases() {
    return {
        // ---- an amount per period beside the whole: the whole ----
        {{"yearly-then-total-in-words",
          {p("第一章 采购公告"), p("一、采购预算：每年人民币捌拾伍万元，两年总计人民币壹佰柒拾万元。"), p("二、服务期：两年。")}},
         {{"budgetYuan", "1700000", "预算金额"}}},
        {{"yearly-term-and-total-budget",
          {p("第一章 招标公告"), p("3.预算金额：45万元/年，服务期三年，总预算135万元。"), p("4.投标保证金：人民币壹万元。")}},
         {{"budgetYuan", "1350000"}, {"depositYuan", "10000"}}},
        {{"yearly-over-total-line",
          {p("第一章 磋商公告"), p("1.预算金额：人民币60万元/年"), p("2.服务期限：两年"), p("3.项目总预算：人民币120万元"),
           p("4.磋商保证金：不收取")}},
         {{"budgetYuan", "1200000"}, {"depositYuan", ""}}},
        {{"yearly-and-total-in-a-cell",
          {p("采购须知前附表"), table({{"序号", "内容", "说明与要求"}, {"1", "采购预算", "年度预算80万元，三年合计240万元"},
                                       {"2", "服务期", "三年"}})}},
         {{"budgetYuan", "2400000"}}},
        {{"monthly-and-total",
          {p("第一章 询价公告"), p("五、采购预算：每月3.5万元，12个月共计42万元。")}},
         {{"budgetYuan", "420000"}}},
        {{"yearly-and-total-without-a-colon",
          {p("第一章 谈判公告"), p("本项目采购预算为每年人民币陆拾万元，两年合计人民币壹佰贰拾万元，超出的报价无效。"),
           p("〔最高限价〕每台人民币8.5万元")}},
         {{"budgetYuan", "1200000"}, {"priceCapYuan", ""}}},
        {{"yearly-then-total-on-a-later-page",
          {p("第一章 招标公告"), p("一、预算金额：人民币50万元/年"), p("二、服务期限：三年"), page("第二章 投标人须知"),
           p("投标人须知前附表"), table({{"条款号", "条款名称", "编列内容"}, {"1.3", "项目总预算", "人民币150万元"}})}},
         {{"budgetYuan", "1500000", "预算金额"}}},
        {{"yearly-and-another-total-on-a-later-page",
          {p("第一章 招标公告"), p("一、预算金额：人民币50万元/年"), page("第二章 项目概况"),
           p("三、本项目所属改造工程各标段总预算为人民币870万元。")}},
         {{"budgetYuan", "500000", "预算金额（每年）"}}},
        // ---- a table's column of one year's amounts: its sum is no total the tender states ----
        {{"yearly-column-years-alike",
          {p("第一章 采购公告"), p("一、项目预算"),
           table({{"服务年度", "年度预算（万元）"}, {"2027年", "120"}, {"2028年", "120"}, {"2029年", "120"}})}},
         {{"budgetYuan", "1200000", "预算金额（每年）"}}},
        {{"yearly-column-years-differ",
          {p("第一章 采购公告"), p("一、项目预算"), table({{"年度", "每年预算金额（万元）"}, {"第一年", "100"}, {"第二年", "110"}, {"第三年", "120"}})}},
         {{"budgetYuan", ""}}},
        {{"yearly-column-lots",
          {p("第一章 采购公告"), p("一、采购内容及预算"),
           table({{"包号", "服务内容", "年度预算（万元）"}, {"1", "教学楼保洁服务", "60"}, {"2", "校园绿化养护", "40"}})}},
         {{"budgetYuan", ""}}},
        {{"yearly-column-with-its-total",
          {p("第一章 采购公告"), p("一、项目预算"),
           table({{"年度", "年度预算（万元）"}, {"2027年度", "80"}, {"2028年度", "80"}, {"合计", "160"}})}},
         {{"budgetYuan", "1600000", "预算金额"}}},
        {{"yearly-unit-one-row",
          {p("第一章 采购公告"), p("一、预算"), table({{"服务内容", "服务期", "预算（万元/年）"}, {"物业管理服务", "三年", "95"}})}},
         {{"budgetYuan", "950000", "预算金额（每年）"}}},
        {{"lots-column-summed",
          {p("第一章 采购公告"), p("一、采购内容及预算"),
           table({{"包号", "服务内容", "预算金额（万元）"}, {"1", "教学楼保洁服务", "60"}, {"2", "校园绿化养护", "40"}})}},
         {{"budgetYuan", "1000000", "预算金额（2项合计）"}}},
        {{"first-year-then-total",
          {p("第一章 采购公告"), p("一、采购预算：首年人民币50万元，第二年起每年45万元，三年合计140万元。"),
           p("二、最高限价：首年40万元，以后每年按考核结果调整。")}},
         {{"budgetYuan", "1400000"}, {"priceCapYuan", ""}}},
        // A yearly amount alone is the budget, said to be per year, whichever side names the year.
        {{"yearly-alone-before-the-amount",
          {p("第一章 采购公告"), p("二、预算金额：每年人民币38万元，合同一年一签。")}},
         {{"budgetYuan", "380000", "预算金额（每年）"}}},
        // ---- a figure per unit: never the whole ----
        {{"ceiling-per-unit-before",
          {p("第一章 询价公告"), p("3.采购预算：51.2万元（共4台）"), p("4.最高限价：每台12.8万元")}},
         {{"budgetYuan", "512000"}, {"priceCapYuan", ""}}},
        {{"ceiling-per-square-metre",
          {p("第一章 招标公告"), p("二、招标控制价：单价不超过每平方米350元，按实际面积结算。")}},
         {{"priceCapYuan", ""}}},
        {{"ceiling-per-person-and-year",
          {p("第一章 采购公告"), p("四、最高投标限价：每人每年6000元"), p("五、投标截止时间：2027年6月2日9:30")}},
         {{"priceCapYuan", ""}, {"bidDeadline", "2027-06-02T09:30:00"}}},
        {{"budget-per-set-then-total",
          {p("第一章 采购公告"), p("采购预算：每套4500元，共20套，合计9万元。")}},
         {{"budgetYuan", "90000"}}},
        // ---- a budget split into lots ----
        {{"lots-on-lines-under-the-label",
          {p("第一章 招标公告"), p("三、预算金额："), p("A包：30万元"), p("B包：50万元"), p("四、投标截止时间：2027年7月1日10:00")}},
         {{"budgetYuan", ""}, {"bidDeadline", "2027-07-01T10:00:00"}}},
        {{"lots-and-total-on-lines",
          {p("第一章 招标公告"), p("三、预算金额："), p("第1包：30万元"), p("第2包：50万元"), p("合计：80万元")}},
         {{"budgetYuan", "800000"}}},
        {{"numbered-lots-on-one-line",
          {p("第一章 采购公告"), p("采购预算：1包：30万元；2包：50万元")}},
         {{"budgetYuan", ""}}},
        // ---- a line's second field after its value ----
        {{"agency-with-sign-off-date",
          {p("更正公告"), p("项目名称：东岭县第一中学食堂设备采购项目"), p("更正内容：采购需求第3项数量由10台改为12台。"),
           p("采购代理机构：东岭明德招标代理有限公司      2027年5月8日")}},
         {{"agency", "东岭明德招标代理有限公司"}}},
        {{"buyer-with-date-in-numerals",
          {p("第一章 招标公告"), p("招标人：北岭市水利局      二〇二七年四月"), p("招标代理机构：北岭衡信工程咨询有限公司    2027年4月")}},
         {{"purchaser", "北岭市水利局"}, {"agency", "北岭衡信工程咨询有限公司"}}},
        {{"buyer-seal-and-date",
          {p("第一章 招标公告"), p("采购人：西川县人民医院（盖章）  日期：2027年3月1日")}},
         {{"purchaser", "西川县人民医院"}}},
        {{"cover-buyer-over-a-title-naming-it",
          {p("东岭城市投资集团有限公司"), p("东岭城投2027年度道路养护服务采购项目"), p("竞争性磋商文件"), p("二〇二七年三月"),
           page("第一章 磋商公告"), p("本项目采用竞争性磋商方式。")}},
         {{"projectName", "东岭城投2027年度道路养护服务采购项目"}, {"purchaser", "东岭城市投资集团有限公司"}}},
        {{"cover-bank-over-its-title",
          {p("南岭农村商业银行股份有限公司"), p("南岭农村商业银行营业网点安防系统改造项目"), p("谈判文件"), p("2027年6月"),
           page("第一章 谈判公告"), p("本项目采用竞争性谈判方式。")}},
         {{"projectName", "南岭农村商业银行营业网点安防系统改造项目"}, {"purchaser", "南岭农村商业银行股份有限公司"}}},
        {{"cover-hospital-over-its-works",
          {p("北岭市第一人民医院"), p("北岭市第一人民医院门急诊楼外立面改造工程"), p("施工招标文件"), p("招标代理机构：北岭衡信工程咨询有限公司"),
           page("第一章 招标公告"), p("本招标项目已具备招标条件。")}},
         {{"projectName", "北岭市第一人民医院门急诊楼外立面改造工程"}, {"agency", "北岭衡信工程咨询有限公司"}}},
        // The party the procedure chooses before the document's word: the title over it is the name.
        {{"cover-concessionaire",
          {p("北岭县城区污水处理厂提标改造及运营项目"), p("特许经营者招标文件"), p("招标编号：BLX-TX-2027-03"),
           page("第一章 招标公告"), p("本项目已具备招标条件。")}},
         {{"projectName", "北岭县城区污水处理厂提标改造及运营项目"}}},
        {{"cover-insurer",
          {p("西川市2027年度政策性渔业保险项目"), p("承保机构遴选文件"), p("2027年2月"), page("第一章 遴选公告"), p("现公开遴选承保机构。")}},
         {{"projectName", "西川市2027年度政策性渔业保险项目"}}},
        {{"cover-underwriter",
          {p("南岭交通投资集团2027年度中期票据发行服务项目"), p("主承销商选聘文件"), page("一、选聘公告"), p("现公开选聘主承销商一家。")}},
         {{"projectName", "南岭交通投资集团2027年度中期票据发行服务项目"}}},
    };
}


}  // namespace fact_totals_test

TEST(FactTotals, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_totals_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-totals", [&](std::size_t i, const std::string&, const rules::KeyFacts& kf,
                                                                   const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) {
            const rules::Fact* f = vorla_test::fact_named(kf, w.key);
            std::string got = f ? f->value : "";
            EXPECT_EQ(got, w.value) << where << " " << w.key << " «" << got << "»\n" << text;
            if (*w.label && !std::string(w.value).empty()) {
                EXPECT_EQ(f ? f->label : "", w.label) << where << " " << w.key;
            }
        }
    });
}
