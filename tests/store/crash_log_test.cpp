// boot.log / crash.log writing and the crash hook, in forked children that die
// the way a real fatal error ends the process.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <regex>
#include <thread>

#include "base/crash.hpp"
#include "base/logs.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using vorla_test::read_file;
using vorla_test::TempHome;
using vorla_test::write_file;
namespace fs = std::filesystem;

TEST(BootLog, RotatesOnlyAboveFourMebibytes) {
    TempHome home;
    fs::path dir = home.root() / "logs";
    fs::create_directories(dir);
    write_file(dir / "boot.log", std::string(4194304, 'a'));
    lib::append_log_line_in(dir, "boot.log", "kept");
    EXPECT_EQ(fs::file_size(dir / "boot.log"), 4194304u + 5u);
    EXPECT_FALSE(fs::exists(dir / "boot.log.1"));

    write_file(dir / "boot.log.1", "older");
    lib::append_log_line_in(dir, "boot.log", "fresh");
    EXPECT_EQ(read_file(dir / "boot.log"), "fresh\n");
    EXPECT_EQ(fs::file_size(dir / "boot.log.1"), 4194304u + 5u);
}

TEST(BootLog, LineFormatAndStandardError) {
    TempHome home;
    testing::internal::CaptureStderr();
    lib::boot_log("启动行");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[vorla] 启动行\n");
    std::string log = read_file(home.data_dir() / "logs" / "boot.log");
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] 启动行\n)"))) << log;
}

TEST(BootLog, UnwritableLogsFolderStillPrints) {
    TempHome home;
    fs::create_directories(home.data_dir());
    write_file(home.data_dir() / "logs", "a file where the folder should be");
    testing::internal::CaptureStderr();
    lib::boot_log("仍然打印");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[vorla] 仍然打印\n");
    EXPECT_FALSE(lib::logs_dir().ok());
    EXPECT_EQ(lib::logs_dir().error().rfind("创建日志目录失败: ", 0), 0u);
}

TEST(CrashLog, EntryFormat) {
    EXPECT_EQ(lib::crash_entry("2026-01-02 03:04:05.006", "main", "src/a.cpp", 12, 5, "boom"),
              "[2026-01-02 03:04:05.006] PANIC thread=main at src/a.cpp:12:5\n  boom\n");
}

namespace {

// Runs `body` in a forked child with the crash hook installed; answers crash.log.
template <class F>
std::string crash_in_child(const TempHome& home, F body, int expect_signal) {
    EXPECT_EXIT(
        {
            lib::install_crash_hook();
            body();
        },
        testing::KilledBySignal(expect_signal), "");
    return read_file(home.data_dir() / "logs" / "crash.log");
}

const std::regex kHead(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] PANIC thread=)");

}  // namespace

class CrashHook : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(CrashHook, FatalErrorOnMainThreadRecordsLocation) {
    TempHome home;
    std::string log = crash_in_child(home, [] { lib::fatal("打开内存库失败"); }, SIGABRT);
    EXPECT_TRUE(std::regex_search(log, kHead)) << log;
    EXPECT_NE(log.find("thread=main at "), std::string::npos) << log;
    EXPECT_NE(log.find("crash_log_test.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find("\n  打开内存库失败\n"), std::string::npos) << log;
    // One entry only, though abort raises a fatal signal afterwards.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

TEST_F(CrashHook, UncaughtExceptionOnNamedAndUnnamedThreads) {
    TempHome home;
    std::string log = crash_in_child(
        home,
        [] {
            std::thread t([] {
                pthread_setname_np(pthread_self(), "parse-worker");
                throw std::runtime_error("解析线程出错");
            });
            t.join();
        },
        SIGABRT);
    EXPECT_NE(log.find("thread=parse-worker at <unknown>:0:0\n  解析线程出错\n"), std::string::npos) << log;

    fs::remove(home.data_dir() / "logs" / "crash.log");
    log = crash_in_child(
        home,
        [] {
            std::thread t([] { throw 42; });
            t.join();
        },
        SIGABRT);
    EXPECT_NE(log.find("thread=<unnamed> at "), std::string::npos) << log;
    EXPECT_NE(log.find("\n  <非字符串 panic payload>\n"), std::string::npos) << log;
}

TEST_F(CrashHook, FatalSignalIsRecordedAndStillKills) {
    TempHome home;
    std::string log = crash_in_child(home, [] { raise(SIGSEGV); }, SIGSEGV);
    EXPECT_TRUE(std::regex_search(log, kHead)) << log;
    EXPECT_NE(log.find("thread=main at <signal>:0:0\n  fatal signal 11 (SIGSEGV)\n"), std::string::npos) << log;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
TEST_F(CrashHook, StackOverflowIsRecorded) {
    TempHome home;
    std::string log = crash_in_child(
        home,
        [] {
            struct R {
                static int down(volatile char* p, int n) {
                    volatile char buf[4096];
                    buf[0] = static_cast<char>(n);
                    return n + down(buf, n + 1) + p[0];
                }
            };
            volatile char base = 0;
            R::down(&base, 0);
        },
        SIGSEGV);
    EXPECT_NE(log.find("fatal signal 11 (SIGSEGV)"), std::string::npos) << log;
}
#pragma GCC diagnostic pop

TEST_F(CrashHook, CrashLogRotatesToo) {
    TempHome home;
    fs::create_directories(home.data_dir() / "logs");
    write_file(home.data_dir() / "logs" / "crash.log", std::string(4194305, 'c'));
    std::string log = crash_in_child(home, [] { raise(SIGBUS); }, SIGBUS);
    EXPECT_NE(log.find("fatal signal 7 (SIGBUS)"), std::string::npos);
    EXPECT_EQ(fs::file_size(home.data_dir() / "logs" / "crash.log.1"), 4194305u);
}

// Logs name projects, companies and files: every file of the logs folder is
// the owner's alone, whoever made it first and after a rotation.
TEST(BootLog, LogFilesAreTheOwnersAlone) {
    TempHome home;
    const auto only_owner = fs::perms::owner_read | fs::perms::owner_write;
    fs::path dir = home.root() / "logs";
    fs::create_directories(dir);
    write_file(dir / "old.log", "made by an older build\n");
    fs::permissions(dir / "old.log", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
    lib::append_log_line_in(dir, "old.log", "next");
    lib::append_log_line_in(dir, "boot.log", "first");
    write_file(dir / "big.log", std::string(4194305, 'a'));
    lib::append_log_line_in(dir, "big.log", "after rotation");
    for (const char* name : {"old.log", "boot.log", "big.log"})
        EXPECT_EQ(fs::status(dir / name).permissions() & fs::perms::all, only_owner) << name;

    lib::boot_log("启动行");
    for (const auto& e : fs::directory_iterator(home.data_dir() / "logs"))
        EXPECT_EQ(e.status().permissions() & fs::perms::all, only_owner) << e.path();
}
