// Business commitments (商务承诺) of a project: ten fixed items only the bidder
// can decide, plus free lines, kept in the setting "bid.commit.{id}" and given
// to generation prompts as one block so the model never invents them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::commit {

struct CommitField {
    const char* key;
    const char* label;
    const char* hint;
};
// The ten items in their fixed order.
const std::vector<CommitField>& catalogue();
const CommitField* field_by_key(std::string_view key);

struct CommitItem {
    std::string key, label, hint, value;
};

struct Commitments {
    std::vector<CommitItem> items;
    std::string extra;

    // Compact JSON: {"items":[{"key","label","hint","value"}…],"extra":…}.
    std::string to_json() const;
};
VORLA_JSON_DECLARE(CommitItem)
VORLA_JSON_DECLARE(Commitments)

std::string setting_key(std::int64_t project_id);

// The stored `items` list, read where the reader stands (`key` required).
Result<std::vector<CommitItem>> parse_commit_items(ipc::json::Reader& r);
// A stored commitments text; nothing when it cannot be read.
std::optional<Commitments> parse_stored(std::string_view text);
// A command argument value (already-parsed JSON text, read without positions).
Result<Commitments> read_argument(std::string_view value_json);
Result<std::vector<CommitItem>> read_items_argument(std::string_view value_json);

// All ten items in catalogue order with the first stored value of each key.
Result<Commitments> load(Conn& c, std::int64_t project_id);
// Never fails: a read error is logged and gives an empty block.
std::string prompt_block(Conn& c, std::int64_t project_id);

}  // namespace telka_desktop_lib::store::commit
