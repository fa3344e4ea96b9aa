#include <gtest/gtest.h>

#include <random>
#include <string>

#include "util/utf8.hpp"

namespace trim_ws_test {

namespace util = telka_desktop_lib::util;

// The end found by decoding forward, character by character: the rule the
// trimming from the back must keep, malformed bytes included (they decode as
// U+FFFD, which is not white space).
std::string_view forward_trim(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t j = start;
        if (!util::is_white_space(util::utf8_next(s, j))) break;
        start = j;
    }
    size_t end = start;
    for (size_t i = start; i < s.size();) {
        char32_t cp = util::utf8_next(s, i);
        if (!util::is_white_space(cp)) end = i;
    }
    return s.substr(start, end - start);
}

struct Case {
    const char* name;
    std::string text;
    std::string want;
};

TEST(TrimWs, Cases) {
    const Case cases[] = {
        {"empty", "", ""},
        {"only ascii space", " \t\r\n\v\f", ""},
        {"ideographic spaces around", "\u3000 招标文件\u3000", "招标文件"},
        {"no-break and thin spaces", "\u00A0a b\u2009\u202F", "a b"},
        {"line and paragraph separators", "x\u2028\u2029", "x"},
        {"ogham and medium math space", "\u1680y\u205F", "y"},
        {"next line", "z\u0085", "z"},
        {"inner spaces kept", "  第 1 页  ", "第 1 页"},
        {"stray continuation byte kept", std::string("a\x80 "), std::string("a\x80")},
        {"lead byte before a space kept", std::string("b\xE3\x80 "), std::string("b\xE3\x80")},
        {"space after a broken lead", std::string("c\xE2\xE3\x80\x80"), std::string("c\xE2")},
        {"cut ideographic space kept", std::string("d\xE3\x80"), std::string("d\xE3\x80")},
        {"all white space", "\u3000\u3000", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::trim_ws(c.text), c.want) << c.name;
        EXPECT_EQ(util::trim_ws(c.text), forward_trim(c.text)) << c.name;
    }
}

// Random strings built from white space, CJK, ASCII and broken pieces: the
// trimming agrees with the forward decoding on every one.
TEST(TrimWs, AgreesWithForwardDecoding) {
    const std::string pieces[] = {" ",       "\t",       "\u3000",   "\u00A0",     "\u2003", "\u2028", "\u205F",
                                  "\u1680",  "\u0085",   "字",       "a",          "\x80",   "\xE3",   "\xE3\x80",
                                  "\xC2",    "\xE2\x80", "\xF0\x9F", "\xE2\x80\x8B", "\xEF\xBF\xBD"};
    std::mt19937 rng(13);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), len(0, 9);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (size_t k = len(rng); k > 0; --k) s += pieces[pick(rng)];
        ASSERT_EQ(util::trim_ws(s), forward_trim(s)) << "round " << round;
    }
}

}  // namespace trim_ws_test
