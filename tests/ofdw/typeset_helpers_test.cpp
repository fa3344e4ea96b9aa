/*
 * Tests the helpers around a typesetter: turning font outlines into page paths, building contents
 * lines, reading header and footer references, and finding and reading system fonts. The outline
 * tests point a builder at a vector, set its scale, origin and matrix, and read the elements it
 * appends in page millimetres. The font tests fill a temporary folder through FontsHome and pass
 * the folders in explicitly, so the results don't depend on the fonts of the machine.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ofdw/font_maker.hpp"
#include "store/typeset/contents.hpp"
#include "store/typeset/font.hpp"
#include "store/typeset/system_fonts.hpp"
#include "store/typeset/typeset.hpp"
#include "support/temp_home.hpp"

namespace {

namespace ts = telka_desktop_lib::store::typeset;
namespace ow = telka_desktop_lib::store::ofd::write;
namespace fs = std::filesystem;

// Millimetres in a point, as an inch is 25.4 mm or 72 points. Origins and scaled font units are in
// points, and the builder's output is multiplied by this.
constexpr double kK = 25.4 / 72;

TEST(GlyphOutline, PlacesPointsInMillimetres) {
    std::vector<ow::PathElement> els;
    ts::GlyphOutlineBuilder b;
    // The builder appends to a vector it doesn't own, so elements must be set before the first
    // drawing call and els must outlive the builder.
    b.elements = &els;
    b.scale = 0.01;
    b.origin_x = 100;
    b.origin_y = 200;
    b.move_to(0, 0);
    b.line_to(500, 700);
    ASSERT_EQ(els.size(), 2u);
    auto m = std::get<ow::MoveTo>(els[0]);
    EXPECT_DOUBLE_EQ(m.x, 100 * kK);
    EXPECT_DOUBLE_EQ(m.y, 200 * kK);
    auto l = std::get<ow::LineTo>(els[1]);
    // At a scale of 0.01, 500 font units are 5 points, so x = 100 + 5 = 105. Font y grows upwards
    // and page y downwards, so 700 units give y = 200 - 7 = 193.
    EXPECT_NEAR(l.x, 105 * kK, 1e-12);
    EXPECT_NEAR(l.y, 193 * kK, 1e-12);
    b.close();
    EXPECT_TRUE(std::holds_alternative<ow::Close>(els.back()));
    // Closing adds an element but leaves the current point at the last one drawn. That point is
    // kept in page millimetres, not in font units.
    EXPECT_NEAR(b.cur_x, 105 * kK, 1e-12);

    // Quadratic to cubic, in page mm: scale and origin so that font units are mm.
    els.clear();
    ts::GlyphOutlineBuilder q;
    q.elements = &els;
    // This scale cancels the conversion to millimetres. The cubic's control points lie two thirds
    // of the way from each end to the quadratic's: from (0, 0) towards (3, 3) gives (2, 2), and
    // from (6, 0) gives (4, 2).
    q.scale = 1 / kK;
    q.d = -1;  // keep y as given
    q.quad_to(3, 3, 6, 0);
    auto c = std::get<ow::CubicTo>(els[0]);
    EXPECT_NEAR(c.x1, 2, 1e-9);
    EXPECT_NEAR(c.y1, 2, 1e-9);
    EXPECT_NEAR(c.x2, 4, 1e-9);
    EXPECT_NEAR(c.y2, 2, 1e-9);
    EXPECT_NEAR(c.x3, 6, 1e-9);

    // Turned by 90 degrees the baseline runs up the page.
    els.clear();
    ts::GlyphOutlineBuilder r;
    r.elements = &els;
    r.scale = 0.01;
    r.origin_x = 100;
    r.origin_y = 200;
    r.a = 0;
    r.b = -1;
    r.c = 1;
    r.d = 0;
    r.move_to(500, 0);
    auto rm = std::get<ow::MoveTo>(els[0]);
    EXPECT_NEAR(rm.x, 100 * kK, 1e-12);
    EXPECT_NEAR(rm.y, (200 - 5) * kK, 1e-12);
}

TEST(GlyphOutline, WalksAFontGlyphWithCloses) {
    ofdw_fonts::FaceRecipe f;
    f.cmap = {{U'A', 1}};
    std::string font = ofdw_fonts::make_face(f);
    std::vector<ow::PathElement> els;
    ts::GlyphOutlineBuilder b;
    b.elements = &els;
    b.scale = 0.01;
    double upem = 0;
    ASSERT_TRUE(ts::walk_char_outline(font, 0, U'A', b, &upem));
    EXPECT_EQ(upem, 1000);
    ASSERT_FALSE(els.empty());
    EXPECT_TRUE(std::holds_alternative<ow::MoveTo>(els.front()));
    EXPECT_TRUE(std::holds_alternative<ow::Close>(els.back()));
    els.clear();
    // A character that the font lacks returns false and must add nothing, so a caller can try
    // another font with the same vector.
    EXPECT_FALSE(ts::walk_char_outline(font, 0, U'Z', b));
    EXPECT_TRUE(els.empty());
}

TEST(ContentsLines, LevelsPagesAndFonts) {
    // Each heading has its text, an optional font, a page index from 0 and a level from 0. The
    // range 1 to 2 counts levels from 1, so the third heading, at level 2, gives no line.
    std::vector<ts::TsHeadingRef> hs{{"总则", "", 0, 0}, {"范围", "黑体", 4, 1}, {"细则", "", 5, 2}};
    ts::docx_in::RunProps base;
    base.font_east_asia = "宋体";
    auto lines = ts::toc_paragraphs(hs, 1, 2, base, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].props.indent_left, 0);
    EXPECT_EQ(lines[1].props.indent_left, 10.5);
    EXPECT_EQ(lines[0].props.space_after, 5);
    EXPECT_EQ(lines[0].props.space_before, 0);
    EXPECT_TRUE(lines[0].props.right_tab && lines[0].props.widow_control);
    EXPECT_FALSE(lines[0].props.keep_next || lines[0].props.page_break_before);
    EXPECT_FALSE(lines[0].props.outline_level);
    ASSERT_EQ(lines[1].items.size(), 3u);
    EXPECT_EQ(std::get<ts::docx_in::InText>(lines[1].items[0]).text, "范围");
    EXPECT_TRUE(std::holds_alternative<ts::docx_in::InTab>(lines[1].items[1]));
    // The printed number is the page index plus the number of the first page, 4 + 2 = 6. An empty
    // heading font falls back to the one in base, while 黑体 is applied to the text, the number and
    // the paragraph mark alike.
    EXPECT_EQ(std::get<ts::docx_in::InText>(lines[1].items[2]).text, "6");
    EXPECT_EQ(std::get<ts::docx_in::InText>(lines[1].items[2]).props.font_east_asia, "黑体");
    EXPECT_EQ(lines[1].mark.font_east_asia, "黑体");
    EXPECT_EQ(std::get<ts::docx_in::InText>(lines[0].items[0]).props.font_east_asia, "宋体");
    // Levels outside the range give no line; a start past 2^32 pages is not cut.
    EXPECT_TRUE(ts::toc_paragraphs(hs, 4, 5, base, 1).empty());
    auto far = ts::toc_paragraphs({{"末", "", UINT32_MAX, 0}}, 1, 1, base, UINT32_MAX);
    // 4294967295 + 4294967295 = 8589934590. A 32-bit sum would wrap round to 4294967294.
    EXPECT_EQ(std::get<ts::docx_in::InText>(far[0].items[2]).text, "8589934590");
}

TEST(HeaderFooterRefs, TypesIdsAndOthers) {
    std::vector<ts::XmlChild> kids{
        {"w:headerReference", {{"r:id", "rId1"}}},
        {"w:footerReference", {{"w:type", "first"}, {"r:id", "rId2"}}},
        {"w:headerReference", {{"w:type", "even"}}},
        {"w:pgSz", {{"w:w", "11906"}}},
        {"w:footerReference", {{"w:type", ""}, {"r:id", "rId3"}}},
    };
    auto refs = ts::header_footer_refs(kids);
    // The even header has no ID and is dropped, and w:pgSz is no reference. A missing type becomes
    // "default", but a type that is present and empty stays empty. The order of the children is
    // kept.
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0], (ts::HfReference{"headerReference", "default", "rId1"}));
    EXPECT_EQ(refs[1], (ts::HfReference{"footerReference", "first", "rId2"}));
    EXPECT_EQ(refs[2], (ts::HfReference{"footerReference", "", "rId3"}));
}

struct FontsHome {
    fs::path dir;
    FontsHome() {
        dir = vorla_test::make_temp_dir("ofdw-sys");
        fs::create_directories(dir);
        // Symlinks in the temporary path are resolved once, after the folder exists, as canonical
        // requires. Expected paths built from dir then compare equal to paths that were resolved.
        dir = fs::canonical(dir);
    }
    ~FontsHome() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Creates the parent folders as needed. The default content is no real font, which suffices
    // for the listing tests because fonts are recognised there by file name.
    void put(const fs::path& rel, const std::string& b = "font") {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << b;
    }
};

TEST(SystemFonts, KnownFontsInFolders) {
    FontsHome h;
    h.put("win/simsun.ttc");
    h.put("win/cambria.ttf");
    h.put("user/sub/simhei.ttf");
    h.put("user/a/b/arial.ttf");
    h.put("user/SIMKAI.TTF");
    auto r = ts::list_fonts_in({h.dir / "win", h.dir / "user"}, false);
    std::map<std::string, ts::FoundFont> by;
    for (const auto& f : r.fonts) by[f.name] = f;
    ASSERT_TRUE(by.count("SimSun"));
    EXPECT_EQ(by["SimSun"].aliases.size(), 7u);
    EXPECT_EQ(by["SimSun"].fallback, "cjk");
    EXPECT_EQ(by["Cambria"].path, (h.dir / "win" / "cambria.ttf").string());
    EXPECT_EQ(by["SimHei"].path, (h.dir / "user" / "sub" / "simhei.ttf").string());
    // The search goes one folder below each given folder: user/sub is seen, user/a/b is not. The
    // test uses count here because the map's [] would insert an empty entry.
    EXPECT_FALSE(by.count("Arial"));
    EXPECT_TRUE(r.hasCjk);
    EXPECT_EQ(r.missing.front(), "Calibri");
    h.put("win/cambria.ttc");
    auto r2 = ts::list_fonts_in({h.dir / "win"}, false);
    // When a folder holds both cambria.ttf and cambria.ttc, the collection is preferred.
    EXPECT_EQ(r2.fonts[0].path, (h.dir / "win" / "cambria.ttc").string());
    auto none = ts::list_fonts_in({}, false);
    EXPECT_TRUE(none.fonts.empty());
    // With no folders every known font is missing, so 19 is the size of the whole list and changes
    // with it.
    EXPECT_EQ(none.missing.size(), 19u);
    EXPECT_FALSE(none.hasCjk);
}

TEST(SystemFonts, ReadFontBytesStaysInsideTheFolders) {
    FontsHome h;
    // The length 8 is needed because the content starts with a zero byte. The upper-case name also
    // shows that the extension is compared without regard to case.
    h.put("fonts/SIMHEI.TTF", std::string("\0\1\0\0data", 8));
    h.put("doc.ttf", "secret");
    h.put("fonts/notes.txt", "x");
    // The link lies inside the folder but leads out of it. The path has to be resolved before it
    // is compared with the folders, for this link as for the ".." below.
    fs::create_symlink(h.dir / "doc.ttf", h.dir / "fonts" / "link.ttf");
    std::vector<fs::path> dirs{h.dir / "fonts"};
    auto ok = ts::read_font_bytes_in((h.dir / "fonts" / "SIMHEI.TTF").string(), dirs);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(*ok, std::string("\0\1\0\0data", 8));
    EXPECT_EQ(ts::read_font_bytes_in((h.dir / "fonts" / ".." / "doc.ttf").string(), dirs).error(),
              "仅允许读取系统字体目录下的文件");
    EXPECT_EQ(ts::read_font_bytes_in((h.dir / "fonts" / "link.ttf").string(), dirs).error(),
              "仅允许读取系统字体目录下的文件");
    EXPECT_EQ(ts::read_font_bytes_in((h.dir / "fonts" / "notes.txt").string(), dirs).error(),
              "仅允许读取字体文件（.ttf/.ttc/.otf/.otc）");
    EXPECT_EQ(ts::read_font_bytes_in((h.dir / "fonts" / "none.ttf").string(), dirs).error().rfind("字体文件不可访问: ", 0),
              0u);
    // An empty list of folders allows nothing, even for a file that was read successfully above.
    EXPECT_EQ(ts::read_font_bytes_in((h.dir / "fonts" / "SIMHEI.TTF").string(), {}).error(),
              "仅允许读取系统字体目录下的文件");
}

}  // namespace
