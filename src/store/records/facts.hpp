// Project facts (工程概况): the thirteen engineering parameters a technical bid
// is written against, kept per project in the setting "bid.facts.{id}", read
// back in catalogue order and given to generation prompts as one block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::facts {

struct FactField {
    const char* key;
    const char* label;
    const char* hint;
};
const std::vector<FactField>& catalogue();
const FactField* field_by_key(std::string_view key);

struct FactItem {
    std::string key, label, hint, value, source, quote;
};

struct ProjectFacts {
    std::vector<FactItem> items;
    std::string extra;
    bool confirmed = false;

    std::string to_json() const;
};

std::string setting_key(std::int64_t project_id);
// A stored facts text, or nothing when it cannot be read.
std::optional<ProjectFacts> parse_stored(std::string_view text);
Result<ProjectFacts> load(Conn& c, std::int64_t project_id);
std::string prompt_block(Conn& c, std::int64_t project_id);
std::string extract_prompt();
inline std::string extraction_system_prompt() { return extract_prompt(); }

struct PageLine {
    std::uint32_t page = 0;
    std::string text;
};
std::optional<std::uint32_t> compact_pages(const std::vector<PageLine>& lines, std::string_view search);

}  // namespace telka_desktop_lib::store::facts
