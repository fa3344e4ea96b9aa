// The engine-free pieces of the PDF to OFD conversion: font names, text runs,
// group release, image placement and cuts, pixel layouts, PNG output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "store/ofd/from_pdf.hpp"
#include "store/reading/ofd_render_image.hpp"

namespace {

namespace fp = telka_desktop_lib::store::ofd::from_pdf;
namespace w = telka_desktop_lib::store::ofd::write;
namespace render = telka_desktop_lib::store::ofd::render;

constexpr double K = fp::MM_PER_PT;

fp::PageChar pchar(char32_t c, double x, double y, double size = 4) {
    fp::PageChar p;
    p.family = "宋体";
    p.ch = c;
    p.x = x;
    p.y = y;
    p.size = size;
    return p;
}

TEST(FromPdfFonts, FamiliesFromPdfFontNames) {
    struct Case {
        std::string name;
        std::string family;
    };
    const Case cases[] = {
        {"ABCDEF+SimSun", "宋体"},
        {"TimesNewRomanPS-BoldMT", "Times New Roman"},
        {"ArialMT", "Arial"},
        {"Arial,BoldItalic", "Arial"},
        {"Microsoft YaHei", "Microsoft YaHei"},
        {"", "宋体"},
        {"KaiTi_GB2312", "楷体_GB2312"},
        {"#CB#CE#CC#E5", "宋体"},  // GBK bytes of 宋体 as hex escapes
        {"FZXiaoBiaoSong-B05S", "FZXiaoBiaoSong"},
        {"abcdef+SimSun", "abcdef+SimSun"},
        {"ABCDEF+FangSong_GB2312", "仿宋_GB2312"},
        {"ArialPSMTPSMT", "Arial"},
        {"\xEF\xBB\xBF" "Sim\xFFHei", "Sim\uFFFDHei"},  // a BOM before bytes that are not UTF-8
        {std::string("\xFE\xFF\x00S\x00i\x00m\x00H\x00" "e\x00i", 14), "黑体"},
        {"Abc#zz", "Abc#zz"},
    };
    for (const auto& c : cases) EXPECT_EQ(fp::font_family_for(c.name), c.family) << c.name;
}

// Names an office program gives its PDF fonts, against the installed faces:
// the PostScript name (with or without the program's suffix) finds the face's
// family; a name no installed face carries keeps the plain reading.
TEST(FromPdfFonts, InstalledFamiliesFromPostScriptNames) {
    FILE* p = ::popen("fc-list : family", "r");
    ASSERT_NE(p, nullptr);
    std::string families;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) families.append(buf, n);
    ::pclose(p);
    if (families.find("Noto Serif CJK JP") == std::string::npos || families.find("Liberation Serif") == std::string::npos)
        GTEST_SKIP() << "Noto CJK or Liberation fonts are not installed";
    struct Case {
        std::string name;
        std::string family;
    };
    const Case cases[] = {
        {"BAAAAA+NotoSerifCJKjp-Regular-VKana", "Noto Serif CJK JP"},
        {"DAAAAA+NotoSerifCJKjp-Regular", "Noto Serif CJK JP"},
        {"CAAAAA+LiberationSerif-Bold", "Liberation Serif"},
        {"LiberationSerif", "Liberation Serif"},
        {"ABCDEF+SimSun", "宋体"},                     // not installed: the Windows family
        {"XYZABC+NoSuchFace-Regular", "NoSuchFace"},  // not installed: the name before its style
    };
    for (const auto& c : cases) EXPECT_EQ(fp::installed_family_for(c.name), c.family) << c.name;
}

TEST(FromPdfFonts, BoldAndItalicWishes) {
    EXPECT_TRUE(fp::font_is_bold(400, "TimesNewRomanPS-BoldMT"));
    EXPECT_TRUE(fp::font_is_bold(700, "SimSun"));
    EXPECT_FALSE(fp::font_is_bold(650, "SimSun"));
    EXPECT_TRUE(fp::font_is_bold(100, "NotoSans-Black"));
    EXPECT_TRUE(fp::font_is_bold(-1, "XYZABC+Foo-Heavy"));
    EXPECT_FALSE(fp::font_is_bold(500, "Arial"));
    EXPECT_TRUE(fp::font_is_italic("Arial,BoldItalic"));
    EXPECT_TRUE(fp::font_is_italic("Helvetica-Oblique"));
    EXPECT_FALSE(fp::font_is_italic("Arial,Bold"));
}

TEST(FromPdfText, AnglesOfCharacterMatrices) {
    EXPECT_DOUBLE_EQ(fp::char_angle(1, 0), 0);
    EXPECT_NEAR(fp::char_angle(0, 1), 90, 1e-9);
    EXPECT_NEAR(fp::char_angle(-1, 0), 180, 1e-9);
    EXPECT_NEAR(fp::char_angle(-1, -0.0), 180, 1e-9);  // atan2 gives -180, turned into 180
    EXPECT_NEAR(fp::char_angle(0, -1), -90, 1e-9);
}

TEST(FromPdfText, KeysSaturateAndIgnoreNaN) {
    EXPECT_EQ(fp::key_part(1.2345), 1235);
    EXPECT_EQ(fp::key_part(std::nan("")), 0);
    EXPECT_EQ(fp::key_part(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(fp::key_part(-1e300), std::numeric_limits<int64_t>::min());
    auto k = fp::text_key({1, 0, 0, 1, 10.5, 20}, {1, 2, 3, 4});
    EXPECT_EQ(k[4], 10500);
    EXPECT_EQ(k[9], 4000);
}

TEST(FromPdfText, RunsFollowTheBaseline) {
    // Two characters 5 mm apart on one baseline: one run.
    auto runs = fp::text_runs({pchar(U'a', 10, 20, 1), pchar(U'b', 15, 20, 1)});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].chars, (std::vector<char32_t>{U'a', U'b'}));
    EXPECT_EQ(runs[0].positions[1], (std::pair<double, double>{15, 20}));
    // 0.1 mm below the baseline at size 1 mm: two runs.
    EXPECT_EQ(fp::text_runs({pchar(U'a', 10, 20, 1), pchar(U'b', 15, 20.1, 1)}).size(), 2u);
    // Stepping back starts a run; so does a size difference of 0.02 mm.
    EXPECT_EQ(fp::text_runs({pchar(U'a', 10, 20), pchar(U'b', 9, 20)}).size(), 2u);
    EXPECT_EQ(fp::text_runs({pchar(U'a', 10, 20, 1), pchar(U'b', 11, 20, 1.02)}).size(), 2u);
    // A run turned by 90 degrees advances downwards... in the page's y-down
    // space the baseline of a 90° run goes up: -sin·dy must be positive.
    auto up1 = pchar(U'x', 10, 50), up2 = pchar(U'y', 10, 45);
    up1.angle = up2.angle = 90;
    EXPECT_EQ(fp::text_runs({up1, up2}).size(), 1u);
    // A different colour starts a run; stroked text gets 3 % of its size as width.
    auto red = pchar(U'c', 20, 20);
    red.colour = {255, 0, 0};
    red.stroke = true;
    red.fill = false;
    auto r = fp::text_runs({pchar(U'a', 10, 20), red});
    ASSERT_EQ(r.size(), 2u);
    ASSERT_TRUE(r[1].stroke.has_value());
    EXPECT_NEAR(*r[1].stroke, 4 * 0.03, 1e-12);
    EXPECT_FALSE(r[1].fill);
    EXPECT_FALSE(r[0].stroke.has_value());
}

TEST(FromPdfText, FlushCountsRunsAndNonSpaceCharacters) {
    auto wr = w::new_writer("t");
    w::begin_page(wr, 210, 297);
    std::vector<fp::PageChar> pending = {pchar(U'a', 10, 20), pchar(U' ', 12, 20), pchar(U'b', 14, 20),
                                         pchar(U'c', 5, 40)};
    uint64_t runs = 0, chars = 0;
    fp::flush_text(pending, wr, runs, chars);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(runs, 2u);
    EXPECT_EQ(chars, 3u);
    ASSERT_TRUE(wr.current.has_value());
    EXPECT_NE(wr.current->content.find("<ofd:TextObject"), std::string::npos);
}

TEST(FromPdfText, GroupsReleaseUnderClipAndOpacity) {
    std::vector<fp::PageChar> group = {pchar(U'a', 10, 10), pchar(U'b', 20.05, 10), pchar(U'c', 20.2, 10)};
    std::vector<fp::PageChar> pending;
    fp::emit_group(group, fp::ClipRect{0, 0, 20, 20}, 0.5, 1, pending);
    EXPECT_TRUE(group.empty());
    ASSERT_EQ(pending.size(), 2u);  // 0.05 mm outside is kept, 0.2 mm outside is dropped
    EXPECT_EQ(pending[0].alpha, 128);
    // A stroked character takes the stroke factor; a zero result drops it.
    std::vector<fp::PageChar> g2 = {pchar(U's', 1, 1)};
    g2[0].fill = false;
    g2[0].stroke = true;
    pending.clear();
    fp::emit_group(g2, std::nullopt, 1, 0, pending);
    EXPECT_TRUE(pending.empty());
    // An empty clip drops everything; so do two factors of 0.
    std::vector<fp::PageChar> g3 = {pchar(U'a', 1, 1)};
    fp::emit_group(g3, fp::ClipRect{0, 0, 0.0000005, 10}, 1, 1, pending);
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(g3.empty());
}

TEST(FromPdfImages, PlacementPutsTheTopLeftCornerFirst) {
    auto m = fp::image_placement({50, 0, 0, 80, 100, 200}, 842);
    const std::array<double, 6> want{50 * K, 0, 0, 80 * K, 100 * K, 562 * K};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(m[i], want[i], 1e-9) << i;
}

TEST(FromPdfImages, GreyRowsLoseTheirPadding) {
    // 3 × 2 grey pixels in rows padded to 4 bytes.
    const uint8_t grey[] = {10, 20, 30, 0, 40, 50, 60, 0};
    auto px = fp::image_pixels(grey, sizeof grey, 3, 2);
    ASSERT_TRUE(px.has_value());
    ASSERT_EQ(px->size(), 24u);
    EXPECT_EQ((*px)[12], 40);
    EXPECT_EQ((*px)[13], 40);
    EXPECT_EQ((*px)[15], 255);
    EXPECT_EQ((*px)[20], 60);
    // RGBA bytes are taken as they are; a count fitting neither is refused.
    std::vector<uint8_t> rgba(3 * 2 * 4, 7);
    EXPECT_EQ(*fp::image_pixels(rgba.data(), rgba.size(), 3, 2), rgba);
    EXPECT_FALSE(fp::image_pixels(grey, 5, 3, 2).has_value());
}

std::vector<uint8_t> gradient(uint32_t w, uint32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(x * 10);
            p[1] = static_cast<uint8_t>(y * 10);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = static_cast<uint8_t>(200 + x % 50);
        }
    return px;
}

TEST(FromPdfImages, PngRoundTrips) {
    auto px = gradient(23, 7);
    auto png = fp::encode_png(px.data(), 23, 7);
    ASSERT_TRUE(png.ok()) << png.error();
    auto back = render::decode_image(*png, 1000);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->width, 23u);
    EXPECT_EQ(back->height, 7u);
    EXPECT_EQ(back->rgba, px);
    EXPECT_FALSE(fp::encode_png(px.data(), 0, 7).ok());
}

w::ImageDraw draw_of(uint32_t pw, uint32_t ph, std::array<double, 6> m) {
    auto px = gradient(pw, ph);
    w::ImageDraw d;
    d.bytes = *fp::encode_png(px.data(), pw, ph);
    d.ext = "png";
    d.matrix = m;
    d.alpha = 200;
    return d;
}

TEST(FromPdfImages, CutsKeepTheVisiblePart) {
    uint64_t unclipped = 0;
    // 40 × 10 pixels over 40 × 10 mm at (10, 20); the clip covers exactly the right half.
    auto d = draw_of(40, 10, {40, 0, 0, 10, 10, 20});
    auto out = fp::crop_image(d, {30, 0, 100, 100}, unclipped);
    auto* cut = std::get_if<w::ImageDraw>(&out);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->ext, "png");
    EXPECT_EQ(cut->alpha, 200);
    const std::array<double, 6> want{20, 0, 0, 10, 30, 20};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(cut->matrix[i], want[i], 1e-9) << i;
    auto img = render::decode_image(cut->bytes, 1000);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->width, 20u);
    EXPECT_EQ(img->height, 10u);
    EXPECT_EQ(img->rgba[0], 200);  // the first pixel is column 20 of the source (x · 10)
    EXPECT_EQ(unclipped, 0u);

    // Outside the clip: nothing; within 0.01 mm of it: the draw unchanged.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(fp::crop_image(d, {60, 0, 90, 90}, unclipped)));
    auto same = fp::crop_image(d, {10.005, 19.995, 50.01, 30}, unclipped);
    ASSERT_TRUE(std::holds_alternative<w::ImageDraw>(same));
    EXPECT_EQ(std::get<w::ImageDraw>(same).bytes, d.bytes);

    // A turned image is drawn whole and counted.
    auto turned = draw_of(4, 4, {0, 10, -10, 0, 20, 20});
    auto t = fp::crop_image(turned, {12, 22, 100, 100}, unclipped);
    ASSERT_TRUE(std::holds_alternative<w::ImageDraw>(t));
    EXPECT_EQ(std::get<w::ImageDraw>(t).bytes, turned.bytes);
    EXPECT_EQ(unclipped, 1u);

    // A visible width below one pixel keeps one column.
    auto thin = fp::crop_image(d, {49.9, 0, 100, 100}, unclipped);
    auto* th = std::get_if<w::ImageDraw>(&thin);
    ASSERT_NE(th, nullptr);
    auto ti = render::decode_image(th->bytes, 1000);
    ASSERT_TRUE(ti.ok());
    EXPECT_EQ(ti->width, 1u);

    // Bytes that are no image give the cut's decode note.
    w::ImageDraw junk = d;
    junk.bytes = "not an image";
    auto bad = fp::crop_image(junk, {30, 0, 100, 100}, unclipped);
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad).rfind("1 张被裁剪的图片解码失败：", 0), 0u);
}

TEST(FromPdfImages, FourComponentJpegsAreRecognised) {
    // SOI, a short APP0, SOF0 with 4 and with 3 components.
    auto jpeg = [](uint8_t comps) {
        std::string b = "\xFF\xD8\xFF\xE0";
        b += std::string("\x00\x04\x00\x00", 4);
        b += std::string("\xFF\xC0\x00\x11\x08\x00\x10\x00\x10", 9);
        b.push_back(static_cast<char>(comps));
        b += std::string(12, '\x01');
        return b;
    };
    EXPECT_TRUE(fp::jpeg_is_four_component(jpeg(4)));
    EXPECT_FALSE(fp::jpeg_is_four_component(jpeg(3)));
    EXPECT_FALSE(fp::jpeg_is_four_component("\x89PNG"));
}


// Which JPEG streams may carry a mask, told from the file's bytes: a masked
// JPEG's raw length is not surely opaque, a JPEG of any other length is; a
// mask that cannot be tied to a length makes every JPEG uncertain.
TEST(FromPdfImages, JpegMasksFromTheDictionaries) {
    const std::string plain = "4 0 obj\n<< /Type /XObject /Subtype /Image /Filter /DCTDecode /Length 120 >>\nstream\n";
    const std::string smask = "5 0 obj\n<< /Subtype /Image /Filter /DCTDecode /SMask 6 0 R /Length 300 >>\nstream\n";
    const std::string keyed = "7 0 obj\n<</Subtype/Image/Filter[/DCTDecode]/Mask[0 10 0 10 0 10]/Length 44>>stream\n";
    const std::string flate_masked = "8 0 obj\n<< /Subtype /Image /Filter /FlateDecode /SMask 6 0 R /Length 77 >>\nstream\n";
    const std::string indirect_len = "9 0 obj\n<< /Subtype /Image /Filter /DCTDecode /SMask 6 0 R /Length 10 0 R >>\nstream\n";
    const std::string indirect_filter = "11 0 obj\n<< /Subtype /Image /Filter 12 0 R /SMask 6 0 R /Length 55 >>\nstream\n";
    struct Case {
        std::string bytes;
        bool unknown;
        std::vector<uint64_t> masked;
    };
    const std::vector<Case> cases = {
        {"%PDF-1.7\n" + plain + "xx\nendstream\nendobj\n", false, {}},
        {"%PDF-1.7\n" + plain + "endstream endobj " + smask + "endstream endobj " + keyed + "endstream", false, {44, 300}},
        {"%PDF-1.7\n" + flate_masked + "endstream endobj", false, {}},
        {"%PDF-1.7\n" + indirect_filter + "endstream endobj", false, {55}},
        {"%PDF-1.7\n" + indirect_len + "endstream endobj", true, {}},
        {"%PDF-1.7\n" + plain + "endstream endobj trailer << /Encrypt 3 0 R >>", true, {}},
    };
    for (const auto& c : cases) {
        auto m = fp::jpeg_masks(c.bytes);
        EXPECT_EQ(m.unknown, c.unknown) << c.bytes;
        EXPECT_EQ(m.masked_lengths, c.masked) << c.bytes;
        for (uint64_t len : c.masked) EXPECT_FALSE(m.surely_opaque(len));
        EXPECT_EQ(m.surely_opaque(120), !c.unknown) << c.bytes;
    }
}

}  // namespace
