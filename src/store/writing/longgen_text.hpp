// Joining an extra block onto a prompt, shared by section and long-form writing.
#pragma once

#include <string>
#include <string_view>

namespace telka_desktop_lib::store::longgen {

// The prompt, a blank line and the trimmed block; the prompt unchanged when the block is blank.
std::string append_block(std::string_view prompt, std::string_view block);

}  // namespace telka_desktop_lib::store::longgen
