#include "store/precheck/placeholders.hpp"

#include <algorithm>
#include <initializer_list>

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

constexpr std::string_view kWideUnderscore = "＿";

// The length of the underscore at byte `i` (1 or 3), 0 when none stands there.
std::size_t underscore_at(std::string_view s, std::size_t i) {
    if (i < s.size() && s[i] == '_') return 1;
    if (s.substr(i).starts_with(kWideUnderscore)) return kWideUnderscore.size();
    return 0;
}

bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (s.starts_with(w)) return true;
    return false;
}

// The words right before a blank that name it: back to the tag, the wide space, the mark or the
// blank before it, at most 16 characters.
std::string_view label_before(std::string_view text, std::size_t at) {
    std::size_t from = at;
    for (int n = 0; n < 16 && from > 0; ++n) {
        std::size_t prev = from - 1;
        while (prev > 0 && (static_cast<unsigned char>(text[prev]) & 0xC0) == 0x80) --prev;
        const std::string_view c = text.substr(prev, from - prev);
        if (c == ">" || c == "_" || c == "\t" || c == "\u3000" || c == "＿" || c == "，" || c == "。" || c == "；" || c == "\n")
            break;
        from = prev;
    }
    return text.substr(from, at - from);
}

bool written_by_hand(std::string_view text, std::size_t at, std::size_t end) {
    const std::string_view before = label_before(text, at);
    if (util::contains_any(before, {"签字", "签章", "签名", "签署", "盖章", "公章", "印章", "日期", "时间"})) return true;
    std::string_view after = text.substr(end);
    while (after.starts_with(" ")) after.remove_prefix(1);
    if (starts_with_any(after, {"（签字", "（签章", "（签名", "（盖章", "（盖单位", "（公章", "(签字", "(签章", "(签名", "(盖章",
                                "(公章"}))
        return true;
    // A date written by hand: "____年____月____日", "2026年____月____日".
    const std::string_view near = after.substr(0, std::min<std::size_t>(after.size(), 40));
    if (after.starts_with("年") && util::contains(near, "月")) return true;
    if (after.starts_with("月") && util::contains(before, "年")) return true;
    if (after.starts_with("日") && util::contains(before, "月")) return true;
    if ((after.starts_with("时") || after.starts_with("分")) && util::contains_any(before, {"日", "时"})) return true;
    return false;
}

}  // namespace

std::vector<DrawnBlank> drawn_blanks(std::string_view text) {
    std::vector<DrawnBlank> out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {  // markup: its attributes hold no blank
            const std::size_t close = text.find('>', i);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        std::size_t n = 0, end = i;
        for (std::size_t k; (k = underscore_at(text, end)) > 0; end += k) ++n;
        if (n == 0) {
            ++i;
            continue;
        }
        if (n >= 3) out.push_back({i, end - i, written_by_hand(text, i, end)});
        i = end;
    }
    return out;
}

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
    std::uint64_t count = 0;
    std::size_t first = 0, first_end = 0;
    for (const auto& b : drawn_blanks(text)) {
        if (b.by_hand) continue;
        if (count++ == 0) first = b.at, first_end = b.at + b.size;
    }
    if (count > 0) {
        std::size_t from = first;
        for (int k = 0; k < 20 && from > 0; ++k) {
            --from;
            while (from > 0 && is_cont(from)) --from;
        }
        std::size_t to = first_end;
        for (int k = 0; k < 20 && to < text.size(); ++k) {
            ++to;
            while (to < text.size() && is_cont(to)) ++to;
        }
        out.push_back({std::string(kDrawnBlankToken), std::string(location), count,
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
    const auto blanks = drawn_blanks(html);
    std::size_t next_blank = 0;
    std::size_t i = 0;
    while (i < html.size()) {
        while (next_blank < blanks.size() && blanks[next_blank].at < i) ++next_blank;
        if (next_blank < blanks.size() && blanks[next_blank].at == i && !blanks[next_blank].by_hand) {
            const auto& b = blanks[next_blank++];
            out.append("<mark>").append(html.substr(b.at, b.size)).append("</mark>");
            i = b.at + b.size;
            continue;
        }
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
