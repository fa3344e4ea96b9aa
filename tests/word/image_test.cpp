// Image normalisation on pictures made by ImageMagick: limits, formats, the
// choice of JPEG or PNG, scaling, and the Lanczos-3 filter against
// ImageMagick's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/word/image.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace word_image_test {

namespace word = telka_desktop_lib::store::word;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class Normalise : public ::testing::Test {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
        dir_ = vorla_test::make_temp_dir("vorla-word-img");
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    fs::path make(const std::string& name, const std::string& args) {
        auto p = dir_ / name;
        auto [rc, out] =
            vorla_test::run_capture("convert " + args + " " + vorla_test::shell_quote(p.string()) + " 2>&1");
        EXPECT_EQ(rc, 0) << args << ": " << out;
        return p;
    }
    // Mean colour of an encoded image as "r,g,b" in 0..255, through ImageMagick.
    std::string mean_rgb(const std::string& bytes, const std::string& ext) {
        auto p = dir_ / ("probe." + ext);
        std::ofstream(p, std::ios::binary) << bytes;
        auto [rc, out] = vorla_test::run_capture(
            "convert " + vorla_test::shell_quote(p.string()) +
            " -resize 1x1! -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:");
        EXPECT_EQ(rc, 0);
        return out;
    }
    fs::path dir_;
};

TEST_F(Normalise, FormatsAndTheirEncodedForm) {
    struct Case {
        const char* file;
        const char* args;
        const char* mime;
        std::uint32_t w, h;
        const char* colour;  // expected mean colour, empty to skip
    } cases[] = {
        {"plain.png", "-size 40x30 xc:'rgb(200,30,40)'", "image/jpeg", 40, 30, "200,30,40"},
        {"alpha.png", "-size 40x30 xc:'rgba(0,0,255,0.5)'", "image/png", 40, 30, ""},
        {"grey16.png", "-size 30x20 xc:'gray(40%)' -depth 16", "image/jpeg", 30, 20, "102,102,102"},
        {"palette.png", "-size 16x16 xc:'rgb(0,128,0)' -define png:color-type=3", "image/jpeg", 16, 16, "0,128,0"},
        {"grey.png", "-size 16x16 xc:'gray(50%)' -colorspace Gray", "image/jpeg", 16, 16, "128,128,128"},
        {"photo.jpg", "-size 64x48 xc:'rgb(10,200,90)'", "image/jpeg", 64, 48, "10,200,90"},
        {"cmyk.jpg", "-size 32x32 xc:'rgb(220,20,20)' -colorspace CMYK", "image/jpeg", 32, 32, "220,20,20"},
        {"arith.jpg", "-size 32x32 xc:'rgb(20,20,220)' -define jpeg:arithmetic-coding=true", "image/jpeg", 32, 32,
         "20,20,220"},
        {"anim.gif", "-size 24x12 xc:'rgb(255,255,0)'", "image/jpeg", 24, 12, "255,255,0"},
        {"clear.gif", "-size 24x12 xc:none", "image/png", 24, 12, ""},
        {"pic.bmp", "-size 24x12 xc:'rgb(0,255,255)'", "image/jpeg", 24, 12, "0,255,255"},
        {"scan.tif", "-size 50x20 xc:'rgb(100,100,200)'", "image/jpeg", 50, 20, "100,100,200"},
        {"shot.webp", "-size 30x20 xc:'rgb(250,120,0)' -define webp:lossless=true", "image/jpeg", 30, 20,
         "250,120,0"},
        {"clear.webp", "-size 30x20 xc:'rgba(250,120,0,0.4)' -define webp:lossless=true", "image/png", 30, 20, ""},
    };
    for (const auto& c : cases) {
        auto p = make(c.file, c.args);
        auto r = word::load_image_file(p);
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error();
        EXPECT_EQ(r->mime, c.mime) << c.file;
        EXPECT_EQ(r->width, c.w) << c.file;
        EXPECT_EQ(r->height, c.h) << c.file;
        if (r->mime == "image/jpeg") {
            EXPECT_EQ(r->bytes.substr(0, 3), "\xFF\xD8\xFF") << c.file;
        } else {
            EXPECT_EQ(r->bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << c.file;
        }
        if (*c.colour) {
            // JPEG rounding moves a flat colour by a step or two at most.
            int er, eg, eb, gr, gg, gb;
            ASSERT_EQ(std::sscanf(c.colour, "%d,%d,%d", &er, &eg, &eb), 3);
            auto got = mean_rgb(r->bytes, "jpg");
            ASSERT_EQ(std::sscanf(got.c_str(), "%d,%d,%d", &gr, &gg, &gb), 3) << c.file << ": " << got;
            EXPECT_LE(std::abs(er - gr) + std::abs(eg - gg) + std::abs(eb - gb), 9) << c.file << " gave " << got;
        }
    }
}

TEST_F(Normalise, SixteenBitAlphaStaysSixteenBit) {
    auto p = make("deep.png", "-size 20x10 xc:'rgba(10%,20%,30%,0.5)' -depth 16");
    auto r = word::normalize_image(slurp(p));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->mime, "image/png");
    // IHDR: bit depth at byte 24, colour type at byte 25 (6 = RGBA).
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(r->bytes[24])), 16);
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(r->bytes[25])), 6);
    auto ga = make("ga.png", "-size 20x10 xc:'graya(50%,0.5)'");
    auto g = word::normalize_image(slurp(ga));
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->mime, "image/png");
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(g->bytes[25])), 4);  // grey with alpha
}

TEST_F(Normalise, ScalingToTheLongestSide) {
    struct Case {
        const char* args;
        std::uint32_t w, h;
    } cases[] = {
        {"-size 3508x2480 gradient:red-blue", 1754, 1240},
        {"-size 1754x100 xc:gray", 1754, 100},
        {"-size 4000x1 xc:gray", 1754, 1},
        {"-size 1755x10 xc:gray", 1754, 10},
        {"-size 100x2000 xc:gray", 88, 1754},
    };
    int k = 0;
    for (const auto& c : cases) {
        auto p = make("s" + std::to_string(k++) + ".png", c.args);
        auto r = word::normalize_image(slurp(p));
        ASSERT_TRUE(r.ok()) << c.args << ": " << r.error();
        EXPECT_EQ(r->mime, "image/jpeg") << c.args;
        EXPECT_EQ(r->width, c.w) << c.args;
        EXPECT_EQ(r->height, c.h) << c.args;
        auto back = word::probe_size(r->bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width, c.w);
        EXPECT_EQ(back->height, c.h);
    }
}

TEST_F(Normalise, LimitsAndRefusals) {
    // The byte limit is inclusive: a valid picture padded to exactly 16 MiB passes.
    std::string small = slurp(make("small.png", "-size 8x8 xc:red"));
    std::string exact = small + std::string(word::kMaxImageBytes - small.size(), '\0');
    auto ok = word::normalize_image(exact);
    EXPECT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(word::normalize_image(exact + "x").error(), "图片超过 16 MB，请先压缩后再插入");

    // The pixel limit is decided from the header.
    auto big = make("big.png", "-size 8001x5000 xc:white -depth 1");
    EXPECT_EQ(word::normalize_image(slurp(big)).error(), "图片像素数 8001×5000 过大，请先压缩后再插入");
    auto edge = make("edge.png", "-size 8000x5000 xc:white -depth 1");
    auto e = word::normalize_image(slurp(edge));
    ASSERT_TRUE(e.ok()) << e.error();
    EXPECT_EQ(e->width, 1754u);
    EXPECT_EQ(e->height, 1096u);

    // A text file under a picture's name is refused by its content.
    auto txt = dir_ / "notes.png";
    std::ofstream(txt) << "这不是图片\n";
    auto t = word::load_image_file(txt);
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().rfind("无法识别图片格式: ", 0), 0u) << t.error();
    EXPECT_GT(t.error().size(), std::string("无法识别图片格式: ").size());

    // A PNG cut off inside its pixel data fails in decoding, not before.
    std::string whole = slurp(make("cut.png", "-size 200x200 plasma: -depth 8"));
    auto cut = word::normalize_image(whole.substr(0, whole.size() / 2));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().rfind("图片解码失败: ", 0), 0u) << cut.error();
    // A header that ends early fails in reading the size.
    auto hdr = word::normalize_image(whole.substr(0, 12));
    ASSERT_FALSE(hdr.ok());
    EXPECT_EQ(hdr.error().rfind("读取图片尺寸失败: ", 0), 0u) << hdr.error();

    auto missing = word::load_image_file(dir_ / "nothing-here.png");
    EXPECT_FALSE(missing.ok());
}

// PSNR of two 8-bit buffers of equal length.
double psnr(const std::string& a, const std::string& b) {
    double se = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        double d = static_cast<unsigned char>(a[i]) - static_cast<double>(static_cast<unsigned char>(b[i]));
        se += d * d;
    }
    double mse = se / static_cast<double>(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(Normalise, LanczosMatchesImageMagick) {
    auto src = make("src.png", "-seed 7 -size 900x600 plasma: -blur 0x1 -depth 8");
    auto raw = dir_ / "src.rgb";
    auto ref = dir_ / "ref.rgb";
    ASSERT_EQ(vorla_test::run_capture("convert " + vorla_test::shell_quote(src.string()) + " -depth 8 rgb:" +
                                      vorla_test::shell_quote(raw.string()))
                  .first,
              0);
    ASSERT_EQ(vorla_test::run_capture("convert " + vorla_test::shell_quote(src.string()) +
                                      " -filter Lanczos -resize 377x251! -depth 8 rgb:" +
                                      vorla_test::shell_quote(ref.string()))
                  .first,
              0);
    std::string in = slurp(raw);
    ASSERT_EQ(in.size(), 900u * 600 * 3);
    auto out = word::resample_lanczos3(reinterpret_cast<const std::uint8_t*>(in.data()), 900, 600, 3, 377, 251);
    std::string mine(out.begin(), out.end());
    std::string theirs = slurp(ref);
    ASSERT_EQ(mine.size(), theirs.size());
    EXPECT_GE(psnr(mine, theirs), 40.0);
    // The filter is not a plain box: a different filter in ImageMagick is measurably further away.
    auto box = dir_ / "box.rgb";
    vorla_test::run_capture("convert " + vorla_test::shell_quote(src.string()) + " -filter Point -resize 377x251! -depth 8 rgb:" +
                            vorla_test::shell_quote(box.string()));
    EXPECT_LT(psnr(mine, slurp(box)), psnr(mine, theirs));
}

}  // namespace word_image_test
