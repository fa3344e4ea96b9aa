// A project's drawing index and drawing text (one row per project).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::materials {

inline constexpr size_t kMaxDrawingTextChars = 120000;

Result<std::string> get_drawing_text(Conn& c, std::int64_t project_id);
Result<std::string> get_drawing_index(Conn& c, std::int64_t project_id);
// Keeps the first 120,000 characters.
Status save_drawing_text(Conn& c, std::int64_t project_id, std::string_view text);
Status save_drawing_index(Conn& c, std::int64_t project_id, std::string_view index);

// The phrases cut at "、", "与", "及", "和" and "，"; each piece's CJK pairs
// form one point (pieces without pairs are dropped), in the phrases' order.
std::vector<std::vector<std::string>> query_points(const std::vector<std::string>& phrases);

// The lines of a drawing text ("【name】" headers, then each drawing's lines)
// that bear on the phrases, at most `budget` characters of line text, in the
// text's order under headers naming their drawing. Points take turns, so every
// phrase gets its best lines before any phrase gets a second. Never fails;
// empty when nothing qualifies.
std::string drawing_excerpt(std::string_view drawing_text, const std::vector<std::string>& phrases, size_t budget);

}  // namespace telka_desktop_lib::store::materials
