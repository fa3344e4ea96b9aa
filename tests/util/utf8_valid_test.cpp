#include <gtest/gtest.h>

#include <string>

#include "util/utf8.hpp"

namespace utf8_valid_test {

namespace util = telka_desktop_lib::util;

struct ValidCase {
    const char* name;
    std::string text;
    bool valid;
};

// Each case also checks the answer against a code-point walk, so a fast path
// that skips ASCII runs cannot drift from the decoder's own rules.
bool walk_valid(const std::string& s) {
    for (size_t i = 0; i < s.size();)
        if (!util::utf8_next_strict(s, i)) return false;
    return true;
}

TEST(Utf8Valid, AgreesWithTheDecoderAroundAsciiRuns) {
    const std::string run(13, 'a');
    const ValidCase cases[] = {
        {"empty", "", true},
        {"ascii run", run + run, true},
        {"chinese after a run", run + "温度<5℃", true},
        {"literal replacement char", run + "\xEF\xBF\xBD" + run, true},
        {"four-byte char at the end", run + "\xF0\x9F\x98\x80", true},
        {"stray continuation after a run", run + "\x80" + run, false},
        {"bad byte in the eighth place", std::string(7, 'b') + "\xFF", false},
        {"cut three-byte char at the end", run + "\xE6\xB8", false},
        {"overlong slash", run + "\xC0\xAF", false},
        {"surrogate", run + "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::utf8_valid(c.text), c.valid) << c.name;
        EXPECT_EQ(walk_valid(c.text), c.valid) << c.name;
    }
}

}  // namespace utf8_valid_test
