#include "util/iter.hpp"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "util/utf8.hpp"

namespace telka_desktop_lib::iter {

std::vector<BriefEntry> collect_source_entries(const std::vector<std::string>& texts) {
    std::vector<BriefEntry> out;
    out.reserve(texts.size());
    for (const auto& t : texts) out.emplace_back(t, std::string());
    return out;
}

std::string page_label(std::string_view title, double pages) {
    std::string n;
    if (std::isnan(pages)) {
        n = "NaN";
    } else if (std::isinf(pages)) {
        n = pages > 0 ? "inf" : "-inf";
    } else {
        // printf rounds to nearest with ties to even, as the label wants.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", pages);
        n = buf;
        if (n == "-0") n = "0";
    }
    return std::string(title) + "（约 " + n + " 页）";
}

std::optional<uint32_t> json_id_value(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        auto n = v.get<uint64_t>();
        if (n > 0xFFFFFFFFULL) return std::nullopt;
        return static_cast<uint32_t>(n);
    }
    if (v.is_number_integer()) {
        auto n = v.get<int64_t>();
        if (n < 0 || n > 0xFFFFFFFFLL) return std::nullopt;
        return static_cast<uint32_t>(n);
    }
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const std::string&>();
    std::string_view t = util::trim_ws(s);
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > 0xFFFFFFFFULL) return std::nullopt;
    }
    return static_cast<uint32_t>(n);
}

std::optional<char32_t> HalfwidthChars::next() {
    while (i_ < s_.size()) {
        start_ = i_;
        char32_t c = util::utf8_next(s_, i_);
        if (util::is_white_space(c)) continue;
        if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
        switch (c) {
            case 0x2013:
            case 0x2014: return U'-';
            case 0x2018:
            case 0x2019: return U'\'';
            case 0x201C:
            case 0x201D: return U'"';
            case 0x3001: return U',';
            case 0x3002: return U'.';
            case 0x300C:
            case 0x300D: return U'"';
            case 0x300E:
            case 0x300F: return U'\'';
            default: return c;
        }
    }
    return std::nullopt;
}

std::optional<char32_t> next_halfwidth_char(HalfwidthChars& chars) { return chars.next(); }

std::string halfwidth_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    HalfwidthChars it(text);
    while (auto c = it.next()) util::utf8_append(out, *c);
    return out;
}

}  // namespace telka_desktop_lib::iter
