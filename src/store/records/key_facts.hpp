// The key facts stored with a tender file (`facts_json`), read back, and what
// other subsystems take from them while the project's own field is empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "store/rules/rules.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::tender {

// Key facts stored with a tender file; a failure means "no facts" to every caller.
Result<rules::KeyFacts> parse_key_facts(std::string_view text);

// A key fact the project's parsed tender files state: the first non-blank
// value of `key` among its files, main files first, then by upload.
Result<std::optional<std::string>> parsed_fact(Conn& c, std::int64_t project_id, std::string_view key);

// The bid deadline the project's parsed tender files state: the first
// `bidDeadline` fact of its files, main files first, then by upload; nothing
// when none states one.
Result<std::optional<std::string>> parsed_bid_deadline(Conn& c, std::int64_t project_id);

}  // namespace telka_desktop_lib::store::tender
