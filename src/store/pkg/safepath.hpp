// Rules for names that come from outside (package entries, attachment names,
// tender file names) before they become file names on the local disk.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg::safepath {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxNameBytes = 255;

// The 24 Windows device names, matched without regard to ASCII case.
extern const char* const RESERVED_NAMES[24];

// The name unchanged when it is acceptable as exactly one file name, else
// "包内条目名非法（{reason}）：{display name}".
Result<std::string> check_file_name(std::string_view name);

// Control characters become U+FFFD; at most 60 characters, then "…".
std::string display_name(std::string_view name);

// "包内条目名非法（{reason}）：{display name}".
std::string name_error(std::string_view name, std::string_view reason);

// An acceptable name not in `used`: the name itself or "stem (n).ext".
Result<std::string> unique_name(std::string_view name, const std::set<std::string>& used);

// Target for a file called `name` directly inside `base`, which cannot escape it.
Result<fs::path> safe_join(const fs::path& base, std::string_view name);

// Writes `bytes` as a new file renamed onto `target`; refuses a link or a folder
// there, replaces an existing regular file (never writing through it).
Status write_new_file(const fs::path& target, std::string_view bytes);

// Whether `s` is well-formed UTF-8.
bool valid_utf8(std::string_view s);

// Byte length of the longest prefix of `s` of at most `max_bytes` that ends on a
// UTF-8 character boundary.
std::size_t utf8_cut(std::string_view s, std::size_t max_bytes);

}  // namespace telka_desktop_lib::store::pkg::safepath
