// The copy taken before a migration keeps the process's locks on the live
// database: SQLite's locks are POSIX record locks, which the kernel drops for
// the whole process as soon as any descriptor of the file is closed. Dropped,
// another process closing its last connection takes the file for unused and
// removes the write-ahead log this one still writes to: its commits are lost.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/database/backup.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
namespace fs = std::filesystem;

namespace {

// The lock another process meets on SQLite's lock bytes of `db` (F_UNLCK: none).
int lock_seen_from_another_process(const fs::path& db) {
    int p[2];
    if (::pipe(p) != 0) return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        int fd = ::open(db.c_str(), O_RDWR | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0x40000000;  // SQLite's pending, reserved and shared bytes
        fl.l_len = 512;
        int seen = fd >= 0 && ::fcntl(fd, F_GETLK, &fl) == 0 ? fl.l_type : -1;
        (void)!::write(p[1], &seen, sizeof seen);
        ::_exit(0);
    }
    ::close(p[1]);
    int seen = -1;
    if (::read(p[0], &seen, sizeof seen) != static_cast<ssize_t>(sizeof seen)) seen = -1;
    ::close(p[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    return seen;
}

}  // namespace

TEST(PremigrateCopy, KeepsTheConnectionsLockAndThePrivateMode) {
    vorla_test::TempHome home;
    fs::create_directories(home.data_dir());
    const fs::path db = home.db();
    {
        auto c = Conn::open(db.string());
        ASSERT_TRUE(c.ok()) << c.error();
        ASSERT_TRUE(run_migrations(*c, 3).ok());
        ASSERT_TRUE(c->exec("CREATE TABLE kept(v TEXT); INSERT INTO kept VALUES ('迁移前的数据');").ok());
    }
    ::chmod(db.c_str(), 0600);
    auto c = Conn::open(db.string());
    ASSERT_TRUE(c.ok()) << c.error();
    ASSERT_TRUE(c->exec(kPragmas).ok());
    ASSERT_EQ(c->query_text("PRAGMA journal_mode").value().value_or(""), "wal");
    ASSERT_EQ(c->query_i64("SELECT COUNT(*) FROM kept").value().value_or(0), 1);
    // In the log mode the connection holds its shared lock between statements.
    ASSERT_EQ(lock_seen_from_another_process(db), F_RDLCK);

    auto copy = backup::premigrate_backup(*c, db, 3);
    ASSERT_TRUE(copy.ok()) << copy.error();
    EXPECT_EQ(lock_seen_from_another_process(db), F_RDLCK) << "the copy dropped the connection's lock";

    // The copy is whole, private like the store, and the working name is gone.
    struct stat st {};
    ASSERT_EQ(::stat(copy->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto back = Conn::open(copy->string());
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->query_text("SELECT v FROM kept").value().value_or(""), "迁移前的数据");
    EXPECT_EQ(back->query_i64("SELECT MAX(version) FROM _schema_migrations").value().value_or(0), 3);
    for (const auto& e : fs::directory_iterator(db.parent_path()))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}
