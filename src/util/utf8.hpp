// Small UTF-8 helpers: code-point walking, the Unicode White_Space set and
// trimming, used wherever text is cut, counted or compared by character.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::util {

// The same walk as utf8_next_strict below, for any lead byte; the inline walks
// take only ASCII and the common three-byte characters themselves.
std::optional<char32_t> utf8_next_slow(std::string_view s, size_t& i);

// The walk below runs for every character of every page the rule layer reads, so
// its two common cases are inline: ASCII, and a three-byte character whose lead
// byte (E1–EC, EE, EF) makes any two continuation bytes a scalar value (no
// overlong form, no surrogate), which covers the Han characters.
inline bool utf8_plain_three(std::string_view s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    return ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && i + 2 < s.size() &&
           (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80 && (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

// The same walk, but a malformed sequence answers nullopt (still advancing one
// byte), for callers that must tell bad bytes from a literal U+FFFD.
inline std::optional<char32_t> utf8_next_strict(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    if (utf8_plain_three(s, i)) {
        char32_t cp = (static_cast<char32_t>(c & 0x0F) << 12) | (static_cast<char32_t>(s[i + 1] & 0x3F) << 6) |
                      static_cast<char32_t>(s[i + 2] & 0x3F);
        i += 3;
        return cp;
    }
    return utf8_next_slow(s, i);
}

// Decodes the code point at `i` and advances `i`. Malformed bytes decode as
// U+FFFD and advance by one byte.
inline char32_t utf8_next(std::string_view s, size_t& i) { return utf8_next_strict(s, i).value_or(0xFFFD); }
// Length of a well-formed sequence starting at s[0] (s[0] >= 0x80), or 0; the
// JSON reader and writer call it on their hot path.
size_t utf8_seq_len(const unsigned char* s, size_t avail);
void utf8_append(std::string& out, char32_t cp);
bool utf8_valid(std::string_view s);
// Number of code points (malformed bytes count one each).
size_t utf8_length(std::string_view s);

// The Unicode White_Space property (tab to carriage return, space, U+0085,
// U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool is_white_space(char32_t cp);

// The text with every White_Space character removed.
std::string remove_white_space(std::string_view s);
// Removes leading and trailing White_Space characters.
std::string_view trim_ws(std::string_view s);
inline std::string trim_ws_copy(std::string_view s) { return std::string(trim_ws(s)); }
// Removes ASCII white space (space, tab, CR, LF, FF, VT) only: the rule of
// protocol texts such as HTTP header values.
std::string_view trim_ascii_ws(std::string_view s);
inline bool is_blank(std::string_view s) { return trim_ws(s).empty(); }

// The first n code points (a malformed byte counts as one).
std::string take_chars(std::string_view s, size_t n);
// Valid UTF-8 for any bytes: each malformed byte becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Valid UTF-8 for any bytes: each malformed byte is left out (a message quoting part of a character).
std::string utf8_dropping_broken(std::string_view bytes);
// Bytes from outside (HTTP bodies, peers' texts) as valid UTF-8: kept when
// already valid, read as GBK (GB18030) when a GBK-family charset is declared
// in the first kilobyte or when the whole text decodes as GBK, else lossy.
std::string outside_text(std::string_view bytes);
// Maps ASCII A-Z to a-z only.
std::string lower_ascii(std::string_view s);
// The text after the last '.' of a file name, when that dot is not its first
// character ("a.PDF" -> "PDF", ".hidden" -> "").
std::string extension_of(std::string_view name);
// Every occurrence of `from` (non-empty) replaced by `to`, left to right.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);
// The parts with `sep` between them.
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// Where `part` first stands in `s` at or after `from` (npos when nowhere), as
// std::string_view::find answers. It searches with the C library's memmem, which
// skips ahead: find tries every place the first byte recurs, and a Chinese word's
// lead byte recurs every few bytes of a Chinese page.
size_t find_text(std::string_view s, std::string_view part, size_t from = 0);
inline bool contains(std::string_view s, std::string_view part) { return find_text(s, part) != std::string_view::npos; }
inline bool contains_any(std::string_view s, std::initializer_list<std::string_view> parts) {
    for (auto p : parts)
        if (contains(s, p)) return true;
    return false;
}
// Equal when ASCII letters are compared without case (other bytes as they are).
bool iequals_ascii(std::string_view a, std::string_view b);

}  // namespace telka_desktop_lib::util
