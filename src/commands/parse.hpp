// The parse commands' own steps that other commands and tests reach.
#pragma once

#include <string_view>

#include "store/rules/rules.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// Key facts stored with a tender file (`facts_json`); a failure means "no facts"
// to every caller.
Result<store::rules::KeyFacts> parse_key_facts(std::string_view text);

}  // namespace telka_desktop_lib::commands
