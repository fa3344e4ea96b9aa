// The bounded BMP and GIF decoders behind the OFD page pictures and the bid
// pictures: the variants ImageMagick writes decode to the pixels ImageMagick
// reads back, and damaged files (tool-made, edited byte by byte) end with a
// cause or with what their intact part holds, within the pixel cap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "store/reading/bmp_gif_decode.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/tiff_decode.hpp"
#include "store/word/image.hpp"
#include "support/png_bytes.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace bmp_gif_t {

namespace fs = std::filesystem;
namespace picture = telka_desktop_lib::store::picture;
namespace render = telka_desktop_lib::store::ofd::render;

using vorla_test::slurp;

void put_le32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Offset of a GIF's first image descriptor (the ',' block), walking the
// colour table and the extensions before it.
size_t first_image(const std::string& g) {
    auto u8 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(g[at])); };
    size_t at = 13 + ((u8(10) & 0x80) ? size_t{3} << ((u8(10) & 7) + 1) : 0);
    while (at < g.size() && g[at] == '!') {
        at += 2;
        while (at < g.size() && u8(at) != 0) at += 1 + u8(at);
        ++at;
    }
    EXPECT_EQ(g[at], ',');
    return at;
}

class BmpGifDecode : public ::testing::Test {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
        dir_ = vorla_test::make_temp_dir("vorla-bmp-gif");
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // `out` is the output name with its format prefix ("BMP3:x.bmp").
    std::string make(const std::string& args, const std::string& out) {
        auto colon = out.find(':');
        std::string prefix = colon == std::string::npos ? "" : out.substr(0, colon + 1);
        auto p = dir_ / out.substr(colon == std::string::npos ? 0 : colon + 1);
        auto [rc, text] =
            vorla_test::run_capture("convert " + args + " " + vorla_test::shell_quote(prefix + p.string()) + " 2>&1");
        EXPECT_EQ(rc, 0) << args << ": " << text;
        return slurp(p);
    }
    // ImageMagick's reading of the bytes (its first frame), as 8-bit RGBA.
    std::string reference_rgba(const std::string& bytes, const std::string& ext) {
        auto p = dir_ / ("ref." + ext);
        std::ofstream(p, std::ios::binary) << bytes;
        // A GIF's first frame is placed on its logical screen, as the decoder draws it.
        auto [rc, out] = vorla_test::run_capture("convert " + vorla_test::shell_quote(p.string()) +
                                                 (ext == "gif" ? " -coalesce" : "") + " -delete 1--1 -depth 8 rgba:-");
        EXPECT_EQ(rc, 0);
        return out;
    }
    fs::path dir_;
};

}  // namespace bmp_gif_t

using namespace bmp_gif_t;

TEST_F(BmpGifDecode, VariantsGiveImageMagicksPixels) {
    const std::string picture = "-size 19x11 gradient:'rgba(255,40,0,1)'-'rgba(0,90,255,0.4)'";
    const std::string opaque = picture + " -alpha off";
    struct Case {
        const char* name;
        std::string args, out;
        bool alpha;   // some pixel not opaque
        // 5- and 6-bit samples widen to 8 bits a step apart from ImageMagick's, and
        // libtiff takes the high byte of a 16-bit sample where ImageMagick rounds,
        // and answers colour multiplied by alpha, which costs precision where it is low.
        int tol = 0;
    } cases[] = {
        {"BMP 24 bits", opaque, "BMP3:a.bmp", false},
        {"BMP 32 bits with alpha", picture, "BMP:a.bmp", true},
        {"BMP 8-bit palette", opaque + " -colors 40 -type Palette", "BMP3:a.bmp", false},
        {"BMP 4-bit palette", opaque + " -colors 12 -type Palette", "BMP3:a.bmp", false},
        {"BMP 1 bit", "-size 19x11 pattern:checkerboard -monochrome", "BMP3:a.bmp", false},
        {"BMP 8-bit run-length", opaque + " -colors 40 -type Palette -compress RLE", "BMP3:a.bmp", false},
        {"BMP 16 bits 565", opaque + " -define bmp:subtype=RGB565", "BMP:a.bmp", false, 1},
        {"BMP 16 bits 555", opaque + " -define bmp:subtype=RGB555", "BMP:a.bmp", false, 1},
        {"BMP OS/2 header", opaque + " -colors 40 -type Palette", "BMP2:a.bmp", false},
        {"TIFF LZW", opaque + " -compress LZW", "a.tif", false, 1},
        {"TIFF with alpha", picture + " -compress Zip", "a.tif", true, 3},
        {"TIFF 16 bits", opaque + " -depth 16", "a.tif", false, 1},
        {"TIFF whose alpha channel is opaque", opaque + " -alpha opaque", "a.tif", false, 1},
        {"GIF", opaque, "a.gif", false},
        {"GIF interlaced", opaque + " -interlace GIF", "a.gif", false},
        {"GIF transparent colour", opaque + " -fill white -draw 'rectangle 3,3 8,8' -transparent white", "a.gif", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = make(c.args, c.out);
        const std::string ext = bytes.substr(0, 3) == "GIF" ? "gif" : bytes.substr(0, 2) == "BM" ? "bmp" : "tif";
        auto img = render::decode_image(bytes, 100000);
        ASSERT_TRUE(img.ok()) << img.error();
        std::string ref = reference_rgba(bytes, ext);
        ASSERT_EQ(ref.size(), img->rgba.size()) << img->width << "x" << img->height;
        size_t differ = 0;
        for (size_t i = 0; i < ref.size(); i += 4) {
            bool clear = static_cast<unsigned char>(ref[i + 3]) == 0 && img->rgba[i + 3] == 0;  // colour of a clear pixel is free
            bool same = true;
            for (int k = 0; k < 4; ++k)
                same = same && std::abs(int(static_cast<unsigned char>(ref[i + k])) - int(img->rgba[i + k])) <= c.tol;
            if (!clear && !same) ++differ;
        }
        EXPECT_EQ(differ, 0u);
        if (ext != "tif") {  // the header probe reads the formats whose size it is asked for
            auto info = render::image_info(bytes);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->width, img->width);
            EXPECT_EQ(info->height, img->height);
        }
        auto direct = ext == "gif"   ? picture::decode_gif(bytes, 100000)
                      : ext == "bmp" ? picture::decode_bmp(bytes, 100000)
                                     : picture::decode_tiff(bytes, 100000);
        ASSERT_TRUE(direct.ok());
        EXPECT_EQ(direct->alpha, c.alpha);
        // A bid picture keeps alpha only where there is some.
        auto n = telka_desktop_lib::store::word::normalize_image(bytes);
        ASSERT_TRUE(n.ok()) << n.error();
        EXPECT_EQ(n->mime, c.alpha ? "image/png" : "image/jpeg");
    }

    // 4-bit run-length codes (no tool at hand writes them: the seed was re-coded
    // from ImageMagick's 4-bit file, and ImageMagick reads both alike).
    for (const char* seed : {"rle4.bmp", "rle8.bmp", "os2.bmp", "interlaced.gif", "transparent.gif"}) {
        SCOPED_TRACE(seed);
        std::string bytes = slurp(fs::path(VORLA_SOURCE_DIR) / "fuzz/corpus/image" / seed);
        ASSERT_FALSE(bytes.empty());
        auto img = render::decode_image(bytes, 100000);
        ASSERT_TRUE(img.ok()) << img.error();
        std::string ref = reference_rgba(bytes, bytes.substr(0, 3) == "GIF" ? "gif" : "bmp");
        EXPECT_EQ(ref, std::string(img->rgba.begin(), img->rgba.end()));
    }
    EXPECT_EQ(static_cast<uint8_t>(slurp(fs::path(VORLA_SOURCE_DIR) / "fuzz/corpus/image/rle4.bmp")[30]), 2);

    // A first frame smaller than its screen is drawn at its place; the rest stays clear.
    std::string framed = make("-size 19x11 xc:orange -set page 30x20+7+5", "framed.gif");
    auto f = render::decode_image(framed, 1000);
    ASSERT_TRUE(f.ok()) << f.error();
    ASSERT_EQ(f->width, 30u);
    ASSERT_EQ(f->height, 20u);
    size_t wrong = 0;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 30; ++x) {
            const uint8_t* p = f->rgba.data() + (y * 30 + x) * 4;
            const bool inside = x >= 7 && x < 26 && y >= 5 && y < 16;
            if (inside ? !(p[0] == 255 && p[1] == 165 && p[2] == 0 && p[3] == 255) : p[3] != 0) ++wrong;
        }
    EXPECT_EQ(wrong, 0u);

    // Rows stored top-down (a negative height) read the same picture.
    std::string up = make(opaque, "BMP3:up.bmp");
    std::string down = up;
    const uint32_t offset = static_cast<uint8_t>(up[10]) | static_cast<uint8_t>(up[11]) << 8;
    const size_t stride = (19 * 3 + 3) / 4 * 4;
    for (size_t r = 0; r < 11; ++r) down.replace(offset + r * stride, stride, up, offset + (10 - r) * stride, stride);
    put_le32(down, 22, static_cast<uint32_t>(-11));
    auto a = render::decode_image(up, 1000), b = render::decode_image(down, 1000);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->rgba, b->rgba);
}

TEST_F(BmpGifDecode, DamagedFilesEndWithTheirCauseWithinTheCap) {
    const std::string bmp = make("-size 40x30 plasma: -alpha off", "BMP3:p.bmp");
    const std::string rle = make("-size 40x30 plasma: -alpha off -colors 30 -type Palette -compress RLE", "BMP3:r.bmp");
    const std::string gif = make("-size 40x30 plasma: -alpha off", "p.gif");
    const std::string tif = make("-size 40x30 plasma: -alpha off -compress None", "p.tif");
    ASSERT_EQ(static_cast<uint8_t>(rle[30]), 1);  // run-length coded indeed
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
        const char* error;  // empty: decodes
    };
    const Case cases[] = {
        {"BMP claiming 60000 × 60000", [&] { std::string b = bmp; put_le32(b, 18, 60000); put_le32(b, 22, 60000); return b; },
         "图片尺寸超出上限"},
        {"BMP claiming a negative width", [&] { std::string b = bmp; put_le32(b, 18, static_cast<uint32_t>(-40)); return b; },
         "图片解码失败: BMP 宽或高无效"},
        {"BMP cut inside its pixels", [&] { return bmp.substr(0, bmp.size() / 2); }, "图片解码失败: BMP 像素数据不完整"},
        {"BMP with 7 bits a pixel", [&] { std::string b = bmp; b[28] = 7; return b; }, "图片解码失败: BMP 位深 7 不受支持"},
        {"BMP holding a JPEG", [&] { std::string b = bmp; put_le32(b, 30, 4); return b; },
         "图片解码失败: BMP 压缩方式 4 不受支持"},
        {"BMP with an unknown header", [&] { std::string b = bmp; put_le32(b, 14, 41); return b; },
         "图片解码失败: BMP 文件头的版本无法识别"},
        {"BMP pixel offset past the end", [&] { std::string b = bmp; put_le32(b, 10, 0x7FFFFFF0); return b; },
         "图片解码失败: BMP 像素数据不完整"},
        // Run-length codes read what is there: the cut leaves the rest of the rows as index 0.
        {"run-length BMP cut short", [&] { return rle.substr(0, rle.size() / 2); }, ""},
        {"run-length BMP whose runs jump past every row",
         [&] {
             std::string b = rle;
             const uint32_t off = static_cast<uint8_t>(b[10]) | static_cast<uint8_t>(b[11]) << 8;
             b.replace(off, 4, std::string("\x00\x02\xff\xff", 4));
             return b;
         },
         ""},
        // The first directory follows the 8-byte header; its first entries are the sizes.
        {"TIFF claiming 60000 × 60000",
         [&] {
             std::string t = tif;
             const uint32_t ifd = static_cast<uint8_t>(t[4]) | static_cast<uint8_t>(t[5]) << 8 |
                                  static_cast<uint8_t>(t[6]) << 16 | static_cast<uint8_t>(t[7]) << 24;
             const uint16_t n = static_cast<uint8_t>(t[ifd]) | static_cast<uint8_t>(t[ifd + 1]) << 8;
             for (uint16_t k = 0; k < n; ++k) {
                 const size_t e = ifd + 2 + 12u * k;
                 const uint16_t tag = static_cast<uint8_t>(t[e]) | static_cast<uint8_t>(t[e + 1]) << 8;
                 if (tag == 256 || tag == 257) {  // width, length: a short or a long in place
                     t[e + 2] = 4, t[e + 3] = 0;
                     put_le32(t, e + 8, 60000);
                 }
             }
             return t;
         },
         "图片尺寸超出上限"},
        // ImageMagick writes the directory behind the pixels: half the file has none.
        {"TIFF cut in half", [&] { return tif.substr(0, tif.size() / 2); }, "TIFF 解码失败: TIFF 文件头无法解析"},
        {"TIFF header only", [&] { return tif.substr(0, 8); }, "TIFF 解码失败: TIFF 文件头无法解析"},
        {"GIF claiming a 65535 × 65535 screen",
         [&] { std::string g = gif; g[6] = g[7] = g[8] = g[9] = '\xff'; return g; }, "图片尺寸超出上限"},
        {"GIF cut inside its image data", [&] { return gif.substr(0, gif.size() * 2 / 3); }, ""},
        {"GIF cut before its image data", [&] { return gif.substr(0, first_image(gif) + 10); },
         "图片解码失败: GIF 图像数据不完整"},
        {"GIF with a bad code size", [&] { std::string g = gif; g[first_image(gif) + 10] = 14; return g; },
         "图片解码失败: GIF 图像数据损坏"},
        {"GIF without an image", [&] { return gif.substr(0, first_image(gif)) + ";"; }, "图片解码失败: GIF 没有图像"},
        {"GIF with a zero screen", [&] { std::string g = gif; g[6] = g[7] = 0; return g; }, "图片解码失败: GIF 文件头无效"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = render::decode_image(c.bytes(), 10000);
        if (!*c.error) {
            ASSERT_TRUE(img.ok()) << img.error();
            EXPECT_EQ(img->width, 40u);
            EXPECT_EQ(img->height, 30u);
            EXPECT_EQ(img->rgba.size(), 40u * 30 * 4);
            continue;
        }
        ASSERT_FALSE(img.ok());
        EXPECT_EQ(img.error(), c.error);
    }

    // Codes beyond the table: what came before them is kept.
    std::string g = gif;
    const size_t data = first_image(g) + 11;  // the first sub-block's length byte
    for (size_t k = data + 20; k < data + 30; ++k) g[k] = '\xff';
    auto partial = render::decode_image(g, 10000);
    ASSERT_TRUE(partial.ok()) << partial.error();
    std::string ref = reference_rgba(gif, "gif");
    EXPECT_EQ(std::memcmp(partial->rgba.data(), ref.data(), 8 * 4), 0);  // the first pixels
}
