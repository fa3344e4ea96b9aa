#include "store/precheck/placeholders.hpp"

#include <algorithm>

#include "json/json_write.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

VORLA_JSON_DEFINE_WRITE(PlaceholderHit, "PlaceholderHit", json::req("token", &PlaceholderHit::token),
                        json::req("location", &PlaceholderHit::location), json::req("count", &PlaceholderHit::count),
                        json::req("snippet", &PlaceholderHit::snippet))

namespace {
std::u32string placeholder_chars(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}
}  // namespace

namespace {

// Well-formed UTF-8 matches a well-formed token byte for byte exactly where
// its code points do, so the search runs on the bytes; the snippet's 20 code
// points either side are found by stepping over continuation bytes.
std::vector<PlaceholderHit> find_placeholders_utf8(std::string_view text, std::string_view location) {
    std::vector<PlaceholderHit> out;
    auto is_cont = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    for (auto token : kPlaceholderTokens) {
        std::uint64_t count = 0;
        std::size_t first = 0;
        for (std::size_t p = text.find(token); p != std::string_view::npos; p = text.find(token, p + token.size())) {
            if (count == 0) first = p;
            ++count;
        }
        if (count == 0) continue;
        std::size_t from = first;
        for (int k = 0; k < 20 && from > 0; ++k) {
            --from;
            while (from > 0 && is_cont(from)) --from;
        }
        std::size_t to = first + token.size();
        for (int k = 0; k < 20 && to < text.size(); ++k) {
            ++to;
            while (to < text.size() && is_cont(to)) ++to;
        }
        out.push_back({std::string(token), std::string(location), count,
                       util::trim_ws_copy(text.substr(from, to - from))});
    }
    return out;
}

}  // namespace

std::vector<PlaceholderHit> find_placeholders(std::string_view text, std::string_view location) {
    std::vector<PlaceholderHit> out;
    if (text.empty()) return out;
    if (util::utf8_valid(text)) return find_placeholders_utf8(text, location);
    const std::u32string chars = placeholder_chars(text);
    const std::size_t n = chars.size();
    for (auto token_text : kPlaceholderTokens) {
        const std::u32string token = placeholder_chars(token_text);
        if (token.size() > n) continue;
        std::uint64_t count = 0;
        std::size_t first = 0;
        for (std::size_t p = chars.find(token); p != std::u32string::npos; p = chars.find(token, p + token.size())) {
            if (count == 0) first = p;
            ++count;
        }
        if (count == 0) continue;
        std::size_t from = first >= 20 ? first - 20 : 0, to = std::min(n, first + token.size() + 20);
        std::string snippet;
        for (std::size_t i = from; i < to; ++i) util::utf8_append(snippet, chars[i]);
        out.push_back({std::string(token_text), std::string(location), count, util::trim_ws_copy(snippet)});
    }
    return out;
}

std::string mark_placeholders(std::string_view html) {
    const auto& kTexts = kPlaceholderTokens;
    std::string out;
    out.reserve(html.size() + 64);
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] == '<') {
            std::size_t end = html.find('>', i);
            std::size_t stop = end == std::string_view::npos ? html.size() : end + 1;
            out.append(html.substr(i, stop - i));
            i = stop;
            continue;
        }
        bool hit = false;
        for (auto t : kTexts) {
            if (html.substr(i, t.size()) == t) {
                out.append("<mark>").append(t).append("</mark>");
                i += t.size();
                hit = true;
                break;
            }
        }
        if (!hit) out.push_back(html[i++]);
    }
    return out;
}

}  // namespace telka_desktop_lib::store::precheck
