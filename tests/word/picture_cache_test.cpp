#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/word/image.hpp"
#include "store/word/picture_cache.hpp"

namespace picture_cache_test {

namespace fs = std::filesystem;
namespace word = telka_desktop_lib::store::word;

// A JPEG of a colour ramp, made by our own encoder.
std::string ramp_jpeg(std::uint32_t w, std::uint32_t h, int seed) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y + seed * 40) & 0xFF);
            p[3] = 255;
        }
    auto img = word::normalize_opaque_pixels(rgba.data(), w, h);
    EXPECT_TRUE(img.ok());
    return img.ok() ? img->bytes : std::string();
}

std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    return out;
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("picture-cache-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PictureCacheTest, ASecondPreparationReadsTheStoredFormUnchanged) {
    const std::string src = ramp_jpeg(2400, 300, 1);  // wider than the cap: scaled
    word::PictureCache cache(dir_);
    auto plain = word::normalize_image(src);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_FALSE(cache.find(src));
    auto first = word::normalize_image_cached(src, &cache);
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_EQ(entries(dir_).size(), 1u);
    auto hit = cache.find(src);
    ASSERT_TRUE(hit);
    for (const auto* got : {&*first, &*hit}) {
        EXPECT_EQ(got->bytes, plain->bytes);
        EXPECT_EQ(got->mime, "image/jpeg");
        EXPECT_EQ(got->width, 1754u);
        EXPECT_EQ(got->height, plain->height);
    }
    // Another picture has an entry of its own.
    EXPECT_FALSE(cache.find(ramp_jpeg(2400, 300, 2)));
}

TEST_F(PictureCacheTest, DamagedEntriesAreRemovedAndMadeAgain) {
    const std::string src = ramp_jpeg(320, 200, 3);
    word::PictureCache cache(dir_);
    auto plain = word::normalize_image(src);
    ASSERT_TRUE(plain.ok());
    struct Damage {
        const char* name;
        void (*apply)(std::string&);
    };
    const Damage damages[] = {
        {"payload byte flipped", [](std::string& s) { s[s.size() - 10] ^= 0x20; }},
        {"cut short", [](std::string& s) { s.resize(s.size() / 2); }},
        {"header only", [](std::string& s) { s.resize(20); }},
        {"wrong magic", [](std::string& s) { s[0] = 'X'; }},
        {"width changed", [](std::string& s) { s[8] ^= 1; }},
        {"empty", [](std::string& s) { s.clear(); }},
    };
    for (const auto& d : damages) {
        ASSERT_TRUE(word::normalize_image_cached(src, &cache).ok()) << d.name;
        auto files = entries(dir_);
        ASSERT_EQ(files.size(), 1u) << d.name;
        std::string bytes = read_all(files[0]);
        d.apply(bytes);
        std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(cache.find(src)) << d.name;
        auto again = word::normalize_image_cached(src, &cache);
        ASSERT_TRUE(again.ok()) << d.name;
        EXPECT_EQ(again->bytes, plain->bytes) << d.name;
        EXPECT_TRUE(cache.find(src)) << d.name;
    }
}

TEST_F(PictureCacheTest, FailuresAreNotFiledAndNoCacheMeansPlainNormalising) {
    word::PictureCache cache(dir_);
    auto bad = word::normalize_image_cached("not a picture at all", &cache);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), word::normalize_image("not a picture at all").error());
    EXPECT_TRUE(entries(dir_).empty());
    const std::string src = ramp_jpeg(64, 48, 4);
    auto plain = word::normalize_image_cached(src, nullptr);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain->bytes, word::normalize_image(src)->bytes);
}

TEST_F(PictureCacheTest, TrimDropsTheLeastRecentlyUsedFirst) {
    const std::string a = ramp_jpeg(400, 300, 5), b = ramp_jpeg(400, 300, 6), c = ramp_jpeg(400, 300, 7);
    {
        word::PictureCache big(dir_);
        for (const auto* s : {&a, &b, &c}) ASSERT_TRUE(word::normalize_image_cached(*s, &big).ok());
    }
    auto files = entries(dir_);
    ASSERT_EQ(files.size(), 3u);
    std::uint64_t one = fs::file_size(files[0]);
    // Ages set apart, then `a` used again: `b` is now the oldest.
    auto now = fs::file_time_type::clock::now();
    int k = 0;
    for (const auto& f : files) fs::last_write_time(f, now - std::chrono::hours(10 - k++));
    word::PictureCache small(dir_, one * 2 + one / 2);
    for (const auto* s : {&a, &c}) ASSERT_TRUE(small.find(*s));
    small.trim();
    EXPECT_EQ(entries(dir_).size(), 2u);
    EXPECT_TRUE(small.find(a));
    EXPECT_TRUE(small.find(c));
    EXPECT_FALSE(small.find(b));
}

}  // namespace picture_cache_test
