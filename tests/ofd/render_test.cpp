/*
 * Checks the OFD drawing code from path strings and draw parameters up to whole pages, PDF output
 * and the page viewer. The helpers build XML for a page and its resources, zip them into a
 * one-page document in a temporary directory, and read single pixels back from the drawn image.
 * Most cases follow the same path: write the package, load it with load_document, draw with
 * render_page, then compare pixels with the counters in RenderStats. The counters tell a picture
 * or character that was skipped from one that was drawn in the wrong place. Other cases use the
 * fixture documents, or feed damaged and oversized input that must end in an error or a bounded
 * result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_reader.hpp"
#include "store/reading/ofd_render.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
using namespace telka_desktop_lib::store::ofd;
using namespace ofd_test;

namespace render_t {

// A scratch directory that lives as long as the test. The member initialiser picks the path before
// the constructor body creates it, and the destructor uses the error_code overload so that a
// failed removal cannot throw out of it. Declare it first in a test, so that it is destroyed after
// the objects that use its files.
struct Dir {
    fs::path dir = vorla_test::make_temp_dir("vorla-ofd-render");
    Dir() { fs::create_directories(dir); }
    ~Dir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Writes parsed path operations as one line, so that a whole path can be compared with a literal.
// Operations are separated by single spaces, and an empty path gives an empty string.
std::string ops_text(const std::vector<render::PathOp>& ops) {
    std::string s;
    char buf[192];
    for (const auto& op : ops) {
        if (!s.empty()) s += ' ';
        switch (op.kind) {
            case render::PathOp::Move: std::snprintf(buf, sizeof buf, "M%g,%g", op.v[0], op.v[1]); break;
            case render::PathOp::Line: std::snprintf(buf, sizeof buf, "L%g,%g", op.v[0], op.v[1]); break;
            case render::PathOp::Cubic:
                // Four significant digits keep computed control points comparable: 20/3 prints as
                // 6.667 and 40/3 as 13.33.
                std::snprintf(buf, sizeof buf, "C%.4g,%.4g,%.4g,%.4g,%.4g,%.4g", op.v[0], op.v[1], op.v[2], op.v[3],
                              op.v[4], op.v[5]);
                break;
            case render::PathOp::Close: std::snprintf(buf, sizeof buf, "Z"); break;
        }
        s += buf;
    }
    return s;
}

// Encodes RGBA bytes as an in-memory PNG. The vector must hold w * h * 4 bytes, because the row
// stride passed is w * 4 with no padding. The callback appends to the string handed over as
// context, so `out` has to stay alive during the call.
std::string png_of(int w, int h, const std::vector<uint8_t>& rgba) {
    std::string out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// Channels are ints, not bytes, so that the differences taken in near() can go negative instead of
// wrapping.
struct Px {
    int r, g, b;
};

// Reads the pixel under a point given in page millimetres. px_per_mm must be the value the page
// was drawn with, and the point must lie on the page, since nothing checks the index. With 4
// pixels per mm and a width of 400, (45, 20) becomes column 180, row 80, and byte offset (80 * 400
// + 180) * 4 = 128720. The fourth byte is left out.
Px pixel(const reading::Image& img, double x_mm, double y_mm, double px_per_mm) {
    auto x = static_cast<uint32_t>(x_mm * px_per_mm), y = static_cast<uint32_t>(y_mm * px_per_mm);
    const uint8_t* p = img.pixels.data() + (static_cast<size_t>(y) * img.width + x) * 4;
    return {p[0], p[1], p[2]};
}

// Each channel may differ by up to tol, inclusive. Antialiasing, resampling and JPEG loss shift
// values by a few steps, so callers widen tol where a picture is involved.
bool near(Px a, Px b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Wraps graphic objects in a page with one layer. The area is x, y, width and height in
// millimetres, so the default page is 100 × 60 mm. The layer takes ID 2, which is why the objects
// in the tests are numbered from 3.
std::string page_of(const std::string& objects, const std::string& area = "0 0 100 60") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Page xmlns:ofd="http://www.ofdspec.org/2016"><ofd:Area><ofd:PhysicalBox>)" +
           area + R"(</ofd:PhysicalBox></ofd:Area><ofd:Content><ofd:Layer ID="2">)" + objects +
           "</ofd:Layer></ofd:Content></ofd:Page>";
}

// BaseLoc="Res" makes media file names relative to that folder: a MediaFile of pic.png is looked
// up as Doc_0/Res/pic.png, the name under which tests must add the part.
std::string res_xml(const std::string& groups) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res">)" +
           groups + "</ofd:Res>";
}

// A one-page document with its own resources file and any extra parts.
fs::path write_doc(const fs::path& dir, const std::string& name, const std::string& page, const std::string& res,
                   std::vector<Part> extra = {}) {
    // The part names have to agree with the references between them: Document.xml names
    // PublicRes.xml relative to its own folder, Doc_0. An empty `res` still yields a well-formed
    // resources file without entries.
    std::vector<Part> parts{{"OFD.xml", ofd_xml()},
                            {"Doc_0/Document.xml", document_xml(1, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
                            {"Doc_0/PublicRes.xml", res_xml(res)},
                            {"Doc_0/Pages/Page_0/Content.xml", page}};
    // `extra` was taken by value, so its parts, which may hold whole pictures, can be moved
    // instead of copied.
    for (auto& p : extra) parts.push_back(std::move(p));
    fs::path out = dir / name;
    write_zip(out, parts);
    return out;
}

// Scale (pixels per point) that gives `px_per_mm` pixels per millimetre.
double scale_for(double px_per_mm) { return px_per_mm * 25.4 / 72.0; }

}  // namespace render_t

using namespace render_t;

// Pins the reading of abbreviated path data, including malformed input, which yields fewer
// operations and never an error.
TEST(OfdPathData, ReadsCommandsGroupsAndArcs) {
    struct Case {
        const char* text;
        const char* ops;
    };
    // Extra pairs after M continue as lines, and C closes the figure. The malformed rows fit
    // operands being taken by count: in "L 1 M 2 3" the L uses up "1" and "M", and the pair 2 3
    // then repeats the L. A comma does not separate numbers, so "10,20" spoils its M. An arc back
    // to its own start draws nothing, and one with a zero radius becomes a line. Q is raised to a
    // cubic: its first control point is 2/3 of the way from (0, 0) to (10, 10), which is (6.667,
    // 6.667).
    const Case cases[] = {
        {"M 10 10 20 20 30 30", "M10,10 L20,20 L30,30"},
        {"S 0 0 L 10 0 10 10 C", "M0,0 L10,0 L10,10 Z"},
        {"", ""},
        {"   ", ""},
        {"5 5 M 1 1", "M1,1"},
        {"M 10,20 30 40", ""},
        {"L 1 M 2 3", "L2,3"},
        {"M 0 0 L 10 10 12", "M0,0 L10,10"},
        {"M 0 0 A 5 5 0 0 1 0 0", "M0,0"},
        {"M 0 0 A 0 5 0 0 1 10 0", "M0,0 L10,0"},
        {"M 0 0 Q 10 10 20 0", "M0,0 C6.667,6.667,13.33,6.667,20,0"},
        {"M 0 0 B 1 2 3 4 5 6 Z", "M0,0 C1,2,3,4,5,6 Z"},
        {"M .5 -.5 L +1 2e1", "M0.5,-0.5 L1,20"},
        {"x 1 2 M 3 4", "M3,4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ops_text(render::parse_abbreviated_path(c.text)), c.ops);
    }
    // Half a circle of radius 5: two curves ending at (10, 0); three quarters: three.
    auto half = render::parse_abbreviated_path("M 0 0 A 5 5 0 0 1 10 0");
    // One move and two curves, so index 2 is the last curve. In a Cubic, v[4] and v[5] hold the
    // end point, after the two control points.
    ASSERT_EQ(half.size(), 3u);
    EXPECT_EQ(half[1].kind, render::PathOp::Cubic);
    EXPECT_NEAR(half[2].v[4], 10, 1e-9);
    EXPECT_NEAR(half[2].v[5], 0, 1e-9);
    // From (5, 0) to (0, 5) with the large-arc flag set, the arc covers 270 degrees around (5, 5).
    // That takes three curves of 90 degrees, four operations with the move.
    auto three = render::parse_abbreviated_path("M 5 0 A 5 5 0 1 1 0 5");
    EXPECT_EQ(three.size(), 4u);
    // Radii too small for the chord are scaled up; the arc still ends at its point.
    auto small = render::parse_abbreviated_path("M 0 0 A 1 1 0 0 1 10 0");
    // The chord is 10 long, so a radius of 1 must grow to at least 5 to span it. The size is
    // asserted first because back() on an empty vector is undefined.
    ASSERT_GE(small.size(), 2u);
    EXPECT_NEAR(small.back().v[4], 10, 1e-9);
    std::string many;
    // More moves than the parser keeps. The result has to be exactly kMaxPathElements long: the
    // excess is dropped, and the path read so far is kept.
    for (int i = 0; i < 400010; ++i) many += "M 1 1\n";
    EXPECT_EQ(render::parse_abbreviated_path(many).size(), render::kMaxPathElements);
}

// Checks how a colour element and a chain of draw parameters turn into the values used for
// drawing, and what stands in for a missing or unreadable value.
TEST(OfdDrawParams, ColoursChainsAndFallbacks) {
    Dir d;
    // Colour spaces 20 to 23 cover grey, CMYK, one bit per component and a palette. Draw parameter
    // 31 builds on 30, 32 refers to itself, and 33 and 34 refer to each other, so the last two
    // chains have no natural end.
    std::string res =
        R"(<ofd:ColorSpaces><ofd:ColorSpace ID="20" Type="gray"/><ofd:ColorSpace ID="21" Type="CMYK"/>)"
        R"(<ofd:ColorSpace ID="22" BitsPerComponent="1"/><ofd:ColorSpace ID="23"><ofd:Palette><ofd:CV>255 0 0</ofd:CV><ofd:CV>0 255 0</ofd:CV><ofd:CV>0 0 255</ofd:CV></ofd:Palette></ofd:ColorSpace></ofd:ColorSpaces>)"
        R"(<ofd:DrawParams><ofd:DrawParam ID="30" LineWidth="2"><ofd:FillColor Value="0 0 255"/></ofd:DrawParam>)"
        R"(<ofd:DrawParam ID="31" Relative="30" LineWidth="3"/><ofd:DrawParam ID="32" Relative="32" LineWidth="4"/>)"
        R"(<ofd:DrawParam ID="33" Relative="34"/><ofd:DrawParam ID="34" Relative="33" Join="Round"/></ofd:DrawParams>)";
    auto path = write_doc(d.dir, "c.ofd", page_of(""), res);
    auto doc = doc::load_document(path, 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    // Resolves one colour element and prints red, green, blue and alpha scaled from 0..1 to
    // 0..255, or "none" when no colour results. The fragments carry no ofd: prefix, unlike the
    // resources, so the lookup has to go by local names.
    auto color = [&](const std::string& x) {
        auto e = pkg::parse_xml(x);
        EXPECT_TRUE(e.ok());
        auto c = render::resolve_color(*doc, e->get());
        return c ? std::to_string(std::lround(c->r * 255)) + " " + std::to_string(std::lround(c->g * 255)) + " " +
                       std::to_string(std::lround(c->b * 255)) + " " + std::to_string(std::lround(c->a * 255))
                 : std::string("none");
    };
    EXPECT_EQ(color(R"(<FillColor Value="255 0 0"/>)"), "255 0 0 255");
    // Components are on a 0 to 255 scale, so a 1 is almost black and is not taken as a full
    // fraction.
    EXPECT_EQ(color(R"(<FillColor Value="1 0 0"/>)"), "1 0 0 255");
    EXPECT_EQ(color(R"(<FillColor Value="#FF #80 #00"/>)"), "255 128 0 255");
    // A lone # supplies no component, so 255 becomes the red value and the two missing components
    // count as 0.
    EXPECT_EQ(color(R"(<FillColor Value="# 255"/>)"), "255 0 0 255");
    EXPECT_EQ(color(R"(<FillColor Value="128" ColorSpace="20"/>)"), "128 128 128 255");
    // Without a Value all components are 0, which in CMYK means no ink and therefore white, where
    // in RGB it means black.
    EXPECT_EQ(color(R"(<FillColor ColorSpace="21"/>)"), "255 255 255 255");
    EXPECT_EQ(color(R"(<FillColor Value="0 0 0 255" ColorSpace="21"/>)"), "0 0 0 255");
    // With one bit per component the maximum is 1, so 1 maps to 255. The 7 is out of range and is
    // held to that maximum.
    EXPECT_EQ(color(R"(<FillColor Value="1 0 7" ColorSpace="22"/>)"), "255 0 255 255");
    EXPECT_EQ(color(R"(<FillColor Index="2" ColorSpace="23"/>)"), "0 0 255 255");
    // The palette has three entries, so index 5 finds none and the colour falls back to black. In
    // the next check Value wins over Index when both are given.
    EXPECT_EQ(color(R"(<FillColor Index="5" ColorSpace="23"/>)"), "0 0 0 255");
    EXPECT_EQ(color(R"(<FillColor Value="0 255 0" Index="0" ColorSpace="23"/>)"), "0 255 0 255");
    EXPECT_EQ(color(R"(<FillColor Alpha="128"/>)"), "0 0 0 128");
    // A gradient is reduced to one flat colour: red and blue give (255 + 0) / 2 = 127.5 in each of
    // the two channels, which rounds to 128. A gradient without segments gives no colour at all,
    // while a pattern is replaced by mid grey.
    EXPECT_EQ(color(R"(<FillColor><AxialShd><Segment><Color Value="255 0 0"/></Segment><Segment><Color Value="0 0 255"/></Segment></AxialShd></FillColor>)"),
              "128 0 128 255");
    EXPECT_EQ(color(R"(<FillColor><AxialShd/></FillColor>)"), "none");
    EXPECT_EQ(color(R"(<FillColor><Pattern/></FillColor>)"), "128 128 128 255");

    // Resolves the draw state of one object. `inherited` is the ID of a draw parameter handed down
    // from outside the object, and nullopt means there is none.
    auto state = [&](const std::string& x, std::optional<std::string> inherited = std::nullopt) {
        auto e = pkg::parse_xml(x);
        EXPECT_TRUE(e.ok());
        return render::resolve_draw_state(*doc, **e, inherited);
    };
    auto plain = state("<PathObject/>");
    // The defaults when neither the object nor a draw parameter says anything: a thin line and no
    // dash. Miter limit, fill and stroke stay unset, so a caller can still tell "not given" from a
    // value.
    EXPECT_DOUBLE_EQ(plain.line_width, 0.353);
    EXPECT_FALSE(plain.miter_limit);
    EXPECT_TRUE(plain.dash.empty());
    EXPECT_FALSE(plain.fill || plain.stroke);
    auto chained = state(R"(<PathObject DrawParam="31"/>)");
    // The nearer entry wins: 31 sets a width of 3 over the 2 of 30. The blue fill comes from 30,
    // because 31 has none.
    EXPECT_DOUBLE_EQ(chained.line_width, 3);
    ASSERT_TRUE(chained.fill);
    EXPECT_DOUBLE_EQ(chained.fill->b, 1);
    auto own = state(R"(<PathObject DrawParam="31" LineWidth="abc" MiterLimit="x" DashOffset="y"/>)");
    // Unreadable numbers do not all fall back alike. The bad LineWidth leaves the 3 from the chain
    // in place, the bad MiterLimit becomes the default 3.528 instead of staying unset, and the bad
    // DashOffset becomes 0.
    EXPECT_DOUBLE_EQ(own.line_width, 3);
    EXPECT_DOUBLE_EQ(*own.miter_limit, 3.528);
    EXPECT_DOUBLE_EQ(own.dash_offset, 0);
    EXPECT_DOUBLE_EQ(state(R"(<PathObject/>)", "30").line_width, 2);
    EXPECT_DOUBLE_EQ(state(R"(<PathObject DrawParam="32"/>)").line_width, 4);  // a loop ends at the chain limit
    // 33 leads to 34, which leads back to 33. The Join found in 34 must survive although the chain
    // never ends by itself.
    EXPECT_EQ(state(R"(<PathObject DrawParam="33"/>)").join, "Round");
}

// Draws one page holding each kind of object in its own area, so that a pixel inside an area shows
// whether that object was drawn, clipped or left out.
TEST(OfdRender, PathsImagesClipsAlphaAndText) {
    Dir d;
    // A 4 × 2 image: left half green, right half blue.
    std::vector<uint8_t> px;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Fully opaque pixels in row order: columns 0 and 1 are green, columns 2 and 3 blue.
            px.insert(px.end(), {0, static_cast<uint8_t>(x < 2 ? 255 : 0), static_cast<uint8_t>(x < 2 ? 0 : 255), 255});
        }
    }
    // Resource 41 names a file that is deliberately not put into the package. The font is given by
    // name alone, without a font file, so its glyphs have to come from the machine.
    std::string res =
        R"(<ofd:MultiMedias><ofd:MultiMedia ID="40" Type="Image"><ofd:MediaFile>pic.png</ofd:MediaFile></ofd:MultiMedia>)"
        R"(<ofd:MultiMedia ID="41" Type="Image"><ofd:MediaFile>missing.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>)"
        R"(<ofd:Fonts><ofd:Font ID="50" FontName="宋体" FamilyName="宋体"/></ofd:Fonts>)";
    std::string objs =
        // Red filled square 10..30 × 10..30.
        R"(<ofd:PathObject ID="3" Boundary="10 10 20 20" Fill="true" Stroke="false"><ofd:FillColor Value="255 0 0"/><ofd:AbbreviatedData>M 0 0 L 20 0 L 20 20 L 0 20 C</ofd:AbbreviatedData></ofd:PathObject>)"
        // A filled rectangle from its Boundary alone, clipped to its left half, at 40..60 × 10..30.
        R"(<ofd:PathObject ID="4" Boundary="40 10 20 20" Fill="true" Stroke="false"><ofd:Clips><ofd:Clip><ofd:Area><ofd:Path Boundary="0 0 10 20"><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 20 L 0 20 C</ofd:AbbreviatedData></ofd:Path></ofd:Area></ofd:Clip></ofd:Clips><ofd:FillColor Value="0 0 255"/></ofd:PathObject>)"
        // Half-transparent red at 70..90 × 10..30.
        R"(<ofd:PathObject ID="5" Boundary="70 10 20 20" Fill="true" Stroke="false" Alpha="128"><ofd:FillColor Value="255 0 0"/></ofd:PathObject>)"
        // The image stretched over 10..50 × 40..50, and one whose file is missing.
        R"(<ofd:ImageObject ID="6" ResourceID="40" Boundary="10 40 40 10" CTM="40 0 0 10 0 0"/>)"
        R"(<ofd:ImageObject ID="7" ResourceID="41" Boundary="60 40 10 10" CTM="10 0 0 10 0 0"/>)"
        // A thick green stroke along y = 55 from x 60 to 90.
        R"(<ofd:PathObject ID="8" Boundary="60 50 30 10" LineWidth="2"><ofd:StrokeColor Value="0 128 0"/><ofd:AbbreviatedData>M 0 5 L 30 5</ofd:AbbreviatedData></ofd:PathObject>)"
        // Black text in the installed Song face (or its alias) at 75..95 × 40..50, and a hidden object.
        R"(<ofd:TextObject ID="9" Boundary="70 40 30 12" Font="50" Size="8"><ofd:TextCode X="2" Y="8">国国</ofd:TextCode></ofd:TextObject>)"
        R"(<ofd:PathObject ID="10" Boundary="0 0 100 60" Fill="true" Visible="false"/>)";
    // The picture goes under Doc_0/Res, where the BaseLoc written by res_xml makes the loader
    // look.
    auto path = write_doc(d.dir, "r.ofd", page_of(objs), res, {{"Doc_0/Res/pic.png", png_of(4, 2, px)}});
    auto doc = doc::load_document(path, 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    render::RenderStats st;
    const double k = 4;  // pixels per millimetre
    // The page is 100 × 60 mm, so 4 pixels per mm must give 400 × 240. scale_for turns that
    // density into the pixels per point that render_page takes.
    auto img = render::render_page(*doc, doc->pages[0], 1, scale_for(k), {}, &st);
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->width, 400u);
    EXPECT_EQ(img->height, 240u);
    EXPECT_EQ(img->pixels.size(), 400u * 240 * 4);
    EXPECT_TRUE(near(pixel(*img, 20, 20, k), {255, 0, 0}));
    EXPECT_TRUE(near(pixel(*img, 5, 5, k), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(*img, 45, 20, k), {0, 0, 255}));
    EXPECT_TRUE(near(pixel(*img, 55, 20, k), {255, 255, 255}));  // clipped away
    // The opacity is 128/255, about 0.502, so green and blue keep 255 * (1 - 0.502) = 127 of the
    // white below.
    EXPECT_TRUE(near(pixel(*img, 80, 20, k), {255, 127, 127}));  // Alpha 128 over white
    // The picture spans x from 10 to 50 mm, so its colours meet at 30. Sampling at 15 and 45 stays
    // clear of the blended middle, and the wider tolerance covers the enlargement from 4 × 2
    // pixels.
    EXPECT_TRUE(near(pixel(*img, 15, 45, k), {0, 255, 0}, 30));
    EXPECT_TRUE(near(pixel(*img, 45, 45, k), {0, 0, 255}, 30));
    EXPECT_TRUE(near(pixel(*img, 65, 45, k), {255, 255, 255}));  // the missing picture draws nothing
    EXPECT_TRUE(near(pixel(*img, 75, 55, k), {0, 128, 0}, 20));
    EXPECT_EQ(st.images, 1u);
    EXPECT_EQ(st.failed_images, 1u);
    // The three filled shapes and the stroke. Neither the clip path nor the object with
    // Visible="false" counts.
    EXPECT_EQ(st.paths, 4u);
    // The text: either drawn with an installed face (dark pixels in its box) or
    // counted as missing when the machine has no Chinese font at all.
    size_t dark = 0;
    // A step of 0.25 mm is one pixel at this scale. The box lies inside the text's Boundary and
    // ends at y = 52, above the green stroke around y = 55, so dark pixels found here belong to
    // the text.
    for (double y = 41; y < 52; y += 0.25) {
        for (double x = 72; x < 90; x += 0.25) {
            Px p = pixel(*img, x, y, k);
            if (p.r < 100 && p.g < 100 && p.b < 100) ++dark;
        }
    }
    // Both characters are the same, so they share one outcome: two glyphs drawn or two characters
    // missing. The test thus passes on a machine without a Chinese font but still notices one that
    // is silently dropped.
    if (st.missing_chars == 0) {
        EXPECT_EQ(st.glyphs, 2u);
        EXPECT_GT(dark, 50u);
    } else {
        EXPECT_EQ(st.missing_chars, 2u);
    }
}

// Runs the renderer over real documents from different producers, then looks closer at one made of
// scanned pictures and one with an embedded font.
TEST(OfdRender, EmbeddedFontGlyphsAndFixturesDraw) {
    fs::path dir = fs::path(VORLA_FIXTURES_DIR) / "ofd";
    // Every page of every fixture draws without an error at a small scale.
    size_t pages = 0, glyphs = 0, images = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".ofd") continue;
        SCOPED_TRACE(e.path().filename().string());
        auto doc = doc::load_document(e.path(), 2000);
        ASSERT_TRUE(doc.ok()) << doc.error();
        // Long documents are drawn up to their fifth page, which keeps the run short. The page
        // number passed on counts from 1, the index from 0.
        for (uint32_t i = 0; i < doc->pages.size() && i < 5; ++i) {
            render::RenderStats st;
            auto img = render::render_page(*doc, doc->pages[i], i + 1, 0.5, {}, &st);
            ASSERT_TRUE(img.ok()) << img.error();
            ++pages;
            glyphs += st.glyphs;
            images += st.images;
        }
    }
    // Lower bounds on the totals, so that an empty fixture folder, or a renderer that succeeds
    // without drawing anything, does not pass unnoticed.
    EXPECT_GT(pages, 20u);
    EXPECT_GT(glyphs, 100u);
    EXPECT_GT(images, 3u);
    // The scanned pages of this file are pictures: most of the page is not white.
    auto doc = doc::load_document(dir / "converter-containsJPEG.ofd", 2000);
    ASSERT_TRUE(doc.ok());
    auto img = render::render_page(*doc, doc->pages[0], 1, 0.5, {});
    ASSERT_TRUE(img.ok()) << img.error();
    size_t coloured = 0;
    // Counts pixels with at least one colour channel below 200. The condition p + 3 keeps the last
    // group of four bytes within the buffer.
    for (size_t p = 0; p + 3 < img->pixels.size(); p += 4) {
        if (img->pixels[p] < 200 || img->pixels[p + 1] < 200 || img->pixels[p + 2] < 200) ++coloured;
    }
    // Four bytes make a pixel, so size / 4 is the pixel count and the further / 10 asks for more
    // than a tenth of the page.
    EXPECT_GT(coloured, img->pixels.size() / 4 / 10);
    // The embedded font of this file draws its text: dark pixels on the page.
    auto hello = doc::load_document(dir / "converter-z.ofd", 2000);
    ASSERT_TRUE(hello.ok());
    render::RenderStats st;
    auto z = render::render_page(*hello, hello->pages[0], 1, 1.0, {}, &st);
    ASSERT_TRUE(z.ok()) << z.error();
    EXPECT_GT(st.glyphs, 0u);
    EXPECT_EQ(st.missing_chars, 0u);
}

// Checks that a seal from the signature data is painted over the page content, at the place its
// stamp box gives.
TEST(OfdRender, SealStampsLieOverThePage) {
    fs::path dir = fs::path(VORLA_FIXTURES_DIR) / "ofd";
    // The stamp box of this file is 50, 50, 40 × 40 mm; its picture is a red seal.
    auto doc = doc::load_document(dir / "reader-SESV4SignDoc.ofd", 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    const double k = 2;
    auto img = render::render_page(*doc, doc->pages[0], 1, scale_for(k), {});
    ASSERT_TRUE(img.ok()) << img.error();
    // Counts red samples in a half-open box in millimetres. The 0.5 mm step equals one pixel at 2
    // pixels per mm, so the stamp box of 40 × 40 mm is 80 × 80 = 6400 samples, of which just over
    // 100 must be red. The box must lie on the page, because pixel() does no bounds check.
    auto red_in = [&](double x0, double y0, double x1, double y1) {
        size_t red = 0;
        for (double y = y0; y < y1; y += 0.5) {
            for (double x = x0; x < x1; x += 0.5) {
                Px p = pixel(*img, x, y, k);
                if (p.r > 180 && p.g < 90 && p.b < 90) ++red;
            }
        }
        return red;
    };
    EXPECT_GT(red_in(50, 50, 90, 90), 100u);
    // An area away from the stamp must stay free of red; this catches a seal stretched over the
    // page or drawn with a wrong offset.
    EXPECT_EQ(red_in(120, 150, 160, 190), 0u);
}

TEST(OfdRender, Jbig2PicturesDecodeWithinTheirBudget) {
    // The QR code of this invoice is a JBIG2 file.
    auto doc = doc::load_document(fs::path(VORLA_FIXTURES_DIR) / "ofd" / "converter-1.ofd", 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    render::RenderStats st;
    auto img = render::render_page(*doc, doc->pages[0], 1, 1.0, {}, &st);
    ASSERT_TRUE(img.ok()) << img.error();
    // An undecodable picture does not fail the page, so the counter has to be checked as well as
    // the result.
    EXPECT_EQ(st.failed_images, 0u);
    EXPECT_GE(st.images, 1u);
    // A page that declares 100000 × 100000 pixels is refused, not allocated.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The explicit lengths here and below matter: the pieces with embedded zero bytes would
    // otherwise end at the first of them.
    std::string jb("\x97JB2\r\n\x1a\n\x01", 9);
    jb += be32(1);
    // The 19 is the size of what follows it: four 4-byte numbers and three single bytes. The
    // declared 100000 × 100000 is ten thousand million pixels, against the 40 million allowed in
    // the call.
    jb += be32(0) + std::string("\x30\x00\x01", 3) + be32(19) + be32(100000) + be32(100000) + be32(0) + be32(0) +
          std::string(3, '\0');
    jb += be32(1) + std::string("\x31\x00\x01", 3) + be32(0);
    jb += be32(2) + std::string("\x33\x00\x00", 3) + be32(0);
    auto huge = render::decode_image(jb, 40000000);
    EXPECT_FALSE(huge.ok());
    // Twenty bytes stop inside the first record, before its length field, so the decoder has to
    // notice the end of the input while reading a header.
    auto cut = render::decode_image(jb.substr(0, 20), 40000000);
    EXPECT_FALSE(cut.ok());
}

// Checks that a JPEG is shrunk while decoding to the smallest size that still covers the one asked
// for, and that the pixel limit holds exactly.
TEST(OfdRender, JpegPicturesDecodeNoLargerThanNeeded) {
    std::vector<uint8_t> px(64 * 32 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 200;
        px[i + 1] = 40;
        px[i + 2] = 40;
        px[i + 3] = 255;
    }
    std::string jpg;
    // The encoder delivers its output in several pieces, so the callback has to append and not
    // assign.
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &jpg, 64, 32, 4, px.data(), 90);
    auto full = render::decode_image(jpg, 40000000);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->width, 64u);
    EXPECT_EQ(full->height, 32u);
    // The source is a flat colour, so the tolerance only has to absorb JPEG loss. JPEG has no
    // alpha channel, hence the opaque 255 in the next check.
    EXPECT_NEAR(full->rgba[0], 200, 8);
    EXPECT_EQ(full->rgba[3], 255);
    // The two trailing numbers are the width and height needed. 16 × 8 is exactly a quarter of 64
    // × 32, so the quarter-size decode is enough.
    auto small = render::decode_image(jpg, 40000000, 16, 8);
    ASSERT_TRUE(small.ok()) << small.error();
    EXPECT_EQ(small->width, 16u);
    EXPECT_EQ(small->height, 8u);
    auto between = render::decode_image(jpg, 40000000, 20, 8);
    ASSERT_TRUE(between.ok());
    EXPECT_EQ(between->width, 32u);  // a quarter would be too small
    // The picture has 64 * 32 = 2048 pixels and the limit is 2047, so one pixel too many is
    // already refused.
    auto capped = render::decode_image(jpg, 64 * 32 - 1);
    ASSERT_FALSE(capped.ok());
    auto broken = render::decode_image(jpg.substr(0, jpg.size() / 3), 40000000);
    (void)broken;  // a cut-off picture either decodes partly or fails; it never crashes
}

// Every JPEG is decoded by libjpeg alone: CMYK pictures (made by ImageMagick,
// inks stored inverted as Adobe's writers do) decode there, and a JPEG that
// libjpeg refuses ends with libjpeg's message; it is never handed to a second
// decoder. A page showing such a picture still draws, without it.
TEST(OfdRender, JpegsDecodeThroughLibjpegAlone) {
    Dir d;
    struct Colour {
        const char* spec;
        Px rgb;
    };
    // The expected RGB follows from the inks: no cyan with full magenta and yellow leaves red, and
    // half black leaves 255 * 0.5, rounded to 128.
    const Colour colours[] = {
        {"cmyk(0%,100%,100%,0%)", {255, 0, 0}},
        {"cmyk(100%,0%,100%,0%)", {0, 255, 0}},
        {"cmyk(0%,0%,0%,50%)", {128, 128, 128}},
    };
    for (const auto& c : colours) {
        fs::path out = d.dir / "cmyk.jpg";
        // The single quotes keep the shell from reading the parentheses and percent signs of the
        // colour. The command needs ImageMagick's convert on the PATH; the assertion below fails
        // without it.
        std::string cmd = std::string("convert -size 24x16 'xc:") + c.spec + "' -colorspace CMYK -quality 95 '" +
                          out.string() + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(out, std::ios::binary);
        std::string jpg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_NE(jpg.find("Adobe"), std::string::npos) << c.spec;  // the APP14 segment of a CMYK writer
        // 0 asks for no reduction and keeps 24 × 16. With 6 × 6 wanted, a quarter would be 6 × 4
        // and too low, so half size, 12 × 8, is the smallest that fits.
        for (uint32_t want : {0u, 6u}) {
            auto img = render::decode_image(jpg, 40000000, want, want);
            ASSERT_TRUE(img.ok()) << c.spec << ": " << img.error();
            EXPECT_EQ(img->width, want ? 12u : 24u) << c.spec;
            // Half of the buffer is the start of the middle row: 768 bytes at full size is row 8
            // of 16. Both heights are even, so the offset falls on a whole pixel.
            const uint8_t* px = img->rgba.data() + img->rgba.size() / 2;
            EXPECT_TRUE(near({px[0], px[1], px[2]}, c.rgb, 16)) << c.spec << ": " << int(px[0]) << "," << int(px[1])
                                                                  << "," << int(px[2]);
            EXPECT_EQ(px[3], 255);
        }
    }

    // Hostile Huffman tables in a JPEG from a real encoder.
    std::vector<uint8_t> rgba(32 * 16 * 4);
    // The product wraps at 256, which gives varied bytes, unlike the flat colours above.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    std::string good;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
        &good, 32, 16, 4, rgba.data(), 90);
    // The first Huffman table marker. The changes below count their offsets from here.
    const size_t dht = good.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    const size_t counts = dht + 5;  // behind the marker, the length and the class/id byte
    struct Hostile {
        const char* name;
        std::function<void(std::string&)> spoil;
    };
    const Hostile hostile[] = {
        // Two more one-bit codes than there are, two fewer long ones: the codes overflow.
        {"oversubscribed codes",
         [&](std::string& j) {
             j[counts] = static_cast<char>(j[counts] + 2);
             // Takes the two codes back from the longest code length that has at least two, which
             // keeps the total number of symbols unchanged. The table therefore still has its
             // proper size, and the code lengths alone are wrong.
             for (size_t k = 15; k > 0; --k) {
                 if (static_cast<uint8_t>(j[counts + k]) >= 2) {
                     j[counts + k] = static_cast<char>(j[counts + k] - 2);
                     break;
                 }
             }
         }},
        // More symbols than a table can hold.
        {"too many symbols", [&](std::string& j) { j[counts + 15] = static_cast<char>(0xF0); }},
    };
    for (const auto& h : hostile) {
        std::string jpg = good;
        h.spoil(jpg);
        auto img = render::decode_image(jpg, 40000000);
        ASSERT_FALSE(img.ok()) << h.name;
        // The message is compared in full: a second decoder taking over would succeed or fail with
        // other words.
        EXPECT_EQ(img.error(), "JPEG 解码失败: Bogus Huffman table definition") << h.name;

        std::string res = R"(<ofd:MultiMedias><ofd:MultiMedia ID="40" Type="Image"><ofd:MediaFile>pic.jpg</ofd:MediaFile>)"
                          R"(</ofd:MultiMedia></ofd:MultiMedias>)";
        // The picture covers 10..50 × 10..30 mm, so the point (30, 20) sampled below is its centre
        // and would be coloured if anything had been drawn.
        std::string objs = R"(<ofd:ImageObject ID="6" ResourceID="40" Boundary="10 10 40 20" CTM="40 0 0 20 0 0"/>)";
        auto path = write_doc(d.dir, "h.ofd", page_of(objs), res, {{"Doc_0/Res/pic.jpg", jpg}});
        auto doc = doc::load_document(path, 2000);
        ASSERT_TRUE(doc.ok()) << doc.error();
        render::RenderStats st;
        auto page = render::render_page(*doc, doc->pages[0], 1, scale_for(2), {}, &st);
        ASSERT_TRUE(page.ok()) << h.name << ": " << page.error();
        // The damaged picture costs only itself: the page succeeds, the failure is counted, and
        // the paper stays white in its place.
        EXPECT_EQ(st.failed_images, 1u) << h.name;
        EXPECT_TRUE(near(pixel(*page, 30, 20, 2), {255, 255, 255})) << h.name;
    }
}

// Feeds pages built to use up memory or time and checks that each ends at a limit: pixel count,
// object count, deadline, cancel flag or picture size.
TEST(OfdRender, HostilePagesAreBounded) {
    Dir d;
    // A page too large for its pixel limit is refused before drawing.
    auto big = write_doc(d.dir, "big.ofd", page_of("", "0 0 5000 5000"), "");
    auto doc = doc::load_document(big, 2000);
    ASSERT_TRUE(doc.ok());
    render::RenderLimits lim;
    // 5000 mm at one pixel per point is about 14173 pixels a side, some 200 million in all, far
    // above this limit.
    lim.max_pixels = 1000000;
    auto r = render::render_page(*doc, doc->pages[0], 3, 1.0, lim);
    ASSERT_FALSE(r.ok());
    // rfind with position 0 compares the start of the message only, so the details after it may
    // change. The 3 is the number passed to render_page, although the page drawn is the first: it
    // serves the message.
    EXPECT_EQ(r.error().rfind("渲染第 3 页失败: 页面尺寸过大", 0), 0u) << r.error();

    // A composite unit that uses itself ten times at every level stops at the object cap.
    std::string res =
        R"(<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID="60" Width="10" Height="10"><ofd:Content>)" +
        [] {
            // Ten references to unit 60 placed inside unit 60 itself, ahead of its one path.
            std::string s;
            for (int i = 0; i < 10; ++i) s += R"(<ofd:CompositeObject ResourceID="60" Boundary="0 0 10 10"/>)";
            return s;
        }() +
        R"(<ofd:PathObject Boundary="0 0 1 1" Fill="true"/></ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>)";
    auto bomb = write_doc(d.dir, "bomb.ofd", page_of(R"(<ofd:CompositeObject ResourceID="60" Boundary="0 0 10 10"/>)"), res);
    auto bd = doc::load_document(bomb, 2000);
    ASSERT_TRUE(bd.ok()) << bd.error();
    // A unit is not expanded inside itself: the self-using unit draws its own path once.
    render::RenderStats bst;
    auto br = render::render_page(*bd, bd->pages[0], 1, 0.5, {}, &bst);
    ASSERT_TRUE(br.ok()) << br.error();
    // The ten nested references are passed over, which leaves the single path of the outer use.
    EXPECT_EQ(bst.paths, 1u);
    // Seven distinct units, each using the next ten times, stop at the object cap.
    std::string chain = "<ofd:CompositeGraphicUnits>";
    // Units 60 to 66 each multiply by ten, so unit 67 would be reached 10^7 times. No unit
    // contains itself here, so the rule against self-use does not help and the object count has to
    // stop it.
    for (int u = 60; u < 67; ++u) {
        chain += "<ofd:CompositeGraphicUnit ID=\"" + std::to_string(u) + "\" Width=\"10\" Height=\"10\"><ofd:Content>";
        for (int i = 0; i < 10; ++i)
            chain += "<ofd:CompositeObject ResourceID=\"" + std::to_string(u + 1) + "\" Boundary=\"0 0 10 10\"/>";
        chain += "</ofd:Content></ofd:CompositeGraphicUnit>";
    }
    chain += R"(<ofd:CompositeGraphicUnit ID="67" Width="10" Height="10"><ofd:Content><ofd:PathObject Boundary="0 0 1 1" Fill="true"/></ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>)";
    auto wide_doc = write_doc(d.dir, "wide.ofd", page_of(R"(<ofd:CompositeObject ResourceID="60" Boundary="0 0 10 10"/>)"), chain);
    auto chain_doc = doc::load_document(wide_doc, 2000);
    ASSERT_TRUE(chain_doc.ok()) << chain_doc.error();
    auto chain_r = render::render_page(*chain_doc, chain_doc->pages[0], 1, 0.5, {});
    // Unlike the self-using unit, too many objects make the whole page fail, with a message naming
    // the cause.
    ASSERT_FALSE(chain_r.ok());
    EXPECT_NE(chain_r.error().find("页面图元过多"), std::string::npos) << chain_r.error();
    // Measuring the same page for its text stops at the same kind of cap.
    auto measured = page::load_page(*bd, bd->pages[0]);
    ASSERT_TRUE(measured.ok()) << measured.error();
    // This is the page with the self-using unit, which holds a single path. More than 10000 paths
    // show that load_page, unlike render_page, does expand a unit inside itself; the upper bound
    // shows that it stops.
    EXPECT_GT(measured->paths.size(), 10000u);
    EXPECT_LT(measured->paths.size(), 1000000u);

    // A deadline already passed stops the drawing; so does a cancel flag.
    auto plain = write_doc(d.dir, "plain.ofd", page_of(R"(<ofd:PathObject Boundary="0 0 10 10" Fill="true"/>)"), "");
    auto pd = doc::load_document(plain, 2000);
    ASSERT_TRUE(pd.ok());
    render::RenderLimits late;
    // The deadline is a point on the steady clock, so changes of the system time do not move it.
    // One second in the past means it has expired before drawing starts.
    late.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    auto lr = render::render_page(*pd, pd->pages[0], 1, 0.5, late);
    ASSERT_FALSE(lr.ok());
    EXPECT_NE(lr.error().find("绘制超时"), std::string::npos) << lr.error();
    // The limits hold a pointer to the flag, so it must outlive the render_page call.
    std::atomic<bool> cancel{true};
    render::RenderLimits stopped;
    stopped.cancel = &cancel;
    EXPECT_FALSE(render::render_page(*pd, pd->pages[0], 1, 0.5, stopped).ok());

    // An image whose header claims 100 million pixels is not decoded; a damaged
    // picture and nonsense numbers cost only their objects.
    std::string huge_png = png_of(1, 1, {0, 0, 0, 255});
    // In a PNG the width sits at bytes 16 to 19 and the height at 20 to 23, high byte first.
    // 0x2710 is 10000, so the header claims 10000 × 10000 for a picture of one pixel.
    huge_png[16] = 0; huge_png[17] = 0; huge_png[18] = 0x27; huge_png[19] = 0x10;  // width 10000
    huge_png[20] = 0; huge_png[21] = 0; huge_png[22] = 0x27; huge_png[23] = 0x10;  // height 10000
    std::string img_res =
        R"(<ofd:MultiMedias><ofd:MultiMedia ID="40"><ofd:MediaFile>huge.png</ofd:MediaFile></ofd:MultiMedia>)"
        R"(<ofd:MultiMedia ID="41"><ofd:MediaFile>junk.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>)";
    // The last picture has an all-zero matrix and thus covers no area. The 1e308 factors overflow
    // to infinity once multiplied. The dashed line is about 103 mm long with a period of 0.00002
    // mm, some five million dashes if each were drawn. Font 99 is not defined, and its size is
    // infinite.
    std::string objs = R"(<ofd:ImageObject ResourceID="40" Boundary="0 0 10 10" CTM="10 0 0 10 0 0"/>)"
                       R"(<ofd:ImageObject ResourceID="41" Boundary="0 0 10 10" CTM="10 0 0 10 0 0"/>)"
                       R"(<ofd:ImageObject ResourceID="40" Boundary="0 0 10 10" CTM="0 0 0 0 0 0"/>)"
                       R"(<ofd:PathObject Boundary="0 0 10 10" CTM="1e308 0 0 1e308 0 0" LineWidth="1e308" DashPattern="0 0"><ofd:AbbreviatedData>M 0 0 L nan inf L 1e300 1 A 1 1 0 0 1 5 5</ofd:AbbreviatedData></ofd:PathObject>)"
                       R"(<ofd:PathObject Boundary="1 1 10 10" DashPattern="0.00001 0.00001"><ofd:AbbreviatedData>M 0 0 L 90 50</ofd:AbbreviatedData></ofd:PathObject>)"
                       R"(<ofd:TextObject Boundary="0 0 50 10" Font="99" Size="inf"><ofd:TextCode X="1" Y="5">字</ofd:TextCode></ofd:TextObject>)";
    auto weird = write_doc(d.dir, "weird.ofd", page_of(objs), img_res,
                           {{"Doc_0/Res/huge.png", huge_png}, {"Doc_0/Res/junk.png", "\x89PNG garbage"}});
    auto wd = doc::load_document(weird, 2000);
    ASSERT_TRUE(wd.ok());
    render::RenderStats st;
    auto wr = render::render_page(*wd, wd->pages[0], 1, 0.5, {}, &st);
    ASSERT_TRUE(wr.ok()) << wr.error();
    // One failure each for the oversized and the damaged picture. The third image object uses the
    // oversized file too but is not counted, as its matrix leaves nothing to draw.
    EXPECT_EQ(st.failed_images, 2u);
    EXPECT_EQ(st.images, 0u);
}

// Writes the same dense page twice, without and with a small content limit, and compares the two
// results.
TEST(OfdRender, PdfPageContentStopsAtItsSizeCap) {
    Dir d;
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += R"(<ofd:PathObject Boundary="0 0 10 10" Fill="true"><ofd:AbbreviatedData>M 0 0 L 5 0 L 5 5 C 1 1 2 2 3 3 B 0 0 1 1 2 2 C</ofd:AbbreviatedData></ofd:PathObject>)";
    auto file = write_doc(d.dir, "dense.ofd", page_of(body), "");
    auto doc = doc::load_document(file, 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    // Appends each chunk of the PDF to the string passed as context, which therefore has to live
    // until write_pdf_pages returns.
    auto sink = [](void* c, const unsigned char* data, size_t n) {
        static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(data), n);
        return true;
    };
    std::string pdf;
    // The run with default limits is the baseline: it shows that the page is valid and complete,
    // so a shorter second result comes from the limit alone.
    auto whole = render::write_pdf_pages(*doc, sink, &pdf, {});
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(whole->stats.paths, 2000u);
    EXPECT_TRUE(whole->notes.empty());

    render::RenderLimits small;
    small.max_content_bytes = 64 * 1024;
    std::string cut;
    auto capped = render::write_pdf_pages(*doc, sink, &cut, small);
    ASSERT_TRUE(capped.ok()) << capped.error();
    EXPECT_LT(capped->stats.paths, 2000u);
    // The lower bound shows that the part before the limit is kept and the page is not simply
    // dropped.
    EXPECT_GT(capped->stats.paths, 100u);
    // Reaching the limit is no error: the call succeeds and reports the unfinished page in a note,
    // so callers have to look at the notes to learn of it.
    ASSERT_EQ(capped->notes.size(), 1u);
    EXPECT_EQ(capped->notes[0], "第 1 页未画完（页面内容超过 256 MB，其余部分未绘制）");
    EXPECT_LT(cut.size(), pdf.size());
}

// Follows an OFD through the viewer functions: the PDF copy, page sizes and text, character boxes,
// JPEG pages and the errors for a missing page and a damaged file.
TEST(OfdRender, PageDisplayShowsOfdPages) {
    Dir d;
    auto parts = simple_ofd({"第一页正文", "第二页"});
    // The upper-case extension and the Chinese name are deliberate: the type must be recognised
    // regardless of case, and the path must survive non-ASCII characters.
    fs::path path = d.dir / "标书.OFD";
    write_zip(path, parts);
    EXPECT_TRUE(ofd::engine().can_render());
    // The view shows a PDF copy of the OFD, kept under the file's key; only a
    // process without the PDF engine shows the OFD itself.
    telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    // view_dir is not private to this test, so the process number keeps test processes running at
    // the same time from using each other's copy.
    const std::string key = "abcdef0123" + std::to_string(::getpid());
    auto shown = pdf_view::view_pdf_path(path, key);
    ASSERT_TRUE(shown.ok()) << shown.error();
    // Both outcomes are accepted: without the PDF engine the view has to fall back to the OFD path
    // itself.
    if (telka_desktop_lib::store::pdfium::ensure_bound() != telka_desktop_lib::store::pdfium::PdfiumStatus::Bound) {
        EXPECT_EQ(*shown, path);
    } else {
        EXPECT_EQ(*shown, pdf_view::view_dir().value() / (key + ".pdf"));
        std::ifstream shown_in(*shown, std::ios::binary);
        std::string head(5, '\0');
        shown_in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
        // A second call with the same key has to lead to the same copy.
        auto again = pdf_view::view_pdf_path(path, key);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, *shown);
        std::error_code rm_ec;
        // The copy lies in view_dir and not under `d`, so the scratch directory's destructor would
        // leave it behind.
        fs::remove(*shown, rm_ec);
    }
    auto recs = pdf_view::pdf_pages(path);
    ASSERT_TRUE(recs.ok()) << recs.error();
    ASSERT_EQ(recs->size(), 2u);
    EXPECT_EQ((*recs)[0].text, "第一页正文");
    // A page of 210 × 297 mm in points: 210 * 72 / 25.4 = 595.28 and 297 * 72 / 25.4 = 841.89.
    EXPECT_NEAR((*recs)[0].widthPt, 595.28, 0.01);
    EXPECT_NEAR((*recs)[0].heightPt, 841.89, 0.01);
    auto boxes = pdf_view::page_text_boxes(path, 1);
    ASSERT_TRUE(boxes.ok()) << boxes.error();
    // Four numbers for each of the five characters on the first page, stored flat. The first
    // number is the left edge in points: 20 mm is 56.69.
    EXPECT_EQ(boxes->size(), 5u * 4);
    EXPECT_NEAR((*boxes)[0], 20 * 72 / 25.4, 0.1);  // the first character starts at x = 20 mm
    auto jpeg = pdf_view::render_page_jpeg(path, 2, 600);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    ASSERT_GT(jpeg->size(), 100u);
    // Every JPEG starts with the bytes FF D8, so this shows the format without decoding the
    // picture.
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    // Page numbers count from 1 here, so 2 is the last page of this document and 3 must be refused
    // by number.
    auto missing = pdf_view::render_page_jpeg(path, 3, 600);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "第 3 页不存在");
    ofd_test::write_file(d.dir / "bad.ofd", "not a zip");
    auto bad = pdf_view::pdf_pages(d.dir / "bad.ofd");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "不是有效的 OFD 文件（OFD 应为 ZIP 包，可能已损坏）");
}
