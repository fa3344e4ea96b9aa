// Key facts whose labels stand beside another field's or carry a word more than the field's: a code's label that
// shares the name label's words ("招标项目编号：…" over "招标项目名称：…"), a party's name with the office of it that
// runs the purchase in brackets ("…分行（行政保卫部）"), and the papers' opening named without its time word
// ("响应文件开启：同递交截止时间"), a deadline's label that joins registration to the papers it names by their content
// ("报名及资格文件提交截止时间"), and the ceiling named after the amount another label gives ("竞价起始价：人民币…元
// （含税），即本项目最高限价"). LibreOffice writes each case as .docx and PDF, read back by the product's readers.
// What must stay: a registered name's brackets, a bracketed body of its own, a code under its own label.
#include <gtest/gtest.h>

#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;

namespace fact_label_neighbours_test {

using namespace vorla_test::fact_case;

std::vector<Case> cases() {
    return {
        // ---- a code's label that shares the name label's words: the code is never the name ----
        // A cover's code line over a data sheet whose cell names the project.
        {{"code-label-on-cover",
          {p("东岭县城区供水管网改造工程"), p("施工招标文件"), p("招标项目编号：E3301020701003318001"), p("招标人：东岭县水务集团有限公司"),
           page("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"}, {"1.1.2", "招标人", "东岭县水务集团有限公司"},
                  {"1.1.4", "招标项目名称", "东岭县城区供水管网改造工程"}})}},
         {{"projectName", "东岭县城区供水管网改造工程"}, {"projectCode", "E3301020701003318001"}}},
        // The code's label spaced as a layout spaces it, the name given by the notice's first sentence.
        {{"code-label-spaced",
          {p("第一章 招标公告"), p("招标项目 编 号：XC2027-0093-01"),
           p("1.招标条件"),
           p("本招标项目西川市第三中学风雨操场建设工程已由西川市发展和改革委员会批准建设，建设资金来自市级财政，项目已具备招标条件。")}},
         {{"projectName", "西川市第三中学风雨操场建设工程"}}},
        // A project's code of figures and dashes by its own word, and the name's label on the line after it.
        {{"code-word-then-name",
          {p("招标公告"), p("招标项目代码：2027-331002-48-01-118256"), p("招标项目名称：南湾区滨江绿道二期景观提升工程"),
           p("招标人：南湾区城市建设发展中心")}},
         {{"projectName", "南湾区滨江绿道二期景观提升工程"}, {"purchaser", "南湾区城市建设发展中心"}}},
        // Figures and letters alone under the name's label: a code, so no name is read from it.
        {{"code-under-name-label",
          {p("采购公告"), p("采购项目名称：BLZC-2027-045"), p("采购人：北岭市图书馆")}},
         {{"projectName", ""}, {"purchaser", "北岭市图书馆"}}},

        // ---- a party's name with the office that runs the purchase in brackets ----
        {{"office-after-university",
          {p("东岭大学2027年学生公寓家具采购项目"), p("询价文件"), p("采购人：东岭大学（后勤保障处）"), p("二〇二七年三月")}},
         {{"purchaser", "东岭大学"}}},
        {{"office-in-data-sheet-cell",
          {p("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"}, {"1.1.2", "招标人", "北岭市第三人民医院（设备科）"},
                  {"1.1.3", "招标代理机构", "北岭正衡项目管理有限公司（招标二部）"}})}},
         {{"purchaser", "北岭市第三人民医院"}, {"agency", "北岭正衡项目管理有限公司"}}},
        {{"office-in-party-block",
          {p("第一章 采购公告"), p("1.采购人信息"), p("名    称：西川农村商业银行股份有限公司（综合办公室）"),
           p("地    址：西川市人民路88号")}},
         {{"purchaser", "西川农村商业银行股份有限公司"}}},
        // A registered name's brackets, a body of its own named by its place, an organisation's name: they stay.
        {{"brackets-that-stay",
          {p("采购人：北岭港务（集团）有限公司"), p("采购代理机构：南湾明信工程咨询（中国）有限公司"),
           p("1.项目概况：港区照明设施维护。")}},
         {{"purchaser", "北岭港务（集团）有限公司"}, {"agency", "南湾明信工程咨询（中国）有限公司"}}},
        {{"bracket-names-organisation",
          {p("招标人：东岭市排水管理中心（东岭市排水设施养护所）")}},
         {{"purchaser", "东岭市排水管理中心（东岭市排水设施养护所）"}}},
        {{"bracket-names-own-body",
          {p("招标人：东岭市机关事务管理局（东岭市公共资源交易中心）")}},
         {{"purchaser", "东岭市机关事务管理局（东岭市公共资源交易中心）"}}},

        // ---- the papers' opening without its time word ----
        {{"opening-same-as-deadline",
          {p("询比采购公告"), p("八、响应文件递交截止时间：2027年3月2日 10:00，响应人应在截止时间前上传响应文件。"),
           p("九、响应文件开启：同递交截止时间，由采购系统线上开启，响应人无需到场。")}},
         {{"bidDeadline", "2027-03-02T10:00:00"}, {"openTime", "2027-03-02T10:00:00"}}},
        {{"opening-own-time",
          {p("招标公告"), p("1.投标截止时间：2027年4月9日9时30分"), p("2.投标文件开启：2027年4月9日14时30分（北京时间）"),
           p("3.开启地点：东岭县公共资源交易中心")}},
         {{"bidDeadline", "2027-04-09T09:30:00"}, {"openTime", "2027-04-09T14:30:00"}}},
        {{"opening-in-cell",
          {p("比选人须知前附表"),
           table({{"条款号", "内容", "说明"}, {"2.1", "申请文件递交截止时间", "2027年6月3日9时00分"},
                  {"2.2", "申请文件开启", "2027年6月3日9时30分"}})}},
         {{"bidDeadline", "2027-06-03T09:00:00"}, {"openTime", "2027-06-03T09:30:00"}}},
        // ---- a deadline's label joining registration to the papers it names by their content ----
        {{"deadline-registration-and-papers",
          {p("网上竞价公告"), p("7. 报名及资格文件提交截止时间：2027年3月12日17:00，竞价人应在截止时间前上传资格文件。"),
           p("8. 竞价时间：2027年3月15日9:00—10:00。")}},
         {{"bidDeadline", "2027-03-12T17:00:00"}, {"openTime", ""}}},
        {{"deadline-registration-and-proofs",
          {p("询价公告"), p("三、报名和资格证明文件递交截止时间：2027年4月6日 16时00分（北京时间）"), p("四、报价时间：另行通知。")}},
         {{"bidDeadline", "2027-04-06T16:00:00"}}},
        {{"deadline-joined-in-cell",
          {p("竞价须知前附表"),
           table({{"序号", "事项", "时间"}, {"1", "报名截止时间", "2027年5月8日12时00分"},
                  {"2", "报名与资格审查文件提交截止时间", "2027年5月10日17时00分"}})}},
         {{"bidDeadline", "2027-05-10T17:00:00"}}},
        // The opening's way, a sentence about the opened papers: no opening time.
        {{"opening-no-time",
          {p("磋商公告"), p("响应文件开启：由供应商在线自行解密，解密时限为30分钟。"),
           p("投标文件开启后，采购人将在2027年5月10日前公布结果。")}},
         {{"openTime", ""}}},
    };
}

// The ceiling named after its amount, which another label gives.
std::vector<Case> ceiling_cases() {
    return {
        {{"ceiling-after-starting-price",
          {p("网上竞拍公告"), p("4.竞拍起始价：人民币1,280,000.00元（含13%增值税），即本项目最高限价，报价不得高于起始价。")}},
         {{"priceCapYuan", "1280000"}}},
        {{"ceiling-said-of-the-budget",
          {p("采购公告"), p("一、本项目采购预算为人民币86.5万元，该金额即为最高投标限价。")}},
         {{"priceCapYuan", "865000"}, {"budgetYuan", "865000"}}},
        {{"ceiling-set-by-buyer",
          {p("招标公告"), p("2.3 招标人以人民币420000元作为本工程的招标控制价。"), p("2.4 计划工期：90日历天。")}},
         {{"priceCapYuan", "420000"}}},
        {{"ceiling-note-in-cell",
          {p("竞价须知前附表"), table({{"序号", "内容", "说明"}, {"1", "竞价起始价", "人民币35.6万元（即最高限价）"}, {"2", "工期", "30日历天"}})}},
         {{"priceCapYuan", "356000"}}},
        // The ceiling named without an amount before it, a share of it, a deposit said of it: no ceiling.
        {{"ceiling-not-stated",
          {p("竞价公告"), p("1.竞价人报价不得高于竞价起始价，即本项目最高限价。"), p("2.投标保证金为人民币2万元，即最高限价的2%。"),
           p("3.履约担保为合同金额的5%。")}},
         {{"priceCapYuan", ""}}},
    };
}

}  // namespace fact_label_neighbours_test

namespace {

void check_neighbour_cases(const std::vector<fact_label_neighbours_test::Case>& all, const std::string& tag) {
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, tag,
                                    [&](std::size_t i, const std::string&, const rules::KeyFacts& kf, const std::string& where,
                                        const std::string& text) {
                                        for (const auto& w : all[i].want)
                                            EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
                                    });
}

}  // namespace

TEST(FactLabelNeighbours, EachShapeAsLibreOfficeWritesIt) {
    check_neighbour_cases(fact_label_neighbours_test::cases(), "vorla-fact-label-neighbours");
}

TEST(FactLabelNeighbours, CeilingNamedAfterItsAmount) {
    check_neighbour_cases(fact_label_neighbours_test::ceiling_cases(), "vorla-fact-ceiling-after");
}
