/*
 * Checks an OFD writer, from the formatting of single numbers up to a whole package that is
 * written, unzipped and read back. Page tests call new_writer, begin_page and then the add
 * functions, and compare the XML gathered in the current page's content. Package tests pass the
 * writer to finish and examine its report, the files left on disk and the zip entries. Pages,
 * layers, fonts, images and drawn objects take their IDs from one counter, so the expected numbers
 * depend on the order of calls, and a call added early in a test shifts those after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "ofdw/font_maker.hpp"
#include "store/ofd/fontembed.hpp"
#include "store/ofd/write.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_reader.hpp"
#include "support/temp_home.hpp"

namespace {

namespace w = telka_desktop_lib::store::ofd::write;
namespace od = telka_desktop_lib::store::ofd::doc;
namespace op = telka_desktop_lib::store::ofd::page;
namespace fs = std::filesystem;

// Gives a test its own folder for as long as the object lives. Declare it before anything that
// uses files in the folder, since the destructor deletes the whole tree.
struct WriteDir {
    fs::path dir;
    WriteDir() {
        dir = vorla_test::make_temp_dir("ofdw-write");
        fs::create_directories(dir);
    }
    ~WriteDir() {
        // With an error_code remove_all reports a failed delete instead of throwing. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Runs a shell command and returns what it printed on standard output, or an empty string if the
// pipe can't be opened. The exit status is dropped, so callers that need it append "echo rc=$?"
// and look for it in the text. Errors show up only when the command itself redirects them with
// 2>&1.
std::string run_cmd(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// Returns a copy of the open page's XML, or an empty string when no page has been begun. Tests
// clear content between calls so that a comparison sees just the latest object.
std::string page_content(const w::OfdWriter& wr) { return wr.current ? wr.current->content : std::string(); }

// Builds a run with one position for each character, given as the x and y of its origin in page
// millimetres with y on the baseline. Colour, weight and angle keep the defaults of TextRun, and
// tests change them on the result.
w::TextRun text_run(const std::u32string& s, std::vector<std::pair<double, double>> pos, double size) {
    w::TextRun t;
    t.family = "Test Sans";
    t.chars.assign(s.begin(), s.end());
    t.positions = std::move(pos);
    t.size = size;
    return t;
}

const unsigned char kPngBytes[] = {0x89,0x50,0x4e,0x47,0x0d,0x0a,0x1a,0x0a,0x00,0x00,0x00,0x0d,0x49,0x48,0x44,0x52,0x00,0x00,0x00,0x01,0x00,0x00,0x00,0x01,0x08,0x06,0x00,0x00,0x00,0x1f,0x15,0xc4,0x89,0x00,0x00,0x00,0x0d,0x49,0x44,0x41,0x54,0x78,0x9c,0x63,0xf8,0xcf,0xc0,0xf0,0x1f,0x00,0x05,0x00,0x01,0xff,0x89,0x99,0x3d,0x1d,0x00,0x00,0x00,0x00,0x49,0x45,0x4e,0x44,0xae,0x42,0x60,0x82};
// The length is passed because the data holds zero bytes. Built from a bare pointer, the string
// would end at the first of them.
const std::string kPng(reinterpret_cast<const char*>(kPngBytes), sizeof kPngBytes);

TEST(OfdWriteFormat, NumbersBoxesAndEscapes) {
    struct Case {
        double v;
        const char* text;
    };
    // Numbers are rounded to four decimals and trailing zeros are dropped. Whatever rounds to
    // nothing prints as "0" without a sign, so -0.00004 doesn't become "-0". NaN and infinity also
    // print as "0", which keeps words such as "nan" out of the XML, and large values are written
    // out without an exponent.
    const Case cases[] = {{3.14159265, "3.1416"}, {2.5, "2.5"},   {10, "10"}, {-3.00001, "-3"}, {0.00004, "0"},
                          {-0.00004, "0"},        {-0.0, "0"},    {std::nan(""), "0"},
                          {std::numeric_limits<double>::infinity(), "0"}, {1234.56789, "1234.5679"},
                          {0.00005, "0.0001"},    {1e20, "100000000000000000000"}, {-0.51, "-0.51"}};
    for (const auto& c : cases) EXPECT_EQ(w::fmt_mm(c.v), c.text) << c.v;
    // A negative width is written as 0, while the position and the height pass through unchanged.
    EXPECT_EQ(w::fmt_box(1, 2, -5, 3), "1 2 0 3");
    // A run is written as "g", its length and its value, so three advances of 5 become "g 3 5". A
    // value that stands alone is written plainly, as the 3.5 shows.
    EXPECT_EQ(w::delta_runs({5, 5, 5, 3.5}), "g 3 5 3.5");
    EXPECT_EQ(w::delta_runs({5, 3.5}), "5 3.5");
    // Runs are of the written numbers: values that print alike group, a run may end the list.
    const std::pair<std::vector<double>, const char*> runs[] = {
        {{}, ""},
        {{7}, "7"},
        {{5, 5.00001, 4.99999}, "g 3 5"},
        {{1, 2, 2, 3, 3, 3}, "1 g 2 2 g 3 3"},
        {{0.00001, -0.00002, 12.5, 12.5}, "g 2 0 g 2 12.5"},
        {{-0.51, -0.51, 0.51}, "g 2 -0.51 0.51"},
    };
    for (const auto& [adv, text] : runs) EXPECT_EQ(w::delta_runs(adv), text);
}

// An image's bytes are its key for sharing a resource, so a single changed byte, a shorter input
// or one zero byte against no bytes must each give another hash.
TEST(OfdWriteFormat, ImageKeysSeeEveryByte) {
    std::string a(100, 'x'), b = a;
    b[57] = 'y';
    EXPECT_EQ(w::siphash13(a), w::siphash13(std::string(100, 'x')));
    EXPECT_NE(w::siphash13(a), w::siphash13(b));
    EXPECT_NE(w::siphash13(a), w::siphash13(a.substr(0, 99)));
    EXPECT_NE(w::siphash13(""), w::siphash13(std::string(1, '\0')));
}

TEST(OfdWritePage, IdsPathsAndClips) {
    auto wr = w::new_writer("t");
    w::begin_page(wr, 210, 297);
    // Each page takes two IDs when it is begun, the page first and its layer second. The second
    // page therefore gets 3 and 4, and the first object drawn below gets 5.
    EXPECT_EQ(wr.current->page_id, 1u);
    EXPECT_EQ(wr.current->layer_id, 2u);
    w::begin_page(wr, 210, 297);
    EXPECT_EQ(wr.current->page_id, 3u);
    EXPECT_EQ(wr.current->layer_id, 4u);

    w::PathDraw p;
    p.stroke = std::make_pair(w::Rgb{255, 0, 0}, 1.0);
    p.elements = {w::MoveTo{10, 10}, w::LineTo{20, 10}};
    w::add_path(wr, p);
    // The box is the path's extent widened by half the line width plus 0.01: 10 - 0.5 - 0.01 =
    // 9.49, and the width is 10 + 1.02 = 11.02. Points are written relative to the box corner, so
    // x = 10 becomes 0.51 and x = 20 becomes 10.51.
    EXPECT_EQ(page_content(wr),
              "<ofd:PathObject ID=\"5\" Boundary=\"9.49 9.49 11.02 1.02\" LineWidth=\"1\"><ofd:StrokeColor "
              "Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0.51 0.51 L 10.51 0.51</ofd:AbbreviatedData></ofd:PathObject>");

    wr.current->content.clear();
    w::PathDraw f;
    f.fill = true;
    f.even_odd = true;
    f.elements = {w::MoveTo{0, 0}, w::LineTo{1, 0}, w::LineTo{1, 1}, w::Close{}};
    w::add_path(wr, f);
    // A path that is filled but not stroked has to say so with Stroke="false", and it carries no
    // line width.
    EXPECT_NE(page_content(wr).find("Stroke=\"false\" Fill=\"true\" Rule=\"Even-Odd\""), std::string::npos);
    EXPECT_EQ(page_content(wr).find("LineWidth"), std::string::npos);

    // One dash length: no pattern; two lengths 3 and 0: 3 0.001.
    wr.current->content.clear();
    p.dash = {3};
    w::add_path(wr, p);
    EXPECT_EQ(page_content(wr).find("DashPattern"), std::string::npos);
    wr.current->content.clear();
    p.dash = {3, 0};
    w::add_path(wr, p);
    EXPECT_NE(page_content(wr).find("DashPattern=\"3 0.001\""), std::string::npos);

    // Nothing drawable: no object and no ID used.
    uint32_t before = wr.next_id;
    // A path whose sole point isn't a finite number leaves nothing to draw, even with fill set.
    // The next one has a valid point but neither fill nor stroke. Both must return before an ID is
    // taken, which the comparison with before checks.
    w::PathDraw nan;
    nan.fill = true;
    nan.elements = {w::MoveTo{std::nan(""), 1}};
    w::add_path(wr, nan);
    w::PathDraw none;
    none.elements = {w::MoveTo{1, 1}};
    w::add_path(wr, none);
    // Touching the clip's edge draws nothing; inside the clip writes no clip.
    w::PathDraw c = f;
    // The clip is given as left, top, right and bottom. The square's box ends at 1.01, left of the
    // clip's start at 1.5, so the two share no area.
    c.clip = std::array<double, 4>{1.5, 0, 5, 5};
    w::add_path(wr, c);
    EXPECT_EQ(wr.next_id, before);
    wr.current->content.clear();
    // With its 0.01 margin the unit square's box runs from -0.01 to 1.01. This clip matches it
    // exactly, and a clip that cuts nothing off is left out of the XML.
    c.clip = std::array<double, 4>{-0.01, -0.01, 1.01, 1.01};
    w::add_path(wr, c);
    EXPECT_EQ(page_content(wr).find("ofd:Clips"), std::string::npos);
    wr.current->content.clear();
    // Now the clip cuts through the square. Its corners are written relative to the object's box,
    // which starts at -0.01, so the left edge 0.5 becomes 0.51 and the right edge 5 becomes 5.01.
    c.clip = std::array<double, 4>{0.5, 0, 5, 5};
    w::add_path(wr, c);
    EXPECT_NE(page_content(wr).find("<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path Boundary=\"0 0 1.02 1.02\">"
                                    "<ofd:AbbreviatedData>M 0.51 0.01 L 5.01 0.01 L 5.01 5.01 L 0.51 5.01 C"),
              std::string::npos)
        << page_content(wr);
}

TEST(OfdWritePage, TextRuns) {
    auto wr = w::new_writer("t");
    w::begin_page(wr, 210, 297);
    w::add_text(wr, text_run(U"ABCD", {{0, 20}, {5, 20}, {10, 20}, {15, 20}}, 5));
    // Page and layer hold IDs 1 and 2, the font takes 3 on first use and the text object 4. The
    // box starts at (-1, 15), so the first origin (0, 20) is written as X = 0 + 1 = 1 and Y = 20 -
    // 15 = 5. Four characters have three advances, hence "g 3 5".
    EXPECT_EQ(page_content(wr),
              "<ofd:TextObject ID=\"4\" Boundary=\"-1 15 22 6.5\" Font=\"3\" Size=\"5\"><ofd:TextCode X=\"1\" Y=\"5\" "
              "DeltaX=\"g 3 5\">ABCD</ofd:TextCode></ofd:TextObject>");
    wr.current->content.clear();
    auto rot = text_run(U"中", {{30, 40}}, 5);
    // A turned run gets a square box centred on its origin: 30 wide around (30, 40) puts the
    // corner at (15, 25). The CTM then moves the text to (15, 15) inside that box, so X and Y stay
    // 0. Its first two numbers, 0 and -1, send the text up the page, as y grows downwards.
    rot.angle = 90;
    w::add_text(wr, rot);
    EXPECT_EQ(page_content(wr),
              "<ofd:TextObject ID=\"5\" Boundary=\"15 25 30 30\" Font=\"3\" Size=\"5\" CTM=\"0 -1 1 0 15 15\">"
              "<ofd:TextCode X=\"0\" Y=\"0\">中</ofd:TextCode></ofd:TextObject>");

    // White space around a run is cut; a blank run registers nothing.
    wr.current->content.clear();
    auto spaced = text_run(U" 你好 ", {{0, 10}, {4, 10}, {8, 10}, {12, 10}}, 4);
    spaced.family = "Other";
    spaced.color = {255, 0, 0};
    spaced.bold = true;
    w::add_text(wr, spaced);
    EXPECT_NE(page_content(wr).find(">你好</ofd:TextCode>"), std::string::npos);
    EXPECT_NE(page_content(wr).find("Weight=\"700\""), std::string::npos);
    EXPECT_NE(page_content(wr).find("<ofd:FillColor Value=\"255 0 0\"/>"), std::string::npos);
    size_t fonts = wr.fonts.size();
    uint32_t next = wr.next_id;
    // Spaces alone must return before the font is looked up. Otherwise the package would list a
    // font, here "Blank", that no text uses, and an ID would be spent on it.
    auto blank = text_run(U"   ", {{0, 0}, {1, 0}, {2, 0}}, 4);
    blank.family = "Blank";
    w::add_text(wr, blank);
    EXPECT_EQ(wr.fonts.size(), fonts);
    EXPECT_EQ(wr.next_id, next);
    // Same key reuses the resource; bold makes a second one.
    w::add_text(wr, text_run(U"E", {{0, 0}}, 3));
    auto bold = text_run(U"E", {{0, 0}}, 3);
    bold.bold = true;
    w::add_text(wr, bold);
    // The three fonts are plain "Test Sans", bold "Other" and bold "Test Sans". The plain "E" adds
    // none, because its size isn't part of the key.
    EXPECT_EQ(wr.fonts.size(), 3u);
}

TEST(OfdWritePage, ImagesShareOneResource) {
    auto wr = w::new_writer("t");
    w::begin_page(wr, 100, 100);
    // The six numbers are a matrix that maps the unit square onto the page: 20 wide, 10 high,
    // moved to (5, 5). The move goes into the Boundary, which is why the CTM expected below ends
    // in 0 0.
    w::ImageDraw img{kPng, "png", {20, 0, 0, 10, 5, 5}, 255};
    w::add_image(wr, img);
    w::add_image(wr, img);
    ASSERT_EQ(wr.images.size(), 1u);
    // The first call takes 3 for the resource and 4 for the object. The second finds the same
    // bytes, reuses 3 and takes only 5 for its object.
    EXPECT_EQ(wr.images[0].id, 3u);
    EXPECT_NE(page_content(wr).find("<ofd:ImageObject ID=\"4\" Boundary=\"5 5 20 10\" CTM=\"20 0 0 10 0 0\" ResourceID=\"3\"/>"
                                    "<ofd:ImageObject ID=\"5\""),
              std::string::npos);
    uint32_t next = wr.next_id;
    // This matrix has the determinant 0 * 1 - 1 * 0 = 0, so it squeezes the image into a line. The
    // bytes are still registered and use one ID, but no object is written, hence next + 1 rather
    // than next + 2.
    w::ImageDraw flat{"\xFF\xD8\xFF\xD9", "jpg", {0, 1, 0, 1, 0, 0}, 255};
    w::add_image(wr, flat);
    EXPECT_EQ(wr.images.size(), 2u);
    EXPECT_EQ(wr.next_id, next + 1);
}

TEST(OfdWritePackage, NoPageFailsWithoutAFile) {
    WriteDir d;
    auto r = w::finish(w::new_writer("t"), d.dir / "a.ofd");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "OFD 至少需要一页");
    // The page check comes before any file is opened, or at least leaves none behind: neither the
    // target nor a partial file may remain.
    EXPECT_TRUE(fs::is_empty(d.dir));
}

TEST(OfdWritePackage, OutlineActionsAndLimits) {
    std::vector<w::PageRecord> pages(1);
    pages[0].width = 210;
    pages[0].height = 297;
    pages[0].page_id = 1;
    // Page targets count from 0, so index 1 lies past the single page and gives no action. For a
    // valid index the XML carries the page's own ID, and the point is limited to the page: -5
    // becomes 0 and 1000 becomes the height 297.
    EXPECT_FALSE(w::action_xml(w::PageTarget{1, 0, 0}, pages));
    EXPECT_EQ(*w::action_xml(w::PageTarget{0, -5, 1000}, pages),
              "<ofd:Goto><ofd:Dest Type=\"XYZ\" PageID=\"1\" Left=\"0\" Top=\"297\"/></ofd:Goto>");
    // 40 levels deep: 32 written.
    w::OutlineEntry root{std::nullopt, "L", {}};
    w::OutlineEntry* at = &root;
    for (int i = 1; i < 40; ++i) {
        at->children.push_back({std::nullopt, "L", {}});
        // Each level gets exactly one child, so the vector that at points into doesn't grow again
        // and the pointer stays valid. A second push_back to the same children could move them.
        at = &at->children.back();
    }
    std::string out;
    // The budget is passed by reference and limits the number of entries written by the call as a
    // whole. It has to be set again before the second call, and out has to be cleared, as the XML
    // is appended to it.
    uint32_t budget = 10000;
    w::outline_xml({root}, pages, 0, budget, out);
    size_t count = 0;
    for (size_t p = out.find("<ofd:OutlineElem"); p != std::string::npos; p = out.find("<ofd:OutlineElem", p + 1)) ++count;
    EXPECT_EQ(count, 32u);
    // One entry more than the budget, all aimed at page 5, which doesn't exist. An entry with a
    // bad target keeps its title and loses only its action, so 10000 elements come out and no
    // ofd:Actions.
    std::vector<w::OutlineEntry> many(10001, w::OutlineEntry{w::PageTarget{5, 0, 0}, "x", {}});
    out.clear();
    budget = 10000;
    w::outline_xml(many, pages, 0, budget, out);
    count = 0;
    for (size_t p = out.find("<ofd:OutlineElem"); p != std::string::npos; p = out.find("<ofd:OutlineElem", p + 1)) ++count;
    EXPECT_EQ(count, 10000u);
    EXPECT_EQ(out.find("ofd:Actions"), std::string::npos);
}

// A document with CJK and Latin text, a rotated run, dashed and clipped paths,
// images, links and an outline, fonts embedded from a font the test makes.
TEST(OfdWritePackage, FullDocumentReadsBack) {
    WriteDir d;
    ofdw_fonts::FaceRecipe spec;
    spec.families = {"Test Song"};
    spec.cmap = {{U'中', 1}, {U'文', 2}, {U'A', 3}, {U'b', 4}};
    fs::create_directories(d.dir / "fonts");
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before build_font_index reads the folder.
        std::ofstream(d.dir / "fonts" / "song.ttf", std::ios::binary) << ofdw_fonts::make_face(spec);
    }
    auto index = telka_desktop_lib::store::ofd::fontembed::build_font_index({d.dir / "fonts"});
    ASSERT_EQ(index.size(), 1u);

    auto wr = w::new_writer("墨衡文枢");
    wr.embed_fonts_enabled = true;
    // The writer keeps only a pointer, so index must outlive the call to finish, where the fonts
    // are embedded.
    wr.font_index = &index;
    w::begin_page(wr, 210, 297);
    auto t = text_run(U"中文Ab", {{20, 30}, {25, 30}, {30, 30}, {32.5, 30}}, 5);
    t.family = "Test Song";
    w::add_text(wr, t);
    auto rot = text_run(U"文", {{100, 100}}, 5);
    rot.family = "Test Song";
    rot.angle = 90;
    w::add_text(wr, rot);
    auto missing = text_run(U"x", {{50, 50}}, 5);
    missing.family = "Nowhere Font";
    w::add_text(wr, missing);
    w::PathDraw dashed;
    dashed.stroke = std::make_pair(w::Rgb{0, 0, 255}, 0.5);
    dashed.dash = {2, 1};
    dashed.elements = {w::MoveTo{10, 200}, w::LineTo{100, 200}};
    dashed.clip = std::array<double, 4>{0, 0, 50, 297};
    w::add_path(wr, dashed);
    w::add_image(wr, {kPng, "png", {20, 0, 0, 10, 20, 220}, 255});
    w::add_image(wr, {"\xFF\xD8\xFF\xD9", "jpg", {10, 0, 0, 10, 60, 220}, 128});
    wr.current->links.push_back({10, 10, 50, 20, w::UriTarget{"https://example.com/?a=1&b=2"}});
    w::begin_page(wr, 297, 210);
    wr.current->links.push_back({10, 10, 50, 20, w::PageTarget{0, 0, 0}});
    auto second = text_run(U"文", {{10, 20}}, 5);
    second.family = "Test Song";
    w::add_text(wr, second);
    wr.outline = {{w::PageTarget{0, 0, 0}, "第一章 <总则>", {{w::PageTarget{1, 5, 5}, "1.1", {}}}}};
    // Read before finish, because the writer is moved away there. It must equal MaxUnitID in
    // Document.xml, so finish may not hand out further IDs.
    uint32_t max_id = wr.next_id - 1;
    fs::path target = d.dir / "标书.ofd";
    auto rep = w::finish(std::move(wr), target);
    ASSERT_TRUE(rep.ok()) << rep.error();
    ASSERT_EQ(rep->fonts.size(), 2u);
    // The report doesn't follow the order of first use: "Test Song" was used first, yet the font
    // that couldn't be found is listed before it.
    EXPECT_EQ(rep->fonts[0].label, "Nowhere Font");
    EXPECT_EQ(rep->fonts[0].detail, "本机没有这款字体");
    EXPECT_TRUE(rep->fonts[1].embedded);
    // Five glyphs are the four different characters 中, 文, A and b plus glyph 0, which a TrueType
    // font must have. 文 occurs in three runs on two pages and is counted once.
    EXPECT_EQ(rep->fonts[1].detail.rfind("5 个字形，", 0), 0u) << rep->fonts[1].detail;
    EXPECT_FALSE(fs::exists(d.dir / "标书.ofd.part"));

    // Entry order, Deflate and the fixed date.
    std::string listing = run_cmd("zipinfo -l '" + target.string() + "' 2>&1");
    if (!listing.empty()) {
        std::vector<std::string> names;
        size_t pos = 0;
        const char* order[] = {"OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml",
                               "Doc_0/Pages/Page_0/Content.xml", "Doc_0/Pages/Page_1/Content.xml",
                               "Doc_0/Res/image_9.png", "Doc_0/Res/image_11.jpg", "Doc_0/Res/font_3.ttf"};
        for (const char* n : order) {
            // The search goes on from the previous match, so a name that is present but out of
            // order fails too. The numbers in the resource names are IDs: 3 for the font, 9 and 11
            // for the images, with 10 taken by the first image's object.
            size_t at = listing.find(n, pos);
            EXPECT_NE(at, std::string::npos) << n << "\n" << listing;
            if (at != std::string::npos) pos = at;
        }
        EXPECT_NE(listing.find("defN 80-Jan-01 00:00"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("stor "), std::string::npos);
        // Unpacks into a fresh folder x, which the checks below read from, and parses every XML
        // file. xmllint prints nothing for well-formed input, so any text besides "rc=0" is a
        // failure.
        std::string bad = run_cmd("cd '" + d.dir.string() + "' && rm -rf x && mkdir x && cd x && unzip -q ../标书.ofd && "
                                  "find . -name '*.xml' -exec xmllint --noout {} + 2>&1; echo rc=$?");
        EXPECT_EQ(bad, "rc=0\n");
        std::string doc_xml = run_cmd("cat '" + d.dir.string() + "/x/Doc_0/Document.xml'");
        EXPECT_NE(doc_xml.find("<ofd:MaxUnitID>" + std::to_string(max_id) + "</ofd:MaxUnitID>"), std::string::npos);
        EXPECT_NE(doc_xml.find("<ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox>"), std::string::npos);
        EXPECT_NE(doc_xml.find("Title=\"第一章 &lt;总则&gt;\""), std::string::npos);
        std::string res = run_cmd("cat '" + d.dir.string() + "/x/Doc_0/PublicRes.xml'");
        EXPECT_NE(res.find("<ofd:FontFile>font_3.ttf</ofd:FontFile>"), std::string::npos) << res;
        std::string mm = run_cmd("cat '" + d.dir.string() + "/x/Doc_0/DocumentRes.xml'");
        EXPECT_NE(mm.find("Format=\"JPEG\"><ofd:MediaFile>image_11.jpg"), std::string::npos) << mm;
        // The command prints a path only if the tool is installed, so machines without it skip
        // this check.
        if (!run_cmd("command -v ots-sanitize").empty()) {
            std::string ots = run_cmd("ots-sanitize '" + d.dir.string() + "/x/Doc_0/Res/font_3.ttf' /dev/null 2>&1; echo rc=$?");
            EXPECT_NE(ots.find("rc=0\n"), std::string::npos) << ots;
            EXPECT_EQ(ots.find("ERROR"), std::string::npos) << ots;
        }
    }

    // Our own reader reads the package back.
    auto doc = od::load_document(target, 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_EQ(doc->pages.size(), 2u);
    EXPECT_EQ(doc->creator, "墨衡文枢");
    auto c0 = op::load_page(*doc, doc->pages[0]);
    ASSERT_TRUE(c0.ok()) << c0.error();
    std::string text = telka_desktop_lib::store::ofd::content_text(*c0);
    // Spaces and line breaks are removed because the reader may put them between runs, and the
    // test is about the characters alone.
    text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '\n'; }), text.end());
    EXPECT_NE(text.find("中文Ab"), std::string::npos) << text;
    EXPECT_NE(text.find("文"), std::string::npos);
    EXPECT_EQ(c0->images.size(), 2u);
    EXPECT_EQ(c0->paths.size(), 1u);
    ASSERT_FALSE(c0->texts.empty());
    // The reader must give back page coordinates, with the box corner and the X and Y inside it
    // added together again, so the first run is at (20, 30) as it was drawn.
    EXPECT_NEAR(c0->texts[0].x, 20, 0.01);
    EXPECT_NEAR(c0->texts[0].y, 30, 0.01);
    auto c1 = op::load_page(*doc, doc->pages[1]);
    ASSERT_TRUE(c1.ok());
    EXPECT_NEAR(c1->width, 297, 1e-9);
}

TEST(OfdWritePackage, FontBytesHeldInMemoryAreEmbeddedWithoutRereading) {
    WriteDir d;
    ofdw_fonts::FaceRecipe spec;
    spec.families = {"Test Song"};
    spec.cmap = {{U'中', 1}, {U'文', 2}};
    fs::create_directories(d.dir / "fonts");
    fs::path file = d.dir / "fonts" / "song.ttf";
    auto bytes = std::make_shared<const std::string>(ofdw_fonts::make_face(spec));
    std::ofstream(file, std::ios::binary) << *bytes;
    auto index = telka_desktop_lib::store::ofd::fontembed::build_font_index({d.dir / "fonts"});
    ASSERT_EQ(index.size(), 1u);
    // The index was built while the file existed and still holds its path. From here on the path
    // serves only as the key under which the writer looks for bytes in memory.
    fs::remove(file);  // only the bytes in memory are left
    struct Case {
        bool held;
        bool embedded;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        auto wr = w::new_writer("墨衡文枢");
        wr.embed_fonts_enabled = true;
        wr.font_index = &index;
        // A view of the bytes in memory (they outlive the writer).
        if (c.held) wr.font_files[index[0].font_path.string()] = std::make_shared<const std::string_view>(*bytes);
        w::begin_page(wr, 210, 297);
        auto t = text_run(U"中文", {{20, 30}, {25, 30}}, 5);
        t.family = "Test Song";
        w::add_text(wr, t);
        auto rep = w::finish(std::move(wr), d.dir / (c.held ? "held.ofd" : "reread.ofd"));
        // A font that can't be read doesn't fail the export. The package is written without it,
        // and the report gives the reason.
        ASSERT_TRUE(rep.ok()) << rep.error();
        ASSERT_EQ(rep->fonts.size(), 1u);
        EXPECT_EQ(rep->fonts[0].embedded, c.embedded) << rep->fonts[0].detail;
        if (!c.embedded) EXPECT_EQ(rep->fonts[0].detail.rfind("读取字体文件失败", 0), 0u) << rep->fonts[0].detail;
    }
}

// A family whose installed face has CFF outlines (the Noto CJK fonts of many
// Linux systems) is embedded with the glyphs of a TrueType face of its kind,
// and the report names the substitution: the file shows another typeface
// than the Word and PDF of the same text.
TEST(OfdWritePackage, ACffFaceIsStoodInForAndTheSubstitutionNamed) {
    WriteDir d;
    namespace fe = telka_desktop_lib::store::ofd::fontembed;
    ofdw_fonts::FaceRecipe cff;
    cff.families = {"Test Sans CJK SC"};
    cff.glyf = false;
    cff.cmap = {{U'中', 1}, {U'文', 2}};
    ofdw_fonts::FaceRecipe hei;
    hei.families = {"WenQuanYi Zen Hei Mono"};
    // This face covers both characters of the run, whereas "Test Song" below has only 中 and
    // couldn't draw 文.
    hei.cmap = {{U'中', 1}, {U'文', 2}};
    ofdw_fonts::FaceRecipe song;
    song.families = {"Test Song"};
    song.cmap = {{U'中', 1}};
    fs::create_directories(d.dir / "fonts");
    std::ofstream(d.dir / "fonts" / "sans-cjk.otf", std::ios::binary) << ofdw_fonts::make_face(cff);
    std::ofstream(d.dir / "fonts" / "zenhei.ttf", std::ios::binary) << ofdw_fonts::make_face(hei);
    std::ofstream(d.dir / "fonts" / "song.ttf", std::ios::binary) << ofdw_fonts::make_face(song);
    auto index = fe::build_font_index({d.dir / "fonts"});
    // The CFF face is indexed like the others. That is how the report can tell a font that is
    // installed but can't be embedded from one that isn't there.
    ASSERT_EQ(index.size(), 3u);

    auto wr = w::new_writer("墨衡文枢");
    wr.embed_fonts_enabled = true;
    wr.font_index = &index;
    w::begin_page(wr, 210, 297);
    auto t = text_run(U"中文", {{20, 30}, {25, 30}}, 5);
    t.family = "Test Sans CJK SC";
    w::add_text(wr, t);
    auto plain = text_run(U"中", {{20, 60}}, 5);
    plain.family = "Test Song";
    w::add_text(wr, plain);
    auto rep = w::finish(std::move(wr), d.dir / "sub.ofd");
    ASSERT_TRUE(rep.ok()) << rep.error();
    ASSERT_EQ(rep->fonts.size(), 2u);
    EXPECT_TRUE(rep->fonts[0].embedded) << rep->fonts[0].detail;
    EXPECT_EQ(rep->fonts[0].label, "Test Sans CJK SC");
    EXPECT_EQ(rep->fonts[0].stand_in, "zenhei.ttf");
    EXPECT_TRUE(rep->fonts[1].embedded);
    EXPECT_EQ(rep->fonts[1].stand_in, "");
    EXPECT_TRUE(fe::unembedded_notes(rep->fonts).empty());
    auto notes = fe::substitution_notes(rep->fonts);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "字体已替换：Test Sans CJK SC 在本机是 CFF 轮廓字体，无法嵌入，OFD 里改嵌 zenhei.ttf 的字形，"
                        "字样与 Word、PDF 不同（字的位置不变）");
}

TEST(OfdWritePackage, FailedMoveLeavesTheTargetAndNoPart) {
    WriteDir d;
    fs::path target = d.dir / "a.ofd";
    fs::create_directories(target / "inner");  // a non-empty folder cannot be replaced by a file
    auto wr = w::new_writer("t");
    w::begin_page(wr, 10, 10);
    // The package is written to a partial file first and then moved to the target. When the move
    // fails, the partial file must be removed and the folder in its place left as it was.
    auto r = w::finish(std::move(wr), target);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("写入 OFD 失败（目标文件可能正被占用）：", 0), 0u) << r.error();
    EXPECT_FALSE(fs::exists(d.dir / "a.ofd.part"));
    EXPECT_TRUE(fs::is_directory(target / "inner"));
}

TEST(OfdWritePackage, TwoWritersOfOneTargetUseTheirOwnPart) {
    WriteDir d;
    fs::path target = d.dir / "a.ofd";
    // A part left by another writer is neither reused nor removed.
    { std::ofstream(d.dir / "a.ofd.part") << "other"; }
    auto wr = w::new_writer("t");
    w::begin_page(wr, 10, 10);
    auto r = w::finish(std::move(wr), target);
    ASSERT_TRUE(r.ok()) << r.error();
    // Finish succeeds although the usual partial name is taken, so it has to pick another name for
    // its own. The old content "other" shows that the existing file was not written to.
    EXPECT_TRUE(fs::exists(target));
    std::ifstream in(d.dir / "a.ofd.part");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(s, "other");
}

}  // namespace
