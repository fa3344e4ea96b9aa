#include "app_update/version.hpp"

namespace telka_desktop_lib::app_update {

std::optional<std::vector<unsigned>> parse_version(std::string_view text) {
    std::vector<unsigned> out;
    size_t i = 0;
    while (true) {
        size_t start = i;
        unsigned v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + unsigned(text[i] - '0');
            ++i;
        }
        size_t digits = i - start;
        if (digits == 0 || digits > 9) return std::nullopt;
        out.push_back(v);
        if (out.size() > 8) return std::nullopt;
        if (i == text.size()) return out;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
}

int compare_versions(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    size_t n = a.size() > b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool version_newer(std::string_view candidate, std::string_view running) {
    auto c = parse_version(candidate);
    auto r = parse_version(running);
    return c && r && compare_versions(*c, *r) > 0;
}

}  // namespace telka_desktop_lib::app_update
