// The paragraph walk of word/document.xml: headings, list numbers, tables,
// text boxes, damaged parts, and the grouping into paragraph blocks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "store/reading/docx.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/word_maker.hpp"

namespace ex = telka_desktop_lib::store::extract;
namespace lim = telka_desktop_lib::store::limits;

namespace docx_walk {

std::string para(const std::string& text, const std::string& ppr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r><w:t>" + text + "</w:t></w:r></w:p>";
}
std::string styled(const std::string& style, const std::string& text) {
    return para(text, "<w:pStyle w:val=\"" + style + "\"/>");
}
std::string listed(const std::string& num, int ilvl, const std::string& text) {
    return para(text, "<w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" + num +
                          "\"/></w:numPr>");
}
std::string cell(const std::string& inner, const std::string& tcpr = "") {
    return "<w:tc>" + (tcpr.empty() ? "" : "<w:tcPr>" + tcpr + "</w:tcPr>") + inner + "</w:tc>";
}
std::string row(const std::vector<std::string>& cells) {
    std::string s = "<w:tr>";
    for (const auto& c : cells) s += cell(para(c));
    return s + "</w:tr>";
}

struct Level {
    int ilvl;
    std::string fmt;
    std::string text;
    int start = 1;
};
std::string numbering(const std::vector<std::pair<std::string, std::vector<Level>>>& abstracts,
                      const std::vector<std::pair<std::string, std::string>>& nums) {
    std::string s = "<w:numbering xmlns:w=\"w\">";
    for (const auto& [id, levels] : abstracts) {
        s += "<w:abstractNum w:abstractNumId=\"" + id + "\">";
        for (const auto& l : levels) {
            s += "<w:lvl w:ilvl=\"" + std::to_string(l.ilvl) + "\"><w:start w:val=\"" + std::to_string(l.start) +
                 "\"/><w:numFmt w:val=\"" + l.fmt + "\"/><w:lvlText w:val=\"" + l.text + "\"/></w:lvl>";
        }
        s += "</w:abstractNum>";
    }
    for (const auto& [num, abs] : nums) s += "<w:num w:numId=\"" + num + "\"><w:abstractNumId w:val=\"" + abs + "\"/></w:num>";
    return s + "</w:numbering>";
}

std::vector<std::string> walk(const std::string& body, const std::optional<std::string>& styles = std::nullopt,
                              const std::optional<std::string>& num = std::nullopt) {
    auto r = ex::docx_paragraphs(vorla_test::word_document(body), styles, num);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : std::vector<std::string>{};
}

TEST(DocxWalk, HeadingsFromStyleIdsAndTable) {
    std::string styles =
        "<w:styles xmlns:w=\"w\"><w:style w:type=\"paragraph\" w:styleId=\"a5\"><w:name w:val=\"章标题\"/>"
        "<w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"x1\"><w:name w:val=\"Heading 3\"/><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"a6\"><w:name w:val=\"章标题\"/></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"4\"><w:name w:val=\"heading 4\"/></w:style></w:styles>";
    auto e = walk(styled("1", "概述") + styled("8", "深层") + styled("a5", "第二级") + styled("x1", "大纲胜") +
                      styled("a6", "无级") + styled("Heading2", "二级") + styled("Title", "标题样式"),
                  styles);
    std::vector<std::string> want = {"# 概述", "###### 深层", "## 第二级", "# 大纲胜", "无级", "## 二级", "标题样式"};
    EXPECT_EQ(e, want);
}

TEST(DocxWalk, HeadingLevelNames) {
    struct Case { const char* text; std::optional<int> level; };
    for (const Case& c : std::vector<Case>{{"Heading 1", 1}, {"heading1", 1}, {"标题 2", 2}, {"标题２", 2},
                                           {"3", 3}, {"+4", 4}, {"Heading 10", std::nullopt}, {"标题一", std::nullopt},
                                           {"Title", std::nullopt}, {"heading 1 Char", std::nullopt},
                                           {"toc 1", std::nullopt}, {"0", std::nullopt}, {"", std::nullopt}}) {
        EXPECT_EQ(ex::heading_level(c.text), c.level) << c.text;
    }
}

TEST(DocxWalk, NumberFormats) {
    EXPECT_EQ(ex::roman_numeral(1994), "MCMXCIV");
    EXPECT_EQ(ex::format_number(14, "lowerRoman"), "xiv");
    EXPECT_EQ(ex::roman_numeral(4000), "4000");
    for (auto [n, s] : std::vector<std::pair<int, std::string>>{{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"},
                                                                {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {0, "0"}}) {
        EXPECT_EQ(ex::letter_number(n, true), s) << n;
    }
    EXPECT_EQ(ex::format_number(3, "lowerLetter"), "c");
    EXPECT_EQ(ex::format_number(1, "decimalZero"), "01");
    EXPECT_EQ(ex::format_number(123, "decimalZero"), "123");
    EXPECT_EQ(ex::format_number(11, "chineseCounting"), "十一");
    EXPECT_EQ(ex::format_number(20, "ideographDigital"), "二十");
    EXPECT_EQ(ex::format_number(99, "japaneseCounting"), "九十九");
    EXPECT_EQ(ex::format_number(100, "chineseCountingThousand"), "100");
    EXPECT_EQ(ex::format_number(0, "chineseCounting"), "0");
    EXPECT_EQ(ex::format_number(20, "decimalEnclosedCircle"), "⑳");
    EXPECT_EQ(ex::format_number(21, "decimalEnclosedCircleChinese"), "21");
    EXPECT_EQ(ex::format_number(-2, "decimal"), "-2");
}

TEST(DocxWalk, ListNumbersAcrossLevelsAndRestarts) {
    auto num = numbering({{"0", {{0, "decimal", "%1."}, {1, "decimal", "%1.%2"}}},
                          {"1", {{0, "chineseCounting", "第%1章"}}},
                          {"2", {{0, "chineseCountingThousand", "（%1）", 3}}},
                          {"3", {{0, "decimalEnclosedCircle", "%1"}}},
                          {"4", {{0, "bullet", "•"}}},
                          {"5", {{0, "none", "%1"}, {1, "decimal", "  "}}},
                          {"6", {{0, "decimal", "%1%"}}},
                          {"7", {{0, "upperRoman", "%1"}, {1, "decimal", "%1.%2"}}}},
                         {{"1", "0"}, {"2", "1"}, {"3", "2"}, {"4", "3"}, {"5", "4"}, {"6", "5"}, {"7", "6"}, {"8", "0"},
                          {"9", "7"}});
    std::string body = listed("1", 0, "甲") + listed("1", 1, "乙") + listed("1", 1, "丙") + listed("1", 0, "丁") +
                       listed("1", 1, "戊") + listed("8", 0, "同一序列");
    for (int i = 1; i <= 12; ++i) body += listed("2", 0, "章" + std::to_string(i));
    body += listed("3", 0, "评标办法") + listed("4", 0, "圆") + listed("4", 0, "圆二") + listed("5", 0, "设备清单") +
            listed("6", 0, "无编号") + listed("6", 1, "空白编号") + listed("7", 0, "百分") + listed("0", 0, "零号") +
            listed("99", 0, "未定义") + listed("9", 1, "缺上级");
    auto e = walk(body, std::nullopt, num);
    std::vector<std::string> want = {"1. 甲", "1.1 乙", "1.2 丙", "2. 丁", "2.1 戊", "3. 同一序列"};
    const char* chap[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    for (int i = 0; i < 12; ++i) want.push_back(std::string("第") + chap[i] + "章 章" + std::to_string(i + 1));
    for (const char* s : {"（三） 评标办法", "① 圆", "② 圆二", "- 设备清单", "无编号", "空白编号", "1% 百分", "零号",
                          "未定义", "I.1 缺上级"}) {
        want.push_back(s);
    }
    EXPECT_EQ(e, want);
}

TEST(DocxWalk, ChineseChapterCountingPastNinetyNine) {
    auto num = numbering({{"0", {{0, "chineseCounting", "第%1章"}}}}, {{"1", "0"}});
    std::string body;
    for (int i = 1; i <= 100; ++i) body += listed("1", 0, "x");
    auto e = walk(body, std::nullopt, num);
    ASSERT_EQ(e.size(), 100u);
    EXPECT_EQ(e[9], "第十章 x");
    EXPECT_EQ(e[10], "第十一章 x");
    EXPECT_EQ(e[98], "第九十九章 x");
    EXPECT_EQ(e[99], "第100章 x");
}

TEST(DocxWalk, EmptyNumberedParagraphAdvancesTheCounter) {
    auto num = numbering({{"0", {{0, "decimal", "%1."}}}}, {{"1", "0"}});
    auto e = walk(listed("1", 0, "  ") + listed("1", 0, "后") + "<w:p/>" + para("尾"), std::nullopt, num);
    std::vector<std::string> want = {"", "2. 后", "", "尾"};
    EXPECT_EQ(e, want);
}

TEST(DocxWalk, NumberedHeadingPutsTheMarkerFirst) {
    auto num = numbering({{"0", {{0, "decimal", "%1."}}}}, {{"1", "0"}});
    auto e = walk(para("总则", "<w:pStyle w:val=\"Heading1\"/><w:numPr><w:numId w:val=\"1\"/></w:numPr>"), std::nullopt, num);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], "# 1. 总则");
}

TEST(DocxWalk, TablesAsPipeTables) {
    std::string t1 = "<w:tbl>" + row({"A", "B"}) + row({"C", "D|E"}) + "</w:tbl>";
    std::string t2 = "<w:tbl>" + row({"一", "二"}) + row({"1", "2", "3"}) + "</w:tbl>";
    std::string t3 = "<w:tbl><w:tr>" + cell(para("甲") + para("乙")) +
                     cell("<w:p><w:r><w:t>上</w:t><w:br/><w:t>下</w:t></w:r></w:p>") + "</w:tr></w:tbl>";
    std::string t4 = "<w:tbl><w:tr>" + cell(para("宽"), "<w:gridSpan w:val=\"3\"/>") + cell(para("尾")) + "</w:tr></w:tbl>";
    auto e = walk(para("前") + t1 + t2 + t3 + t4);
    ASSERT_EQ(e.size(), 1u + 4 + 5 + 3 + 2);
    EXPECT_EQ(e[0], "前");
    EXPECT_EQ(e[1], "| A | B |\n| --- | --- |\n| C | D\\|E |");
    EXPECT_EQ(e[2], "");
    EXPECT_EQ(e[5], "| 一 | 二 |  |\n| --- | --- | --- |\n| 1 | 2 | 3 |");
    EXPECT_EQ(e[10], "| 甲 乙 | 上 下 |\n| --- | --- |");
    EXPECT_EQ(e[13], "| 宽 |  |  | 尾 |\n| --- | --- | --- | --- |");
}

// A heading style inside a table cell is the cell's text, never a level: no
// mark stands in the middle of the row (t06's 报价明细表 styles "大写：" 标题 3).
TEST(DocxWalk, HeadingStyleInATableCellLeavesNoMark) {
    std::string t = "<w:tbl><w:tr>" + cell(para("合计")) + cell(para("小写：") + styled("3", "大写：")) + "</w:tr></w:tbl>";
    auto e = walk(styled("2", "报价明细表") + t + styled("3", "说明"));
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0], "## 报价明细表");
    EXPECT_EQ(e[1], "| 合计 | 小写： 大写： |\n| --- | --- |");
    EXPECT_EQ(e[4], "### 说明");
}

TEST(DocxWalk, HostileGridSpanIsBounded) {
    std::string t = "<w:tbl><w:tr>" + cell(para("x"), "<w:gridSpan w:val=\"4000000000\"/>") + "</w:tr></w:tbl>";
    auto e = walk(t);
    ASSERT_EQ(e.size(), 1u);
    size_t bars = std::count(e[0].begin(), e[0].end(), '\n');
    EXPECT_EQ(bars, 1u);
    std::string first = e[0].substr(0, e[0].find('\n'));
    EXPECT_EQ(static_cast<size_t>(std::count(first.begin(), first.end(), '|')), ex::kMaxGridSpan + 1);
}

TEST(DocxWalk, NestedTableInOneLine) {
    std::string inner = "<w:tbl>" + row({"i1", "i2"}) + row({"i3", "i4"}) + "</w:tbl>";
    std::string outer = "<w:tbl><w:tr>" + cell(para("外") + inner) + cell(para("右")) + "</w:tr></w:tbl>";
    auto e = walk(outer);
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e[0], "| 外 \\| i1 \\| i2 \\| \\| --- \\| --- \\| \\| i3 \\| i4 \\| | 右 |\n| --- | --- |");
}

TEST(DocxWalk, LineBreaksTabsAndIgnoredRuns) {
    auto e = walk("<w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr><w:r><w:t>一</w:t><w:tab/>"
                  "<w:t>二</w:t><w:br/><w:t>三</w:t></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                  "<w:r><w:delText>删</w:delText></w:r><w:ins><w:r><w:t>&lt;增&amp;</w:t></w:r></w:ins></w:p>");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0], "一\t二\n三<增&");
}

TEST(DocxWalk, TextBoxReadOnce) {
    std::string box = "<w:p><w:r><w:t>框前</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\">"
                      "<w:drawing><wps:txbx><w:txbxContent>" + para("框内") + "</w:txbxContent></wps:txbx></w:drawing>"
                      "</mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent>" + para("框内") +
                      "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
    auto e = walk(box + para("后"));
    std::vector<std::string> want = {"框内", "框前", "后"};
    EXPECT_EQ(e, want);
}

TEST(DocxWalk, SelfClosingParagraphCounts) {
    auto e = walk("<w:p/>" + para("a") + "<w:p />");
    std::vector<std::string> want = {"", "a", ""};
    EXPECT_EQ(e, want);
}

TEST(DocxWalk, TruncatedDocumentKeepsParagraphsBeforeTheBreak) {
    std::string doc = vorla_test::word_document(para("第一段") + para("第二段") + para("第三段"));
    size_t cut = doc.find("第三段") - 5;
    auto r = ex::docx_paragraphs(doc.substr(0, cut), std::nullopt, std::nullopt);
    ASSERT_TRUE(r.ok());
    std::vector<std::string> want = {"第一段", "第二段"};
    EXPECT_EQ(r.value(), want);
    // A mismatched end tag ends the walk too.
    auto bad = ex::docx_paragraphs(vorla_test::word_document(para("好") + "<w:p><w:r></w:p>" + para("不读")),
                                   std::nullopt, std::nullopt);
    ASSERT_TRUE(bad.ok());
    EXPECT_EQ(bad.value(), std::vector<std::string>{"好"});
}

TEST(DocxWalk, DeadlineIsCheckedInsideTheWalk) {
    std::string body;
    for (int i = 0; i < 3000; ++i) body += para("x");
    auto expired = lim::Deadline::starting_now(std::chrono::seconds(0));
    expired.start -= std::chrono::seconds(1);
    auto r = ex::docx_paragraphs(vorla_test::word_document(body), std::nullopt, std::nullopt, &expired);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Word 文档解析耗时超过 0 秒上限，已中止（文件可能已损坏或被刻意构造）");
    auto fine = lim::Deadline::starting_now(std::chrono::seconds(300));
    EXPECT_TRUE(ex::docx_paragraphs(vorla_test::word_document(body), std::nullopt, std::nullopt, &fine).ok());
}

// Tables nested in cells: up to 32 deep they render inside one another; one more
// level refuses the document at once, however deep the rest goes.
TEST(DocxWalk, TableNestingIsCapped) {
    auto nested = [](size_t levels) {
        // Each level: a row of its own text, a pipe and (but the innermost) a cell holding the next level.
        std::string s;
        for (size_t k = 0; k < levels; ++k) {
            s += "<w:tbl><w:tr><w:tc>" + para("层" + std::to_string(k)) + "</w:tc><w:tc>" + para("|") + "</w:tc>";
            if (k + 1 < levels) s += "<w:tc>";
        }
        s += "</w:tr></w:tbl>";
        for (size_t k = 1; k < levels; ++k) s += "</w:tc></w:tr></w:tbl>";
        return s;
    };
    const std::string refused = "DOCX 表格嵌套超过 32 层，疑似恶意构造，已拒绝解析";
    struct Case {
        size_t levels;
        bool ok;
    };
    const Case cases[] = {{1, true}, {32, true}, {33, false}, {200000, false}};
    for (const auto& c : cases) {
        auto fine = lim::Deadline::starting_now(std::chrono::seconds(300));
        auto t0 = std::chrono::steady_clock::now();
        auto r = ex::docx_paragraphs(vorla_test::word_document(para("前") + nested(c.levels) + para("后")),
                                     std::nullopt, std::nullopt, &fine);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(secs, vorla_test::time_bound(5.0)) << c.levels;
        if (!c.ok) {
            ASSERT_FALSE(r.ok()) << c.levels;
            EXPECT_EQ(r.error(), refused) << c.levels;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.levels << ": " << r.error();
        const auto& e = r.value();
        ASSERT_GE(e.size(), 3u);
        EXPECT_EQ(e.front(), "前");
        EXPECT_EQ(e.back(), "后");
        // The outermost table's entry holds every level's text, in one line.
        const std::string& table = e[1];
        for (size_t k = 0; k < c.levels; ++k)
            EXPECT_NE(table.find("层" + std::to_string(k)), std::string::npos) << c.levels << " level " << k;
        EXPECT_EQ(table.rfind("| 层0 | \\| |", 0), 0u) << table.substr(0, 80);
    }
}

TEST(DocxBlocks, GroupsParagraphsByThreeThousandCharacters) {
    std::vector<std::string> entries(2000, "一二三四五六七八九十");
    auto doc = ex::docx_blocks(entries);
    EXPECT_EQ(doc.kind, "docx");
    ASSERT_GE(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].page, 1u);
    EXPECT_EQ(doc.pages[0].char_count, 273u * 11);
    EXPECT_EQ(doc.pages[1].page, 274u);
    EXPECT_EQ(doc.char_count, 20000u);
    EXPECT_EQ(doc.page_count, doc.pages.size());
    EXPECT_TRUE(doc.ocr_pages.empty());
    EXPECT_FALSE(doc.layout.enabled);
}

TEST(DocxBlocks, EmptyDocumentHasOneEmptyBlock) {
    auto doc = ex::docx_blocks({"", ""});
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages[0].page, 1u);
    EXPECT_EQ(doc.pages[0].text, "");
    EXPECT_EQ(doc.page_count, 1u);
    EXPECT_EQ(doc.char_count, 0u);
}

TEST(DocxBlocks, BlockPageIsTheFirstEntryAfterThePreviousBlock) {
    std::vector<std::string> entries = {std::string(3000, 'a'), "", "b"};
    auto doc = ex::docx_blocks(entries);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[1].page, 2u);
    EXPECT_EQ(doc.pages[1].text, "b\n");
    EXPECT_EQ(doc.pages[1].char_count, 2u);
    EXPECT_EQ(doc.char_count, 3001u);
}

}  // namespace docx_walk
