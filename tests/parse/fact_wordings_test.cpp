// Key facts in the wordings buyers use beyond "label：value": an opening given as the deadline
// ("开启时间：同递交截止时间", a data sheet's cell whose lines the reading joined, "开标时间为投标截止
// 时间当日…"), a time alone on the line under the heading that names it (after a sentence, before the
// line's other fields), deadlines a notice of change moves, labels in lenticular brackets, the seller's
// role in a lease, a transfer or a concession, and labels naming two steps' deadline at once.
// LibreOffice writes each case as .docx and PDF, read back by the product's readers; another step's
// time, another time than the deadline's, a quoted old value and the bidder's role stay out.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/fact_times.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "support/pdf_maker.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace fact_wordings_test {

FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara h(const std::string& t) { return {t, 1, false}; }
FixturePara page(const std::string& t) { return {t, 0, true}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

struct Want {
    const char* key;
    const char* value;  // "": no fact of that key
};

struct Case {
    FixtureCase doc;
    std::vector<Want> want;
};

const char* kLead = "根据有关法律法规的规定，现就下列项目进行公开招标，欢迎具备相应资格的供应商参加。";

std::vector<Case> cases() {
    return {
        // ---- an opening given as the deadline ----
        // On the deadline's line, the opening's place after it.
        {{"ref-same-line",
          {p("第一章 询价公告"), p(kLead), p("1.询价编号：BL-XJ-2027-031"),
           p("2.报价文件递交截止时间：2027年7月8日14时00分；报价文件开启时间：同递交截止时间，开启地点：北岭市公共资源交易中心。")}},
         {{"bidDeadline", "2027-07-08T14:00:00"}, {"openTime", "2027-07-08T14:00:00"}}},
        // A data sheet's cell of two lines: the reading may join them with the place's label right after.
        {{"ref-cell-lines",
          {p("第二章 投标人须知"), p("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"},
                  {"2.1", "投标截止时间", "2027年9月14日9时30分"},
                  {"2.2", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：南川县公共资源交易中心开标二室"}})}},
         {{"bidDeadline", "2027-09-14T09:30:00"}, {"openTime", "2027-09-14T09:30:00"}}},
        // Another time of the deadline's day; the deadline stated after it.
        {{"ref-same-day",
          {p("第一章 招标公告"), p(kLead), p("三、开标安排"), p("开标时间为投标截止时间当日下午15:00，开标地点另行通知。"),
           p("四、投标截止时间：2027年10月21日9时00分")}},
         {{"bidDeadline", "2027-10-21T09:00:00"}, {"openTime", "2027-10-21T15:00:00"}}},
        // "…相同" and the deadline's words in another order.
        {{"ref-alike",
          {p("第一章 竞争性磋商公告"), p(kLead), p("1.响应文件提交截止时间：2027年6月30日10:30"),
           p("2.响应文件开启时间：与提交截止时间相同（北京时间）")}},
         {{"bidDeadline", "2027-06-30T10:30:00"}, {"openTime", "2027-06-30T10:30:00"}}},
        // Another time than the deadline's, another step's deadline, a day without its time: no opening.
        {{"ref-not-same",
          {p("第一章 招标公告"), p(kLead), p("1.投标截止时间：2027年8月3日9时30分"), p("2.开标时间：投标截止时间后30分钟"),
           p("第二章 补充说明"), p("1.开启时间：同报名截止时间"), p("2.开标时间为投标截止时间当日")}},
         {{"bidDeadline", "2027-08-03T09:30:00"}, {"openTime", ""}}},

        // ---- a time alone under the heading that names it ----
        // After a sentence without a figure, under a heading that goes on past the time's words.
        {{"bare-after-sentence",
          {p("第一章 招标公告"), p(kLead), p("五、投标文件的递交截止时间和地点"), p("投标人应于下列时间前将密封的投标文件递交至指定地点："),
           p("2027年8月20日9时30分（北京时间）"), p("六、开标时间：另行通知")}},
         {{"bidDeadline", "2027-08-20T09:30:00"}, {"openTime", ""}}},
        // A time of day with its colon, the place on the same line after it.
        {{"bare-time-colon",
          {p("第一章 竞争性谈判公告"), p(kLead), p("三、响应文件提交截止时间、开启时间及地点"),
           p("2027年7月15日 14:30（北京时间），地点：西川县政务服务中心四楼开标室"), p("四、联系方式")}},
         {{"bidDeadline", "2027-07-15T14:30:00"}, {"openTime", "2027-07-15T14:30:00"}}},
        // The date written with dashes under a heading naming both.
        {{"bare-iso",
          {p("第一章 招标公告"), p(kLead), p("四、投标截止及开标安排"), p("2027-09-01 09:00"), p("五、其他事项")}},
         {{"bidDeadline", "2027-09-01T09:00:00"}, {"openTime", "2027-09-01T09:00:00"}}},
        // Another step's deadline under its heading is none of the bid's.
        {{"bare-other-step",
          {p("第一章 招标公告"), p(kLead), p("五、澄清截止时间"), p("2027年8月10日17:00"), p("六、其他事项")}},
         {{"bidDeadline", ""}}},

        // ---- deadlines a notice of change moves ----
        // The notice in front, the body after it keeping the old times; the opening moves with the deadline.
        {{"change-in-front",
          {p("变更公告"), p("一、项目编号：NC-ZB-2027-056"),
           p("二、变更内容：投标截止时间由2027年5月10日9:30延期至2027年5月17日9:30，开标时间相应顺延，其他内容不变。"),
           page("第一章 招标公告"), p(kLead), p("1.投标截止时间：2027年5月10日9时30分"), p("2.开标时间：2027年5月10日9时30分")}},
         {{"bidDeadline", "2027-05-17T09:30:00"}, {"openTime", "2027-05-17T09:30:00"}}},
        // The notice after the body, the old value quoted before the new; the opening given as the deadline.
        {{"change-after-body",
          {p("第一章 竞争性磋商公告"), p(kLead), p("1.响应文件递交截止时间：2027年6月1日14:00"), p("2.响应文件开启时间：同递交截止时间"),
           page("澄清及修改通知（第2号）"),
           p("1.原“响应文件递交截止时间：2027年6月1日14:00”调整为“响应文件递交截止时间：2027年6月8日14:00”；"),
           p("2.磋商地点不变。")}},
         {{"bidDeadline", "2027-06-08T14:00:00"}, {"openTime", "2027-06-08T14:00:00"}}},
        // The new times under labels of their own, the old ones quoted as 原….
        {{"change-labels",
          {p("更正公告"), p("原投标截止时间：2027年7月13日10时00分"), p("变更后的投标截止时间：2027年7月20日10时00分"),
           p("变更后的开标时间：2027年7月20日10时30分"), page("第一章 招标公告"), p(kLead), p("投标截止时间：2027年7月13日10时00分"),
           p("开标时间：2027年7月13日10时30分")}},
         {{"bidDeadline", "2027-07-20T10:00:00"}, {"openTime", "2027-07-20T10:30:00"}}},
        // The old value under its label in the clause before the change's words ("原…：…，现变更为：…"); an
        // opening put off on a line of its own.
        {{"change-old-clause",
          {p("更正公告"), p("更正事项：原投标截止时间：2027年8月10日9时30分，现变更为：2027年8月24日9时30分。"),
           p("原定于2027年8月10日9时30分的开标时间，现推迟至2027年8月24日10时00分。"), page("第一章 招标公告"), p(kLead),
           p("投标截止时间：2027年8月10日9时30分"), p("开标时间：2027年8月10日9时30分")}},
         {{"bidDeadline", "2027-08-24T09:30:00"}, {"openTime", "2027-08-24T10:00:00"}}},
        // A notice's table of changes: the old column beside the new one, and a row the change leaves.
        {{"change-table",
          {p("澄清及修改通知（第1号）"), p("现对招标文件作如下修改："),
           table({{"序号", "修改事项", "原内容", "修改后内容"},
                  {"1", "投标截止时间", "2027年3月10日9时30分", "2027年3月20日9时30分"},
                  {"2", "开标时间", "2027年3月10日9时30分", "2027年3月20日9时30分"},
                  {"3", "最高限价", "人民币148万元", "人民币156万元"}}),
           p("其他内容不变。")}},
         {{"bidDeadline", "2027-03-20T09:30:00"}, {"openTime", "2027-03-20T09:30:00"}, {"priceCapYuan", "1560000"}}},
        // A rule for holidays and another step's change move nothing.
        {{"change-not",
          {p("第一章 招标公告"), p(kLead), p("1.投标截止时间：2027年9月6日9时30分"), p("2.如遇法定节假日，投标截止时间顺延至下一个工作日。"),
           p("3.澄清截止时间延期至2027年9月1日17时00分。"), p("4.原报名截止时间：2027年8月20日17时00分，现延期至2027年8月27日17时00分。")}},
         {{"bidDeadline", "2027-09-06T09:30:00"}}},

        // ---- labels of known facts in other wordings ----
        // Labels in lenticular brackets, with and without a colon after them, a note after the buyer's name.
        {{"label-brackets",
          {p("第一章 竞争性磋商公告"), p(kLead), p("【项目名称】北岭市第三人民医院污水处理站运维服务项目"), p("【项目编号】BLSY-CS-2027-112"),
           p("【采购单位】北岭市第三人民医院（本项目委托代理机构组织实施）"), p("【采购代理机构】：北岭正衡招标咨询有限公司"),
           p("【响应文件提交截止时间】2027年8月12日14时30分"), p("【联系人】")}},
         {{"projectName", "北岭市第三人民医院污水处理站运维服务项目"}, {"projectCode", "BLSY-CS-2027-112"},
          {"purchaser", "北岭市第三人民医院"}, {"agency", "北岭正衡招标咨询有限公司"}, {"bidDeadline", "2027-08-12T14:30:00"}}},
        // Placeholders in brackets inside a form's sentences are no labels.
        {{"label-placeholders",
          {p("【附件1】响应函"), p("致：【采购人名称】"), p("我方已详细阅读【项目名称】（采购编号：【采购编号】）的采购文件，自愿参加。"),
           p("响应人（公章）：【机构名称】")}},
         {{"projectName", ""}, {"projectCode", ""}, {"purchaser", ""}}},
        // A lease: the one who lets is the buyer's role, the tenant the bidder's; the deposit's and the
        // papers' deadline named at once.
        {{"label-lease",
          {p("第一章 招租公告"), p(kLead), p("1.出租单位：南川县机关事务管理服务中心"), p("2.承租方：须为依法设立的企业法人"),
           p("3.竞租保证金及竞租文件递交截止时间：2027年5月18日17:00"), p("4.组织机构代码：须提供")}},
         {{"purchaser", "南川县机关事务管理服务中心"}, {"bidDeadline", "2027-05-18T17:00:00"}, {"agency", ""}}},
        // A transfer and a concession: 转让方 and 实施机构 the buyer's side, 受让方 the bidder's; the agency
        // as the purchase's organiser and as 代理单位; the samples' and the papers' deadline at once.
        {{"label-transfer",
          {p("第一章 转让公告"), p(kLead), p("受让方资格：具有再生资源回收经营备案。"), p("转让方：西川市国有资产经营有限公司"),
           p("招标代理单位：西川正源工程咨询有限公司"), p("样品及报价文件递交截止时间：2027年6月9日10:00")}},
         {{"purchaser", "西川市国有资产经营有限公司"}, {"agency", "西川正源工程咨询有限公司"}, {"bidDeadline", "2027-06-09T10:00:00"}}},
        {{"label-concession",
          {p("第一章 特许经营项目招标公告"), p(kLead), p("实施机构：东岭县住房和城乡建设局"), p("采购组织机构：东岭县公共资源交易服务中心"),
           p("投标保证金递交截止时间：2027年4月2日17:00"), p("投标文件递交截止时间：2027年4月9日9:30")}},
         {{"purchaser", "东岭县住房和城乡建设局"}, {"agency", "东岭县公共资源交易服务中心"}, {"bidDeadline", "2027-04-09T09:30:00"}}},
        // ---- the agency as a 代理公司 ----
        {{"agency-tender-company", {p("第一章 招标公告"), p(kLead), p("招标人：东岭县水利局"), p("招标代理公司：北沙明衡工程咨询有限公司")}},
         {{"purchaser", "东岭县水利局"}, {"agency", "北沙明衡工程咨询有限公司"}}},
        {{"agency-purchase-company", {p("第一章 采购公告"), p(kLead), p("采购人：东岭县卫生健康局"), p("采购代理公司：西川正源项目管理有限公司")}},
         {{"agency", "西川正源项目管理有限公司"}}},
        {{"agency-company-alone", {p("第一章 磋商公告"), p(kLead), p("七、联系方式"), p("代理公司：南湾衡信招标有限公司"), p("联系人：周工")}},
         {{"agency", "南湾衡信招标有限公司"}}},
        // ---- the project's code under other labels ----
        // A way's document by its number, the project's 编码; another kind of file's number is none.
        {{"code-purchase-file", {p("第一章 采购公告"), p(kLead), p("采购文件编号：GXZC2027-G1-00123-JDZB"), p("采购方式：公开招标")}},
         {{"projectCode", "GXZC2027-G1-00123-JDZB"}}},
        {{"code-tender-file", {p("第一章 招标公告"), p(kLead), p("招标文件编号：BSJS-2027-ZB-018"), p("招标方式：公开招标")}},
         {{"projectCode", "BSJS-2027-ZB-018"}}},
        {{"code-project-coding", {p("第一章 磋商公告"), p(kLead), p("项目编码：XCCG-2027-0088"), p("采购方式：竞争性磋商")}},
         {{"projectCode", "XCCG-2027-0088"}}},
        {{"code-approval-file", {p("第一章 招标公告"), p(kLead), p("批准文件编号：东发改投资〔2027〕12号"), p("招标方式：公开招标")}},
         {{"projectCode", ""}}},
    };
}


}  // namespace fact_wordings_test

TEST(FactWordings, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_wordings_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-wordings", [&](std::size_t i, const std::string&, const rules::KeyFacts& kf,
                                                                     const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
    });
}

// The reference's grammar on its own: what ends it, which deadline it names, which time of its day.
TEST(FactWordings, DeadlineReferences) {
    using rules::facttime::deadline_reference;
    using rules::facttime::opening_of;
    const std::pair<const char*, const char*> rows[] = {
        {"同投标截止时间", "2027-05-06T09:30:00"},
        {"：同响应截止时间，地点：某某会议室", "2027-05-06T09:30:00"},
        {"同投标截止时间开标地点：某某交易中心", "2027-05-06T09:30:00"},
        {"投标截止时间（同一时间）", "2027-05-06T09:30:00"},
        {"为投标文件递交截止时间的同一时间", "2027-05-06T09:30:00"},
        {"与投标截止时间一致", "2027-05-06T09:30:00"},
        {"为投标截止时间当日14:30", "2027-05-06T14:30:00"},
        {"投标截止时间当天上午10时", "2027-05-06T10:00:00"},
        {"投标截止时间当日同一时间", "2027-05-06T09:30:00"},
        {"同投标截止时间后30分钟", ""},
        {"投标截止时间之后半小时", ""},
        {"同报价截止时间", "2027-05-06T09:30:00"},
        {"：同竞价文件递交截止时间；地点：某某平台", "2027-05-06T09:30:00"},
        {"即申请文件提交截止时间", "2027-05-06T09:30:00"},
        {"同报名截止时间", ""},
        {"同备份文件递交截止时间", ""},
        {"同保证金递交截止时间", ""},
        {"投标截止时间当日", ""},
        {"2027年5月6日9:30", ""},
        {"另行通知", ""},
    };
    for (const auto& [text, want] : rows) {
        auto ref = deadline_reference(text);
        std::string got = ref ? opening_of(*ref, "2027-05-06T09:30:00").value_or("?") : "";
        EXPECT_EQ(got, want) << text;
    }
}
