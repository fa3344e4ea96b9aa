/*
 * Steps through UTF-8 text one code point at a time. char_count and take_chars both advance by the
 * length decode_at reports, so they agree on where a character ends, even in broken text. White
 * space and trimming are handed on to util.
 */
#include "llm/unicode_text.hpp"

#include "util/utf8.hpp"

namespace telka_desktop_lib::llm::text {

namespace {

// Decodes one code point at s[i]; on an invalid sequence returns 0xFFFFFFFF and length 1.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t& len) {
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { len = 1; return b0; }
    std::size_t n = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; }
    else { len = 1; return 0xFFFFFFFF; }
    // A sequence cut off by the end of the text is not read past it: the bytes E4 BD alone give
    // two units, one for each byte.
    if (i + n > s.size()) { len = 1; return 0xFFFFFFFF; }
    for (std::size_t k = 1; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { len = 1; return 0xFFFFFFFF; }
        cp = (cp << 6) | (b & 0x3F);
    }
    len = n;
    return cp;
}

}  // namespace

// White space and trimming follow the one shared definition in util/utf8.
bool is_unicode_space(char32_t c) { return util::is_white_space(c); }

std::string_view trim(std::string_view s) { return util::trim_ws(s); }

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 1;
        decode_at(s, i, len);
        i += len;
        ++n;
    }
    return n;
}

std::string take_chars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    // A cut falls between units, never inside a valid sequence, and an n beyond the end returns
    // the whole text.
    for (std::size_t k = 0; k < n && i < s.size(); ++k) {
        std::size_t len = 1;
        decode_at(s, i, len);
        i += len;
    }
    return std::string(s.substr(0, i));
}

std::string lower_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

}  // namespace telka_desktop_lib::llm::text
