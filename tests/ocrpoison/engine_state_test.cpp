// The engine slot's own states, each needing a process whose engine was never
// loaded: an incomplete component, and an exception inside recognition that
// poisons the engine for the rest of the process.
#include <gtest/gtest.h>

#include <thread>

#include "store/localocr/engine.hpp"
#include "store/localocr/install.hpp"
#include "support/temp_home.hpp"

namespace lo = telka_desktop_lib::store::localocr;
namespace store = telka_desktop_lib::store;

// Runs first: the engine is never loaded in this program.
TEST(LocalOcrState, IncompleteComponentAndHugeImagesAreRefused) {
    vorla_test::TempHome home;
    // A 1×1 PNG: decoded, then the component check answers.
    const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                                 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
                                 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    auto r = store::localocr::recognize_image(std::string_view(reinterpret_cast<const char*>(png), sizeof png));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string("本地识别组件不完整（缺少或损坏：") + store::localocr::install::engine_files()[0].name + "），请重新下载");

    // A header claiming 8000 × 6000 (48 MP) is refused before decoding.
    std::string big(reinterpret_cast<const char*>(png), sizeof png);
    big[18] = 0x1F, big[19] = 0x40;  // width 8000
    big[22] = 0x17, big[23] = 0x70;  // height 6000
    r = store::localocr::recognize_image(big);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("图片无法解码: ", 0), 0u) << r.error();
    r = store::localocr::recognize_image("not an image");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("图片无法解码: ", 0), 0u);
}


TEST(LocalOcrPoison, ExceptionPoisonsAndReleasesTheLock) {
    vorla_test::TempHome home;
    lo::RgbImage img{std::vector<uint8_t>(32 * 32 * 3, 255), 32, 32};
    lo::poison_for_test();
    auto r = lo::recognize_rgb(img);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), lo::kPoisoned);
    // The lock is free again: another thread gets the same answer at once.
    std::string other;
    std::thread t([&] { other = lo::recognize_rgb(img).error(); });
    t.join();
    EXPECT_EQ(other, lo::kPoisoned);
}
