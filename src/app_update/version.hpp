// Release versions: dotted decimal numbers, compared number by number
// (0.2.10 is above 0.2.9; a missing number counts as 0).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::app_update {

// The numbers of a version text such as "0.2.9", or nullopt when the text is
// anything else (empty parts, signs, letters, more than 8 parts or 9 digits).
std::optional<std::vector<unsigned>> parse_version(std::string_view text);
// <0, 0, >0 like strcmp; both texts must parse.
int compare_versions(const std::vector<unsigned>& a, const std::vector<unsigned>& b);
// True when `candidate` parses and lies above `running` (which must parse).
bool version_newer(std::string_view candidate, std::string_view running);

}  // namespace telka_desktop_lib::app_update
