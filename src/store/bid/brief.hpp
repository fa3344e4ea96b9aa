// The project brief (写作要求): the bid writer's own instruction for a project's
// bid, kept in the setting "bid.brief.{id}" and appended to generation prompts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::brief {

inline constexpr std::size_t kMaxChars = 1000;

std::string setting_key(std::int64_t project_id);
// The stored brief, or "" (missing or unreadable). Never fails.
std::string load(Conn& c, std::int64_t project_id);
// Trims, refuses more than 1000 characters before anything is written, then
// stores (an empty text clears the brief).
Status save(Conn& c, std::int64_t project_id, std::string_view text);
// The header line and the trimmed brief, or "" when there is none.
std::string prompt_block(Conn& c, std::int64_t project_id);
// The two texts trimmed, the non-empty ones joined with a blank line.
std::string join_texts(std::string_view a, std::string_view b);

}  // namespace telka_desktop_lib::store::brief
