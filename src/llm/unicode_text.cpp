#include "llm/unicode_text.hpp"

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
    if (i + n > s.size()) { len = 1; return 0xFFFFFFFF; }
    for (std::size_t k = 1; k < n; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { len = 1; return 0xFFFFFFFF; }
        cp = (cp << 6) | (b & 0x3F);
    }
    len = n;
    return cp;
}

// Start of the code point that ends just before position `end`.
std::size_t prev_start(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    std::size_t back = 0;
    while (i > 0 && back < 3 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) { --i; ++back; }
    return i;
}

}  // namespace

bool is_unicode_space(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        std::size_t len = 1;
        char32_t c = decode_at(s, b, len);
        if (!is_unicode_space(c)) break;
        b += len;
    }
    std::size_t e = s.size();
    while (e > b) {
        std::size_t st = prev_start(s, e);
        if (st < b) st = b;
        std::size_t len = 1;
        char32_t c = decode_at(s, st, len);
        if (st + len != e || !is_unicode_space(c)) break;
        e = st;
    }
    return s.substr(b, e - b);
}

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
