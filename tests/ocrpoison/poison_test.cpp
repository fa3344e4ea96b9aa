// An exception inside recognition poisons the engine for the rest of the
// process (its own program, so other tests keep a healthy engine).
#include <gtest/gtest.h>

#include <thread>

#include "store/localocr/engine.hpp"
#include "support/temp_home.hpp"

namespace lo = telka_desktop_lib::store::localocr;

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
