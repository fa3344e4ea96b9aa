// Whether a bid body carries a figure: a word named inside an image tag or in
// the text just around an image.
#pragma once

#include <string_view>

namespace telka_desktop_lib::store::precheck {

// True when, for some "<img" of the HTML, the word occurs in the tag up to its
// ">", in the last 200 characters of the plain text of the 800 characters
// before the tag, or in the first 200 of the plain text of the 800 from its ">".
bool figure_present(std::string_view html, std::string_view word);

}  // namespace telka_desktop_lib::store::precheck
