// Fact answers for project placeholders: material snippets, the request text,
// and answers accepted only with a quotation that proves them.
#include <gtest/gtest.h>

#include "store/writing/fillfact.hpp"

namespace fillfact = telka_desktop_lib::store::fillfact;
using telka_desktop_lib::store::fillq::FillItem;
using telka_desktop_lib::store::fillq::FillQuestion;

namespace fillfact_test {

// Sets just the text, the kind and one id; the suggestion stays empty, so the question counts as
// open.
FillQuestion project_q(std::string text, std::uint32_t id) {
    FillQuestion q;
    q.question = std::move(text);
    q.kind = "project";
    q.ids = {id};
    return q;
}

// The heading is left empty, since the request text checked here is built without one.
FillItem place(std::uint32_t id, std::string before = "", std::string after = "") {
    return FillItem{id, "【待补】", "", std::move(before), std::move(after)};
}

}  // namespace fillfact_test

using namespace fillfact_test;

TEST(FillFact, SnippetKeepsTheNamedBuildingsLines) {
    // Only the line of the building named in the question is kept; 1#楼 and the bare "层" are
    // dropped. The header line supplies the label, reduced from "图纸/总图.dwg" to the part after the
    // slash.
    std::string drawing = "【图纸/总图.dwg】\r\n3#楼 地上六层 框架结构\n1#楼 地上三层 砖混结构\n层\n";
    auto s = fillfact::source_snippets(drawing, "", project_q("3#楼的层数", 1), place(1));
    EXPECT_EQ(s, "【总图.dwg】3#楼 地上六层 框架结构\n");
}

TEST(FillFact, NoKeywordMeansNoSnippet) {
    // The text does name the supplier, but the question has no keyword the search knows, so
    // nothing is returned.
    auto s = fillfact::source_snippets("供应商为某某建材有限公司，地上六层", "", project_q("供应商名称", 1), place(1));
    EXPECT_EQ(s, "");
}

TEST(FillFact, LineLengthsAndScores) {
    // This line and the next both contain 层 and would match; they are dropped for being too short
    // and too long.
    std::string five = "地上六层。";                    // 5 characters
    std::string long_line = "层" + std::string(300, 'y');  // 301 characters
    std::string drawing = five + "\n" + long_line + "\n本楼地上6层框架结构\n";
    std::string tender = "建筑地上6层框架结构\n主楼共计地上层\n";
    auto s = fillfact::source_snippets(drawing, tender, project_q("建筑层数和结构形式", 1), place(1));
    // With no building named a tender line scores 2 more; between equal scores the drawing comes first.
    EXPECT_EQ(s, "【招标文件】建筑地上6层框架结构\n【图纸】本楼地上6层框架结构\n【招标文件】主楼共计地上层\n");
}

TEST(FillFact, SnippetStaysWithin800Characters) {
    std::string drawing;
    // Twenty matching lines of 71 or 72 characters make 1430, well over the limit, so some must be
    // left out.
    for (int i = 0; i < 20; ++i) drawing += "第" + std::to_string(i) + "段：本工程地上层数" + std::string(60, 'z') + "\n";
    auto s = fillfact::source_snippets(drawing, "", project_q("层数", 1), place(1));
    std::size_t chars = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped, so 层 counts once although it takes three bytes.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
    EXPECT_LE(chars, 805u);  // the limit is checked before the label is added
    EXPECT_GT(chars, 600u);
}

TEST(FillFact, RowBuildingsAndRequestText) {
    FillItem it = place(12, "表头：楼栋 | 层数；本行：A栋 | ", "层，结构形式详见图纸");
    // The question names no building, but the table row before the blank does: A栋. That is enough
    // to drop the line about B栋.
    auto s = fillfact::source_snippets("A栋为七层砌体结构(局部底框结构)\nB栋为五层框架结构", "", project_q("层数", 12), it);
    EXPECT_EQ(s, "【图纸】A栋为七层砌体结构(局部底框结构)\n");
    fillfact::FactRequest r{project_q("A栋层数", 12), it, s};
    // Material of nothing but spaces counts as none and prints the "not found" line. The context
    // is cut to the 60 characters before the blank and the 30 after it.
    fillfact::FactRequest empty{project_q("B栋层数", 13), place(13, std::string(70, 'b'), std::string(40, 'a')), "  "};
    std::string text = fillfact::question_lines({r, empty});
    EXPECT_EQ(text, "#12 问题：A栋层数\n原句：…表头：楼栋 | 层数；本行：A栋 | 【待补】层，结构形式详见图纸…\n资料：\n" + s +
                        "\n\n#13 问题：B栋层数\n原句：…" + std::string(60, 'b') + "【待补】" + std::string(30, 'a') +
                        "…\n资料：\n（没有找到相关资料）\n\n");
}

TEST(FillFact, AnswersNeedAQuoteThatHoldsTheirNumbers) {
    std::string drawing = "A、B、C栋为七层砌体结构 (局部底框结构)";
    std::string tender = "计划工期：180 日历天";
    // Kept are 3, "#12" and 6. Refused are 4 (8 is not in its quote), 5 (quote too short),
    // 4294967296 (one past the 32-bit range), 7 (empty value) and 8 (quote not in the material).
    std::string reply = R"JSON(说明 {"answers":[
        {"id":3,"value":"地上七层","quote":"A、B、C栋为七层砌体结构(局部底框结构)"},
        {"id":4,"value":"8层","quote":"为七层砌体"},
        {"id":"#12","value":"180","quote":"计划工期：180日历天"},
        {"id":5,"value":"七层","quote":"七层砌"},
        {"id":4294967296,"value":"七层","quote":"为七层砌体"},
        {"id":6,"value":"砌体结构","quote":"为七层砌体结构"},
        {"id":7,"value":"","quote":"为七层砌体结构"},
        {"id":8,"value":"框架","quote":"为七层框架结构"}]} 完)JSON";
    auto a = fillfact::parse_answers(reply, drawing, tender);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].id, 3u);
    EXPECT_EQ(a[0].value, "地上七层");
    // The drawing has a space before the bracket and the quote has none, so spaces don't affect
    // the match. The source repeats the quote as the reply gave it.
    EXPECT_EQ(a[0].source, "图纸原文：A、B、C栋为七层砌体结构(局部底框结构)");
    EXPECT_EQ(a[1].id, 12u);
    EXPECT_EQ(a[1].source, "招标文件原文：计划工期：180日历天");
    EXPECT_EQ(a[2].id, 6u);
}

TEST(FillFact, UnusableRepliesGiveNothing) {
    // Both braces are present but in the wrong order, so there is no object between them.
    EXPECT_TRUE(fillfact::parse_answers("} {", "x", "y").empty());
    EXPECT_TRUE(fillfact::parse_answers("没有", "x", "y").empty());
    EXPECT_TRUE(fillfact::parse_answers(R"({"other":[]})", "x", "y").empty());
    EXPECT_TRUE(fillfact::parse_answers(R"({"answers":[{"value":null}]})", "x", "y").empty());
}

TEST(FillFact, AnswersGoToTheFirstOpenQuestionOfTheirId) {
    std::vector<FillQuestion> qs = {project_q("a", 5), project_q("b", 5), project_q("c", 6)};
    qs[0].suggestion = "已有";
    // The first answer for id 5 skips the question that already has a suggestion and fills the
    // next one. The second finds none open and is dropped, as is the answer for the unknown id 9.
    fillfact::apply_answers(qs, {{"七层", 5, "图纸原文：七层"}, {"八层", 5, "图纸原文：八层"}, {"x", 9, "s"}});
    EXPECT_EQ(qs[0].suggestion, "已有");
    EXPECT_EQ(qs[1].suggestion, "七层");
    EXPECT_EQ(qs[1].source, "图纸原文：七层");
    EXPECT_EQ(qs[2].suggestion, "");
    // Spaces, commas and slashes of either width disappear, while "#" stays because it is part of
    // a building's name.
    EXPECT_EQ(fillfact::match_key(" 1#、2#/3#楼，4／5, "), "1#2#3#楼45");
}
