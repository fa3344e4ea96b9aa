// Small UTF-8 text helpers shared by the streaming, verification, profile and
// prompt code: Unicode-aware trimming, character counts and cuts, ASCII
// lower-casing. Characters are Unicode scalar values, never bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace telka_desktop_lib::llm::text {

// Whether the code point has the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Removes Unicode white space (U+3000, U+00A0 ... included) at both ends.
// A byte-order mark is not white space.
std::string_view trim(std::string_view s);
inline std::string trim_copy(std::string_view s) { return std::string(trim(s)); }
inline bool is_blank(std::string_view s) { return trim(s).empty(); }

// Number of code points of a UTF-8 text (each invalid byte counts as one).
std::size_t char_count(std::string_view s);

// The first n code points.
std::string take_chars(std::string_view s, std::size_t n);

// Maps ASCII A-Z to a-z only.
std::string lower_ascii(std::string_view s);

}  // namespace telka_desktop_lib::llm::text
