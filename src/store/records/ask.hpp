// Small pieces of the project question answering that other modules share: the
// citation records of the model's answer, white-space stripping for quote
// comparison, and the titled prompt section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::ipc::json {
class Reader;
}

namespace telka_desktop_lib::store::ask {

// One citation backing an answer: what kind of material it quotes and the quote.
struct Cite {
    std::string kind, quote;
};

// The `cites` list of an answer, read where the reader stands; the reader is
// left just behind the closing bracket. Either member may be missing (empty
// text); null or any other non-string fails the whole list.
Result<std::vector<Cite>> parse_cites(ipc::json::Reader& r);

// A copy without any Unicode white-space character.
std::string strip_whitespace(std::string_view text);

// Appends "【header】\n" + the trimmed content + "\n\n" when the trimmed content
// is not empty; otherwise nothing.
void append_section(std::string& prompt, std::string_view header, std::string_view content);

}  // namespace telka_desktop_lib::store::ask
