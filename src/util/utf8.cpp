#include "util/utf8.hpp"

#include <cstring>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace telka_desktop_lib::util {

std::optional<char32_t> utf8_next_slow(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t n;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    else { ++i; return std::nullopt; }
    if (i + n >= s.size()) { ++i; return std::nullopt; }
    for (size_t k = 1; k <= n; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) { ++i; return std::nullopt; }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += n + 1;
    return cp;
}

size_t utf8_seq_len(const unsigned char* s, size_t avail) {
    unsigned char c = s[0];
    size_t n;
    uint32_t min;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        n = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (avail < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((s[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void utf8_append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    // One append per character: this runs for every character of every page read.
    char b[4];
    size_t n;
    if (cp < 0x800) {
        b[0] = static_cast<char>(0xC0 | (cp >> 6));
        b[1] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = static_cast<char>(0xE0 | (cp >> 12));
        b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = static_cast<char>(0xF0 | (cp >> 18));
        b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b[3] = static_cast<char>(0x80 | (cp & 0x3F));
        n = 4;
    }
    out.append(b, n);
}

bool utf8_valid(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            // Long ASCII runs (markup, base64 pictures) are passed eight bytes at a time.
            ++i;
            while (n - i >= 8) {
                uint64_t w;
                std::memcpy(&w, p + i, 8);
                if (w & 0x8080808080808080ull) break;
                i += 8;
            }
            continue;
        }
        // A Chinese character in one step: after these lead bytes any two
        // continuation bytes make a scalar value (no overlong form, no surrogate).
        if (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && n - i >= 3 && (p[i + 1] & 0xC0) == 0x80 &&
            (p[i + 2] & 0xC0) == 0x80) {
            i += 3;
            continue;
        }
        size_t k = utf8_seq_len(p + i, n - i);
        if (k == 0) return false;
        i += k;
    }
    return true;
}

namespace {
// How long a text find_text searches without memmem (see there).
constexpr size_t kShortSearch = 1024;
}  // namespace

size_t find_text(std::string_view s, std::string_view part, size_t from) {
    if (from > s.size()) return std::string_view::npos;
    if (part.empty()) return from;
    const size_t n = s.size() - from;
    if (part.size() > n) return std::string_view::npos;
    // A short word in a short text (a label's line, a value: most searches of the rule layer): memmem's set-up costs
    // more than the search. memchr finds the word's last byte, which varies in a Chinese text where the lead byte
    // recurs every few bytes, and the bytes before it are compared. A long text keeps memmem's skipping.
    if (n <= kShortSearch && part.size() <= 8) {
        const char* const begin = s.data() + from;
        const char* const end = begin + n;
        const size_t lead = part.size() - 1;
        for (const char* p = begin + lead; p < end; ++p) {
            p = static_cast<const char*>(::memchr(p, part.back(), static_cast<size_t>(end - p)));
            if (!p) break;
            if (std::memcmp(p - lead, part.data(), lead) == 0) return static_cast<size_t>(p - lead - s.data());
        }
        return std::string_view::npos;
    }
    const void* hit = ::memmem(s.data() + from, n, part.data(), part.size());
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - s.data()) : std::string_view::npos;
}

size_t utf8_length(std::string_view s) {
    size_t i = 0, n = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) ++i;
        else if (utf8_plain_three(s, i)) i += 3;
        else utf8_next_slow(s, i);
        ++n;
    }
    return n;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string remove_white_space(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // The text between white-space characters goes over in one append: every white-space
    // character is ASCII or starts with C2, E1, E2 or E3, so a three-byte character of
    // any other lead byte (most Han characters) is none and needs no decoding.
    std::size_t run = 0;  // where the text not yet copied starts
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80 ? !is_white_space(c) : c > 0xE3 && utf8_plain_three(s, i)) {
            i += c < 0x80 ? 1 : 3;
            continue;
        }
        const std::size_t at = i;
        if (is_white_space(utf8_next(s, i))) {
            out.append(s.substr(run, at - run));
            run = i;
        }
    }
    out.append(s.substr(run));
    return out;
}

namespace {

// The length of the white-space character that ends `s` (0 when it does not end
// in one). Every white-space character starts with a byte that is not a
// continuation byte, and the forward decoding stops at each such byte, so a
// sequence found from the back is the one the forward decoding would find.
size_t trailing_ws_len(std::string_view s) {
    const size_t n = s.size();
    if (n == 0) return 0;
    auto b = [&](size_t back) { return static_cast<unsigned char>(s[n - back]); };
    unsigned char last = b(1);
    if ((last >= 0x09 && last <= 0x0D) || last == 0x20) return 1;
    if (n >= 2 && b(2) == 0xC2 && (last == 0x85 || last == 0xA0)) return 2;
    if (n < 3) return 0;
    unsigned char l = b(3), m = b(2);
    if (l == 0xE1 && m == 0x9A && last == 0x80) return 3;  // U+1680
    if (l == 0xE2 && m == 0x80 && ((last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF))
        return 3;                                           // U+2000..200A, 2028, 2029, 202F
    if (l == 0xE2 && m == 0x81 && last == 0x9F) return 3;  // U+205F
    if (l == 0xE3 && m == 0x80 && last == 0x80) return 3;  // U+3000
    return 0;
}

}  // namespace

std::string_view trim_ws(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t j = start;
        if (!is_white_space(utf8_next(s, j))) break;
        start = j;
    }
    std::string_view rest = s.substr(start);
    while (size_t k = trailing_ws_len(rest)) rest.remove_suffix(k);
    return rest;
}

std::string_view trim_ascii_ws(std::string_view s) {
    auto is_ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!s.empty() && is_ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ws(s.back())) s.remove_suffix(1);
    return s;
}

std::string take_chars(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) utf8_next(s, i);
    return std::string(s.substr(0, i));
}

std::string lower_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(s.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(s.substr(pos));
    return out;
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t before = i;
        auto cp = utf8_next_strict(s, i);
        if (cp) out.append(s.substr(before, i - before));
        else utf8_append(out, 0xFFFD);
    }
    return out;
}

std::string utf8_dropping_broken(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t before = i;
        if (utf8_next_strict(s, i)) out.append(s.substr(before, i - before));
    }
    return out;
}

namespace {

// GB18030 (a superset of GBK and GB2312); with `strict` an undecodable
// sequence fails instead of becoming U+FFFD.
std::optional<std::string> gb18030_to_utf8(std::string_view b, bool strict) {
    if (b.size() > (1u << 28)) return std::nullopt;
    UErrorCode st = U_ZERO_ERROR;
    UConverter* cv = ucnv_open("GB18030", &st);
    if (U_FAILURE(st)) return std::nullopt;
    if (strict) ucnv_setToUCallBack(cv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &st);
    std::u16string u(b.size() * 2 + 4, u'\0');
    st = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(cv, reinterpret_cast<UChar*>(u.data()), static_cast<int32_t>(u.size()), b.data(),
                              static_cast<int32_t>(b.size()), &st);
    ucnv_close(cv);
    if (U_FAILURE(st) || n < 0) return std::nullopt;
    std::string out;
    out.reserve(static_cast<size_t>(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
        char32_t c = u[static_cast<size_t>(i)];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[static_cast<size_t>(i + 1)] >= 0xDC00 &&
            u[static_cast<size_t>(i + 1)] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[static_cast<size_t>(i + 1)] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        utf8_append(out, c);
    }
    return out;
}

bool declares_gbk(std::string_view s) {
    std::string head = lower_ascii(s.substr(0, 1024));
    for (const char* name : {"gbk", "gb2312", "gb18030", "gb_2312"}) {
        for (const char* lead : {"charset=", "charset=\"", "charset='", "encoding=\"", "encoding='"}) {
            if (head.find(std::string(lead) + name) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

std::string outside_text(std::string_view bytes) {
    if (utf8_valid(bytes)) return std::string(bytes);
    if (declares_gbk(bytes)) {
        if (auto t = gb18030_to_utf8(bytes, false)) return *t;
    } else if (auto t = gb18030_to_utf8(bytes, true)) {
        return *t;
    }
    return utf8_lossy(bytes);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace telka_desktop_lib::util
