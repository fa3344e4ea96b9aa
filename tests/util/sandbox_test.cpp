// The fences of converters and bounded copies, applied in a forked child:
// what the child can still reach of a real listener on 127.0.0.1 and of files
// outside its work folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/bounded_child.hpp"
#include "base/sandbox.hpp"
#include "support/temp_home.hpp"

namespace sandbox_t {

namespace fs = std::filesystem;
namespace sb = telka_desktop_lib::lib::sandbox;

// A TCP listener on 127.0.0.1 (an ephemeral port).
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

bool reaches(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

bool can_read(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool can_write(const fs::path& p) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, "x", 1) == 1;
    ::close(fd);
    return ok;
}

// Runs `probe` in a forked child after `fence` is applied: the Held bits in
// the high byte of the answer, the probe's own bits in the low one.
std::pair<unsigned, unsigned> in_child(const sb::Fence& fence, const std::function<unsigned()>& probe) {
    int p[2];
    if (::pipe(p) != 0) return {0, 0xFF};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        unsigned out[2] = {fence.apply(), probe()};
        (void)!::write(p[1], out, sizeof out);
        ::_exit(0);
    }
    ::close(p[1]);
    unsigned out[2] = {0, 0xFF};
    (void)!::read(p[0], out, sizeof out);
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {out[0], out[1]};
}

}  // namespace sandbox_t

using namespace sandbox_t;

TEST(Sandbox, ConverterFenceKeepsTheNetworkAndOtherFilesOut) {
    Listener srv;
    ASSERT_TRUE(reaches(srv.port));
    vorla_test::TempHome home;
    const fs::path work = home.root() / "work", elsewhere = home.root() / "elsewhere";
    fs::create_directories(work);
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "secret.txt") << "secret";
    auto fence = sb::Fence::converter({work});
    auto [held, seen] = in_child(fence, [&] {
        return (reaches(srv.port) ? 1u : 0u) | (can_read(elsewhere / "secret.txt") ? 2u : 0u) |
               (can_write(elsewhere / "planted.txt") ? 4u : 0u) | (can_write(work / "out.txt") ? 8u : 0u) |
               (can_read("/usr/bin/env") ? 16u : 0u) | (::socket(AF_INET6, SOCK_DGRAM, 0) >= 0 ? 32u : 0u) |
               (::socket(AF_UNIX, SOCK_STREAM, 0) >= 0 ? 64u : 0u);
    });
    std::cerr << "converter fence held: " << sb::describe(held) << "\n";
    ASSERT_NE(held & (sb::kNetNamespace | sb::kSocketFilter), 0u) << "no network fence on this machine";
    EXPECT_EQ(seen & 1u, 0u) << "reached the listener";
    EXPECT_EQ(seen & 32u, 0u) << "made an Internet socket";
    EXPECT_NE(seen & 64u, 0u) << "a local socket is the suite's own pipe";
    EXPECT_NE(seen & 8u, 0u) << "could not write its work folder";
    EXPECT_NE(seen & 16u, 0u) << "could not read the system's programs";
    if (held & sb::kFileFence) {
        EXPECT_EQ(seen & 2u, 0u) << "read a file outside its work folder";
        EXPECT_EQ(seen & 4u, 0u) << "wrote outside its work folder";
        EXPECT_FALSE(fs::exists(elsewhere / "planted.txt"));
    }
    // Our own exports keep their files but not the network.
    auto [held2, seen2] = in_child(sb::Fence::network_only(), [&] {
        return (reaches(srv.port) ? 1u : 0u) | (can_read(elsewhere / "secret.txt") ? 2u : 0u);
    });
    EXPECT_NE(held2 & (sb::kNetNamespace | sb::kSocketFilter), 0u);
    EXPECT_EQ(seen2, 2u);
}

TEST(Sandbox, CopyFenceMakesNoSocketAndWritesOnlyItsFolder) {
    Listener srv;
    vorla_test::TempHome home;
    const fs::path work = home.root() / "work", elsewhere = home.root() / "elsewhere";
    fs::create_directories(work);
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "input.txt") << "input";
    auto fence = sb::Fence::copy({work});
    auto [held, seen] = in_child(fence, [&] {
        return (reaches(srv.port) ? 1u : 0u) | (::socket(AF_UNIX, SOCK_STREAM, 0) >= 0 ? 2u : 0u) |
               (can_write(elsewhere / "planted.txt") ? 4u : 0u) | (can_write(work / "page.bin") ? 8u : 0u) |
               (can_read(elsewhere / "input.txt") ? 16u : 0u);
    });
    std::cerr << "copy fence held: " << sb::describe(held) << "\n";
    ASSERT_NE(held & sb::kSocketFilter, 0u) << "no socket filter on this machine";
    EXPECT_EQ(seen & 3u, 0u) << "made a socket";
    EXPECT_NE(seen & 8u, 0u) << "could not write its work folder";
    EXPECT_NE(seen & 16u, 0u) << "could not read its input";
    if (held & sb::kFileFence) {
        EXPECT_EQ(seen & 4u, 0u) << "wrote outside its work folder";
        EXPECT_FALSE(fs::exists(elsewhere / "planted.txt"));
    }
}

// The copies in which the readers of outside files run fence themselves as they
// start, the one-shot and the kept ones alike: from inside, no socket is made
// and nothing is written outside the temp folders (a file beside the system's
// shared memory is the test's "elsewhere"; the temp folder is where page files go).
TEST(Sandbox, BoundedCopiesAreFencedAsTheyStart) {
    namespace bc = telka_desktop_lib::bounded_child;
    Listener srv;
    ASSERT_TRUE(reaches(srv.port));
    const fs::path elsewhere = fs::path("/dev/shm") / ("vorla-copy-fence-" + std::to_string(::getpid()));
    std::error_code ec;
    if (!fs::create_directories(elsewhere, ec) || !can_write(elsewhere / "probe.txt"))
        GTEST_SKIP() << "no folder outside the temp folders to write in";
    fs::remove(elsewhere / "probe.txt");
    const fs::path temp = fs::temp_directory_path() / ("vorla-copy-page-" + std::to_string(::getpid()) + ".bin");
    auto look = [&](std::string& reply) {
        reply = std::string(reaches(srv.port) ? "reached " : "") +
                (::socket(AF_UNIX, SOCK_STREAM, 0) >= 0 ? "socket " : "") +
                (can_write(elsewhere / "planted.txt") ? "wrote-elsewhere " : "") +
                (can_write(temp) ? "wrote-temp" : "");
        return true;
    };
    bc::Limits lim;
    lim.memory_budget = 256ULL << 20;
    auto once = bc::run(lim, look);
    ASSERT_EQ(static_cast<int>(once.end), static_cast<int>(bc::End::Done)) << bc::describe(once, lim);
    bc::Worker kept(lim, [&](std::string_view, std::string& reply) { return look(reply); });
    auto served = kept.try_call("look", std::chrono::seconds(5));
    ASSERT_TRUE(served.has_value());
    ASSERT_EQ(static_cast<int>(served->end), static_cast<int>(bc::End::Done)) << bc::describe(*served, lim);
    const bool files_fenced = ::syscall(__NR_landlock_create_ruleset, nullptr, 0, 1U) >= 1;
    for (const auto* reply : {&once.reply, &served->reply}) {
        EXPECT_EQ(*reply, files_fenced ? "wrote-temp" : "wrote-elsewhere wrote-temp");
    }
    if (files_fenced) EXPECT_FALSE(fs::exists(elsewhere / "planted.txt"));
    fs::remove_all(elsewhere, ec);
    fs::remove(temp, ec);
}
