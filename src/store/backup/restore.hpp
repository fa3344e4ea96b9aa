// The whole-database backup (a plain copy, or sealed in 4 MiB chunks) and the
// restore staging that the next start swaps in.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::backup {

namespace fs = std::filesystem;

// Snapshots the database of `c` (file `db`) through SQLite's online backup and
// writes it to `target`, plain or sealed (trimmed passphrase). Answers the bytes written.
Result<uint64_t> export_backup(Conn& c, const fs::path& db, const fs::path& target, std::string_view passphrase);

bool is_sealed_backup(const fs::path& path);
// Read-only checks of a candidate: integrity, schema version, core tables.
Status validate_backup(const fs::path& path);
// Fills "<db>.restore" from `src` (already path-guarded). Answers the staged path.
Result<fs::path> stage_restore(const fs::path& db, const fs::path& src, std::string_view passphrase);
bool has_pending(const fs::path& db);
// Start-up: removes work files that a killed backup or restore left.
void remove_leftovers(const fs::path& db);

}  // namespace telka_desktop_lib::store::backup
