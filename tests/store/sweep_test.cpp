// What a start-up sweeps after a killed run: work folders whose owner is gone,
// converter pipes nobody listens on, knowledge copies no row names; and what
// it must leave alone.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "base/work_dirs.hpp"
#include "store/database/migrations.hpp"
#include "store/kb/kb.hpp"
#include "store/reading/uno_job.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;

namespace sweep_tests {

void age(const fs::path& p, std::chrono::hours by) {
    fs::last_write_time(p, fs::file_time_type::clock::now() - by);
}

// A folder locked by a child process that stays alive until `release` is written to.
struct LockHolder {
    pid_t pid = -1;
    int pipe_w = -1;
    explicit LockHolder(const fs::path& dir) {
        int p[2];
        if (::pipe(p) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(p[1]);
            int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            ::flock(fd, LOCK_EX);
            char c;
            (void)!::read(p[0], &c, 1);
            ::_exit(0);
        }
        ::close(p[0]);
        pipe_w = p[1];
        // Wait until the child holds the lock.
        for (int i = 0; i < 200; ++i) {
            int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            bool free_now = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
            if (!free_now) break;
            ::usleep(10000);
        }
    }
    ~LockHolder() {
        if (pipe_w >= 0) ::close(pipe_w);
        if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
};

}  // namespace sweep_tests

using namespace sweep_tests;

TEST(StartupSweep, WorkFoldersOfDeadOwnersGoLiveOnesStay) {
    vorla_test::TempHome home;
    const fs::path tmp = home.root() / "tmp";
    fs::create_directories(tmp);
    auto make = [&](const std::string& name, bool marked) {
        fs::create_directories(tmp / name);
        std::ofstream(tmp / name / "bid.docx") << "x";
        if (marked) std::ofstream(tmp / name / ".vorla-owner");
        return tmp / name;
    };
    struct Case {
        const char* name;
        bool marked, locked, old, link, stays;
    };
    const Case cases[] = {
        {"vorla-pdfconv-dead", true, false, false, false, false},
        {"vorla-typeset-live", true, true, false, false, true},
        {"vorla-doc-unmarked-old", false, false, true, false, false},
        {"vorla-pdf-unmarked-fresh", false, false, false, false, true},
        {"vorla-source", false, false, true, false, true},       // the kept viewing folder: not a work folder
        {"someone-elses-dir", true, false, true, false, true},  // not ours by name
        {"vorla-ofd-link", false, false, false, true, true},     // a link under a work name is never followed
    };
    const fs::path outside = home.root() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    std::vector<std::unique_ptr<LockHolder>> holders;
    for (const auto& c : cases) {
        if (c.link) {
            fs::create_directory_symlink(outside, tmp / c.name);
            continue;
        }
        fs::path d = make(c.name, c.marked);
        if (c.old) age(d, std::chrono::hours(3));
        if (c.locked) holders.push_back(std::make_unique<LockHolder>(d));
    }
    // A folder this process made and still uses.
    auto mine = tdl::lib::make_owned_temp_dir("vorla-pdfconv-");
    ASSERT_TRUE(mine.ok()) << mine.error();

    EXPECT_EQ(tdl::lib::sweep_stale_work_dirs(tmp), 2u);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(tmp / c.name)), c.stays) << c.name;
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(*mine));
    tdl::lib::remove_owned_temp_dir(*mine);
    EXPECT_FALSE(fs::exists(*mine));

    // Once its owner ends, the live one goes too.
    holders.clear();
    EXPECT_EQ(tdl::lib::sweep_stale_work_dirs(tmp), 1u);
    EXPECT_FALSE(fs::exists(tmp / "vorla-typeset-live"));
}

TEST(StartupSweep, DeadConverterPipesGoAnsweredOnesStay) {
    vorla_test::TempHome home;
    const fs::path dir = home.root() / "pipes";
    fs::create_directories(dir);
    const std::string uid = std::to_string(::geteuid());
    auto bind_socket = [&](const std::string& name, bool listen_on) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::string p = (dir / name).string();
        std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (listen_on) {
            ::listen(fd, 4);
            return fd;
        }
        ::close(fd);  // the socket file stays, nobody listens: what a killed suite leaves
        return -1;
    };
    const std::string dead_job = "OSL_PIPE_" + uid + "_vorla_job_4242_99";
    const std::string dead_ipc = "OSL_PIPE_" + uid + "_SingleOfficeIPC_0123abcd";
    const std::string live_job = "OSL_PIPE_" + uid + "_vorla_toc_4243_99";
    const std::string foreign = "OSL_PIPE_" + uid + "_other_program";
    bind_socket(dead_job, false);
    bind_socket(dead_ipc, false);
    bind_socket(foreign, false);
    int live = bind_socket(live_job, true);
    std::ofstream(dir / ("OSL_PIPE_" + uid + "_vorla_plain_file")) << "not a socket";

    // Start-up reads the folder once for both sweeps: a dead work folder among the pipes.
    fs::create_directories(dir / "vorla-pdfconv-dead");
    std::ofstream(dir / "vorla-pdfconv-dead" / ".vorla-owner");
    const auto names = tdl::lib::names_in(dir);
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(tdl::lib::sweep_stale_work_dirs(dir, &names), 1u);
    EXPECT_FALSE(fs::exists(dir / "vorla-pdfconv-dead"));
    EXPECT_EQ(tdl::store::pdfconv::sweep_stale_uno_pipes(dir, &names), 2u);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / dead_job)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / dead_ipc)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / live_job)));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / foreign)));
    EXPECT_TRUE(fs::exists(dir / ("OSL_PIPE_" + uid + "_vorla_plain_file")));
    ::close(live);
}

TEST(StartupSweep, KnowledgeCopiesWithoutARowGoOnceOldEnough) {
    vorla_test::TempHome home;
    const fs::path folder = home.root() / "knowledge";
    fs::create_directories(folder);
    auto c = tdl::store::Conn::open((home.root() / "kb.db").string());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(tdl::store::run_migrations(*c).ok());
    // The row names the file by a path from another place: the data folder moved.
    ASSERT_TRUE(c->exec("INSERT INTO kb_doc(name, file_path) VALUES ('规范', '/old/place/knowledge/规范.pdf')").ok());
    struct Case {
        const char* file;
        bool old, stays;
    };
    const Case cases[] = {
        {"规范.pdf", true, true},          // named by a row
        {"遗留 (2).docx", true, false},     // no row, old: a killed ingest's copy
        {"正在入库.pdf", false, true},       // no row yet, fresh: an ingest still running elsewhere
    };
    for (const auto& k : cases) {
        std::ofstream(folder / k.file) << "x";
        if (k.old) age(folder / k.file, std::chrono::hours(7));
    }
    EXPECT_EQ(tdl::store::kb::sweep_orphan_copies(*c, folder, std::chrono::hours(6)), 1u);
    for (const auto& k : cases) EXPECT_EQ(fs::exists(folder / k.file), k.stays) << k.file;
}
