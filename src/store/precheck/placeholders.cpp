#include "store/precheck/placeholders.hpp"

#include <array>

namespace telka_desktop_lib::store::precheck {

std::string mark_placeholders(std::string_view html) {
    static constexpr std::array<std::string_view, 4> kTexts = {"★需人工填写", "（此处需补充企业实际资料）",
                                                               "（请在企业信息库维护）", "（请确认承诺档位）"};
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
