// Key facts a tender states by pointing elsewhere or in a layout of its own: an opening told by the deadline
// ("开启：截止时间当即在递交地点开启", "开标时间：同上" under the deadline's line, a first envelope opened "于投标截止
// 时间"), a buyer buying for itself named only on its cover and in the forms' "致：" line, a buyer's row without a
// colon as a field table's first row, a code in the cover table's cell beside its label, and a ceiling named after
// the fee with a rate's limit in the same sentence. LibreOffice writes each case as .docx and PDF, read back by the
// product's readers; a time after the deadline, a later envelope's opening, an opening under another field, an
// agency or two addressees stay out.
#include <gtest/gtest.h>

#include "store/rules/fact_times.hpp"
#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;
using namespace vorla_test::fact_case;

namespace fact_referred_test {

std::vector<Case> cases() {
    return {
        // ---- an opening told by the deadline ----
        {{"open-at-once",
          {p("一、比选公告"), p("（一）项目编号：QDX-BX-2027-11"), p("（六）比选申请文件递交截止时间：2027年3月9日14:30，递交地点：某某路55号二楼。"),
           p("（七）比选申请文件开启：截止时间当即在递交地点开启，比选申请人可派代表参加。")}},
         {{"bidDeadline", "2027-03-09T14:30:00"}, {"openTime", "2027-03-09T14:30:00"}}},
        {{"open-right-after",
          {p("第一章 询价公告"), p("1.报价文件递交截止时间：2027年6月2日10:00"), p("2.开启时间：报价截止后立即开启，地点：某某中心三楼。")}},
         {{"bidDeadline", "2027-06-02T10:00:00"}, {"openTime", "2027-06-02T10:00:00"}}},
        {{"open-later-not",
          {p("第一章 招标公告"), p("1.投标截止时间：2027年8月3日9时30分"), p("2.开标时间：投标截止时间后30分钟在某某中心开标"),
           p("3.开启：报名截止时间当即开启")}},
         {{"bidDeadline", "2027-08-03T09:30:00"}, {"openTime", ""}}},
        {{"open-same-as-above",
          {p("第一章 招标公告"), p("八、提交投标文件截止时间：2027年4月26日09点30分"), p("九、开标时间：同上；开标地点：某某市公共资源交易中心")}},
         {{"bidDeadline", "2027-04-26T09:30:00"}, {"openTime", "2027-04-26T09:30:00"}}},
        {{"open-same-as-row-above",
          {p("投标人须知前附表"),
           table({{"条款号", "条款名称", "编列内容"}, {"2.1", "投标截止时间", "2027年5月12日9时00分"}, {"2.2", "开标时间", "同上"},
                  {"2.3", "开标地点", "某某县公共资源交易中心"}})}},
         {{"bidDeadline", "2027-05-12T09:00:00"}, {"openTime", "2027-05-12T09:00:00"}}},
        // 同上 under another field is that field's.
        {{"open-same-as-other",
          {p("第一章 招标公告"), p("1.投标截止时间：2027年4月26日09:30"), p("2.递交地点：某某市公共资源交易中心"), p("3.开标时间：同上")}},
         {{"bidDeadline", "2027-04-26T09:30:00"}, {"openTime", ""}}},
        {{"open-first-envelope",
          {p("第一章 招标公告"), p("六、投标截止时间：2027年3月26日上午9:00（北京时间）。"),
           p("七、开标：第一信封（商务及技术文件）于投标截止时间在某某市公共资源交易中心开启；第二信封（报价文件）在第一信封评审结束后另行通知时间开启。")}},
         {{"bidDeadline", "2027-03-26T09:00:00"}, {"openTime", "2027-03-26T09:00:00"}}},
        // A consultation at the deadline and papers sent in by it are no opening; a later notice gives none.
        {{"open-not-said",
          {p("第一章 竞争性磋商公告"), p("一、响应文件提交截止时间：2027年7月1日9:30。"), p("二、供应商代表应于提交截止时间在某某会议室参加磋商。"),
           p("三、投标文件应于投标截止时间前递交至某某中心。"), p("四、开启时间另行通知。")}},
         {{"bidDeadline", "2027-07-01T09:30:00"}, {"openTime", ""}}},

        // ---- a buyer named without a buyer's label ----
        {{"buyer-addressed",
          {table({{"北岭城运公交集团有限责任公司", "比选文件"}, {"项目编号：BLGJ-BX-2027-05", "2027年2月"}}),
           p("北岭公交集团候车亭保洁及维护服务"), page("一、比选公告"), p("根据《北岭公交集团采购管理办法》，我集团对候车亭保洁及维护服务进行公开比选。"),
           p("（一）项目编号：BLGJ-BX-2027-05"), page("附表1 比选申请函"), p("致：北岭城运公交集团有限责任公司"),
           p("我单位已认真阅读比选文件，自愿参加比选。")}},
         {{"purchaser", "北岭城运公交集团有限责任公司"}, {"agency", ""}}},
        // Two organisations addressed, an agency addressed, a panel addressed, an addressee named nowhere else: none.
        {{"buyer-addressed-two",
          {p("北岭城运公交集团有限责任公司"), p("北岭城运公交集团第二分公司"), p("我集团对候车亭保洁服务进行公开比选。"), page("附表1 比选申请函"),
           p("致：北岭城运公交集团有限责任公司"), page("附表2 承诺书"), p("致：北岭城运公交集团第二分公司")}},
         {{"purchaser", ""}}},
        {{"buyer-addressed-agency",
          {p("北岭正衡招标咨询有限公司"), p("我公司对候车亭保洁服务进行公开比选。"), page("附表1 比选申请函"), p("致：北岭正衡招标咨询有限公司")}},
         {{"purchaser", ""}}},
        {{"buyer-addressed-panel",
          {p("候车亭保洁服务比选"), p("评标委员会由五人组成。"), page("附表1 比选申请函"), p("致：评标委员会")}},
         {{"purchaser", ""}}},
        {{"buyer-addressed-once",
          {p("候车亭保洁服务比选"), p("我集团对候车亭保洁服务进行公开比选。"), page("附表1 比选申请函"), p("致：北岭城运公交集团有限责任公司")}},
         {{"purchaser", ""}}},
        {{"buyer-row-first",
          {p("某某省政府采购电子卖场"), p("竞 价 公 告"),
           table({{"采购单位", "萍北市第二人民医院"}, {"项目名称", "萍北市第二人民医院办公计算机采购"}, {"竞价编号", "PBMALL-JJ-2027-0087"},
                  {"预算金额（元）", "398,000.00"}, {"竞价截止时间", "2027-03-18 17:00:00"}}),
           p("一、采购清单")}},
         {{"purchaser", "萍北市第二人民医院"}, {"projectCode", "PBMALL-JJ-2027-0087"}, {"budgetYuan", "398000"}}},
        // A header row of column names stays a header.
        {{"header-row-not-buyer",
          {p("附件 业绩一览表"), table({{"序号", "采购单位", "项目名称", "合同金额"}, {"1", "", "", ""}})}},
         {{"purchaser", ""}}},

        // ---- a code in the cover table's cell ----
        {{"code-cover-cell",
          {table({{"招标人：", "北岭港务集团东港港务有限公司"}, {"招标代理机构：", "北岭港航工程咨询有限公司"}, {"招标编号：", "BLGW-ZB-2027-0112"}}),
           p("东港作业区7号至9号泊位2027年度维护性疏浚工程"), p("招 标 文 件")}},
         {{"projectCode", "BLGW-ZB-2027-0112"}, {"purchaser", "北岭港务集团东港港务有限公司"}, {"agency", "北岭港航工程咨询有限公司"}}},

        // Every field's label cell may keep its colon, in the cover's table or the notice's.
        {{"cells-with-colons",
          {p("第一章 招标公告"),
           table({{"项目名称：", "东港作业区泊位维护性疏浚工程"}, {"招标编号：", "BLGW-ZB-2027-0113"}, {"招标人：", "北岭港务集团东港港务有限公司"},
                  {"招标代理机构：", "北岭港航工程咨询有限公司"}, {"预算金额：", "人民币1500万元"}, {"最高投标限价：", "人民币1358.462万元"},
                  {"投标保证金：", "人民币20万元"}, {"投标截止时间：", "2027年3月16日9时30分"}, {"开标时间：", "2027年3月16日10时00分"}}),
           p("二、项目概况")}},
         {{"projectName", "东港作业区泊位维护性疏浚工程"}, {"projectCode", "BLGW-ZB-2027-0113"}, {"purchaser", "北岭港务集团东港港务有限公司"},
          {"agency", "北岭港航工程咨询有限公司"}, {"budgetYuan", "15000000"}, {"priceCapYuan", "13584620"}, {"depositYuan", "200000"},
          {"bidDeadline", "2027-03-16T09:30:00"}, {"openTime", "2027-03-16T10:00:00"}}},

        // ---- a ceiling named after the fee, a rate's limit after it ----
        {{"cap-fee-then-rate",
          {p("第一章 招标公告"), p("监理服务期：施工期18个月。"), p("监理服务费最高投标限价：人民币3,265,800元，投标报价费率不得高于监理服务收费基准价的85%。")}},
         {{"priceCapYuan", "3265800"}}},
        // A fee rule in the amount's own clause still gives none.
        {{"cap-fee-rule",
          {p("第一章 招标公告"), p("最高投标限价：按监理服务收费基准价的85%计取，人民币326万元。"), p("投标保证金：人民币2万元。")}},
         {{"priceCapYuan", ""}}},
    };
}

}  // namespace fact_referred_test

TEST(FactReferred, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_referred_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-referred", [&](std::size_t i, const std::string&, const rules::KeyFacts& kf,
                                                                     const std::string& where, const std::string& text) {
        for (const auto& w : all[i].want) EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
    });
}

// The words after a sentence's 于 that open the papers at the deadline, and those that do not.
TEST(FactReferred, OpenedAtDeadline) {
    using rules::facttime::opened_at_deadline;
    const std::pair<const char*, bool> rows[] = {
        {"投标截止时间在某某中心开启", true},
        {"投标截止时间同一时间在某某开标室公开开标", true},
        {"递交截止时间当即开启，投标人可派代表参加", true},
        {"响应文件提交截止时间后立即开启", true},
        {"投标截止时间后30分钟在某某中心开标", false},
        {"投标截止时间后在某某中心开标", false},
        {"投标截止时间前递交至某某中心", false},
        {"提交截止时间在某某会议室参加磋商", false},
        {"报名截止时间在某某中心开启", false},
        {"投标截止时间，递交至某某中心", false},
    };
    for (const auto& [text, want] : rows) EXPECT_EQ(opened_at_deadline(text), want) << text;
}
