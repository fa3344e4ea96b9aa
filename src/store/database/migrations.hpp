// Opening the business database: the built-in schema migrations, the runner and
// its bookkeeping table, the uuid back-fill and the staged restore swap.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {

namespace fs = std::filesystem;

struct Migration {
    int version;
    const char* name;
    const char* sql;
    // A guarded step run instead of `sql` as one batch (the schema rewrite), or null.
    Status (*step)(Conn&) = nullptr;
};

inline constexpr int kMigrationCount = 28;
// The 27 built-in migrations, in version order.
const std::array<Migration, kMigrationCount>& migrations();

// Tables that carry a uuid and are back-filled at every start, in this order.
inline constexpr std::array<const char*, 13> kUuidTables = {
    "tender_project", "tender_file", "parse_result", "bid_document", "deviation",
    "company_profile", "cert", "performance", "staff", "finance", "material", "kb_doc", "kb_chunk"};

// Highest version recorded in _schema_migrations (0 when the table is missing).
Result<int64_t> schema_version(Conn& c);

// Runs the pragma batch, creates _schema_migrations and applies every built-in
// migration above the recorded version and not above `up_to`, one transaction each.
Status run_migrations(Conn& c, int up_to = kMigrationCount);

// Gives every row of the uuid tables that has a NULL or empty uuid a fresh v7 uuid.
Status backfill_uuids(Conn& c);

// Creates, when missing, what large stores need beside the migrated schema: the
// bid documents' has-text flag (kept by triggers on every save), its covering
// index and the look-up indexes of the list, count and delete queries. Leaves
// the schema version unchanged.
Status ensure_store_additions(Conn& c);

// Resolves the database path, opens it with the pragmas, copies it aside before
// an upgrade, migrates and back-fills. The connection or one failure message.
Result<Conn> open_and_migrate();
// The same on a given path (tests and start-up share it).
Result<Conn> open_and_migrate_at(const fs::path& db);

// Outcome of swapping in a staged restore.
struct RestoreOutcome {
    bool applied = false;
    // Set when the swap failed and the old database could not be put back: the
    // application must not open a fresh empty file in its place.
    std::optional<std::string> blocking;
};

// Swaps "<db>.restore" into place, archiving the old database as "<db>.bak-<stamp>".
// Writes its outcome to the boot log.
RestoreOutcome apply_pending_restore();
RestoreOutcome apply_pending_restore_at(const fs::path& db);

namespace detail {
// The file move used by the restore swap; tests replace it to make moves fail.
using RenameFn = void (*)(const fs::path& from, const fs::path& to, std::error_code& ec);
void set_restore_rename_for_test(RenameFn fn);  // nullptr: the real move
}  // namespace detail

}  // namespace telka_desktop_lib::store
