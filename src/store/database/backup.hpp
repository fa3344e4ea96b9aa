// Copies of the database taken before schema migrations, kept next to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::backup {

namespace fs = std::filesystem;

inline constexpr int kPremigrateKeep = 3;

// Copies the database through `c` (its write-ahead log included) to
// "<db>.premigrate-v<version>-<UTC stamp>" (mode 0600) and keeps only the three
// newest copies.
// The path of the new copy, or the failure message.
Result<fs::path> premigrate_backup(Conn& c, const fs::path& db, int64_t version);

// The copies next to `db`, oldest first (by stamp, then by path). Never fails.
std::vector<fs::path> list_premigrate_backups(const fs::path& db);

// True when `name` is "<db_file_name>.premigrate-v<digits>-<14 digits>".
bool is_premigrate_name(const std::string& db_file_name, const std::string& name);
// Whether a folder entry counts as a copy of `db_file_name` (a regular file with such a name).
bool next_premigrate_entry(const fs::directory_entry& e, const std::string& db_file_name);

// The number after the last "-" of the file name (0 when it is not a number).
uint64_t premigrate_stamp(const fs::path& p);

}  // namespace telka_desktop_lib::store::backup
