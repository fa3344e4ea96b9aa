// The ceiling where a tender states it without a ceiling's label, and where it states only each lot's: a
// sentence that caps a fee or bars the price ("…费上限为…", "投标报价不得超过…", "最高不超过…", "报价超过…元的，
// 其投标无效") gives the ceiling; a sentence that bars another amount (a deposit, a penalty, the agency's fee, a
// contract's, a budget's, one lot's, one unit's or one year's) gives none. Lots: the budget is the lots' total;
// each lot's ceiling after one ceiling's label is read as their total, labelled as the lots' total; elsewhere a
// ceiling or a deposit binds each lot's bid, so without a total the tender states none is read (never lot 1's). LibreOffice writes each case as PDF and .docx; the product's readers
// read them as a buyer's file.
#include <gtest/gtest.h>

#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;
using namespace vorla_test::fact_case;

namespace fact_caps_test {

std::vector<Case> sentence_cases() {
    return {
        // ---- a sentence states the ceiling ----
        {{"fee-cap-in-a-clause",
          {p("第一章 比选公告"), p("3.4 设计服务费：按国家收费标准下浮后计取，本次设计服务费上限为人民币96.5万元，申请人在上限内报价。"),
           p("4.比选保证金：人民币壹万元整。")}},
         {{"priceCapYuan", "965000"}, {"depositYuan", "10000"}}},
        {{"bar-in-words",
          {p("第一章 询价公告"), p("二、报价要求"), p("本项目一次性投标报价不得超过人民币捌拾伍万元整，超出的按无效响应处理。")}},
         {{"priceCapYuan", "850000"}}},
        {{"highest-bar-after-a-comma",
          {p("第二章 磋商须知"), p("5.报价"), p("供应商的总报价，最高不超过1,280,000.00元（含税）。")}},
         {{"priceCapYuan", "1280000"}}},
        {{"invalid-rule-in-a-sentence",
          {p("第三章 评审办法"), p("投标报价高于46.8万元的，其投标将被否决。")}},
         {{"priceCapYuan", "468000"}}},
        {{"bound-within",
          {p("第二章 采购需求"), p("三、报价：投标总价应控制在人民币63万元以内（含税费）。")}},
         {{"priceCapYuan", "630000"}}},
        {{"not-to-break",
          {p("第一章 竞争性谈判公告"), p("本项目的响应报价不得突破58.6万元，否则按无效响应处理。")}},
         {{"priceCapYuan", "586000"}}},
        {{"highest-bid-named",
          {p("第一章 采购公告"), p("本项目最高投标报价为人民币壹佰贰拾万元整，预算资金已落实。")}},
         {{"priceCapYuan", "1200000"}}},
        {{"bar-in-the-data-sheet-cell",
          {p("投标人须知前附表"), table({{"序号", "内容", "说明与要求"}, {"10", "投标报价", "投标报价不得超过人民币96万元，超过者其投标无效"},
                                           {"11", "投标有效期", "90日历天"}})}},
         {{"priceCapYuan", "960000"}}},
        {{"price-named-after-the-bar",
          {p("第二章 谈判须知"), p("凡超过人民币72万元的投标报价，均按无效响应处理。")}},
         {{"priceCapYuan", "720000"}}},
        {{"invalid-list-item",
          {p("第二章 投标人须知"), p("投标文件有下列情形之一的，投标无效："), p("（1）未按规定盖章、签字的；"),
           p("（2）投标报价超过人民币230万元的；"), p("（3）投标有效期不足的。")}},
         {{"priceCapYuan", "2300000"}}},
        // ---- a sentence bars an amount that is no ceiling ----
        {{"bars-of-other-amounts",
          {p("第一章 招标公告"), p("投标保证金不得超过采购项目预算金额的2%，本项目投标保证金为人民币1万元。"),
           p("违约金总额不超过合同金额的10%，最高不超过人民币5万元。"), p("中标服务费由中标人支付，不超过人民币2万元。"),
           p("单项合同金额超过400万元的，须公开招标。"), p("采购预算不超过90万元。"), p("报价下浮率不得超过15%。"),
           p("近三年单个项目业绩金额超过100万元的，每项得2分。"), p("单次维修费上限为2000元。"),
           p("报价不超过50万元的小额零星项目，可采用询价方式另行采购。"), p("凡超过50万元的合同，均须报审计部门备案。"),
           p("工期控制在90日历天以内，招标代理服务费控制在1.5万元以内。"), p("其中设备费上限为40万元。"),
           p("设计费最高报价为12万元。")}},
         {{"priceCapYuan", ""}, {"depositYuan", "10000"}}},
        {{"bars-per-unit-year-and-lot",
          {p("第一章 采购公告"), p("单价报价不得超过每台8500元。"), p("保洁服务报价不得超过38万元/年。"),
           p("包1投标报价不得超过30万元，包2投标报价不得超过50万元。")}},
         {{"priceCapYuan", ""}}},
        // ---- a label wins; two differing bars state no one ceiling ----
        {{"label-over-sentence",
          {p("第一章 招标公告"), p("最高限价：90万元"), p("投标报价不得超过人民币85万元。")}},
         {{"priceCapYuan", "900000"}}},
        {{"two-differing-bars",
          {p("第一章 招标公告"), p("投标总报价不得超过100万元。"), p("投标报价超过120万元的，其投标无效。")}},
         {{"priceCapYuan", ""}}},
    };
}

std::vector<Case> lot_cases() {
    return {
        {{"lots-on-one-line",
          {p("第一章 招标公告"), p("预算金额（元）：620000；540000；180000"), p("最高限价（元）：620000；540000；180000"),
           p("投标保证金（元）：6000；5000；1800")}},
         {{"budgetYuan", "1340000"}, {"priceCapYuan", "1340000"}, {"depositYuan", ""}}},
        {{"lot-table-without-total",
          {p("第一章 招标公告"), p("一、采购内容"),
           table({{"包号", "包名称", "预算金额（万元）", "最高限价（万元）"}, {"1", "教学仪器", "60", "60"}, {"2", "实验耗材", "40", "38"}})}},
         {{"budgetYuan", "1000000"}, {"priceCapYuan", ""}}},
        {{"lot-table-with-total",
          {p("第一章 招标公告"), p("一、采购内容"),
           table({{"标段", "内容", "最高投标限价（元）"}, {"一标段", "道路工程", "1200000"}, {"二标段", "排水工程", "800000"},
                  {"合计", "", "2000000"}})}},
         {{"priceCapYuan", "2000000"}}},
        {{"lots-under-the-label-with-total",
          {p("第一章 招标公告"), p("三、最高限价："), p("第1包：30万元"), p("第2包：50万元"), p("合计：80万元")}},
         {{"priceCapYuan", "800000"}}},
        {{"lots-ceilings-by-label",
          {p("第一章 招标公告"), p("包1最高限价：30万元；包2最高限价：50万元。")}},
         {{"priceCapYuan", ""}}},
        {{"lots-ceilings-and-their-total",
          {p("第一章 招标公告"), p("包1最高限价为30万元，包2最高限价为50万元，本项目总最高限价为80万元。")}},
         {{"priceCapYuan", "800000"}}},
        {{"sections-ceilings-in-a-sentence",
          {p("第一章 招标公告"), p("第一标段招标控制价为150万元，第二标段招标控制价为90万元。")}},
         {{"priceCapYuan", ""}}},
        {{"lots-in-the-data-sheet-cell",
          {p("投标人须知前附表"), table({{"序号", "内容", "说明与要求"}, {"6", "最高限价", "包1：30万元；包2：50万元"}})}},
         {{"priceCapYuan", ""}}},
        {{"lots-under-the-label",
          {p("第一章 招标公告"), p("三、最高限价："), p("A包：30万元"), p("B包：50万元"), p("四、投标截止时间：2027年7月1日10:00")}},
         {{"priceCapYuan", ""}}},
        {{"one-section-tender-keeps-its-ceiling",
          {p("第一章 招标公告"), p("本项目划分两个标段，本次招标为二标段。"), p("二标段招标控制价：386万元")}},
         {{"priceCapYuan", "3860000"}}},
        {{"one-lot-table-keeps-its-ceiling",
          {p("第一章 招标公告"), table({{"标项", "名称", "最高限价（元）"}, {"1", "物业管理服务", "1960000"}})}},
         {{"priceCapYuan", "1960000"}}},
        {{"fee-cap-column",
          {p("附件1-2 管理费报价表"), table({{"项目名称", "管理费上限（万元）", "管理费报价（万元）"}, {"某某安置房项目", "415", ""}})}},
         {{"priceCapYuan", "4150000"}}},
    };
}

void check(const std::vector<Case>& all, const std::string& tag) {
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, tag, [&](std::size_t i, const std::string&, const rules::KeyFacts& kf,
                                                   const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) {
            std::string got = vorla_test::fact_value(kf, w.key);
            EXPECT_EQ(got, w.value) << where << " " << w.key << " «" << got << "»\n" << text;
        }
    });
}

}  // namespace fact_caps_test

TEST(FactCaps, CeilingsStatedInSentences) { fact_caps_test::check(fact_caps_test::sentence_cases(), "vorla-fact-caps"); }

TEST(FactCaps, LotsGiveTheBudgetsTotalAndNoSummedCeiling) { fact_caps_test::check(fact_caps_test::lot_cases(), "vorla-fact-lots"); }
