/*
 * Follows page content from XML to placed characters, paths and images, and on to lines of text.
 * The first tests feed single text objects to the parser; the later ones write whole packages,
 * load the document and then load a page from it, in that order. Positions are in the units of the
 * page box and relative to its origin, which is why expected values often subtract that corner.
 */
#include <gtest/gtest.h>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_reader.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store::ofd;
using namespace ofd_test;

namespace {

pkg::XmlPtr xml(const std::string& s) {
    auto r = pkg::parse_xml(s);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : nullptr;
}

// The fields the position tests compare, copied out of the parser's result.
struct Entry {
    std::string text;
    double x, y, advance;
};

std::vector<Entry> entries(const std::string& obj) {
    std::vector<Entry> out;
    for (auto& e : page::parse_text_object(*xml(obj))) out.push_back({e.text, e.x, e.y, e.advance});
    return out;
}

// A folder for one test, removed at the end of its scope; removal errors are ignored so the
// destructor does not throw.
struct PageDir {
    fs::path dir = vorla_test::make_temp_dir("vorla-ofd-page");
    PageDir() { fs::create_directories(dir); }
    ~PageDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

}  // namespace

TEST(OfdTextCodes, PositionsAdvancesAndDeltas) {
    // Without deltas a Latin letter advances by half the size: 4 / 2 = 2, so x runs 10, 12, 14.
    auto a = entries(R"(<TextObject Size="4"><TextCode X="10" Y="20">ABC</TextCode></TextObject>)");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_DOUBLE_EQ(a[0].x, 10);
    EXPECT_DOUBLE_EQ(a[1].x, 12);
    EXPECT_DOUBLE_EQ(a[2].x, 14);
    EXPECT_DOUBLE_EQ(a[2].advance, 2);
    EXPECT_DOUBLE_EQ(a[2].y, 20);

    // A Chinese character advances by the full size, 10 + 4 = 14.
    auto b = entries(R"(<TextObject Size="4"><TextCode X="10" Y="0">中文</TextCode></TextObject>)");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_DOUBLE_EQ(b[1].x, 14);
    EXPECT_DOUBLE_EQ(b[1].advance, 4);

    // `g 2 3` gives the two gaps 3 and 3, so x runs 10, 13, 16. The last character has no delta
    // after it and falls back to its own width of 4.
    auto c = entries(R"(<TextObject Size="4"><TextCode X="10" Y="0" DeltaX="g 2 3">中文字</TextCode></TextObject>)");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_DOUBLE_EQ(c[1].x, 13);
    EXPECT_DOUBLE_EQ(c[2].x, 16);
    EXPECT_DOUBLE_EQ(c[0].advance, 3);
    EXPECT_DOUBLE_EQ(c[2].advance, 4);

    // With DeltaY alone the text runs downwards: y grows by 5 and x stays where it is.
    auto v = entries(R"(<TextObject><TextCode X="10" Y="20" DeltaY="5">AB</TextCode></TextObject>)");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[1].x, 10);
    EXPECT_DOUBLE_EQ(v[1].y, 25);

    // A TextCode without X and Y starts from the last ones given, 7 and 8, not from where the text
    // before it ended.
    auto two = entries(R"(<TextObject><TextCode X="7" Y="8">A</TextCode><TextCode>B</TextCode></TextObject>)");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_DOUBLE_EQ(two[1].x, 7);
    EXPECT_DOUBLE_EQ(two[1].y, 8);

    // A size that is not finite is replaced by the default 3.5, and half of that is 1.75.
    auto size = entries(R"(<TextObject Size="inf"><TextCode X="0" Y="0">A</TextCode></TextObject>)");
    EXPECT_DOUBLE_EQ(size[0].advance, 1.75);
}

TEST(OfdTextCodes, GlyphTransforms) {
    // Two characters mapped to one glyph, as in a ligature, come back as a single entry holding
    // both.
    auto lig = page::parse_text_object(*xml(
        R"(<TextObject><CGTransform CodePosition="0" CodeCount="2"><Glyphs>7</Glyphs></CGTransform><TextCode X="0" Y="0">ff</TextCode></TextObject>)"));
    ASSERT_EQ(lig.size(), 1u);
    EXPECT_EQ(lig[0].text, "ff");
    EXPECT_EQ(lig[0].glyph, std::optional<uint16_t>(7));
    // With as many glyphs as characters they pair up one to one. CodePosition is left out and
    // counts as 0.
    auto pair = page::parse_text_object(*xml(
        R"(<TextObject><CGTransform CodeCount="2"><Glyphs>12 13</Glyphs></CGTransform><TextCode X="0" Y="0">ab</TextCode></TextObject>)"));
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].glyph, std::optional<uint16_t>(12));
    EXPECT_EQ(pair[1].glyph, std::optional<uint16_t>(13));
    // 70000 does not fit the 16-bit glyph number, and position 5 lies past the two characters.
    // Neither transform takes effect, and the text is kept without glyphs.
    auto out = page::parse_text_object(*xml(
        R"(<TextObject><CGTransform><Glyphs>70000</Glyphs></CGTransform><CGTransform CodePosition="5"><Glyphs>3</Glyphs></CGTransform><TextCode>ab</TextCode></TextObject>)"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FALSE(out[0].glyph);
}

TEST(OfdPageContent, MatricesPathsImagesLayersAndAnnotations) {
    PageDir d;
    // The path objects cover drawn data, a box without data and one with its stroke turned off.
    // The two text objects differ in the case of the word false.
    std::string objs =
        R"(<ofd:PathObject ID="3" Boundary="0 0 100 100"><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 C</ofd:AbbreviatedData></ofd:PathObject>)"
        R"(<ofd:PathObject ID="4" Boundary="5 5 20 10"/>)"
        R"(<ofd:PathObject ID="5" Boundary="0 0 9 9" Stroke="false"/>)"
        R"(<ofd:ImageObject ID="6" ResourceID="77" Boundary="10 10 100 50" CTM="100 0 0 50 0 0"/>)"
        R"(<ofd:TextObject ID="7" Boundary="10 20 100 20" CTM="2 0 0 2 0 0" Size="3.5" Visible="False"><ofd:TextCode X="0" Y="5">AB</ofd:TextCode></ofd:TextObject>)"
        R"(<ofd:TextObject ID="8" Boundary="10 20 100 20" Visible="false"><ofd:TextCode X="0" Y="5">hidden</ofd:TextCode></ofd:TextObject>)";
    // The page box starts at (10, 20), not at zero, so a reader that forgets to subtract the
    // corner gives wrong positions. The layers stand in the order foreground, plain, background to
    // show that drawing order does not follow the file.
    std::string page = R"(<?xml version="1.0"?><ofd:Page xmlns:ofd="x"><ofd:Area><ofd:PhysicalBox>10 20 190 277</ofd:PhysicalBox></ofd:Area><ofd:Content>)"
                       R"(<ofd:Layer Type="Foreground"><ofd:TextObject Boundary="10 20 50 10"><ofd:TextCode X="0" Y="3">前景</ofd:TextCode></ofd:TextObject></ofd:Layer>)"
                       R"(<ofd:Layer>)" + objs + R"(</ofd:Layer>)"
                       R"(<ofd:Layer Type="Background"><ofd:TextObject Boundary="10 20 50 10"><ofd:TextCode X="0" Y="3">背景</ofd:TextCode></ofd:TextObject></ofd:Layer>)"
                       R"(</ofd:Content></ofd:Page>)";
    // PageID 1 is the ID document_xml gives to page 0. FileLoc is relative to Doc_0/Annots.xml and
    // so leads to Doc_0/Annots/a.xml.
    std::string annots = R"(<Annotations><Page PageID="1"><FileLoc>Annots/a.xml</FileLoc></Page></Annotations>)";
    std::string annot_file = R"(<PageAnnot><Annot Type="Watermark"><Appearance Boundary="100 200 30 10"><TextObject Boundary="0 0 30 10"><TextCode X="1" Y="2">水印</TextCode></TextObject></Appearance></Annot></PageAnnot>)";
    std::vector<Part> parts{{"OFD.xml", ofd_xml()},
                            {"Doc_0/Document.xml", document_xml(1, "", "<ofd:Annotations>Annots.xml</ofd:Annotations>")},
                            {"Doc_0/Pages/Page_0/Content.xml", page},
                            {"Doc_0/Annots.xml", annots},
                            {"Doc_0/Annots/a.xml", annot_file}};
    write_zip(d.dir / "p.ofd", parts);
    auto doc = doc::load_document(d.dir / "p.ofd", 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_EQ(doc->pages.size(), 1u);
    EXPECT_DOUBLE_EQ(doc->pages[0].area.width, 190);
    auto c = page::load_page(*doc, doc->pages[0]);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_DOUBLE_EQ(c->width, 190);
    EXPECT_DOUBLE_EQ(c->height, 277);
    ASSERT_GE(c->texts.size(), 6u);
    // The background comes first, then the plain layer, the foreground, and the annotations at the
    // very end.
    EXPECT_EQ(c->texts[0].text, "背");
    EXPECT_EQ(c->texts[0].x, 0);  // OFD (10, 20) lands at the page origin
    EXPECT_EQ(c->texts[2].text, "A");  // Visible="False" still draws, scaled by the CTM
    // The matrix doubles the stated size of 3.5.
    EXPECT_DOUBLE_EQ(c->texts[2].size, 7);
    // Boundary 20 plus 5 doubled by the matrix, minus the page corner 20.
    EXPECT_DOUBLE_EQ(c->texts[2].y, 10);
    // The advance of half the size, 1.75, is doubled as well.
    EXPECT_DOUBLE_EQ(c->texts[3].x - c->texts[2].x, 3.5);
    EXPECT_EQ(c->texts[4].text, "前");
    EXPECT_EQ(c->texts.back().text, "印");
    // Appearance corner 100 plus X 1, less the page corner 10, gives 91. The annotation's own
    // boundary adds zero.
    EXPECT_DOUBLE_EQ(c->texts[c->texts.size() - 2].x, 100 - 10 + 1);
    for (const auto& t : c->texts) EXPECT_EQ(t.text.find("hidden"), std::string::npos);
    // The object with Stroke set to false and no fill leaves no path.
    ASSERT_EQ(c->paths.size(), 2u);
    // One move, two lines and the closing C make four.
    EXPECT_EQ(c->paths[0].segments, 4u);
    EXPECT_DOUBLE_EQ(c->paths[0].max_x, 0);  // (10, 10) − page origin (10, 20)
    // A path without data is drawn as its boundary: a move, three lines and a close. Its x range 5
    // to 25 becomes -5 to 15 after subtracting 10.
    EXPECT_EQ(c->paths[1].segments, 5u);
    EXPECT_DOUBLE_EQ(c->paths[1].min_x, -5);
    EXPECT_DOUBLE_EQ(c->paths[1].max_x, 15);
    // No resource 77 is declared in this package; the image is still listed with its ID and its
    // place.
    ASSERT_EQ(c->images.size(), 1u);
    EXPECT_EQ(c->images[0].resource_id, "77");
    // The matrix stretches the unit square to 100 by 50 from (10, 10). That spans x 10 to 110 and
    // y 10 to 60, or 0 to 100 and -10 to 40 from the page corner.
    EXPECT_DOUBLE_EQ(c->images[0].min_x, 0);
    EXPECT_DOUBLE_EQ(c->images[0].max_x, 100);
    EXPECT_DOUBLE_EQ(c->images[0].max_y, 40);
}

TEST(OfdPageContent, NestedBlocksStopAtTheirDepth) {
    PageDir d;
    std::string obj = R"(<TextObject Boundary="0 0 10 10"><TextCode X="0" Y="3">X</TextCode></TextObject>)";
    std::string inner;
    // Built from the inside out, so the block made with i = 1 is the outermost and i is the
    // nesting level. The text is placed at levels 32 and 33, on either side of the limit.
    for (int i = 40; i >= 1; --i) inner = "<PageBlock>" + std::string(i == 33 || i == 32 ? obj : "") + inner + "</PageBlock>";
    std::vector<Part> parts{{"OFD.xml", ofd_xml()}, {"Doc_0/Document.xml", document_xml(1)},
                            {"Doc_0/Pages/Page_0/Content.xml", page_xml(inner)}};
    write_zip(d.dir / "n.ofd", parts);
    auto doc = doc::load_document(d.dir / "n.ofd", 2000);
    ASSERT_TRUE(doc.ok());
    auto c = page::load_page(*doc, doc->pages[0]);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->texts.size(), 1u);  // the 32nd level draws, the 33rd does not
}

TEST(OfdPageText, LinesAndBlanks) {
    page::PageContent c;
    c.width = 210;
    c.height = 297;
    // The fields are text, x, y, size and advance. 乙 comes first and sits 1 lower than 甲, yet
    // belongs to the same line and sorts after it by x. 丙 is 2.5 lower and starts a new line. A
    // ends at 10 + 2 = 12 and B starts at 14, so the gap gives a blank, while 中 ends at 14 exactly
    // where 文 starts.
    c.texts = {{"乙", 14, 101, 3.5, 3.5}, {"甲", 10, 100, 3.5, 3.5}, {"丙", 10, 102.5, 3.5, 3.5},
               {"A", 10, 150, 4, 2}, {"B", 14, 150, 4, 2}, {"中", 10, 200, 4, 4}, {"文", 14, 200, 4, 4}};
    EXPECT_EQ(content_text(c), "甲乙\n丙\nA B\n中文\n");
}

// The document model reads a page's area, templates and resources from the
// part ahead of its content; odd shapes are read whole, with the same answer.
TEST(OfdPageContent, AreaWhereverThePageDescribesIt) {
    // The words `Content>` inside the text look like the end of a tag to a plain text search. The
    // text counts ten characters.
    const std::string text = R"(<ofd:TextObject ID="5" Boundary="0 0 50 10"><ofd:TextCode X="0" Y="3">正文Content></ofd:TextCode></ofd:TextObject>)";
    // `p` is the namespace prefix with its colon. The text object is left out when there is no
    // prefix, so that page has an empty layer.
    auto content = [&](const std::string& p) { return "<" + p + "Content><" + p + "Layer ID=\"2\">" + (p.empty() ? "" : text) + "</" + p + "Layer></" + p + "Content>"; };
    auto area = [](const std::string& p, const std::string& box) { return "<" + p + "Area><" + p + "PhysicalBox>" + box + "</" + p + "PhysicalBox></" + p + "Area>"; };
    const std::string open = R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Page xmlns:ofd="http://www.ofdspec.org/2016">)";
    // Rows with an area use different sizes, so a wrong pick shows in the numbers. The page
    // without an area takes the 210 by 297 box from document_xml.
    struct Case {
        const char* name;
        std::string page;
        double width, height;
    } cases[] = {
        {"area first", open + area("ofd:", "0 0 100 50") + content("ofd:") + "</ofd:Page>", 100, 50},
        {"area after the content", open + content("ofd:") + area("ofd:", "0 0 120 60") + "</ofd:Page>", 120, 60},
        {"no prefix", R"(<Page xmlns="http://www.ofdspec.org/2016">)" + area("", "0 0 80 40") + content("") + "</Page>", 80, 40},
        {"other prefix", R"(<o:Page xmlns:o="http://www.ofdspec.org/2016">)" + area("o:", "0 0 90 45") + content("o:") + "</o:Page>", 90, 45},
        {"a comment naming the content", open + "<!-- <ofd:Content> -->" + area("ofd:", "0 0 70 35") + content("ofd:") + "</ofd:Page>", 70, 35},
        {"no content", open + area("ofd:", "0 0 60 30") + "</ofd:Page>", 60, 30},
        {"a look-alike element first", open + "<ofd:ContentX/>" + area("ofd:", "0 0 50 25") + content("ofd:") + "</ofd:Page>", 50, 25},
        {"no area", open + content("ofd:") + "</ofd:Page>", 210, 297},
    };
    PageDir d;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Part> parts{{"OFD.xml", ofd_xml()}, {"Doc_0/Document.xml", document_xml(1)},
                                {"Doc_0/Pages/Page_0/Content.xml", c.page}};
        // The same file name is used for each case; write_zip removes the previous package first.
        write_zip(d.dir / "a.ofd", parts);
        auto doc = doc::load_document(d.dir / "a.ofd", 10);
        ASSERT_TRUE(doc.ok()) << doc.error();
        ASSERT_EQ(doc->pages.size(), 1u);
        // Checked before load_page runs, so the size has to come from loading the document alone.
        EXPECT_DOUBLE_EQ(doc->pages[0].area.width, c.width);
        EXPECT_DOUBLE_EQ(doc->pages[0].area.height, c.height);
        // The content is still there when the page is drawn.
        auto got = page::load_page(*doc, doc->pages[0]);
        ASSERT_TRUE(got.ok()) << got.error();
        // Derived from the page source, so the case without content and the one without a prefix
        // expect no characters.
        bool with_text = c.page.find("正文") != std::string::npos;
        EXPECT_EQ(got->texts.size(), with_text ? 10u : 0u);
    }
}
