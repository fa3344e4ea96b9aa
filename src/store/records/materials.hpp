// A project's drawing index and drawing text (one row per project).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::materials {

inline constexpr size_t kMaxDrawingTextChars = 120000;

Result<std::string> get_drawing_text(Conn& c, std::int64_t project_id);
Result<std::string> get_drawing_index(Conn& c, std::int64_t project_id);
// Keeps the first 120,000 characters.
Status save_drawing_text(Conn& c, std::int64_t project_id, std::string_view text);
Status save_drawing_index(Conn& c, std::int64_t project_id, std::string_view index);

}  // namespace telka_desktop_lib::store::materials
