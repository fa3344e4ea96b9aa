// The PNG decoder (libpng) behind the OFD page pictures and the bid pictures:
// every colour type and depth ImageMagick writes, decoded to the pixels
// ImageMagick itself reads from the file, and damaged or oversized files
// (tool-made files edited byte by byte) refused with a cause, before any pixel
// is allocated where the header already says too much.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "store/reading/ofd_render_image.hpp"
#include "store/reading/png_decode.hpp"
#include "support/png_bytes.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace png_decode_t {

namespace fs = std::filesystem;
namespace picture = telka_desktop_lib::store::picture;
namespace render = telka_desktop_lib::store::ofd::render;

using vorla_test::be32;
using vorla_test::read_be32;
using vorla_test::slurp;
const auto& chunk = vorla_test::png_chunk;
const auto& find_chunk = vorla_test::png_chunk_at;

// The same file with its IHDR size replaced (checksum recomputed).
std::string with_size(std::string png, uint32_t w, uint32_t h) {
    std::string ihdr = png.substr(16, 13);
    ihdr.replace(0, 4, be32(w));
    ihdr.replace(4, 4, be32(h));
    return png.replace(8, 25, chunk("IHDR", ihdr));
}

class PngDecode : public ::testing::Test {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
        dir_ = vorla_test::make_temp_dir("vorla-png-decode");
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // `args` may end in an output format ("PNG24:"), which prefixes the file name.
    std::string make(const std::string& name, std::string args) {
        auto p = dir_ / name;
        std::string format;
        if (!args.empty() && args.back() == ':') {
            auto sp = args.rfind(' ');
            format = args.substr(sp + 1);
            args.erase(sp);
        }
        auto [rc, out] =
            vorla_test::run_capture("convert " + args + " " + vorla_test::shell_quote(format + p.string()) + " 2>&1");
        EXPECT_EQ(rc, 0) << args << ": " << out;
        return slurp(p);
    }
    // ImageMagick's own reading of the bytes: 8-bit RGBA.
    std::string reference_rgba(const std::string& png) {
        auto p = dir_ / "ref.png";
        std::ofstream(p, std::ios::binary) << png;
        auto [rc, out] = vorla_test::run_capture("convert " + vorla_test::shell_quote(p.string()) + " -depth 8 rgba:-");
        EXPECT_EQ(rc, 0);
        return out;
    }
    fs::path dir_;
};

}  // namespace png_decode_t

using namespace png_decode_t;

TEST_F(PngDecode, EveryColourTypeAndDepthGivesImageMagicksPixels) {
    const char* base = "-size 13x7 gradient:'rgba(255,0,0,1)'-'rgba(0,0,255,0.25)'";
    struct Case {
        const char* name;
        std::string args;
        int colour_type;       // as the file stores it
        int channels, depth;   // what the bid path keeps
    } cases[] = {
        {"rgb8", std::string(base) + " -alpha off -depth 8 PNG24:", 2, 3, 8},
        {"rgba8", std::string(base) + " -depth 8 PNG32:", 6, 4, 8},
        {"rgba16", std::string(base) + " -depth 16 PNG64:", 6, 4, 16},
        {"grey16", std::string(base) + " -alpha off -colorspace Gray -depth 16", 0, 1, 16},
        {"grey1", "-size 13x7 pattern:checkerboard -monochrome", 0, 1, 8},
        {"grey alpha", std::string(base) + " -colorspace Gray -depth 8 -define png:color-type=4", 4, 2, 8},
        {"palette with transparency", std::string(base) + " -colors 6 PNG8:", 3, 4, 8},
        {"interlaced", std::string(base) + " -depth 8 -interlace PNG PNG32:", 6, 4, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string png = make("case.png", c.args);
        ASSERT_GT(png.size(), 33u);
        ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(png[25])), c.colour_type);
        auto header = picture::png_header(png);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->width, 13u);
        EXPECT_EQ(header->height, 7u);

        // The page-picture form: RGBA 8, equal to ImageMagick's reading (16-bit
        // samples may round one step apart).
        auto img = render::decode_image(png, 1000);
        ASSERT_TRUE(img.ok()) << img.error();
        ASSERT_EQ(img->width, 13u);
        ASSERT_EQ(img->height, 7u);
        std::string ref = reference_rgba(png);
        ASSERT_EQ(ref.size(), img->rgba.size());
        int worst = 0;
        for (size_t i = 0; i < ref.size(); ++i)
            worst = std::max(worst, std::abs(int(static_cast<unsigned char>(ref[i])) - int(img->rgba[i])));
        EXPECT_LE(worst, c.depth == 16 ? 1 : 0);
        auto info = render::image_info(png);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->width, 13u);
        EXPECT_FALSE(info->jpeg);

        // The bid-picture form keeps channels and depth.
        picture::PngRequest keep{1000, 1u << 20, false};
        auto raw = picture::decode_png(png, keep);
        ASSERT_TRUE(raw.ok()) << raw.error();
        EXPECT_EQ(raw->channels, c.channels);
        EXPECT_EQ(raw->depth, c.depth);
        const size_t samples = 13u * 7u * static_cast<size_t>(c.channels);
        EXPECT_EQ(c.depth == 16 ? raw->px16.size() : raw->px8.size(), samples);
        EXPECT_TRUE(c.depth == 16 ? raw->px8.empty() : raw->px16.empty());
    }
}

TEST_F(PngDecode, DamagedAndOversizedFilesAreRefusedWithTheirCause) {
    const std::string good = make("good.png", "-size 40x30 plasma: -depth 8 PNG24:");
    const size_t idat = find_chunk(good, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    const uint32_t idat_len = read_be32(good, idat);
    const std::string pixels = reference_rgba(good);

    struct Case {
        const char* name;
        std::function<std::string()> make;
        const char* error;  // empty: decodes to the file's own pixels
        uint64_t max_pixels = 10000;
    };
    const Case cases[] = {
        // The file that sent stb's decoder into memcpy with a null pointer: an
        // empty data chunk before the first real one. Valid; libpng reads it.
        {"empty data chunk first", [&] { return std::string(good).insert(idat, chunk("IDAT", "")); }, ""},
        {"cut inside the pixel data", [&] { return good.substr(0, idat + 8 + idat_len / 2); },
         "PNG 解码失败: 文件在像素数据结束前截断"},
        {"pixel data checksum wrong",
         [&] {
             std::string b = good;
             b[idat + 8 + idat_len] ^= 0x5A;
             return b;
         },
         "PNG 解码失败: IDAT: CRC error"},
        {"header checksum wrong",
         [&] {
             std::string b = good;
             b[29] ^= 1;
             return b;
         },
         "PNG 解码失败: IHDR: CRC error"},
        {"header claims 60000 × 60000", [&] { return with_size(good, 60000, 60000); }, "图片尺寸超出上限"},
        {"header claims one pixel over the cap", [&] { return with_size(good, 10001, 1); }, "图片尺寸超出上限"},
        {"header claims 2^31 columns", [&] { return with_size(good, 0x80000000u, 1); },
         "PNG 解码失败: PNG unsigned integer out of range"},
        {"header claims more rows than the data holds", [&] { return with_size(good, 40, 31); },
         "PNG 解码失败: Not enough image data"},
        {"signature only", [&] { return good.substr(0, 8); }, "PNG 解码失败: 文件在像素数据结束前截断"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.make();
        auto img = render::decode_image(bytes, c.max_pixels);
        if (!*c.error) {
            ASSERT_TRUE(img.ok()) << img.error();
            EXPECT_EQ(std::string(img->rgba.begin(), img->rgba.end()), pixels);
            continue;
        }
        ASSERT_FALSE(img.ok());
        EXPECT_EQ(img.error(), c.error);
    }

    // The byte cap of the bid path: 40 × 30 RGB at 16 bits is 7,200 bytes.
    const std::string deep = make("deep.png", "-size 40x30 plasma: -depth 16 PNG48:");
    auto over = picture::decode_png(deep, picture::PngRequest{10000, 7199, false});
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "解码所需内存超过 7.0 KB");
    EXPECT_TRUE(picture::decode_png(deep, picture::PngRequest{10000, 7200, false}).ok());

    // Bytes that are neither PNG nor a format stb still reads never reach stb.
    EXPECT_EQ(render::decode_image("P6\n2 2\n255\n" + std::string(12, '\x7f'), 100).error(), "无法识别的图片格式");
    EXPECT_FALSE(render::image_info("P6\n2 2\n255\n" + std::string(12, '\x7f')).has_value());
}
