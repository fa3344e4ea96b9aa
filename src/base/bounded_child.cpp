#include "base/bounded_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace telka_desktop_lib::bounded_child {

namespace {

// The copy's mapped size at the fork (0 when /proc cannot say).
uint64_t mapped_bytes() {
    FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long long pages = 0;
    int got = std::fscanf(f, "%llu", &pages);
    std::fclose(f);
    return got == 1 ? pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

uint64_t address_space_limit(uint64_t budget) {
    // The limit sits above what the copy has mapped at the fork. AddressSanitizer
    // reserves its shadow and heap ranges at start, so they are inside that size and
    // the limit bounds what the copy maps anew in the sanitizer build too (there a
    // failed allocation ends the copy through the sanitizer's report instead of
    // throwing std::bad_alloc: it comes back as Crashed).
    const uint64_t at_fork = mapped_bytes();
    return at_fork > 0 ? at_fork + budget : 0;
}

void limit_address_space(uint64_t limit) {
    if (limit == 0) return;
    rlimit old{};
    // A lower limit set on us from outside (prlimit, ulimit -v) stays as it is.
    if (::getrlimit(RLIMIT_AS, &old) == 0 && old.rlim_cur != RLIM_INFINITY && old.rlim_cur <= limit) return;
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_AS, &rl);
}

namespace {

[[noreturn]] void child_main(int fd, uint64_t limit, const std::function<bool(std::string&)>& work) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    limit_address_space(limit);
    char kind = 'R';
    std::string reply;
    try {
        kind = work(reply) ? 'D' : 'R';
    } catch (const std::bad_alloc&) {
        kind = 'M';
        std::string().swap(reply);
    } catch (const std::exception& e) {
        kind = 'R';
        reply = e.what();
    }
    uint64_t len = reply.size();
    char head[9];
    head[0] = kind;
    std::memcpy(head + 1, &len, sizeof len);
    bool ok = write_all(fd, head, sizeof head) && write_all(fd, reply.data(), reply.size());
    ::_exit(ok ? 0 : 3);
}

}  // namespace

Outcome run(const Limits& limits, const std::function<bool(std::string& reply)>& work) {
    Outcome o;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return o;
    const uint64_t limit = address_space_limit(limits.memory_budget);
    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    std::unique_lock<std::mutex> held;
    if (limits.hold_across_fork) held = std::unique_lock<std::mutex>(*limits.hold_across_fork);
    pid_t pid = ::fork();
    // Both sides release it: in the copy the one thread is the holder's copy.
    if (held) held.unlock();
    if (pid < 0) {
        ::close(p[0]);
        ::close(p[1]);
        return o;
    }
    if (pid == 0) {
        ::close(p[0]);
        child_main(p[1], limit, work);
    }
    ::close(p[1]);
    std::string got;
    char buf[65536];
    End stop = End::Done;
    for (;;) {
        if (limits.cancel && limits.cancel->load()) {
            stop = End::Cancelled;
            break;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            stop = End::TimedOut;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd pfd{p[0], POLLIN, 0};
        int r = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 50)));
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        ssize_t n = ::read(p[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        if (got.size() > limits.max_reply + 9) {
            stop = End::TooLarge;
            break;
        }
    }
    ::close(p[0]);
    if (stop != End::Done) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stop != End::Done) {
        o.end = stop;
        return o;
    }
    if (WIFSIGNALED(status)) {
        o.end = End::Crashed;
        o.signal = WTERMSIG(status);
        return o;
    }
    uint64_t len = 0;
    if (got.size() >= 9) std::memcpy(&len, got.data() + 1, sizeof len);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.size() < 9 || got.size() - 9 != len) {
        o.end = End::Crashed;
        return o;
    }
    o.end = got[0] == 'D' ? End::Done : got[0] == 'M' ? End::OutOfMemory : End::Refused;
    o.reply = got.substr(9);
    return o;
}

std::string describe(const Outcome& o, const Limits& limits) {
    switch (o.end) {
        case End::Done: return "完成";
        case End::Refused: return o.reply;
        case End::Crashed:
            return o.signal ? "读取进程崩溃（信号 " + std::to_string(o.signal) + "）" : "读取进程异常退出";
        case End::OutOfMemory:
            return "读取进程内存超出上限 " + std::to_string(limits.memory_budget >> 20) + " MB";
        case End::TimedOut:
            return "读取耗时超过 " + std::to_string(limits.time.count() / 1000) + " 秒上限";
        case End::TooLarge: return "读取结果超过 " + std::to_string(limits.max_reply >> 20) + " MB 上限";
        case End::Cancelled: return "已取消";
        case End::NoChild: return "无法启动读取进程";
    }
    return "读取失败";
}

}  // namespace telka_desktop_lib::bounded_child
