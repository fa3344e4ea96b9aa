#include <gtest/gtest.h>

#include <string>

#include "util/han.hpp"

namespace han_test {

namespace util = telka_desktop_lib::util;

// The edges of each range, and the characters next to Han that a tender holds
// (full-width marks, the ideographic space and stop, kana, Hangul, letters).
TEST(Han, TheBlocksAndTheirEdges) {
    struct Row {
        char32_t c;
        bool han, any;
    };
    const Row rows[] = {
        {U'一', true, true},      {U'\u9FFF', true, true},  {U'\u4DFF', false, false}, {U'\uA000', false, false},
        {U'\u3400', false, true}, {U'\u4DBF', false, true}, {U'\u4DC0', false, false}, {U'\u33FF', false, false},
        {U'\uF900', false, true}, {U'\uFAFF', false, true}, {U'\uF8FF', false, false}, {U'\uFB00', false, false},
        {U'〇', false, false},    {U'　', false, false},    {U'。', false, false},     {U'，', false, false},
        {U'Ａ', false, false},    {U'ア', false, false},    {U'한', false, false},     {U'A', false, false},
        {U'7', false, false},     {U'\U00020000', false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(util::is_han(r.c), r.han) << std::hex << static_cast<unsigned>(r.c);
        EXPECT_EQ(util::is_han_any(r.c), r.any) << std::hex << static_cast<unsigned>(r.c);
    }
}

TEST(Han, ATextEndsInAWordOrInAMark) {
    struct Row {
        const char* text;
        bool ends;
    };
    const Row rows[] = {
        {"委托人", true}, {"委托人、", false}, {"第1", false}, {"", false}, {"授权委托书）", false}, {"A包名称", true},
        {"\xE5\xA7", false},  // a character cut in two
    };
    for (const auto& r : rows) EXPECT_EQ(util::ends_with_han(r.text), r.ends) << r.text;
}

}  // namespace han_test
