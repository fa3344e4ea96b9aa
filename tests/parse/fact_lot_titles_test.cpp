// Key facts of tenders whose name or amounts depend on what the titles and tables say of lots and procedures: a
// tender for one lot of a project called with its lot on the cover and in the notice's heading (while the notice's
// first sentence names the project alone), a title naming several lots, a cover whose document word carries a
// procedure's word ("网上竞价采购文件"), the budget labelled as an estimate of the purchase's needs or of the project,
// and a lots' table whose description cell holds the word 合计. LibreOffice writes each case as .docx and PDF, read
// back by the product's readers.
#include <gtest/gtest.h>

#include "store/rules/rules.hpp"
#include "support/fact_fixture.hpp"
#include "support/struct_fixture.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;

namespace fact_lot_titles_test {

using namespace vorla_test::fact_case;

std::vector<Case> cases() {
    return {
        // ---- the name of a tender for one lot ----
        // The cover and the notice's heading carry the lot, the first sentence names the project alone.
        {{"one-lot-cover-and-heading",
          {p("东岭市2027年老旧小区改造工程（一标段）"), p("招标文件"), p("招 标 人：东岭市住房和城乡建设局"),
           page("第一章 招标公告"), p("东岭市2027年老旧小区改造工程（一标段）施工招标公告"), p("1．招标条件"),
           p("本招标项目东岭市2027年老旧小区改造工程已由东岭市发展和改革局以东发改审批〔2027〕9号批准建设，建设资金来自"
             "地方财政，项目已具备招标条件，现对该项目一标段的施工进行公开招标。"),
           p("2．标段划分：本项目共划分两个标段，本次招标为一标段。")}},
         {{"projectName", "东岭市2027年老旧小区改造工程（一标段）"}}},
        // A label names the project, the notice's heading the lot without brackets.
        {{"one-lot-heading-after-label",
          {p("南岭县乡村道路提升工程第二标段施工招标公告"), p("1．项目名称：南岭县乡村道路提升工程"),
           p("2．标段划分：本工程分两个标段，本次招标为第二标段。"), p("3．招标人：南岭县交通运输局")}},
         {{"projectName", "南岭县乡村道路提升工程第二标段"}}},
        // A goods tender's cover names its lot in brackets, a label the project.
        {{"one-lot-goods-cover",
          {p("北岭市第一人民医院医用耗材采购项目（第2包）"), p("招标文件"), page("第一章 招标公告"),
           p("一、项目名称：北岭市第一人民医院医用耗材采购项目"), p("二、本次招标为第2包：一次性输液器具。")}},
         {{"projectName", "北岭市第一人民医院医用耗材采购项目（第2包）"}}},
        // A heading that names several lots names no one lot: the project's name stays.
        {{"several-lots-heading",
          {p("西川县供水管网改造工程"), p("招标文件"), page("第一章 招标公告"),
           p("西川县供水管网改造工程（一标段、二标段）施工招标公告"), p("1．招标条件"),
           p("本招标项目西川县供水管网改造工程已由西川县发展和改革局批准建设，项目已具备招标条件，现对该项目的施工进行公开招标。")}},
         {{"projectName", "西川县供水管网改造工程"}}},

        // ---- the cover's document word with a procedure's word before it ----
        // A platform's line over the title, an online reverse auction's word under it, no name label.
        {{"cover-auction-word",
          {p("广东东岭高速公路有限公司电子采购平台"), p("东岭高速新兴服务区公共卫生间提升改造工程"), p("网上竞价采购文件"),
           p("竞价编号：DLGS-JJ-2027-0031"), page("一、竞价公告"),
           p("1. 工程内容：南北两区公共卫生间共4座的拆除、给排水改造和装饰装修。")}},
         {{"projectName", "东岭高速新兴服务区公共卫生间提升改造工程"}}},
        // The title and the compound word on one cover line, and in the notice's heading.
        {{"one-line-cover-auction-word",
          {p("南湾区环卫车辆维修服务网上竞价采购文件"), p("竞价编号：NW-JJ-2027-016"), page("一、竞价须知"),
           p("1. 服务内容：环卫车辆的日常维修与保养。")}},
         {{"projectName", "南湾区环卫车辆维修服务"}}},
        {{"heading-auction-word",
          {p("北岭市第二中学食堂设备竞价采购公告"), p("一、竞价内容：食堂蒸饭柜、消毒柜等设备。"), p("二、竞价人资格：具有独立法人资格。")}},
         {{"projectName", "北岭市第二中学食堂设备"}}},
        {{"cover-open-tender-word",
          {p("北岭市第三中学教学楼维修工程"), p("公开招标采购文件"), p("采购人：北岭市第三中学"), page("第一章 采购公告"),
           p("一、采购内容：教学楼屋面防水及外墙维修。")}},
         {{"projectName", "北岭市第三中学教学楼维修工程"}, {"purchaser", "北岭市第三中学"}}},

        // A company's name over a title that opens with a unit of its own: the company is the buyer, not the name's head.
        {{"cover-unit-over-own-unit-title",
          {p("东川省交通投资集团有限公司"), p("交投物业管理分公司2027年度办公楼保洁服务采购项目"), p("竞争性谈判采购文件"),
           p("采购编号：DCJT-TP-2027-008"), page("一、采购公告"), p("一、服务内容：办公楼日常保洁及垃圾清运。")}},
         {{"projectName", "交投物业管理分公司2027年度办公楼保洁服务采购项目"}, {"purchaser", "东川省交通投资集团有限公司"}}},
        // A unit's name over a title that names no unit wraps into it: the name is both lines.
        {{"cover-unit-wrapping-into-title",
          {p("南岭县第一人民医院"), p("2027年度医疗设备维保服务项目"), p("竞争性磋商文件"), p("采购编号：NLYY-CS-2027-011"),
           page("一、磋商公告"), p("一、服务内容：全院医疗设备的巡检、维修与保养。")}},
         {{"projectName", "南岭县第一人民医院2027年度医疗设备维保服务项目"}}},

        // ---- the budget as an estimate ----
        {{"estimate-of-the-needs",
          {p("一、项目基本情况"), p("1.项目名称：北岭市中小学生研学实践教育服务框架协议采购项目"),
           p("5.采购需求预估总额：人民币1,200万元（框架协议期内各学校预估采购金额之和，实际以成交金额为准）"),
           p("6.最高限制单价：一日研学线路每生每天180元。")}},
         {{"budgetYuan", "12000000"}}},
        {{"estimate-of-the-project",
          {p("一、项目名称：南湾区社区卫生服务中心信息系统运维服务项目"), p("二、项目估算总价：86.5万元"),
           p("三、服务期：一年。")}},
         {{"budgetYuan", "865000"}}},
        // An investment's estimate is no budget.
        {{"estimate-of-the-investment",
          {p("一、项目名称：东岭县第二小学教学楼新建工程"), p("二、项目估算总投资：1180万元"), p("三、计划工期：365日历天。")}},
         {{"budgetYuan", ""}}},

        // ---- a lots' table ----
        // A lot's description holds 合计 ("日产能合计2400吨"): its row is the lot's, no total; the lots' ceilings
        // give none for the tender, their budgets the sum.
        {{"lots-table-description-word",
          {p("一、项目基本情况"), p("项目名称：东岭县海岛海水淡化厂委托运营服务项目"), p("采购需求："),
           table({{"标项", "标项名称", "服务内容", "预算金额（元）", "最高限价（元）"},
                  {"1", "枸杞岛淡化厂委托运营", "2座淡化厂（日产能合计5500吨）运行维护", "2160000", "2160000"},
                  {"2", "花鸟岛淡化厂委托运营", "2座淡化厂（日产能合计2400吨）运行维护", "1740000", "1740000"}}),
           p("合同履行期限：2年。")}},
         {{"budgetYuan", "3900000"}, {"priceCapYuan", ""}}},
        // A row the tender labels as the total gives it.
        {{"lots-table-total-row",
          {p("一、项目基本情况"), p("项目名称：东岭县海岛海水淡化厂委托运营服务项目"), p("采购需求："),
           table({{"标项", "标项名称", "服务内容", "预算金额（元）", "最高限价（元）"},
                  {"1", "枸杞岛淡化厂委托运营", "淡化厂运行维护", "2160000", "2160000"},
                  {"2", "花鸟岛淡化厂委托运营", "淡化厂运行维护", "1740000", "1740000"},
                  {"合 计", "", "", "3900000", "3900000"}}),
           p("合同履行期限：2年。")}},
         {{"budgetYuan", "3900000"}, {"priceCapYuan", "3900000"}}},
    };
}

}  // namespace fact_lot_titles_test

TEST(FactLotTitles, EachShapeAsLibreOfficeWritesIt) {
    auto all = fact_lot_titles_test::cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    vorla_test::check_fixture_facts(docs, "vorla-fact-lot-titles",
                                    [&](std::size_t i, const std::string&, const rules::KeyFacts& kf, const std::string& where,
                                        const std::string& text) {
                                        for (const auto& w : all[i].want)
                                            EXPECT_EQ(vorla_test::fact_value(kf, w.key), w.value) << where << " " << w.key << "\n" << text;
                                    });
}
