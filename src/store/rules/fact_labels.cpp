#include "store/rules/fact_labels.hpp"

#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules::factlabel {

namespace {

constexpr std::string_view kOpen = "【", kClose = "】";
constexpr std::size_t kMaxLabel = 14;  // characters inside the brackets

// Whether only a list's numbering or a heading's marks stand before byte `at` on its line ("1.", "（三）",
// "# "): a label opens its line; a bracket inside a sentence ("我方已详细阅读【项目名称】…") is a placeholder.
bool opens_line(std::string_view page, std::size_t at) {
    std::size_t start = page.rfind('\n', at == 0 ? 0 : at - 1);
    start = start == std::string_view::npos || at == 0 ? 0 : start + 1;
    if (at - start > 24) return false;
    static constexpr std::u32string_view kMarks = U" \t\r#.、．（）()　0123456789一二三四五六七八九十";
    for (std::size_t i = start; i < at;)
        if (kMarks.find(util::utf8_next(page, i)) == std::u32string_view::npos) return false;
    return true;
}

}  // namespace

std::string bracket_labels(std::string_view page) {
    std::size_t at = page.find(kOpen);
    if (at == std::string_view::npos) return {};
    std::string out;
    for (; at != std::string_view::npos; at = page.find(kOpen, at + kOpen.size())) {
        std::size_t inner = at + kOpen.size(), i = inner, n = 0;
        bool label = true;
        while (i < page.size() && page.compare(i, kClose.size(), kClose) != 0) {
            char32_t c = util::utf8_next(page, i);
            if (!util::is_han(c) || ++n > kMaxLabel) {
                label = false;
                break;
            }
        }
        if (!label || n < 2 || i >= page.size() || !opens_line(page, at)) continue;
        std::size_t after = i + kClose.size();
        // A value follows on the line: the label is no heading or placeholder of its own, and the value
        // is no note or cell ("【采购人】（盖章）", "| 【项目名称】 | X |").
        std::size_t j = after;
        while (j < page.size() && (page[j] == ' ' || page[j] == '\t')) ++j;
        if (j >= page.size() || page[j] == '\n' || page[j] == '\r' || page[j] == '|') continue;
        if (page.compare(j, 3, "（") == 0 || page[j] == '(' || page.compare(j, 3, "【") == 0) continue;
        bool colon = page.compare(j, 3, "：") == 0 || page[j] == ':';
        if (out.empty()) out = std::string(page);
        out.replace(at, kOpen.size(), "　");
        out.replace(i, kClose.size(), colon ? "　" : "：");
    }
    return out;
}

}  // namespace telka_desktop_lib::store::rules::factlabel
