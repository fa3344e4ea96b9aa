// The shared handle: blocked state, broken lock, private connections, and the
// start-up's identifier rule. Start-up sets process-wide cells once, so those
// cases run in forked children.
#include <gtest/gtest.h>

#include <cstdlib>

#include "store/records/call_sink.hpp"
#include "boot/start.hpp"
#include "store/database/migrations.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::store;
using vorla_test::TempHome;
namespace fs = std::filesystem;

namespace {

// Ends the child with code 1 on a false condition, because a gtest failure recorded in a forked
// child would not reach the parent; the parent only sees the exit code and expects 0. The do/while
// wrapper makes the macro behave as one statement.
#define CHILD_CHECK(cond)                                                    \
    do {                                                                     \
        if (!(cond)) {                                                       \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            std::_Exit(1);                                                   \
        }                                                                    \
    } while (0)

void blocked_child() {
    auto state = lib::start_backend({kIdentifier, false});
    auto f = fatal_state();
    CHILD_CHECK(f.has_value());
    CHILD_CHECK(f->message.rfind("设置 PRAGMA 失败: ", 0) == 0);
    // Both ways to a connection, the shared conn() and the private open_conn(), must give this
    // same text: the fixed prefix followed by the recorded message.
    const std::string refusal = std::string(kBlockedPrefix) + f->message;
    auto g = state->db->conn();
    CHILD_CHECK(!g.ok() && g.error() == refusal);
    CHILD_CHECK(!state->db->path().has_value());
    auto priv = open_conn(*state->db);  // the blocked test comes before the in-memory answer
    CHILD_CHECK(!priv.ok() && priv.error() == refusal);
    // The sink is installed in the blocked state too and swallows the failure.
    CHILD_CHECK(lib::call_sink() != nullptr);
    lib::log_call_entry({});
    lib::call_sink()->flush();
    // A second record is ignored: the first one stays.
    set_fatal_state({"other", "", "", {}});
    CHILD_CHECK(fatal_state()->message == f->message);
    std::_Exit(0);
}

// Starts with the configured identifier and checks the folder and file that result. XDG_DATA_HOME
// must be set in the child, as the pointer from getenv goes straight into fs::path.
void identifier_child(const char* configured, const char* folder, const char* file) {
    auto state = lib::start_backend({configured, false});
    CHILD_CHECK(!fatal_state().has_value());
    const char* xdg = std::getenv("XDG_DATA_HOME");
    CHILD_CHECK(fs::exists(fs::path(xdg) / folder / file));
    CHILD_CHECK(state->db->path() == fs::path(xdg) / folder / file);
    // The identifier in use is the resolved one, not the configured text: "x.dev" must read back
    // as "com.pelvanor.vorla.dev".
    CHILD_CHECK(app_identifier() == folder);
    auto priv = open_conn(*state->db);
    CHILD_CHECK(priv.ok() && priv->has_value());
    // SQLite keeps foreign_keys per connection, so the private connection has to switch it on for
    // itself; a missing value counts as 0 and fails.
    CHILD_CHECK((*priv)->query_i64("PRAGMA foreign_keys")->value_or(0) == 1);
    std::_Exit(0);
}

void no_move(const fs::path&, const fs::path&, std::error_code& ec) {
    ec = std::make_error_code(std::errc::io_error);
}

// Archiving the old database works; moving the restore in and moving the old one back fail.
int g_moves = 0;
// The counter is raised on every call, so only the first move passes whatever its name; after that
// only side files do. For example x.db moves, x.db-wal moves, and x.db.restore gets io_error. This
// relies on the main database being moved before its side files.
void archive_only(const fs::path& from, const fs::path& to, std::error_code& ec) {
    std::string f = from.filename().string();
    bool side = f.size() > 4 && (f.ends_with("-wal") || f.ends_with("-shm"));
    if (g_moves++ == 0 || side) {
        fs::rename(from, to, ec);
        return;
    }
    ec = std::make_error_code(std::errc::io_error);
}

void stuck_restore_child(const fs::path& db) {
    // The hook must be in place before start_backend, which applies the staged restore. It is set
    // in the forked child, so the parent's later tests keep the real rename.
    detail::set_restore_rename_for_test(&archive_only);
    auto state = lib::start_backend({kIdentifier, false});
    auto f = fatal_state();
    CHILD_CHECK(f.has_value());
    CHILD_CHECK(f->message.find(db.string() + ".restore") != std::string::npos);
    CHILD_CHECK(f->message.find(db.string() + ".bak-") != std::string::npos);
    CHILD_CHECK(!fs::exists(db));  // no empty database took the user's place
    CHILD_CHECK(!state->db->conn().ok());
    std::_Exit(0);
}

}  // namespace

class AppDbChild : public testing::Test {
protected:
    // The "fast" style forks without running the test program again, so the child goes straight on
    // from the files and environment the parent has prepared.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(AppDbChild, BlockedStateRefusesEveryAccess) {
    TempHome home;
    fs::create_directories(home.data_dir());
    // 2048 bytes of 0x5a carry no SQLite header, so the file exists but cannot be read as a
    // database.
    vorla_test::write_file(home.db(), std::string(2048, '\x5a'));
    EXPECT_EXIT(blocked_child(), testing::ExitedWithCode(0), "");
}

TEST_F(AppDbChild, ArchiveFailureKeepsTheCurrentDatabaseInUse) {
    TempHome home;
    fs::create_directories(home.data_dir());
    {
        // The block closes this connection before the fork below, because an open SQLite
        // connection must not be carried into a child process.
        auto c = open_and_migrate_at(home.db());
        ASSERT_TRUE(c.ok());
    }
    vorla_test::write_file(fs::path(home.db().string() + ".restore"), "staged");
    // Every move fails: the archive step already fails, so the current database stays in use.
    EXPECT_EXIT(
        {
            detail::set_restore_rename_for_test(&no_move);
            auto state = lib::start_backend({kIdentifier, false});
            CHILD_CHECK(!fatal_state().has_value());
            CHILD_CHECK(state->db->conn().ok());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The child's memory is gone by now, so the parent judges by what is left on disk: the staged
    // file still in its place and the reason in boot.log.
    EXPECT_TRUE(fs::exists(home.db().string() + ".restore"));
    EXPECT_NE(vorla_test::read_file(home.data_dir() / "logs" / "boot.log")
                  .find("应用待恢复备份失败（保留现库）: 归档旧库失败: "),
              std::string::npos);
}

// Unlike the archive failure above, the old database has already been moved away when the restore
// fails, and it cannot be put back. No usable file is left under the database's name, so start-up
// must block and tell the user where both copies are.
TEST_F(AppDbChild, RestoreStuckHalfWayBlocksNamingBothFiles) {
    TempHome home;
    fs::create_directories(home.data_dir());
    {
        auto c = open_and_migrate_at(home.db());
        ASSERT_TRUE(c.ok());
    }
    vorla_test::write_file(fs::path(home.db().string() + ".restore"), "staged");
    EXPECT_EXIT(stuck_restore_child(home.db()), testing::ExitedWithCode(0), "");
}

TEST_F(AppDbChild, IdentifierRuleChoosesFolderAndFile) {
    struct Case {
        const char* configured;
        const char* folder;
        const char* file;
    };
    // Only a ".dev" ending selects the development folder and file. "com.dev.vorla" has it in the
    // middle and "dev" has no dot before it, so both fall to the normal pair.
    for (const Case& k : {Case{"com.pelvanor.vorla.dev", "com.pelvanor.vorla.dev", "vorla-dev.db"},
                          Case{"x.dev", "com.pelvanor.vorla.dev", "vorla-dev.db"},
                          Case{"com.pelvanor.vorla", "com.pelvanor.vorla", "vorla.db"},
                          Case{"com.dev.vorla", "com.pelvanor.vorla", "vorla.db"},
                          Case{"dev", "com.pelvanor.vorla", "vorla.db"}}) {
        // A new home for each case, so that a database created by an earlier case cannot satisfy
        // the existence check.
        TempHome home;
        EXPECT_EXIT(identifier_child(k.configured, k.folder, k.file), testing::ExitedWithCode(0), "")
            << k.configured;
    }
}

TEST(AppDb, HolderThatFailsPoisonsTheLockForGood) {
    TempHome home;
    auto c = open_and_migrate_at(home.root() / "p.db");
    ASSERT_TRUE(c.ok());
    AppDb db(home.root() / "p.db", std::move(c).value());
    {
        auto g = db.conn();
        ASSERT_TRUE(g.ok());
    }
    EXPECT_TRUE(db.conn().ok()) << "a normal release keeps the lock usable";
    try {
        // The guard is destroyed while the exception unwinds, and that is what marks the lock as
        // poisoned; the guards released normally above must not.
        auto g = db.conn();
        throw std::runtime_error("failure inside");
    } catch (const std::exception&) {
    }
    // Asked twice to show that a refused attempt does not clear the poisoned state.
    for (int i = 0; i < 2; ++i) {
        auto g = db.conn();
        ASSERT_FALSE(g.ok());
        EXPECT_EQ(g.error(), "本地库加锁失败: poisoned lock: another task failed inside");
    }
    // The sink gives its rows up instead of writing on a broken connection.
    lib::LlmCallSink sink(db.shared());
    sink({});
    sink.flush();
    EXPECT_EQ(sink.pending(), 0u);
}

TEST(AppDb, PrivateConnectionSeesTheSharedWrites) {
    TempHome home;
    fs::path p = home.root() / "w.db";
    auto c = open_and_migrate_at(p);
    ASSERT_TRUE(c.ok());
    AppDb db(p, std::move(c).value());
    // The temporary guard lives to the end of this statement, so the shared lock is free again and
    // the insert is committed before the private connection opens.
    ASSERT_TRUE(db.conn()->get().exec("INSERT INTO setting(key, value) VALUES ('k', 'v')").ok());
    auto priv = open_conn(db);
    ASSERT_TRUE(priv.ok() && priv->has_value());
    EXPECT_EQ((*priv)->query_text("SELECT value FROM setting WHERE key='k'")->value_or(""), "v");
    EXPECT_EQ((*priv)->query_i64("PRAGMA busy_timeout")->value_or(0), 5000);

    // A database without a path cannot be reached by a second connection, so open_conn succeeds
    // with an empty optional. Callers must test both the result and the optional.
    auto mem = Conn::open(":memory:");
    AppDb in_memory(std::nullopt, std::move(mem).value());
    auto none = open_conn(in_memory);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}
