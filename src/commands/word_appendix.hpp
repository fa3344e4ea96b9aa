// Where the self-check appendix of an exported bid goes: a Word file of its
// own beside the bid, named after it.
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::commands {

// "…/某项目投标文件.docx" -> "…/某项目投标文件（自查附表）.docx". Only the last
// extension is cut; a path without a file name (empty, a root, ending in
// "..") gives the name made from "投标文件", in its parent folder if any.
// Bytes that are not valid UTF-8 become U+FFFD.
std::string selfcheck_appendix_name(std::string_view bid_path);

}  // namespace telka_desktop_lib::commands
