#include "store/precheck/probes.hpp"

#include <algorithm>
#include <array>

#include "store/bid/titles.hpp"
#include "store/precheck/figure.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::precheck {

namespace {

struct RequiredFigure {
    const char* name;
    std::vector<std::string_view> words;
};

const std::array<RequiredFigure, 3>& required_figures() {
    static const std::array<RequiredFigure, 3> rows{{
        {"施工进度计划横道图 / 网络图", {"横道图", "网络图", "进度计划图"}},
        {"施工总平面布置图", {"平面布置图", "总平面图"}},
        {"项目组织机构图", {"组织机构图", "组织机构框图", "管理机构图", "组织架构图"}},
    }};
    return rows;
}

std::u32string probe_chars(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}

std::string probe_utf8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) util::utf8_append(out, c);
    return out;
}

bool ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Length of a match of "[?#digits{1,6}]?" at i, 0 when none starts there.
std::size_t internal_id_at(std::u32string_view t, std::size_t i) {
    std::size_t j = i;
    if (t[j] == U'[') ++j;
    if (j >= t.size() || t[j] != U'#') return 0;
    ++j;
    std::size_t digits = 0;
    while (j < t.size() && digits < 6 && ascii_digit(t[j])) ++j, ++digits;
    if (digits == 0) return 0;
    if (j < t.size() && t[j] == U']') ++j;
    return j - i;
}

}  // namespace

std::uint64_t count_visible_chars(std::string_view html) {
    std::uint64_t n = 0;
    bool in_tag = false;
    for (std::size_t i = 0; i < html.size();) {
        char32_t c = util::utf8_next(html, i);
        if (c == U'<') in_tag = true;
        else if (c == U'>') in_tag = false;
        else if (!in_tag && !util::is_white_space(c)) ++n;
    }
    return n;
}

std::vector<std::string> missing_tender_figures(std::string_view tender_text, std::string_view body_html) {
    std::vector<std::string> out;
    for (const auto& row : required_figures()) {
        bool asked = std::any_of(row.words.begin(), row.words.end(),
                                 [&](std::string_view w) { return tender_text.find(w) != std::string_view::npos; });
        if (!asked) continue;
        bool shown = std::any_of(row.words.begin(), row.words.end(),
                                 [&](std::string_view w) { return figure_present(body_html, w); });
        if (!shown) out.emplace_back(row.name);
    }
    return out;
}

bool is_price_title(std::string_view title) {
    std::string form = coverage::normalize_title(title);
    for (std::string_view w : {"价格", "报价", "评标价"})
        if (form.find(w) != std::string::npos) return true;
    return false;
}

std::vector<std::string> find_internal_ids(std::string_view body_html) {
    static const std::array<std::u32string, 3> context{U"评分点", U"评审", U"条款"};
    const std::u32string t = probe_chars(dedup::html_to_text(body_html));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t len = internal_id_at(t, i);
        if (len == 0) {
            ++i;
            continue;
        }
        std::u32string_view before = std::u32string_view(t).substr(i >= 8 ? i - 8 : 0, i >= 8 ? 8 : i);
        bool near = std::any_of(context.begin(), context.end(),
                                [&](const std::u32string& w) { return before.find(w) != std::u32string_view::npos; });
        if (near) {
            std::u32string_view lead = std::u32string_view(t).substr(i >= 6 ? i - 6 : 0, i >= 6 ? 6 : i);
            std::string entry = "…" + probe_utf8(lead) + probe_utf8(std::u32string_view(t).substr(i, len)) + "…";
            if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(std::move(entry));
        }
        i += len;
    }
    return out;
}

std::vector<std::string> cap_lines(std::vector<std::string> lines) {
    if (lines.size() <= 8) return lines;
    std::size_t dropped = lines.size() - 8;
    lines.resize(8);
    lines.push_back("…还有 " + std::to_string(dropped) + " 条，去对应 Tab 查看完整清单");
    return lines;
}

}  // namespace telka_desktop_lib::store::precheck
