// Labels of key facts in the shapes the field patterns do not read as they stand: a label in
// lenticular brackets with its value right after it ("【采购编号】JWNSH-CG-2027-011"). Private to
// the rule layer.
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::store::rules::factlabel {

// The page's text with each bracketed label written as a label and its colon ("【采购人】X" reads
// "　采购人：X"), byte for byte as long as the page, so every value and its place stay as they are;
// empty when the page has no such label. A bracket that holds no label (a figure, a sentence, a
// placeholder "【请填写】" at a line's end) stays.
std::string bracket_labels(std::string_view page);

}  // namespace telka_desktop_lib::store::rules::factlabel
