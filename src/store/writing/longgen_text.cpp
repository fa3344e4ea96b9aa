/*
 * Appends a trimmed block to a prompt behind a blank line, leaving no dangling separator when the
 * block is blank.
 */
#include "store/writing/longgen_text.hpp"

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::longgen {

std::string append_block(std::string_view prompt, std::string_view block) {
    std::string_view t = util::trim_ws(block);
    std::string out(prompt);
    if (t.empty()) return out;
    out += "\n\n";
    out += t;
    return out;
}

}  // namespace telka_desktop_lib::store::longgen
