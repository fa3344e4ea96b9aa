// The visible letters of generated HTML, for counting and comparing: tags
// dropped, five entities decoded, every white-space character removed.
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::misc {

std::string html_to_text(std::string_view html);

}  // namespace telka_desktop_lib::misc
