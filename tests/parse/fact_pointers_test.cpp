// Key facts whose field holds no value of its own: a pointer elsewhere ("见投标人须知前附表", "详见招标公告",
// "按…规定执行") is never the value, the place it points to gives it or nothing does; a deposit set per package
// (a table of packages with their amounts, lines of lots under the label) is given package by package, never as
// the first package's, and as one amount only when every package's is the same; and the bid deadline told in a sentence of a filled-in form with wide blanks between its figures and
// no 截止 or 前 ("各投标单位于   2026   年  4  月 30 日 15 时将投标文件送至…"). A value among other words is cut
// to itself: a deposit's form in a cell of numbered fields, a place inside a bracket opened before its label or
// after words that name the place again. LibreOffice writes each case as .docx
// and PDF, read back by the product's readers.
#include <gtest/gtest.h>

#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;
using namespace vorla_test::fact_case;

namespace fact_pointers_test {

std::vector<Case> cases() {
    return {
        // ---- a pointer is no value: the place it points to gives it ----
        {{"ptr-front-table",
          {p("第一章 招标公告"), p("一、项目名称：城东片区路灯维护服务"), p("二、项目编号：见投标人须知前附表"),
           p("三、投标文件递交地点：见投标人须知前附表"), p("四、保证金形式：按投标人须知第3.4款规定执行"),
           page("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"}, {"1.1", "项目编号", "CDLD-2027-031"},
                  {"2.1", "投标文件递交地点", "某某市公共资源交易中心四楼"}})}},
         {{"projectCode", "CDLD-2027-031"}, {"submitPlace", "某某市公共资源交易中心四楼"}, {"depositForm", ""}}},
        {{"ptr-notice",
          {p("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"}, {"1.2", "招标代理机构", "详见招标公告"}, {"1.3", "开标地点", "以招标公告为准"},
                  {"1.4", "投标保证金形式", "按照招标公告规定执行"}}),
           page("第二章 招标公告"), p("1.采购人：某某市城市管理局"), p("2.采购代理机构：某某正衡招标咨询有限公司"),
           p("3.开标地点：某某市政务服务中心三楼开标室")}},
         {{"agency", "某某正衡招标咨询有限公司"}, {"submitPlace", "某某市政务服务中心三楼开标室"}, {"depositForm", ""}}},
        // A place that only starts like a pointer's word is a place.
        {{"ptr-not",
          {p("第一章 招标公告"), p("1.递交地点：按摩医院综合楼三楼会议室"), p("2.保证金形式：银行转账、电汇或银行保函")}},
         {{"submitPlace", "按摩医院综合楼三楼会议室"}, {"depositForm", "银行转账、电汇或银行保函"}}},

        // ---- a deposit per package ----
        {{"dep-lot-table",
          {p("第一章 招标公告"), p("一、项目名称：某某区学校设备采购"), p("二、投标保证金：各包投标保证金金额如下表："),
           table({{"包号", "包名称", "投标保证金（元）"}, {"1", "办公设备", "5000"}, {"2", "网络设备", "8000"}, {"3", "实验设备", "12000"}}),
           p("三、投标截止时间：2027年5月20日9时30分")}},
         {{"depositYuan", "第1包：5000元；第2包：8000元；第3包：12000元"}, {"bidDeadline", "2027-05-20T09:30:00"}}},
        {{"dep-lot-column",
          {p("第一章 招标公告"), p("一、采购需求"),
           table({{"包号", "采购内容", "预算金额（万元）", "投标保证金（元）"}, {"1", "办公设备", "50", "5000"},
                  {"2", "网络设备", "80", "8000"}})}},
         {{"depositYuan", "第1包：5000元；第2包：8000元"}, {"budgetYuan", "1300000"}}},
        {{"dep-lot-lines",
          {p("第一章 招标公告"), p("投标保证金："), p("第1包：人民币伍仟元（¥5000元）"), p("第2包：人民币捌仟元（¥8000元）"),
           p("投标截止时间：2027年5月20日9时30分")}},
         {{"depositYuan", "第1包：5000元；第2包：8000元"}}},
        // A column of the performance bond is no bid deposit.
        {{"dep-performance",
          {p("第一章 招标公告"),
           table({{"包号", "包名称", "履约保证金（元）"}, {"1", "办公设备", "5000"}, {"2", "网络设备", "8000"}})}},
         {{"depositYuan", ""}}},
        // Every package's deposit the same: that is the deposit.
        {{"dep-lot-same",
          {p("第一章 招标公告"), p("二、投标保证金：各包投标保证金如下表："),
           table({{"包号", "包名称", "投标保证金（元）"}, {"1", "办公设备", "5000"}, {"2", "网络设备", "5000"}})}},
         {{"depositYuan", "5000"}}},
        {{"dep-each-lot",
          {p("第一章 招标公告"), p("二、投标保证金：每包人民币5000元，投标人投多个包的，按包分别缴纳。")}},
         {{"depositYuan", "5000"}}},

        // ---- a value among other words of its cell or sentence ----
        {{"form-numbered-cell",
          {p("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"},
                  {"3.4.2", "投标保证金形式",
                   "1.投标保证金形式：（现金/银行汇票/保函/电汇等） 2.递交投标保证金截止时间：同投标文件递交截止时间。"}})}},
         {{"depositForm", "现金/银行汇票/保函/电汇等"}}},
        {{"place-in-bracket",
          {p("5.3 投标人的法定代表人或其委托代理人可现场参加（开标地点：某某招标有限公司六楼开标室），也可在线参加开标。")}},
         {{"submitPlace", "某某招标有限公司六楼开标室"}}},
        {{"place-named-again",
          {p("4.2 开标地点：CA 证书递交地点和开标地点在某某中心开标室（某某路口）")}},
         {{"submitPlace", "某某中心开标室（某某路口）"}}},

        // ---- a deadline told in a sentence without 截止 ----
        {{"due-wide-blanks",
          {p("第五条 投标文件的递交"),
           p("2、各投标单位于   2027   年     4    月   30  日   15   时将投标文件送至某某建设集团有限公司安装工程公司，并于    /    年    /  月  / 日 / 时 开标，接受人：王某。")}},
         {{"bidDeadline", "2027-04-30T15:00:00"}, {"openTime", ""}}},
        {{"due-hand-in",
          {p("一、投标邀请"), p("请投标人于2027年6月3日上午9时30分将密封的投标文件递交至某某大厦五楼会议室。")}},
         {{"bidDeadline", "2027-06-03T09:30:00"}}},
        // Another step's time handed in the same way is none.
        {{"due-other-step",
          {p("一、投标邀请"), p("请投标人于2027年5月25日17时将投标保证金缴纳凭证的复印件送至某某大厦五楼。")}},
         {{"bidDeadline", ""}}},
    };
}

}  // namespace fact_pointers_test

TEST(FactPointers, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_pointers_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-pointers", [&](std::size_t i, const std::string&, const rules::KeyFacts& kf,
                                                                     const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
    });
}

// The value test over the pointer's class: a value that only points elsewhere is refused for every text key,
// a value that names something is kept.
TEST(FactPointers, PointerValuesAreRefused) {
    const std::pair<const char*, bool> rows[] = {
        {"见前附表", false},
        {"见投标人须知前附表", false},
        {"详见招标公告", false},
        {"参照招标文件第二章", false},
        {"按投标人须知第3.4款规定执行", false},
        {"按照招标公告规定执行", false},
        {"依据采购文件要求", false},
        {"以招标公告为准", false},
        {"见本须知正文第10.1款", false},
        {"某某市公共资源交易中心四楼", true},
        {"按摩医院综合楼三楼会议室", true},
        {"银行转账、电汇或银行保函", true},
        {"以银行转账方式缴纳", true},
    };
    for (const char* key : {"submitPlace", "depositForm", "agency", "projectCode"})
        for (const auto& [value, want] : rows) EXPECT_EQ(rules::basic_value_plausible(key, value), want) << key << " " << value;
}
