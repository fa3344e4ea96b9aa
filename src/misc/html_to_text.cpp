#include "misc/html_to_text.hpp"

#include "util/utf8.hpp"

namespace telka_desktop_lib::misc {


std::string html_to_text(std::string_view html) {
    // Tags first, so decoded angle brackets are never taken for a tag.
    std::string text;
    text.reserve(html.size());
    bool in_tag = false;
    for (char c : html) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>' && in_tag) {
            in_tag = false;
        } else if (!in_tag) {
            text += c;
        }
    }
    // "&amp;" last, so "&amp;lt;" decodes once only.
    text = util::replace_all(text, "&lt;", "<");
    text = util::replace_all(text, "&gt;", ">");
    text = util::replace_all(text, "&quot;", "\"");
    text = util::replace_all(text, "&nbsp;", " ");
    text = util::replace_all(text, "&amp;", "&");
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        char32_t cp = util::utf8_next(text, i);
        if (!util::is_white_space(cp)) out.append(text, start, i - start);
    }
    return out;
}

}  // namespace telka_desktop_lib::misc
