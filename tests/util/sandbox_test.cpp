// The fences of converters and bounded copies, applied in a forked child:
// what the child can still reach of a real listener on 127.0.0.1 and of files
// outside its work folder.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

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
