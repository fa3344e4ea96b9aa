// Fuzz target: restoring a whole-database backup. The input is taken as a
// backup file (a plain SQLite file, or a sealed "VBK1" stream opened with the
// target's passphrase); it is staged like a restore, and when it passes the
// checks it is swapped in and opened the way the next start opens it
// (migrations included). The old database is a fresh one for every input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/backup/restore.hpp"
#include "store/database/migrations.hpp"

namespace tdl = telka_desktop_lib;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto src = vorla_fuzz::input_file("fuzz.backup", data, size);
    if (src.empty()) return 0;
    const fs::path dir = vorla_fuzz::private_home() / "backup-data";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path db = dir / "vorla.db";
    // A migrated database made once and copied: migrating for every input costs most of the time.
    static const fs::path fresh = [] {
        const fs::path d = vorla_fuzz::private_home() / "backup-fresh";
        fs::create_directories(d);
        auto c = tdl::store::open_and_migrate_at(d / "vorla.db");
        VORLA_FUZZ_EXPECT(c.ok(), "a fresh database does not open");
        VORLA_FUZZ_EXPECT(c->exec("PRAGMA wal_checkpoint(TRUNCATE);").ok(), "a fresh database does not checkpoint");
        return d / "vorla.db";
    }();
    fs::copy_file(fresh, db);
    auto staged = tdl::store::backup::stage_restore(db, src, "fuzz-passphrase-1");
    if (!staged.ok()) {
        VORLA_FUZZ_EXPECT(!staged.error().empty(), "a backup refused without a message");
        VORLA_FUZZ_EXPECT(!tdl::store::backup::has_pending(db), "a refused backup left a staged file");
        return 0;
    }
    auto outcome = tdl::store::apply_pending_restore_at(db);
    if (outcome.blocking) VORLA_FUZZ_EXPECT(!outcome.blocking->empty(), "a blocked swap without a message");
    auto c = tdl::store::open_and_migrate_at(db);
    if (!c.ok()) VORLA_FUZZ_EXPECT(!c.error().empty(), "a restored database refused without a message");
    return 0;
}
