// Key facts under labels in other words than a tender's usual ones. A deadline's label that joins it to another
// time ("截止时间和开标时间", "递交截止及开启时间", "响应文件提交截止时间及谈判时间", a timetable's "投标截止、开标
// 时间", a notice of change's row): the deadline is read, and the other time is the opening only where it is one
// (开标 / 开启), never a negotiation's or consultation's time. LibreOffice writes each case as .docx and PDF, read
// back by the product's readers; another step's deadline joined to a time stays out. A budget by other words
// ("预估采购金额", "预计采购金额", "采购预估金额", "预估采购总额（万元）", "项目预估总金额约为…", with a period before
// them: "框架协议期内", "本年度", "合同期内"), beside the words the budget's labels already read ("预算控制金额",
// "资金预算"); a contract sum, a deposit, an investment, a rent, a unit's price and a quantity stay out.
#include <gtest/gtest.h>

#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;

namespace fact_label_words_test {

using namespace vorla_test::fact_case;

const char* kLead = "现对下列项目进行公开采购，欢迎符合资格条件的供应商参加。";

std::vector<Case> cases() {
    return {
        // ---- a deadline's label joined to another time ----
        // A notice's section whose field names the deadline and the opening at once, without the papers' word.
        {{"joined-bare-deadline-and-opening",
          {p("第一章 招标公告"), p(kLead), p("三、投标文件的递交"),
           p("截止时间和开标时间：2027年6月18日9时30分"), p("地点：西川县公共资源交易中心二楼开标厅")}},
         {{"bidDeadline", "2027-06-18T09:30:00"}, {"openTime", "2027-06-18T09:30:00"}}},
        // A negotiation's time after the deadline in a numbered line: no opening.
        {{"joined-deadline-and-negotiation",
          {p("竞争性谈判公告"), p(kLead), p("1.谈判编号：DL-TP-2027-014"),
           p("2.响应文件递交截止时间及谈判时间：2027年8月3日上午10:00"), p("3.谈判地点：东岭县政务服务中心四楼")}},
         {{"bidDeadline", "2027-08-03T10:00:00"}, {"openTime", ""}}},
        // The deadline's word without 时间 before the joined opening.
        {{"joined-short-deadline-word",
          {p("询价公告"), p(kLead), p("一、报价文件递交"), p("递交截止及开启时间：2027-10-12 14:30"),
           p("二、其他事项"), p("本项目不收取保证金。")}},
         {{"bidDeadline", "2027-10-12T14:30:00"}, {"openTime", "2027-10-12T14:30:00"}}},
        // A consultation's section: the deadline joined to the consultation, a place under it.
        {{"joined-bare-deadline-and-consultation",
          {p("竞争性磋商公告"), p(kLead), p("四、提交响应文件"), p("截止时间与磋商时间：2027年11月2日14点00分（北京时间）"),
           p("地点：南湾区采购中心第三会议室")}},
         {{"bidDeadline", "2027-11-02T14:00:00"}, {"openTime", ""}}},
        // A timetable's label column beside its dates: the joined label gives both.
        {{"joined-timetable-label",
          {p("招标公告"), p(kLead),
           table({{"事项", "时间"}, {"招标文件获取截止", "2027年5月6日17:00"}, {"投标截止、开标时间", "2027年5月20日9:00"}})}},
         {{"bidDeadline", "2027-05-20T09:00:00"}, {"openTime", "2027-05-20T09:00:00"}}},
        // A section's heading names both times over one time field.
        {{"joined-heading-over-time-field",
          {p("招标公告"), p(kLead), p("三、投标截止时间和开标时间"), p("时间：2027年9月8日上午9时30分（北京时间）"),
           p("地点：北岭市公共资源交易中心五楼")}},
         {{"bidDeadline", "2027-09-08T09:30:00"}, {"openTime", "2027-09-08T09:30:00"}}},
        // A consultation's heading: the time under it is the deadline alone.
        {{"joined-heading-deadline-and-consultation",
          {p("磋商公告"), p(kLead), p("四、响应文件提交截止及磋商时间"), p("时间：2027年12月1日14:00"), p("地点：东岭县政务中心")}},
         {{"bidDeadline", "2027-12-01T14:00:00"}, {"openTime", ""}}},
        // A notice of change whose row names both times moves both.
        {{"joined-change-row",
          {p("招标公告"), p(kLead), p("1.投标截止时间：2027年5月31日9:30"), p("2.开标时间：2027年5月31日9:30"),
           page("变更公告"), p("一、变更事项"),
           table({{"变更事项", "变更前", "变更后"}, {"投标截止及开标时间", "2027年5月31日9:30", "2027年6月7日9:30"}}),
           p("二、其他内容不变。")}},
         {{"bidDeadline", "2027-06-07T09:30:00"}, {"openTime", "2027-06-07T09:30:00"}}},
        // A slash joins them; the opening's word before the deadline's.
        {{"joined-slash", {p("招标公告"), p(kLead), p("1.投标截止/开标时间：2027年3月3日9:30"), p("2.开标地点：北岭市民中心")}},
         {{"bidDeadline", "2027-03-03T09:30:00"}, {"openTime", "2027-03-03T09:30:00"}}},
        {{"joined-opening-first", {p("招标公告"), p(kLead), p("1.开标及投标截止时间：2027年3月5日9:30")}},
         {{"bidDeadline", "2027-03-05T09:30:00"}, {"openTime", "2027-03-05T09:30:00"}}},
        // A data sheet's cell joins the consultation.
        {{"joined-cell-consultation",
          {p("磋商须知前附表"), table({{"条款", "内容"}, {"响应文件提交截止时间及磋商时间", "2027年3月4日9:30"}, {"磋商地点", "南湾区采购中心"}})}},
         {{"bidDeadline", "2027-03-04T09:30:00"}, {"openTime", ""}}},
        // A sentence joins the negotiation, "为" before the time.
        {{"joined-sentence-negotiation", {p("谈判公告"), p(kLead), p("提交响应文件的截止时间和谈判时间为2027年3月7日上午9:30。")}},
         {{"bidDeadline", "2027-03-07T09:30:00"}, {"openTime", ""}}},
        // A heading of the short words over a bare time field gives both; with the deadline stated before it, the opening.
        {{"joined-heading-short-words", {p("询价公告"), p(kLead), p("五、递交截止与开启"), p("时间：2027年3月6日9:30"), p("地点：东岭县政务中心")}},
         {{"bidDeadline", "2027-03-06T09:30:00"}, {"openTime", "2027-03-06T09:30:00"}}},
        {{"joined-heading-deadline-known",
          {p("询价公告"), p(kLead), p("三、报价文件递交"), p("截止时间：2027年3月9日10:00"), p("四、递交截止与开启"),
           p("时间：2027年3月9日10:00"), p("地点：西川县采购中心")}},
         {{"bidDeadline", "2027-03-09T10:00:00"}, {"openTime", "2027-03-09T10:00:00"}}},
        // Another step's deadline joined to a time is none of the bid's.
        {{"joined-other-steps",
          {p("招标公告"), p(kLead), p("1.报名截止时间及资格审查时间：2027年4月2日17:00"),
           p("2.澄清截止及答复时间：2027年4月9日17:00")}},
         {{"bidDeadline", ""}, {"openTime", ""}}},


        // ---- a budget by other words ----
        // A framework agreement's estimate for its whole term.
        {{"budget-estimate-over-term",
          {p("框架协议采购征集公告"), p("一、项目基本情况"), p("项目名称：东岭县2027年度办公设备维修框架协议采购"),
           p("框架协议期内预计采购金额：人民币85万元（仅为预计，不构成采购承诺）"), p("最高限制单价：每台次维修费不超过300元")}},
         {{"budgetYuan", "850000"}}},
        // The year's purchase estimate in a data sheet's cell, in yuan.
        {{"budget-estimate-in-cell",
          {p("采购人须知前附表"),
           table({{"序号", "内容", "说明"}, {"1", "本年度采购预估金额", "1260000元"}, {"2", "履约保证金", "合同金额的5%"}})}},
         {{"budgetYuan", "1260000"}}},
        // The unit in the label's brackets, the period of the contract before it.
        {{"budget-estimate-unit-in-label",
          {p("竞争性谈判公告"), p("1.谈判内容：合同期内全区道路保洁服务"), p("2.合同期内预估采购总额（万元）：216.5"),
           p("3.谈判保证金：不收取")}},
         {{"budgetYuan", "2165000"}}},
        // The project's estimate in a sentence, "约为" before it.
        {{"budget-project-estimate-sentence",
          {p("采购公告"), p("本项目预估总金额约为人民币75万元，资金已落实。"), p("供应商须具备相应能力。")}},
         {{"budgetYuan", "750000"}}},
        // The estimate in a cell, its period in a note after it.
        {{"budget-estimate-cell-note",
          {p("项目概况"), table({{"项目", "内容"}, {"预计采购金额", "360万元（框架协议期内）"}, {"服务期限", "两年"}})}},
         {{"budgetYuan", "3600000"}}},
        // A ceiling of the budget under its own words, after the service's period.
        {{"budget-control-amount",
          {p("竞争性磋商公告"), p(kLead), p("1.项目编号：NW-CS-2027-033"),
           p("2.服务期内预算控制金额为48.6万元，超出的响应无效。"), p("3.资金来源：区级财政资金")}},
         {{"budgetYuan", "486000"}}},
        // The funds' budget as a line of its own.
        {{"budget-funds",
          {p("询价公告"), p("采购内容：食堂食材配送"), p("资金预算：32万元"), p("资金来源：自筹")}},
         {{"budgetYuan", "320000"}}},
        // A notice of change's row moves the estimate.
        {{"budget-estimate-changed",
          {p("征集公告"), p("框架协议期内预估采购金额：人民币300万元"), page("更正公告"),
           table({{"更正事项", "更正前", "更正后"}, {"预估采购金额", "300万元", "420万元"}}), p("其他内容不变。")}},
         {{"budgetYuan", "4200000"}}},
        // A contract sum, a deposit, an investment, a rent and a unit's price: no budget.
        {{"budget-not-others",
          {p("招标公告"), p("1.预计合同金额：96万元"), p("2.投资估算金额：1500万元"), p("3.年租金预估金额：12万元"),
           p("4.预估采购单价：每吨420元"), p("5.预计履约保证金金额：2万元"), p("6.预估采购数量：约3000吨")}},
         {{"budgetYuan", ""}}},
    };
}

}  // namespace fact_label_words_test

TEST(FactLabelWords, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_label_words_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-label-words",
                                    [&](std::size_t i, const std::string&, const rules::KeyFacts& kf, const std::string& where,
                                        const std::string& text) {
                                        for (const auto& w : all[i].want)
                                            EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
                                    });
}
