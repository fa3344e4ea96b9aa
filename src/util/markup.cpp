#include "util/markup.hpp"

#include <cstdint>
#include <cstring>

#include "util/utf8.hpp"

namespace telka_desktop_lib::util {

namespace {

// Bytes below 0x20 other than tab, LF and CR: not allowed anywhere in XML 1.0.
bool xml_forbidden_byte(char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

template <bool Quote, bool Apos, bool DropControls>
std::string escape_bytes(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (Quote) out += "&quot;";
                else out.push_back(c);
                break;
            case '\'':
                if (Apos) out += "&apos;";
                else out.push_back(c);
                break;
            default:
                if (DropControls && xml_forbidden_byte(c)) break;
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string escape_text(std::string_view s) { return escape_bytes<false, false, false>(s); }
std::string escape_attr(std::string_view s) { return escape_bytes<true, false, false>(s); }
std::string escape_attr_any(std::string_view s) { return escape_bytes<true, true, false>(s); }
std::string escape_xml(std::string_view s) { return escape_bytes<true, false, true>(s); }

std::string escape_xml_attr(std::string_view s) {
    std::string o;
    o.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        // Malformed bytes decode as U+FFFD and are copied as they are.
        char32_t c = utf8_next(s, i);
        switch (c) {
            case '\t': o += "&#9;"; break;
            case '\n': o += "&#10;"; break;
            case '\r': o += "&#13;"; break;
            case '"': o += "&quot;"; break;
            case '&': o += "&amp;"; break;
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            default:
                if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) break;
                o.append(s.substr(start, i - start));
        }
    }
    return o;
}

size_t find_either(std::string_view s, size_t from, char a, char b) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t fa = kOnes * static_cast<unsigned char>(a), fb = kOnes * static_cast<unsigned char>(b);
    // A word with a zero byte after the xor holds one of the two.
    auto has_zero = [&](uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    size_t i = from;
    while (i + 8 <= s.size()) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (has_zero(w ^ fa) || has_zero(w ^ fb)) break;
        i += 8;
    }
    for (; i < s.size(); ++i)
        if (s[i] == a || s[i] == b) return i;
    return std::string_view::npos;
}

}  // namespace telka_desktop_lib::util
