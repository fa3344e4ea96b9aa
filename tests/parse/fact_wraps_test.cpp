// Key facts in text whose every printed line the writer (or the tool that made the PDF) ended with a hard break:
// a paragraph of the notice set as lines of about the same width, broken wherever the width ended, inside a
// label, between a label and its value, inside a number, a unit or a name. The PDF's lines read as the one
// paragraph they are, so the facts are read over them joined; real separate lines (a table's rows, a list's
// items, field lines that each end their field) are never joined into one fact. LibreOffice writes each case
// as PDF and .docx; in the .docx every line is a paragraph the writer ended, so only the facts that stand
// whole on a line are asked of it.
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

namespace fact_wraps_test {

FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

struct Want {
    const char* key;
    const char* value;   // "": no fact of that key
    bool broken = true;  // the value stands across a hard break: asked of the PDF only
};

struct Case {
    FixtureCase doc;
    std::vector<Want> want;
};

// A running paragraph of the notice above the broken ones, so the page's widest line is a line of text.
const char* kLead = "根据有关法律法规的规定，现就下列事项进行公开招标，欢迎具备相应资格的";

std::vector<Case> cases() {
    return {
        // The break inside the deadline's label.
        {{"deadline-label",
          {p("第一章 招标公告"), p(kLead), p("供应商参加。投标人应当按照本文件规定的方式递交投标文件，提交投标文件截止时"),
           p("间：2027年3月9日9时30分（北京时间），逾期送达的不予受理，开"),
           p("标时间与地点另行通知，届时请投标人的法定代表人或委托代理人准时参加。")}},
         {{"bidDeadline", "2027-03-09T09:30:00"}, {"openTime", "", false}}},
        // The break inside the day of a date: the first line alone reads another day.
        {{"date-digits",
          {p("第一章 采购公告"), p(kLead), p("供应商参加。各供应商须在规定时间内上传响应文件，递交截止时间为2027年4月1"),
           p("6日14时30分（北京时间），开启地点为北岭市公共资源交易中心第三开标室。")}},
         {{"bidDeadline", "2027-04-16T14:30:00"}}},
        // A buyer's name and a code cut inside their words; the agency whole on the line of the name's end.
        {{"name-and-code",
          {p("第一章 招标公告"), p(kLead), p("投标人参加。本次招标由采购人委托代理机构组织实施，采购人：北岭市第二中心医"),
           p("院，采购代理机构：北岭正衡工程项目管理有限公司，项目编号：BLZC-2027-"),
           p("GK-045，请投标人在投标文件的封面及每页页眉处注明。")}},
         {{"purchaser", "北岭市第二中心医院"}, {"agency", "北岭正衡工程项目管理有限公司", false},
          {"projectCode", "BLZC-2027-GK-045"}}},
        // Money: a deposit whose unit the break cuts off its number, a budget in words whose 人民币 it splits.
        {{"money",
          {p("第一章 竞争性磋商公告"), p(kLead), p("供应商参加。本项目收取磋商保证金，供应商缴纳的磋商保证金为人民币2.5万"),
           p("元整，须在响应文件提交截止时间前从基本账户转入指定账户，采购预算为人"),
           p("民币叁拾贰万元整，报价超过采购预算的响应文件按无效响应处理。")}},
         {{"depositYuan", "25000"}, {"budgetYuan", "320000"}}},
        // The budget's value cut after its colon, the ceiling given as the budget after it.
        {{"budget-by-reference",
          {p("第一章 竞争性磋商公告"), p(kLead), p("供应商参加。本项目的采购内容为学生宿舍家具的采购及安装，预算金额：人民"),
           p("币 58.6 万元；最高限价：同采购预算。")}},
         {{"budgetYuan", "586000"}, {"priceCapYuan", "586000"}}},
        // Lines a hard break ended whose Latin words and figures make them narrower than the page's text: the
        // value the line's end cut reads on into the next line by its own shape (a number, a code after its
        // separator, a name that only so names an organisation).
        {{"cut-values",
          {p("第一章 公开招标公告"), p(kLead), p("1.项目编号：HBJT-ZC-2027-"), p("0158；采购方式：公开招标。"),
           p("2.采购代理机构：DLZH 东岭正衡招标咨询有限公"), p("司，地址：东岭县解放路18号。"),
           p("3.投标保证金：人民币1"), p("2000元（大写：壹万贰仟元整），以电汇方式缴纳。"),
           p("4.投标截止时间：2027年5月20日9时3"), p("0分（北京时间），逾期不予受理。")}},
         {{"projectCode", "HBJT-ZC-2027-0158"}, {"agency", "DLZH东岭正衡招标咨询有限公司"}, {"depositYuan", "12000"},
          {"bidDeadline", "2027-05-20T09:30:00"}}},
        // Labels a hard break cut on short lines the structure keeps apart: each line goes on with its
        // sentence, so the label reads whole; a bare label over a line without a value gives nothing.
        {{"cut-labels",
          {p("第一章 询价通知书"), p(kLead), p("1.询价编号：XJ-2027-0316"), p("2.报价文件递交截止时"),
           p("间：2027年6月18日9时30分。"), p("3.询价代理机"), p("构：北岭正衡招标咨询有限公司。"), p("4.开标时间"),
           p("另行通知")}},
         {{"projectCode", "XJ-2027-0316", false}, {"bidDeadline", "2027-06-18T09:30:00"}, {"agency", "北岭正衡招标咨询有限公司"},
          {"openTime", "", false}}},
        // Values that end on their line stay whole, and a next line that is no amount's rest is not read.
        {{"whole-values",
          {p("第一章 公开招标公告"), p(kLead), p("1.预算金额：另行公布"), p("质保金为人民币5万元，验收合格后退还。"),
           p("2.项目编号：BL-2027-01"), p("2027年度预算已经批准。"), p("3.投标截止时间：2027年6月3日9时30分"),
           p("30日内完成签约。")}},
         {{"budgetYuan", "", false}, {"projectCode", "BL-2027-01", false}, {"bidDeadline", "2027-06-03T09:30:00", false}}},
        // Real separate lines stay apart: a table's rows, a list's items, and field lines of about the page's
        // width that each end their field.
        {{"separate-lines",
          {p("第一章 招标公告"), p(kLead),
           table({{"条款名称", "编列内容"}, {"采购人", "北岭市城市排水管理中心（北岭市排水设施养护所）"},
                  {"采购代理机构", "北岭正衡工程项目管理咨询有限公司北岭分公司"}}),
           p("1.投标截止时间：2027年5月12日9时30分"), p("2.开标时间：2027年5月12日10时00分"),
           p("项目名称：北岭市城区雨污分流改造工程（一期）管网清淤及检测服务采购"), p("项目编号：BLPS-2027-FW-06，本项目不分包。")}},
         {{"purchaser", "北岭市城市排水管理中心（北岭市排水设施养护所）", false},
          {"agency", "北岭正衡工程项目管理咨询有限公司北岭分公司", false},
          {"bidDeadline", "2027-05-12T09:30:00", false},
          {"openTime", "2027-05-12T10:00:00", false},
          {"projectName", "北岭市城区雨污分流改造工程（一期）管网清淤及检测服务采购", false},
          {"projectCode", "BLPS-2027-FW-06", false}}},
    };
}


}  // namespace fact_wraps_test

TEST(FactWraps, FactsAcrossAHardBrokenTextLayer) {
    auto all = fact_wraps_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-wraps", [&](std::size_t i, const std::string& kind, const rules::KeyFacts& kf,
                                                                  const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) {
            std::string got = vorla_test::fact_value(kf, w.key);
            if (kind == "pdf" || !w.broken) EXPECT_EQ(got, w.value) << where << " " << w.key << "\n" << text;
        }
    });
}
