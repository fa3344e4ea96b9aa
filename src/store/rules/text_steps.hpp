// Character-level steps shared by the parse and rule modules: texts as code
// point arrays and back, counting and cutting by character.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::textsteps {

inline std::u32string to_u32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}

inline std::string from_u32(std::u32string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (char32_t c : s) util::utf8_append(out, c);
    return out;
}

inline std::size_t chars(std::string_view s) { return util::utf8_length(s); }

// Whether chars(s) > n, counting no farther than n + 1: a test on a line's length
// costs no walk of a page that is one long line.
inline bool more_chars_than(std::string_view s, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size();) {
        util::utf8_next(s, i);
        if (++count > n) return true;
    }
    return false;
}

// Where the last line feed of `s` stands (npos when none), as s.rfind('\n') answers, by
// memrchr: rfind steps back one byte at a time, and the look back to a line's start runs
// for every match of every field pattern.
inline std::size_t last_line_feed(std::string_view s) {
    const void* at = s.empty() ? nullptr : ::memrchr(s.data(), '\n', s.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - s.data()) : std::string_view::npos;
}

// The rule modules say ts::contains; the one home of the helper is util.
using util::contains;

// The last n code points (the whole text when it is not longer).
inline std::string last_chars(std::string_view s, std::size_t n) {
    std::u32string u = to_u32(s);
    if (u.size() <= n) return std::string(s);
    return from_u32(std::u32string_view(u).substr(u.size() - n));
}

}  // namespace telka_desktop_lib::store::textsteps
