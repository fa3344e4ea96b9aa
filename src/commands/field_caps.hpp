// Length caps on text fields taken at the command boundary, by field kind, so
// an oversized value is refused with a clear message instead of being stored
// and then sent back by every list. Documents and HTML bodies keep their own
// limits and do not pass through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::commands::caps {

enum class FieldKind { Name, Remark, Text };

// Characters (code points) allowed per kind.
inline constexpr std::size_t kNameChars = 200;
inline constexpr std::size_t kRemarkChars = 2000;
inline constexpr std::size_t kTextChars = 20000;

std::size_t max_chars(FieldKind kind);
// "「{label}」过长：最多 {max} 个字符，现有 {n} 个" past the cap.
Status check_field(std::string_view label, std::string_view value, FieldKind kind);

}  // namespace telka_desktop_lib::commands::caps
