// Business terms and technical parameters found in the tender's own lines.
#include <gtest/gtest.h>

#include "store/rules/requirement_split.hpp"

namespace reqsplit = telka_desktop_lib::store::reqsplit;
using telka_desktop_lib::store::clauses::TenderLine;

namespace reqsplit_test {

std::vector<TenderLine> tender_lines_of(std::initializer_list<const char*> texts) {
    std::vector<TenderLine> out;
    std::uint32_t page = 1;
    for (const char* t : texts) out.push_back({page++, t});
    return out;
}

std::vector<std::string> texts_of(const std::vector<reqsplit::RequirementItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.text);
    return out;
}

}  // namespace reqsplit_test

using namespace reqsplit_test;

TEST(RequirementSplit, HeadingBlockEndsAtTheNextTopHeading) {
    auto lines = tender_lines_of({"三、商务要求", "1. 付款方式：按月支付", "2. 交货期：30天", "3. 质保期：验收合格后2年",
                             "四、技术要求", "1. 尺寸"});
    auto biz = reqsplit::requirement_items_of(lines, true);
    // The warranty term is a time clause: business mode drops it.
    EXPECT_EQ(texts_of(biz), (std::vector<std::string>{"1. 付款方式：按月支付", "2. 交货期：30天"}));
    EXPECT_EQ(biz[0].page, 2u);
}

TEST(RequirementSplit, NumberedTree) {
    EXPECT_EQ(texts_of(reqsplit::parse_requirement_block(tender_lines_of({"1 总体要求", "1.1 甲", "1.2 乙", "2 丙"}))),
              (std::vector<std::string>{"1.1 甲", "1.2 乙", "2 丙"}));
    EXPECT_EQ(texts_of(reqsplit::parse_requirement_block(tender_lines_of({"1 总体要求", "1.1 甲", "1.4 丁"}))),
              (std::vector<std::string>{"1.1 甲：1.4 丁"}));
    EXPECT_TRUE(reqsplit::parse_requirement_block(tender_lines_of({"1.1 甲", "3 丙"})).empty());
    EXPECT_EQ(texts_of(reqsplit::parse_requirement_block(tender_lines_of({"1 甲", "2 乙", "3 丙", "10%的预付款", "1. 其他", "2、"}))),
              (std::vector<std::string>{"1 甲", "2 乙", "3 丙：10%的预付款1. 其他2、"}));
    EXPECT_EQ(texts_of(reqsplit::parse_requirement_block(tender_lines_of({"1 甲", "注：以下为说明", "说明文字", "2 乙"}))),
              (std::vector<std::string>{"1 甲", "2 乙"}));
}

TEST(RequirementSplit, GroupsAndTables) {
    EXPECT_EQ(texts_of(reqsplit::parse_requirement_block(
                  tender_lines_of({"（一）付款：", "1. 预付30%", "（二）验收", "1. 按国标验收", "2. ★现场验收"}))),
              (std::vector<std::string>{"付款：1. 预付30%", "验收：1. 按国标验收", "验收：2. ★现场验收"}));
    EXPECT_EQ(texts_of(reqsplit::parse_requirement_block(tender_lines_of({"（一）付款", "1. 预付30%"}))),
              (std::vector<std::string>{"1. 预付30%"}));
    auto table = reqsplit::parse_requirement_block(
        tender_lines_of({"| 序号 | 技术参数 |", "| --- | --- |", "| 1 | 尺寸≥… |", "| | ▲补充说明 |"}));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].text, "1 尺寸≥…▲补充说明");
    EXPECT_TRUE(table[0].substantive);
}

TEST(RequirementSplit, KindHeadings) {
    const auto& tech = reqsplit::tech_headings();
    EXPECT_FALSE(reqsplit::is_kind_heading("技术参数偏离表", tech));
    EXPECT_FALSE(reqsplit::is_kind_heading("技术参数，详见附件", tech));
    EXPECT_FALSE(reqsplit::is_kind_heading("本项目的技术参数要求如下所列请投标人逐条响应不得遗漏", tech));
    EXPECT_TRUE(reqsplit::is_kind_heading("技术部分：", tech));
    EXPECT_TRUE(reqsplit::is_kind_heading("★ 技术要求", tech));
    EXPECT_FALSE(reqsplit::is_kind_heading("商务部分", tech));
    EXPECT_EQ(reqsplit::strip_lead_marks("  ★▲ 技术"), "技术");
    EXPECT_EQ(reqsplit::one_cell_row_text("| | 技术要求 | |"), std::make_optional(std::string("技术要求")));
    EXPECT_FALSE(reqsplit::one_cell_row_text("| a | b |"));
}

TEST(RequirementSplit, ChapterPass) {
    // A chapter title is never a block heading; a block of three items is enough.
    auto headed = tender_lines_of({"第五章 采购需求", "一、技术参数", "1. 尺寸", "2. 重量", "3. 功率", "二、交货期",
                              "合同签订后30日内交货", "第六章 合同"});
    EXPECT_EQ(texts_of(reqsplit::requirement_items_of(headed, false)),
              (std::vector<std::string>{"1. 尺寸", "2. 重量", "3. 功率"}));
    // With no such block the chapter is read group by group.
    auto lines = tender_lines_of({"第五章 采购需求", "一、设备参数", "1. 尺寸", "2. 重量", "二、交货期",
                             "合同签订后30日内交货", "第六章 合同"});
    EXPECT_EQ(texts_of(reqsplit::requirement_items_of(lines, false)),
              (std::vector<std::string>{"设备参数：1. 尺寸", "设备参数：2. 重量"}));
    auto biz = reqsplit::requirement_items_of(lines, true);
    EXPECT_EQ(texts_of(biz), (std::vector<std::string>{"交货期：合同签订后30日内交货"}));
    EXPECT_EQ(biz[0].page, 5u);
    EXPECT_TRUE(reqsplit::requirement_items_of({}, true).empty());
}

// The tender's forms are no requirements: a format part runs to the tender's next chapter, a bid letter or
// declaration headed outside it to the next heading of the tender's own; a document named in a list, a plan
// or a schedule the buyer asks for, and the lines after the forms stay.
TEST(RequirementSplit, FormsAreLeftOut) {
    struct Case {
        std::vector<const char*> lines;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{"第三章 采购需求", "1. 付款方式：按月支付", "第六章 投标文件格式", "商务部分", "格式一 投标函", "1. 我方已仔细研究了招标文件。",
          "格式二 法定代表人授权委托书", "1. 代理人根据授权签署文件。", "第七章 合同条款", "1. 甲方为采购人。"},
         {"第三章 采购需求", "1. 付款方式：按月支付", "第七章 合同条款", "1. 甲方为采购人。"}},
        {{"附件一 投标函", "1. 我方承诺不修改投标文件。", "二、商务要求", "1. 交货地点：采购人指定地点"},
         {"二、商务要求", "1. 交货地点：采购人指定地点"}},
        {{"投标函", "致：某某局", "四、法定代表人身份证明书", "姓名：", "五、售后服务要求", "1. 提供上门服务"},
         {"五、售后服务要求", "1. 提供上门服务"}},
        // Kept: documents a list names, a plan or a schedule the buyer asks for, a contents line.
        {{"投标文件应包括：", "1. 投标函", "2. 授权委托书", "三、售后服务方案", "1. 提供上门服务", "第六章 投标文件格式\t39"},
         {"投标文件应包括：", "1. 投标函", "2. 授权委托书", "三、售后服务方案", "1. 提供上门服务", "第六章 投标文件格式\t39"}},
    };
    for (const auto& c : cases) {
        std::vector<TenderLine> lines;
        std::uint32_t page = 1;
        for (const char* t : c.lines) lines.push_back({page++, t});
        std::vector<std::string> kept;
        for (const auto& l : reqsplit::without_forms(lines)) kept.push_back(l.text);
        EXPECT_EQ(kept, c.kept) << c.lines.front();
    }
}
