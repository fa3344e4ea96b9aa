// Repair of bid HTML before it is read as XML: HTML entities replaced or
// escaped, void elements closed, stray "&" and "<" escaped, elements left
// open closed and end tags that close nothing dropped. No text is lost; the
// count of end tags added or dropped tells the user to check the layout.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::word {

struct RepairedMarkup {
    std::string text;
    std::size_t mismatches = 0;
};

RepairedMarkup repair_markup(std::string_view html);
// First pass: entities, void elements, stray "&" and "<".
std::string normalize_markup(std::string_view html);
// Second pass: closes what is left open and drops end tags that close nothing.
RepairedMarkup balance_tags(std::string_view text);
// Length of the tag starting at s[0] == '<' through its closing ">" (the
// first one outside quotes), or none.
std::optional<std::size_t> find_tag_end(std::string_view s);

}  // namespace telka_desktop_lib::store::word
