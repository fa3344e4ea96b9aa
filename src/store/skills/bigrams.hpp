// CJK character pairs of a text, the common currency of the writing helpers'
// matching (which drawing lines, practice passages or skills bear on a title).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::skills {

// The distinct pairs of neighbouring CJK ideographs (U+4E00..U+9FFF) of the
// text, sorted by code point. Other characters are skipped, so ideographs on
// both sides of them pair up; pairs too common in bid writing to mean
// anything (施工, 工程, 方案, …) are left out. Callers count shared pairs by
// membership, so the list is sorted and free of repeats.
std::vector<std::string> cjk_bigrams(std::string_view text);

}  // namespace telka_desktop_lib::store::skills
