// Whether a character is a Han (Chinese) character: the one home of the test
// that the readers, the rule layer and the forms each made with a range of
// their own. Kept apart from utf8.hpp, which nearly every file includes, so
// that the few callers are all that depend on it.
#pragma once

#include <string_view>

#include "util/utf8.hpp"

namespace telka_desktop_lib::util {

// The CJK Unified Ideographs block (U+4E00–U+9FFF): every character of the
// common Chinese of a tender, a company's papers or a bid.
constexpr bool is_han(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// The block above with the rare characters of Extension A (U+3400–U+4DBF) and
// the compatibility ideographs (U+F900–U+FAFF) some PDFs put for the common
// ones: for tests that must not take a rare name character for a letter or a code.
constexpr bool is_han_any(char32_t c) {
    return is_han(c) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Whether the text's last character is one of `is_han`: a text that ends in a
// word, not in a mark or a figure.
inline bool ends_with_han(std::string_view s) {
    char32_t last = 0;
    for (std::size_t i = 0; i < s.size();) last = utf8_next(s, i);
    return is_han(last);
}

}  // namespace telka_desktop_lib::util
