/*
 * Feeds small .docx packages, built in memory from XML fragments, to read_docx and checks the
 * resulting DocModel, its notes and its error texts. Most tests go through read_ok, then pick
 * paragraphs with para and flatten them with texts or labels; a few call helpers such as
 * toc_levels, style_chain, read_rels and find_descendant directly. Page and paragraph lengths go
 * in as twentieths of a point, font sizes as half-points, border widths as eighths and picture
 * sizes as EMU; all come out in points. The tests share no state.
 */
#include <gtest/gtest.h>

#include "store/typeset/docx_in.hpp"
#include "typeset/docx_fixture.hpp"

namespace {

namespace di = telka_desktop_lib::store::typeset::docx_in;
using namespace ts_fixture;

// Uses EXPECT because ASSERT returns without a value and so works only in void functions. After a
// failed read the caller gets an empty model, and its own checks fail in turn.
di::DocModel read_ok(const std::string& bytes) {
    auto r = di::read_docx(bytes);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? std::move(r).value() : di::DocModel{};
}

// Throws when the index is out of range or the block is a table or TOC, which gtest reports as a
// failure of that test. The reference points into m, so the model has to stay alive in a local
// variable.
const di::DocParagraph& para(const di::DocModel& m, size_t i) { return std::get<di::DocParagraph>(m.body.at(i).v); }

// Flattens a paragraph into one string so that a single comparison covers both the text and the
// order of tabs, breaks, fields and pictures. Text runs are joined without a separator, so run
// boundaries do not show; tests that care about them look at items.
std::string texts(const di::DocParagraph& p) {
    std::string s;
    for (const auto& it : p.items) {
        if (auto* t = std::get_if<di::InText>(&it)) s += t->text;
        else if (std::holds_alternative<di::InTab>(it)) s += "<tab>";
        else if (std::holds_alternative<di::InPageNumber>(it)) s += "<page>";
        else if (std::holds_alternative<di::InPageCount>(it)) s += "<count>";
        else if (std::holds_alternative<di::InPageBreak>(it)) s += "<pb>";
        else if (std::holds_alternative<di::InLineBreak>(it)) s += "<br>";
        else if (std::holds_alternative<di::InImage>(it)) s += "<img>";
    }
    return s;
}

// An empty want means the read must succeed. Unparsable XML in the main part gives the same text
// as a missing part, and part names are case-sensitive, so Word/Document.xml counts as missing. A
// document that parses but has no body element gets a text of its own.
TEST(DocxReader, TheThreeFatalTexts) {
    struct Case {
        std::string bytes, want;
    } cases[] = {
        {"", "不是有效的 Word 文档（.docx 应当是一个 ZIP 包）"},
        {"%PDF-1.7\n1 0 obj", "不是有效的 Word 文档（.docx 应当是一个 ZIP 包）"},
        {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
         "不是有效的 Word 文档（.docx 应当是一个 ZIP 包）"},
        {zip_bytes({{"word/other.xml", "<a/>"}}), "不是有效的 Word 文档（缺少 word/document.xml）"},
        {zip_bytes({{"word/document.xml", "<w:document><w:body>"}}), ""},  // a truncated part still closes
        {zip_bytes({{"word/document.xml", "<<<not xml"}}), "不是有效的 Word 文档（缺少 word/document.xml）"},
        {zip_bytes({{"Word/Document.xml", doc_xml("")}}), "不是有效的 Word 文档（缺少 word/document.xml）"},
        {zip_bytes({{"word/document.xml", "<w:document xmlns:w=\"w\"><w:other/></w:document>"}}), "Word 文档缺少正文"},
    };
    for (const auto& c : cases) {
        auto r = di::read_docx(c.bytes);
        if (c.want.empty()) {
            EXPECT_TRUE(r.ok());
        } else {
            ASSERT_FALSE(r.ok()) << c.want;
            EXPECT_EQ(r.error(), c.want);
        }
    }
}

// The defaults match A4 in twentieths of a point: 11906 / 20 = 595.3 and 16838 / 20 = 841.9. The
// tab stop of 21 equals 420 / 20.
TEST(DocxReader, EmptyBodyGivesDefaults) {
    auto m = read_ok(docx(""));
    EXPECT_TRUE(m.body.empty());
    EXPECT_TRUE(m.notes.empty());
    EXPECT_DOUBLE_EQ(m.page.width, 595.3);
    EXPECT_DOUBLE_EQ(m.page.height, 841.9);
    EXPECT_DOUBLE_EQ(m.default_tab, 21.0);
    EXPECT_EQ(m.base_run, di::RunProps{});
    EXPECT_FALSE(m.watermark_default.has_value());
}

// Width and height are swapped for landscape only if they are not already wide: 11906 x 16838 and
// 16838 x 11906 both end at 841.9 x 595.3. A bad value falls back on its own, so w="abc" keeps
// 595.3 while h="20000" still gives 1000. The size 10 is 0.5 pt and 300000 is 15000 pt, both out
// of range. A negative left margin keeps its sign, -100 / 20 = -5.
TEST(DocxReader, SectionSetup) {
    struct Case {
        std::string sect;
        double w, h, top, left;
        uint32_t start;
    } cases[] = {
        {"<w:pgSz w:w=\"11906\" w:h=\"16838\"/>", 595.3, 841.9, 72, 90, 1},
        {"<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"landscape\"/>", 841.9, 595.3, 72, 90, 1},
        {"<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>", 841.9, 595.3, 72, 90, 1},
        {"<w:pgSz w:w=\"abc\" w:h=\"20000\"/>", 595.3, 1000, 72, 90, 1},
        {"<w:pgSz w:w=\"inf\" w:h=\"nan\"/>", 595.3, 841.9, 72, 90, 1},           // non-finite ignored
        {"<w:pgSz w:w=\"10\" w:h=\"300000\"/>", 595.3, 841.9, 72, 90, 1},         // outside 1..14400 pt
        {"<w:pgMar w:top=\"-1440\" w:left=\"-100\"/>", 595.3, 841.9, 72, -5, 1},
        {"<w:pgNumType w:start=\"+5\"/>", 595.3, 841.9, 72, 90, 5},
        {"<w:pgNumType w:start=\"-5\"/>", 595.3, 841.9, 72, 90, 1},
    };
    for (const auto& c : cases) {
        auto m = read_ok(docx("<w:sectPr>" + c.sect + "</w:sectPr>"));
        EXPECT_NEAR(m.page.width, c.w, 1e-9) << c.sect;
        EXPECT_NEAR(m.page.height, c.h, 1e-9) << c.sect;
        EXPECT_NEAR(m.page.margin_top, c.top, 1e-9) << c.sect;
        EXPECT_NEAR(m.page.margin_left, c.left, 1e-9) << c.sect;
        EXPECT_EQ(m.page_number_start, c.start) << c.sect;
    }
}

// A feature the layout ignores leaves a note. The number must parse as a whole: +2 counts as two
// columns, but 2x is not a number and gives no note. A docGrid without a type, or with type
// default, has no effect and stays silent.
TEST(DocxReader, SectionNotes) {
    struct Case {
        std::string sect;
        std::vector<std::string> notes;
    } cases[] = {
        {"<w:cols w:num=\"1\"/>", {}},
        {"<w:cols w:num=\"2\"/>", {"分栏（按单栏排）：1 处"}},
        {"<w:cols w:num=\"+2\"/>", {"分栏（按单栏排）：1 处"}},
        {"<w:cols w:num=\"2x\"/>", {}},
        {"<w:docGrid w:type=\"lines\"/>", {"文档网格（docGrid，按字体行高排）：1 处"}},
        {"<w:docGrid w:type=\"default\"/>", {}},
        {"<w:docGrid/>", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_ok(docx("<w:sectPr>" + c.sect + "</w:sectPr>")).notes, c.notes) << c.sect;
}

// A section break inside the body: the one page setup stays, but the next
// section starts a page unless the break is continuous; before a table the
// section's last paragraph carries the break.
TEST(DocxReader, SectionBreaksStartAPage) {
    // With an empty type the w:type element is left out, which has to act like nextPage.
    auto sect = [](const std::string& type) {
        return "<w:pPr><w:sectPr>" + (type.empty() ? std::string() : "<w:type w:val=\"" + type + "\"/>") +
               "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr>";
    };
    // Places the section properties inside the paragraph that ends the section, next to some text,
    // so the test can also see that this paragraph keeps its content.
    auto ended = [](const std::string& ppr) { return "<w:p>" + ppr + "<w:r><w:t>甲</w:t></w:r></w:p>"; };
    struct Case {
        std::string type;
        bool breaks;
    } cases[] = {{"", true}, {"nextPage", true}, {"oddPage", true}, {"evenPage", true}, {"continuous", false}};
    for (const auto& c : cases) {
        auto m = read_ok(docx(ended(sect(c.type)) + p("乙") + p("丙")));
        ASSERT_EQ(m.body.size(), 3u) << c.type;
        // The break belongs to the first paragraph after the section end and to no other: neither
        // the paragraph that closes the section nor the one after next may carry it.
        EXPECT_FALSE(para(m, 0).props.page_break_before) << c.type;
        EXPECT_EQ(para(m, 1).props.page_break_before, c.breaks) << c.type;
        EXPECT_FALSE(para(m, 2).props.page_break_before) << c.type;
        EXPECT_EQ(texts(para(m, 0)), "甲") << c.type;
        EXPECT_EQ(m.notes, std::vector<std::string>{"分节（多节文档按第一节的版面排）：1 处"}) << c.type;
    }
    // A table right after the break: the ending paragraph ends with a page break.
    std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" + p("格") +
                        "</w:tc></w:tr></w:tbl>";
    auto m = read_ok(docx(ended(sect("")) + table + p("乙")));
    ASSERT_EQ(m.body.size(), 3u);
    // A table has no page-break-before property, so the break moves to the end of the paragraph
    // ahead of it. It is then used up: the checks below make sure that it does not appear again in
    // the cell or after the table.
    EXPECT_EQ(texts(para(m, 0)), "甲<pb>");
    const auto& t = std::get<di::DocTable>(m.body.at(1).v);
    EXPECT_FALSE(std::get<di::DocParagraph>(t.rows.at(0).cells.at(0).blocks.at(0).v).props.page_break_before);
    EXPECT_FALSE(para(m, 2).props.page_break_before);
    // The body-level section properties end the document: nothing follows them.
    auto last = read_ok(docx(p("甲") + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>"));
    ASSERT_EQ(last.body.size(), 1u);
    EXPECT_FALSE(para(last, 0).props.page_break_before);
}

// Zero is raised to 1 pt rather than kept as a zero-width step, and a value that is not a number
// leaves the default of 21. Otherwise the value is divided by 20, so 720 gives 36.
TEST(DocxReader, SettingsDefaultTab) {
    struct Case {
        std::string val;
        double want;
    } cases[] = {{"0", 1.0}, {"420", 21.0}, {"720", 36.0}, {"x", 21.0}};
    for (const auto& c : cases) {
        auto m = read_ok(docx("", {{"word/settings.xml", "<w:settings xmlns:w=\"w\"><w:defaultTabStop w:val=\"" + c.val +
                                                              "\"/></w:settings>"}}));
        EXPECT_DOUBLE_EQ(m.default_tab, c.want) << c.val;
    }
}

// A toggle without a value, or with an empty one, is on; the words for off are matched without
// regard to case or surrounding spaces. A colour needs exactly six hex digits after any number of
// leading # signs, so F00, FF00G0 and the seven-digit FF00000 leave it unset, as does auto.
TEST(DocxReader, RunPropertiesToggleAndColour) {
    struct Case {
        std::string rpr;
        bool bold;
        std::optional<di::Rgb> color;
    } cases[] = {
        {"<w:b/>", true, {}},
        {"<w:b w:val=\"0\"/>", false, {}},
        {"<w:b w:val=\" OFF \"/>", false, {}},
        {"<w:b w:val=\"False\"/>", false, {}},
        {"<w:b w:val=\"on\"/>", true, {}},
        {"<w:b w:val=\"\"/>", true, {}},
        {"<w:color w:val=\"FF0000\"/>", false, di::Rgb{255, 0, 0}},
        {"<w:color w:val=\"#ff0000\"/>", false, di::Rgb{255, 0, 0}},
        {"<w:color w:val=\"##FF0000\"/>", false, di::Rgb{255, 0, 0}},
        {"<w:color w:val=\"auto\"/>", false, {}},
        {"<w:color w:val=\"F00\"/>", false, {}},
        {"<w:color w:val=\"FF00G0\"/>", false, {}},
        {"<w:color w:val=\"FF00000\"/>", false, {}},
    };
    for (const auto& c : cases) {
        auto m = read_ok(docx(p("x", "", c.rpr)));
        const auto& t = std::get<di::InText>(para(m, 0).items.at(0));
        EXPECT_EQ(t.props.bold, c.bold) << c.rpr;
        EXPECT_EQ(t.props.color, c.color) << c.rpr;
    }
}

TEST(DocxReader, ParagraphPropertiesAndStyles) {
    // H1 is based on Normal and adds bold, keepNext and outline level 1; the size of 24
    // half-points comes from the document defaults alone. So a run in an H1 paragraph combines all
    // three sources: 12 pt, 仿宋 and bold.
    std::string st = styles(
        "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:rFonts w:eastAsia=\"仿宋\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"H1\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"1\"/>"
        "<w:keepNext/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:basedOn w:val=\"Loop\"/></w:style>");
    // Paragraphs a to k land at body indices 0 to 10, and the checks below go by these indices. A
    // new case belongs at the end, or the indices after it shift.
    std::string body =
        p("a", "<w:ind w:hanging=\"420\" w:firstLine=\"200\"/>") + p("b", "<w:ind w:hanging=\"x\" w:firstLine=\"200\"/>") +
        p("c", "<w:spacing w:line=\"360\"/>") + p("d", "<w:spacing w:line=\"360\" w:lineRule=\"exact\"/>") +
        p("e", "<w:spacing w:lineRule=\"exact\"/>") + p("f", "<w:pStyle w:val=\"H1\"/><w:outlineLvl w:val=\"9\"/>") +
        p("g", "<w:pStyle w:val=\"H1\"/><w:outlineLvl w:val=\"300\"/>") + p("h", "<w:jc w:val=\"Center\"/>") +
        p("i", "<w:pStyle w:val=\"H1\"/>", "<w:rStyle w:val=\"Strong\"/><w:b w:val=\"0\"/>") +
        p("j", "<w:pStyle w:val=\"Loop\"/>") + p("k", "<w:pStyle w:val=\"Missing\"/>");
    auto m = read_ok(docx(body, {{"word/styles.xml", st}}));
    ASSERT_EQ(m.body.size(), 11u);
    // Hanging beats firstLine and counts as negative: 420 / 20 = -21 in the model. When hanging is
    // not a number, as in the next paragraph, firstLine applies with 200 / 20 = 10.
    EXPECT_DOUBLE_EQ(para(m, 0).props.first_line, -21);
    EXPECT_DOUBLE_EQ(para(m, 1).props.first_line, 10);
    EXPECT_EQ(para(m, 2).props.line_rule, di::LineRule::Auto);
    // Under the automatic rule line is a multiple in 240ths, so 360 gives 1.5; under exact the
    // same 360 is a length, 360 / 20 = 18 pt. A rule without a line value leaves the multiple at
    // 1.0.
    EXPECT_DOUBLE_EQ(para(m, 2).props.line, 1.5);
    EXPECT_EQ(para(m, 3).props.line_rule, di::LineRule::Exact);
    EXPECT_DOUBLE_EQ(para(m, 3).props.line, 18);
    EXPECT_DOUBLE_EQ(para(m, 4).props.line, 1.0);
    // Level 9 means body text and clears the level 1 inherited from H1. The invalid 300 in the
    // next paragraph is ignored instead, so there the inherited level stays.
    EXPECT_FALSE(para(m, 5).props.outline_level.has_value());
    EXPECT_EQ(para(m, 6).props.outline_level, std::optional<uint8_t>(1));
    EXPECT_TRUE(para(m, 6).props.keep_next);
    // Alignment names are matched with their exact case, unlike the toggle words, so Center has no
    // effect.
    EXPECT_EQ(para(m, 7).props.align, di::ParaAlign::Left);
    const auto& ti = std::get<di::InText>(para(m, 8).items[0]);
    EXPECT_FALSE(ti.props.bold);  // own rPr switches the style's bold off
    EXPECT_TRUE(std::get<di::InText>(para(m, 6).items[0]).props.bold);
    EXPECT_DOUBLE_EQ(ti.props.size, 12);
    EXPECT_EQ(ti.props.font_east_asia, "仿宋");
    // A style based on itself ends; a missing style keeps the document defaults only.
    EXPECT_EQ(std::get<di::InText>(para(m, 10).items[0]).props.font_east_asia, "宋体");
    // The base run includes the default paragraph style, not just the document defaults, which
    // name no font here.
    EXPECT_EQ(m.base_run.font_east_asia, "仿宋");
    // L names itself as its base, so the walk along the bases would not end by itself. A bound
    // stops it, and the result holds 17 entries, L repeated.
    auto chain = di::style_chain(std::map<std::string, di::StyleDef>{{"L", {std::string("L"), nullptr, nullptr}}},
                                 std::string("L"));
    EXPECT_EQ(chain.size(), 17u);
}

// The extra markup follows the level text, which is where paragraph properties such as an
// indentation belong. The text is spliced in unescaped.
std::string lvl(int ilvl, const std::string& fmt, const std::string& text, int start = 1, const std::string& extra = "") {
    return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"" + std::to_string(start) +
           "\"/><w:numFmt w:val=\"" + fmt + "\"/><w:lvlText w:val=\"" + text + "\"/>" + extra + "</w:lvl>";
}

// Numbers a paragraph directly; ilvl counts from 0 and may exceed the nine defined levels to test
// how the reader bounds it.
std::string num_para(int num, int ilvl, const std::string& text = "x") {
    return p(text, "<w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" + std::to_string(num) +
                       "\"/></w:numPr>");
}

// A dash marks a paragraph without a label, which keeps it apart from a label with empty text. The
// body may hold only paragraphs, as std::get throws on a table.
std::vector<std::string> labels(const di::DocModel& m) {
    std::vector<std::string> out;
    for (const auto& b : m.body) {
        const auto& pp = std::get<di::DocParagraph>(b.v);
        out.push_back(pp.label ? pp.label->text : "-");
    }
    return out;
}

// Nums 1 and 7 share abstract numbering 1, and num 9 points to one that does not exist. The other
// nums have a definition each, so their counts cannot affect one another.
TEST(DocxReader, ListLabels) {
    std::string numb = numbering(
        "<w:abstractNum w:abstractNumId=\"1\">" + lvl(0, "chineseCounting", "%1、") + "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"2\">" + lvl(0, "decimal", "%1.") + lvl(1, "decimal", "%1.%2") + "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"3\">" + lvl(0, "chineseCounting", "（%1）") + "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"4\">" + lvl(0, "lowerLetter", "%1)", 1000000000000000000LL > 0 ? 27 : 1) +
        lvl(1, "lowerLetter", "%2)", 780) + "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"5\">" + lvl(0, "decimalEnclosedCircle", "%1", 20) + lvl(1, "upperRoman", "%2", 3999) +
        "</w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"6\">" + lvl(0, "none", "", 1, "<w:pPr><w:ind w:left=\"420\"/></w:pPr>") +
        "</w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"3\"/></w:num>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"4\"/></w:num>"
        "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"5\"/></w:num>"
        "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"6\"/></w:num>"
        "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"9\"><w:abstractNumId w:val=\"99\"/></w:num>");
    // Label indices follow this order: 0 to 20 for num 1, 21 to 26 for num 2, 27 for num 3, 28 to
    // 30 for num 4, 31 to 34 for num 5, then 35 to 38 for nums 7, 9, 6 and 2. Inserting a
    // paragraph shifts all the checks after it.
    std::string body;
    for (int i = 0; i < 21; ++i) body += num_para(1, 0);
    body += num_para(2, 1) + num_para(2, 0) + num_para(2, 1) + num_para(2, 1) + num_para(2, 0) + num_para(2, 1);
    body += num_para(3, 0) + num_para(4, 0) + num_para(4, 1) + num_para(4, 1) + num_para(5, 0) + num_para(5, 0) +
            num_para(5, 1) + num_para(5, 1);
    body += num_para(7, 0) + num_para(9, 0) + num_para(6, 0) + num_para(2, 12);
    auto m = read_ok(docx(body, {{"word/numbering.xml", numb}}));
    auto l = labels(m);
    ASSERT_EQ(l.size(), 21u + 6 + 8 + 4);
    EXPECT_EQ(l[0], "一、");
    EXPECT_EQ(l[1], "二、");
    EXPECT_EQ(l[9], "十、");
    EXPECT_EQ(l[10], "十一、");
    EXPECT_EQ(l[19], "二十、");
    EXPECT_EQ(l[20], "二十一、");
    std::vector<std::string> two(l.begin() + 21, l.begin() + 27);
    // The list opens on its deeper level: the upper one shows its start value, giving 1.1, yet the
    // first real upper paragraph is still 1. and not 2. An upper paragraph restarts the deeper
    // count, so 1.1 appears again, then 1.2, and after 2. comes 2.1.
    EXPECT_EQ(two, (std::vector<std::string>{"1.1", "1.", "1.1", "1.2", "2.", "2.1"}));
    EXPECT_EQ(l[27], "（一）");
    // Letters repeat rather than count in base 26: 27 is aa, and 780 = 26 x 30 is z written thirty
    // times. From 781 on the number is printed in decimal.
    EXPECT_EQ(l[28], "aa)");
    EXPECT_EQ(l[29], "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz)");  // 780 is the last lettered number
    EXPECT_EQ(l[30], "781)");
    // Circled numbers reach 20 and Roman numerals 3999; the next value of either, 21 and 4000,
    // falls back to decimal, so a label is still shown.
    EXPECT_EQ(l[31], "⑳");
    EXPECT_EQ(l[32], "21");
    EXPECT_EQ(l[33], "MMMCMXCIX");
    EXPECT_EQ(l[34], "4000");
    EXPECT_EQ(l[35], "一、");  // a second num on the same list counts on its own
    EXPECT_EQ(l[36], "-");     // its abstract numbering is missing
    EXPECT_EQ(l[37], "-");     // format none: no label, indentation applies
    // The level's own indentation of 420 / 20 = 21 still reaches the paragraph although the label
    // is dropped.
    EXPECT_DOUBLE_EQ(para(m, 37).props.indent_left, 21);
    EXPECT_EQ(l[38], "-");  // level 12 reads as level 8, which has no text
}

// The first list starts one below the largest signed 64-bit value, so its second paragraph reaches
// the maximum and the third would overflow. Both lists ask for letters, but numbers this large are
// far beyond the lettered range and come out in decimal.
TEST(DocxReader, HugeStartSaturatesAndPrintsDecimal) {
    std::string numb = numbering("<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"9223372036854775806\"/>"
                                 "<w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                                 "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1000000000000000000\"/>"
                                 "<w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1\"/></w:lvl></w:abstractNum>"
                                 "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>"
                                 "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"2\"/></w:num>");
    auto m = read_ok(docx(num_para(1, 0) + num_para(1, 0) + num_para(1, 0) + num_para(2, 0), {{"word/numbering.xml", numb}}));
    auto l = labels(m);
    EXPECT_EQ(l[0], "9223372036854775806.");
    EXPECT_EQ(l[1], "9223372036854775807.");
    EXPECT_EQ(l[2], "9223372036854775807.");  // saturated, no wrap to negative
    EXPECT_EQ(l[3], "1000000000000000000");
}

TEST(DocxReader, FieldsInFooterAndBody) {
    // Holds both field forms: PAGE as separate begin, instruction and end runs, NUMPAGES as
    // fldSimple with extra spaces and a switch. The stored results 1 and 9 must not reach the
    // text, since the layout fills in the numbers itself.
    std::string footer = "<w:ftr xmlns:w=\"w\"><w:p><w:r><w:t>第 </w:t></w:r>" + field_runs(" PAGE ", "1") +
                         "<w:r><w:t xml:space=\"preserve\"> 页  共 </w:t></w:r><w:fldSimple w:instr=\" NUMPAGES  \\* MERGEFORMAT\">"
                         "<w:r><w:t>9</w:t></w:r></w:fldSimple><w:r><w:t> 页</w:t></w:r></w:p></w:ftr>";
    // The TOC field opens in the first paragraph and ends in the fourth.
    std::string body =
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">TOC \\o \"1-3\" \\h \\z"
        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>cached 1</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>cached 2</w:t></w:r>" + field_runs("PAGE", "7") + "</w:p><w:tbl><w:tr><w:tc>" + p("cached cell") +
        "</w:tc></w:tr></w:tbl>"
        "<w:p><w:r><w:t>cached 3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>after</w:t></w:r></w:p>" +
        "<w:p>" + field_runs("REF _Ref1 \\h", "见上文") + "</w:p>" +
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
        "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rF\"/></w:sectPr>";
    // The TOC swallows whatever lies between its begin and end, including the nested PAGE field
    // and the table, and leaves a single TocRequest. Text after its end in the same paragraph
    // survives, so the body has four blocks: the request, "after", the REF paragraph and the PAGE
    // paragraph.
    auto m = read_ok(docx(body, {{"word/_rels/document.xml.rels", rels(rel("rF", "footer1.xml"))},
                                 {"word/footer1.xml", footer}}));
    ASSERT_EQ(m.footer_default.size(), 1u);
    EXPECT_EQ(texts(std::get<di::DocParagraph>(m.footer_default[0].v)), "第 <page> 页  共 <count> 页");
    ASSERT_EQ(m.body.size(), 4u);
    auto& toc = std::get<di::TocRequest>(m.body[0].v);
    EXPECT_EQ(toc.from_level, 1);
    EXPECT_EQ(toc.to_level, 3);
    EXPECT_EQ(texts(para(m, 1)), "after");
    // A field the reader does not compute keeps its stored result as ordinary text.
    EXPECT_EQ(texts(para(m, 2)), "见上文");
    // This PAGE field has no separate mark and no stored result, and is recognised when it ends.
    EXPECT_EQ(texts(para(m, 3)), "<page>");
}

// The PAGE field in the header is opened but not ended. Field state must not carry over from one
// part to another, or the body text would be taken for the field's stored result and vanish.
TEST(DocxReader, UnendedHeaderFieldKeepsTheBody) {
    std::string header = "<w:hdr xmlns:w=\"w\"><w:p>" + std::string("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                         "<w:r><w:instrText>PAGE</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                         "<w:r><w:t>1</w:t></w:r>") + "</w:p></w:hdr>";
    auto m = read_ok(docx(p("正文第一段") + p("正文第二段") +
                              "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>",
                          {{"word/_rels/document.xml.rels", rels(rel("rH", "header1.xml"))}, {"word/header1.xml", header}}));
    ASSERT_EQ(m.body.size(), 2u);
    EXPECT_EQ(texts(para(m, 0)), "正文第一段");
    EXPECT_EQ(texts(para(m, 1)), "正文第二段");
}

// Anything other than two numbers within 1 to 9 after \o falls back to 1 to 9: no range, the
// single number 13, a letter, or 0-12. Spaces inside the quotes are allowed. A reversed range such
// as 3-1 comes back as written, so callers cannot rely on from <= to.
TEST(DocxReader, TocLevels) {
    struct Case {
        std::string instr;
        std::pair<uint8_t, uint8_t> want;
    } cases[] = {{"TOC \\h", {1, 9}}, {"TOC \\o", {1, 9}}, {"TOC \\o \"13\"", {1, 9}}, {"TOC \\o \"a-3\"", {1, 9}},
                 {"TOC \\o \"0-12\"", {1, 9}}, {"TOC \\o \" 2 - 4 \"", {2, 4}}, {"TOC \\o \"3-1\"", {3, 1}}};
    for (const auto& c : cases) EXPECT_EQ(di::toc_levels(c.instr), c.want) << c.instr;
}

TEST(DocxReader, RunsBreaksSymbolsAndLinks) {
    // Six paragraphs, in order: two plain runs, an empty text, a bookmark alone, two kinds of
    // links, tracked changes with content controls, and breaks with symbols.
    std::string body =
        "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:t xml:space=\"preserve\"> B</w:t></w:r></w:p>"
        "<w:p><w:r><w:t></w:t></w:r></w:p><w:p><w:bookmarkStart w:id=\"0\"/></w:p>"
        "<w:p><w:hyperlink w:anchor=\"_Toc1\"><w:r><w:t>toc</w:t></w:r></w:hyperlink>"
        "<w:hyperlink r:id=\"rL\"><w:r><w:t>web</w:t></w:r></w:hyperlink></w:p>"
        "<w:p><w:ins><w:r><w:t>in</w:t></w:r></w:ins><w:del><w:r><w:t>out</w:t></w:r></w:del>"
        "<w:sdt><w:sdtContent><w:r><w:t>sdt</w:t></w:r></w:sdtContent></w:sdt><w:sdt><w:r><w:t>no</w:t></w:r></w:sdt></w:p>"
        "<w:p><w:r><w:br w:type=\"textWrapping\"/><w:br w:type=\"column\"/><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/>"
        "<w:sym w:char=\"D800\"/><w:tab/><w:noBreakHyphen/></w:r></w:p>";
    auto m = read_ok(docx(body, {{"word/_rels/document.xml.rels", rels(rel("rL", "https://example.com/a b", true))}}));
    ASSERT_EQ(m.body.size(), 6u);
    // The two runs stay separate items although their formatting is the same, and the leading
    // space of the second is kept.
    ASSERT_EQ(para(m, 0).items.size(), 2u);
    EXPECT_EQ(std::get<di::InText>(para(m, 0).items[1]).text, " B");
    // An empty text or a lone bookmark adds no item, but the paragraph itself stays, as the block
    // count above also shows.
    EXPECT_TRUE(para(m, 1).items.empty());
    EXPECT_TRUE(para(m, 2).items.empty());
    // A link inside the document becomes # plus the anchor name, so both kinds fit into one
    // string. An external target is taken over as written, space included.
    EXPECT_EQ(std::get<di::InText>(para(m, 3).items[0]).props.link, std::optional<std::string>("#_Toc1"));
    EXPECT_EQ(std::get<di::InText>(para(m, 3).items[1]).props.link, std::optional<std::string>("https://example.com/a b"));
    // Inserted text stays and deleted text goes. A content control counts only through its
    // sdtContent, so the run placed directly in w:sdt is dropped.
    EXPECT_EQ(texts(para(m, 4)), "insdt");
    // A column break turns into a page break and leaves a note. The symbol F0B7 comes out as the
    // UTF-8 bytes EF 82 B7, while D800, half of a surrogate pair, is no character and is skipped.
    // The no-break hyphen becomes a plain one.
    EXPECT_EQ(texts(para(m, 5)), "<br><pb>\xEF\x82\xB7<tab>-");
    EXPECT_EQ(std::get<di::InText>(para(m, 5).items[2]).props.font_latin, "Symbol");
    EXPECT_EQ(m.notes, (std::vector<std::string>{"分栏符（按分页符处理）：1 处"}));
}

TEST(DocxReader, PicturesAndTheirNotes) {
    std::string png = tiny_png();
    // Seven drawings of which two give images: the first is inline and the second floating. The
    // other five lack a relationship, lack the file, have zero width, use an unsupported format or
    // hold no picture data, and each of them gets its own note.
    std::string body = "<w:p>" + drawing("rI", 127000, 254000) + drawing("rI", 127000, 254000, true) +
                       drawing("rNo", 127000, 127000) + drawing("rGone", 127000, 127000) + drawing("rI", 0, 127000) +
                       drawing("rW", 127000, 127000) + "<w:r><w:drawing><wp:inline/></w:drawing></w:r></w:p>";
    auto m = read_ok(docx(body, {{"word/_rels/document.xml.rels",
                                  rels(rel("rI", "media/image1.PNG") + rel("rGone", "media/none.png") + rel("rW", "media/x.wmf"))},
                                 {"word/media/image1.PNG", png},
                                 {"word/media/x.wmf", "not really"}}));
    const auto& items = para(m, 0).items;
    ASSERT_EQ(items.size(), 2u);
    const auto& a = std::get<di::InImage>(items[0]);
    const auto& b = std::get<di::InImage>(items[1]);
    // The extension is lowercased from image1.PNG. There are 12700 EMU to a point, so 127000 x
    // 254000 gives 10 x 20.
    EXPECT_EQ(a.ext, "png");
    EXPECT_DOUBLE_EQ(a.width, 10);
    EXPECT_DOUBLE_EQ(a.height, 20);
    // Compares the pointers and not the contents: both images have to share one buffer, so that a
    // picture used many times is held in memory once.
    EXPECT_EQ(a.bytes.get(), b.bytes.get());  // one copy per part
    EXPECT_EQ(*a.bytes, png);
    EXPECT_EQ(m.notes, (std::vector<std::string>{"图片引用缺失：1 处", "图片文件缺失：1 处", "尺寸为 0 的图片：1 处",
                                                 "无法显示的图片格式（wmf，已略去）：1 处", "没有图片数据的图形：1 处",
                                                 "浮动图片（按行内图片排）：1 处"}));
    // Byte order of the note texts.
    EXPECT_TRUE(std::is_sorted(m.notes.begin(), m.notes.end()));
}

TEST(DocxReader, TablesAndTheirEdges) {
    // The second column width is not a number and has to become 0 instead of vanishing, since
    // cells refer to columns by position.
    auto tbl = [](const std::string& tblpr, const std::string& rows) {
        return "<w:tbl><w:tblPr>" + tblpr + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"x\"/></w:tblGrid>" +
               rows + "</w:tbl>";
    };
    // Percent widths come as fiftieths of a percent, 2500 / 5000 = 0.5, or with a percent sign. A
    // dxa width of 0 counts as automatic, whereas pct without a number stays Percent with value 0.
    // The 5000 beside Auto is not compared.
    struct Case {
        std::string tblpr;
        di::WidthMode mode;
        double value;
    } cases[] = {
        {"<w:tblW w:w=\"2500\" w:type=\"pct\"/>", di::WidthMode::Percent, 0.5},
        {"<w:tblW w:w=\"50%\" w:type=\"pct\"/>", di::WidthMode::Percent, 0.5},
        {"<w:tblW w:w=\"9000\" w:type=\"dxa\"/>", di::WidthMode::Fixed, 450},
        {"<w:tblW w:w=\"9000\" w:type=\"auto\"/>", di::WidthMode::Auto, 5000},
        {"<w:tblW w:w=\"0\" w:type=\"dxa\"/>", di::WidthMode::Auto, 5000},
        {"<w:tblW w:type=\"pct\"/>", di::WidthMode::Percent, 0},
    };
    // The first cell has proper values, the second the edge cases: a span of 0 is raised to 1, and
    // vMerge without a value means continue. Fill auto means no shading, and cantSplit with value
    // 0 is off although the element is there.
    std::string row = "<w:tr><w:trPr><w:tblHeader/><w:cantSplit w:val=\"0\"/><w:trHeight w:val=\"400\"/></w:trPr>"
                      "<w:tc><w:tcPr><w:gridSpan w:val=\"3\"/><w:vMerge w:val=\"restart\"/><w:vAlign w:val=\"center\"/>"
                      "<w:shd w:fill=\"auto\"/></w:tcPr>" + p("a") + "</w:tc>"
                      "<w:tc><w:tcPr><w:gridSpan w:val=\"0\"/><w:vMerge/><w:shd w:fill=\"FFFF00\"/></w:tcPr>" + p("b") + "</w:tc></w:tr>";
    for (const auto& c : cases) {
        auto m = read_ok(docx(tbl(c.tblpr, row)));
        const auto& t = std::get<di::DocTable>(m.body.at(0).v);
        EXPECT_EQ(t.width.mode, c.mode) << c.tblpr;
        // For Auto the value has no meaning to check, so it is left out of the comparison.
        if (c.mode != di::WidthMode::Auto) EXPECT_DOUBLE_EQ(t.width.value, c.value) << c.tblpr;
        EXPECT_EQ(t.grid, (std::vector<double>{100, 0}));
        ASSERT_EQ(t.rows.size(), 1u);
        EXPECT_TRUE(t.rows[0].header);
        EXPECT_FALSE(t.rows[0].cant_split);
        EXPECT_DOUBLE_EQ(t.rows[0].height, 20);
        EXPECT_EQ(t.rows[0].cells[0].grid_span, 3u);
        EXPECT_EQ(t.rows[0].cells[0].v_merge, di::VMerge::Restart);
        EXPECT_EQ(t.rows[0].cells[0].v_align, di::VAlign::Center);
        EXPECT_FALSE(t.rows[0].cells[0].shading.has_value());
        EXPECT_EQ(t.rows[0].cells[1].grid_span, 1u);
        EXPECT_EQ(t.rows[0].cells[1].v_merge, di::VMerge::Continue);
        EXPECT_EQ(t.rows[0].cells[1].shading, std::optional<di::Rgb>(di::Rgb{255, 255, 0}));
        EXPECT_DOUBLE_EQ(t.cell_margin_left, 0.4);
    }
    // Borders: sizes in eighths, the minimum, nil, auto colour, start/end for left/right.
    auto m = read_ok(docx(tbl("<w:tblStyle w:val=\"Grid\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/>"
                              "<w:start w:val=\"single\" w:sz=\"1\"/><w:bottom w:val=\"single\" w:sz=\"24\" w:color=\"auto\"/>"
                              "<w:end w:val=\"single\" w:color=\"00FF00\"/><w:insideH w:val=\"nil\"/></w:tblBorders>"
                              "<w:tblCellMar><w:start w:w=\"108\"/><w:top w:w=\"20\"/></w:tblCellMar>",
                              row)));
    const auto& t = std::get<di::DocTable>(m.body.at(0).v);
    // A size of 4 eighths is 0.5 pt. The size of 1 would be 0.125 and is raised to 0.25, while 24
    // gives 3. For the bottom border, colour auto turns into black.
    EXPECT_DOUBLE_EQ(t.borders.top->width, 0.5);
    EXPECT_DOUBLE_EQ(t.borders.left->width, 0.25);
    EXPECT_DOUBLE_EQ(t.borders.bottom->width, 3);
    EXPECT_EQ(t.borders.bottom->color, (di::Rgb{0, 0, 0}));
    EXPECT_EQ(t.borders.right->color, (di::Rgb{0, 255, 0}));
    // The value nil removes the border altogether instead of giving one of zero width.
    EXPECT_FALSE(t.borders.inside_h.has_value());
    // Margins are in twentieths again, 108 / 20 = 5.4 and 20 / 20 = 1, and start stands for left
    // as it does in the borders.
    EXPECT_DOUBLE_EQ(t.cell_margin_left, 5.4);
    EXPECT_DOUBLE_EQ(t.cell_margin_top, 1);
    EXPECT_EQ(m.notes, (std::vector<std::string>{"表格样式（tblStyle，只按直接格式排）：1 处"}));
}

TEST(DocxReader, NestedTablesAndDepthBound) {
    // Thirteen levels of tables in cells pass the depth bound of the block walk.
    std::string inner = p("deep");
    // Wraps from the inside out, so the paragraph "deep" ends up inside thirteen tables. The one
    // outermost table is all that appears in the body; altChunk and foo add notes but no blocks.
    for (int i = 0; i < 13; ++i) inner = "<w:tbl><w:tr><w:tc>" + inner + "</w:tc></w:tr></w:tbl>";
    auto m = read_ok(docx(inner + "<w:altChunk r:id=\"x\"/><w:foo/>"));
    ASSERT_EQ(m.body.size(), 1u);
    bool depth_note = false, nested_note = false;
    for (const auto& n : m.notes) {
        if (n == "嵌套过深的内容：1 处") depth_note = true;
        // Matches just the beginning of the note, because the count at its end depends on how many
        // nested tables were met before the depth bound.
        if (n.rfind("嵌套表格", 0) == 0) nested_note = true;
    }
    EXPECT_TRUE(depth_note);
    EXPECT_TRUE(nested_note);
    EXPECT_NE(std::find(m.notes.begin(), m.notes.end(), "嵌入的外部文档（altChunk）：1 处"), m.notes.end());
    EXPECT_NE(std::find(m.notes.begin(), m.notes.end(), "未支持的块元素 foo：1 处"), m.notes.end());
}

TEST(DocxReader, HeadersFootersAndWatermark) {
    // This header has all watermark properties set, the one below almost none, so that the second
    // shows the defaults. The text beside the shape and the picture in the second paragraph must
    // come through as normal header content.
    std::string hdr_wm =
        "<w:hdr xmlns:w=\"w\"><w:p><w:r><w:pict><v:shape style=\"position:absolute;width:415pt;height:207.5pt;rotation:315\" "
        "fillcolor=\"#ff0000\"><v:fill opacity=\".5\"/><v:textpath style=\"font-family:&quot;微软雅黑&quot;;font-size:1pt\" "
        "string=\"机密\"/></v:shape></w:pict></w:r><w:r><w:t>页眉</w:t></w:r></w:p><w:p>" + drawing("rI", 12700, 12700) +
        "</w:p></w:hdr>";
    std::string hdr_first = "<w:hdr xmlns:w=\"w\"><w:p><w:r><w:pict><v:shape fillcolor=\"silver\"><v:fill opacity=\"32768f\"/>"
                            "<v:textpath string=\"草稿\"/></v:shape></w:pict></w:r></w:p></w:hdr>";
    // The second default reference has no relationship behind it and must not displace the header
    // already found. The even reference is valid but gives just a note.
    std::string body = p("正文") + "<w:p><w:r><w:pict/></w:r><w:r><w:object/></w:r></w:p>" +
                       "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/><w:headerReference w:type=\"first\" "
                       "r:id=\"rF\"/><w:headerReference w:type=\"even\" r:id=\"rH\"/><w:headerReference w:type=\"default\" "
                       "r:id=\"rMissing\"/><w:titlePg/></w:sectPr>";
    // Three ways to write a target: relative to word/, absolute from the package root with a
    // leading slash, and through .. to a folder above. All have to lead to the parts stored under
    // word/.
    auto m = read_ok(docx(body, {{"word/_rels/document.xml.rels", rels(rel("rH", "header1.xml") + rel("rF", "/word/header2.xml"))},
                                 {"word/header1.xml", hdr_wm},
                                 {"word/header2.xml", hdr_first},
                                 {"word/_rels/header1.xml.rels", rels(rel("rI", "../word/media/h.png"))},
                                 {"word/media/h.png", tiny_png()}}));
    EXPECT_TRUE(m.title_page);
    ASSERT_EQ(m.header_default.size(), 2u);
    // The shape is lifted out of the paragraph into the watermark, so just the text remains here.
    EXPECT_EQ(texts(std::get<di::DocParagraph>(m.header_default[0].v)), "页眉");
    EXPECT_EQ(texts(std::get<di::DocParagraph>(m.header_default[1].v)), "<img>");  // through the header's own relationships
    ASSERT_TRUE(m.watermark_default.has_value());
    EXPECT_EQ(m.watermark_default->text, "机密");
    // The quotes around the family name in the style are removed.
    EXPECT_EQ(m.watermark_default->font, "微软雅黑");
    EXPECT_DOUBLE_EQ(m.watermark_default->width, 415);
    EXPECT_DOUBLE_EQ(m.watermark_default->height, 207.5);
    EXPECT_DOUBLE_EQ(m.watermark_default->rotation, 315);
    EXPECT_DOUBLE_EQ(m.watermark_default->opacity, 0.5);
    EXPECT_EQ(m.watermark_default->color, (di::Rgb{255, 0, 0}));
    ASSERT_TRUE(m.watermark_first.has_value());
    // The shape names no font or size, so 宋体 and a width of 200 apply. An opacity ending in f is
    // in 65536ths, 32768 / 65536 = 0.5, and the colour name silver resolves to 192, 192, 192.
    EXPECT_EQ(m.watermark_first->font, "宋体");
    EXPECT_DOUBLE_EQ(m.watermark_first->opacity, 0.5);
    EXPECT_EQ(m.watermark_first->color, (di::Rgb{192, 192, 192}));
    EXPECT_DOUBLE_EQ(m.watermark_first->width, 200);
    // VML in headers is not reported; the two in the body are.
    EXPECT_EQ(m.notes, (std::vector<std::string>{"VML 图形 / 嵌入对象：2 处", "奇偶页不同的页眉页脚（按缺省页眉页脚排）：1 处"}));
}

TEST(DocxReader, RelationshipTargets) {
    std::string bytes = zip_bytes({{"word/header1.xml", "<a/>"},
                                   {"word/_rels/header1.xml.rels",
                                    rels(rel("a", "../media/a.png") + rel("b", "/word/media/a.png") +
                                         rel("c", "http://x/y z", true) + rel("d", "first") + rel("d", "second"))}});
    auto a = di::DocxArchive::open(bytes);
    ASSERT_TRUE(a.has_value());
    // Targets resolve from the folder of the owning part, word/: .. climbs to media/a.png, and a
    // leading slash starts at the root and is dropped. The external target is not resolved as a
    // path. Of two relationships with the id d the later one wins.
    auto r = di::read_rels(*a, "word/header1.xml");
    EXPECT_EQ(r["a"], "media/a.png");
    EXPECT_EQ(r["b"], "word/media/a.png");
    EXPECT_EQ(r["c"], "http://x/y z");
    EXPECT_EQ(r["d"], "word/second");
    // Reading a part accepts a leading slash too, although the archive stores the name without it.
    EXPECT_TRUE(di::read_part_bytes(*a, "/word/header1.xml").has_value());
}

// The bound is inclusive: a part of exactly kMaxPartBytes is read, one byte more is refused
// outright and not cut short. The size that counts is the unpacked one, as a run of the same
// letter can pack far smaller.
TEST(DocxReader, PartSizeCap) {
    std::string exact(di::kMaxPartBytes, 'a');
    std::string over(di::kMaxPartBytes + 1, 'a');
    auto bytes = zip_bytes({{"exact.bin", exact}, {"over.bin", over}});
    auto a = di::DocxArchive::open(bytes);
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(di::read_part_bytes(*a, "exact.bin").has_value());
    EXPECT_FALSE(di::read_part_bytes(*a, "over.bin").has_value());
}

TEST(DocxReader, DescendantSearchDepth) {
    // Places hit exactly depth levels below the root: depth 1 makes it a direct child, and depth
    // 33 puts 32 nested n elements in between.
    auto chain = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth - 1; ++i) {
            open += "<n>";
            close += "</n>";
        }
        return "<root>" + open + "<hit/>" + close + "</root>";
    };
    auto at33 = telka_desktop_lib::store::ofd::pkg::parse_xml(chain(33));
    auto at34 = telka_desktop_lib::store::ofd::pkg::parse_xml(chain(34));
    // Both documents must parse first. Otherwise a null result for the deeper one could not be put
    // down to the search bound, which lies between 33 and 34 levels.
    ASSERT_TRUE(at33.ok() && at34.ok());
    EXPECT_NE(di::find_descendant(**at33, "hit"), nullptr);
    EXPECT_EQ(di::find_descendant(**at34, "hit"), nullptr);
}

}  // namespace
