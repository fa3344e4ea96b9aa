#include "store/precheck/figure.hpp"

#include <string>

#include "misc/html_to_text.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

namespace {

// Byte offset `n` characters before `at` (or 0).
size_t back_chars(std::string_view s, size_t at, size_t n) {
    size_t b = at;
    while (b > 0 && n > 0) {
        --b;
        while (b > 0 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
        --n;
    }
    return b;
}

// Byte offset `n` characters after `at` (or the end).
size_t fwd_chars(std::string_view s, size_t at, size_t n) {
    size_t e = at;
    while (e < s.size() && n > 0) {
        util::utf8_next(s, e);
        --n;
    }
    return e;
}

std::string last_chars(const std::string& s, size_t n) {
    size_t len = util::utf8_length(s);
    if (len <= n) return s;
    return s.substr(back_chars(s, s.size(), n));
}

}  // namespace

bool figure_present(std::string_view html, std::string_view word) {
    if (word.empty()) return false;
    for (size_t at = html.find("<img"); at != std::string_view::npos; at = html.find("<img", at + 4)) {
        size_t gt = html.find('>', at);
        std::string_view tag = html.substr(at, gt == std::string_view::npos ? std::string_view::npos : gt - at);
        if (tag.find(word) != std::string_view::npos) return true;
        size_t b = back_chars(html, at, 800);
        std::string before = last_chars(misc::html_to_text(html.substr(b, at - b)), 200);
        if (before.find(word) != std::string::npos) return true;
        if (gt == std::string_view::npos) continue;
        size_t e = fwd_chars(html, gt, 800);
        std::string after = util::take_chars(misc::html_to_text(html.substr(gt, e - gt)), 200);
        if (after.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace telka_desktop_lib::store::precheck
