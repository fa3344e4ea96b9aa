#include "base/bounded_child.hpp"
#include "base/exit_gate.hpp"

#include "base/sandbox.hpp"
#include "util/byte_record.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace telka_desktop_lib::bounded_child {

namespace {

// A field of /proc/<pid>/statm in bytes: 0 the mapped size, 1 the resident
// size (0 when /proc cannot say).
uint64_t statm_bytes(const char* path, int field) {
    FILE* f = std::fopen(path, "re");
    if (!f) return 0;
    unsigned long long pages[2] = {0, 0};
    int got = std::fscanf(f, "%llu %llu", &pages[0], &pages[1]);
    std::fclose(f);
    return got > field ? pages[field] * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// The copy's mapped size at the fork.
uint64_t mapped_bytes() { return statm_bytes("/proc/self/statm", 0); }

// In the sanitizer build the address-space limit does not hold the copy's
// small allocations (they come from ranges the sanitizer reserved at start),
// so the program watches the copy's resident size instead and ends it past the
// budget. Elsewhere the limit is exact and nothing is watched.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWatchResident = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kWatchResident = true;
#else
constexpr bool kWatchResident = false;
#endif
#else
constexpr bool kWatchResident = false;
#endif

// The resident size past which a copy forked now is ended (0: not watched).
uint64_t resident_limit(uint64_t budget) {
    if (!kWatchResident) return 0;
    uint64_t at_fork = statm_bytes("/proc/self/statm", 1);
    return at_fork > 0 ? at_fork + budget : 0;
}

bool past_resident_limit(pid_t pid, uint64_t limit) {
    if (limit == 0) return false;
    const std::string path = "/proc/" + std::to_string(pid) + "/statm";
    return statm_bytes(path.c_str(), 1) > limit;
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

namespace {
std::atomic<bool> g_in_copy{false};
std::atomic<bool> g_kept_copy{false};
}  // namespace

bool in_copy() { return g_in_copy.load(std::memory_order_relaxed); }

void leave_for_a_fresh_copy() {
    // Before any reply byte, an exit with status 0 reads to the parent as a
    // copy that left for idleness: a fresh copy takes the request once.
    if (g_kept_copy.load(std::memory_order_relaxed)) ::_exit(0);
}

void limit_address_space(uint64_t limit) {
    // Every copy limits itself first thing, so this is where a process learns it
    // is one, and where it fences itself: outside code on outside bytes gets no
    // socket and writes only in the temp folders (its page files).
    g_in_copy.store(true, std::memory_order_relaxed);
    {
        std::vector<std::filesystem::path> writable{"/tmp"};
        std::error_code ec;
        auto temp = std::filesystem::temp_directory_path(ec);
        if (!ec) writable.push_back(temp);
        (void)lib::sandbox::Fence::copy(writable).apply();
    }
    if (limit == 0) return;
    rlimit old{};
    // A lower limit set on us from outside (prlimit, ulimit -v) stays as it is.
    if (::getrlimit(RLIMIT_AS, &old) == 0 && old.rlim_cur != RLIM_INFINITY && old.rlim_cur <= limit) return;
    rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_AS, &rl);
}

namespace {

// Runs one piece of work in a copy and tells how it ended: 'D' done, 'R'
// refused (the reply says why), 'M' out of memory (the reply is dropped).
template <class Work>
char run_work(std::string& reply, Work&& work) {
    try {
        return work(reply) ? 'D' : 'R';
    } catch (const std::bad_alloc&) {
        std::string().swap(reply);
        return 'M';
    } catch (const std::exception& e) {
        reply = e.what();
        return 'R';
    }
}

// The answer of a copy: its kind, the length, then the bytes.
bool send_reply(int fd, char kind, const std::string& reply) {
    uint64_t len = reply.size();
    char head[9];
    head[0] = kind;
    std::memcpy(head + 1, &len, sizeof len);
    return util::write_all(fd, std::string_view(head, sizeof head)) && util::write_all(fd, reply);
}

[[noreturn]] void child_main(int fd, uint64_t limit, const std::function<bool(std::string&)>& work) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    limit_address_space(limit);
    std::string reply;
    char kind = run_work(reply, work);
    ::_exit(send_reply(fd, kind, reply) ? 0 : 3);
}

}  // namespace

Outcome run(const Limits& limits, const std::function<bool(std::string& reply)>& work) {
    Outcome o;
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return o;
    const uint64_t limit = address_space_limit(limits.memory_budget);
    const uint64_t resident = resident_limit(limits.memory_budget);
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
        if ((limits.cancel && limits.cancel->load()) || exit_gate::ending()) {
            stop = End::Cancelled;
            break;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            stop = End::TimedOut;
            break;
        }
        if (past_resident_limit(pid, resident)) {
            stop = End::OutOfMemory;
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

namespace {

// Reads exactly n bytes (false at the end of the stream or on an error).
bool read_all(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Sends without SIGPIPE: a copy that died must not end the program.
bool send_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Every descriptor but 0, 1, 2 and `keep` (moved to 3) closed: a kept copy
// must not hold another job's pipe open for its whole life.
int keep_only(int keep) {
    if (keep != 3) {
        if (::dup2(keep, 3) < 0) return keep;
        ::close(keep);
    }
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 4u, ~0u, 0u) == 0) return 3;
#endif
    long max = ::sysconf(_SC_OPEN_MAX);
    for (long fd = 4; fd < std::min<long>(max > 0 ? max : 1024, 65536); ++fd) ::close(static_cast<int>(fd));
    return 3;
}

[[noreturn]] void worker_loop(int fd, uint64_t limit, std::chrono::milliseconds idle_exit,
                              const Worker::Handler& handler) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    limit_address_space(limit);
    fd = keep_only(fd);
    std::string request, reply;
    for (;;) {
        // Idle for long, the copy leaves: the pages the program has written since
        // the fork are held twice while it lives.
        pollfd idle{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&idle, 1, static_cast<int>(idle_exit.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) ::_exit(0);
        uint64_t len = 0;
        if (!read_all(fd, reinterpret_cast<char*>(&len), sizeof len)) ::_exit(0);  // the program let us go
        try {
            request.resize(len);
        } catch (const std::bad_alloc&) {
            ::_exit(3);
        }
        if (!read_all(fd, request.data(), len)) ::_exit(0);
        reply.clear();
        char kind = run_work(reply, [&](std::string& out) { return handler(request, out); });
        if (!send_reply(fd, kind, reply)) ::_exit(3);
        // Memory past the limit leaves the heap in no known state: this copy is done.
        if (kind == 'M') ::_exit(4);
        if (reply.capacity() > (64u << 20)) std::string().swap(reply);
    }
}

}  // namespace

Worker::Worker(const Limits& limits, Handler handler, std::chrono::milliseconds idle_exit, std::chrono::seconds max_age)
    : limits_(limits), handler_(std::move(handler)), idle_exit_(idle_exit), max_age_(max_age) {}

Worker::~Worker() {
    std::lock_guard<std::mutex> lk(mu_);
    stop(true, nullptr);
}

int Worker::pid() const {
    std::lock_guard<std::mutex> lk(mu_);
    return pid_;
}

bool Worker::start() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    const uint64_t limit = address_space_limit(limits_.memory_budget);
    std::unique_lock<std::mutex> held;
    if (limits_.hold_across_fork) held = std::unique_lock<std::mutex>(*limits_.hold_across_fork);
    pid_t pid = ::fork();
    if (held) held.unlock();
    if (pid < 0) {
        ::close(sv[0]);
        ::close(sv[1]);
        return false;
    }
    if (pid == 0) {
        ::close(sv[0]);
        g_kept_copy.store(true, std::memory_order_relaxed);
        worker_loop(sv[1], limit, idle_exit_, handler_);
    }
    ::close(sv[1]);
    pid_ = pid;
    sock_ = sv[0];
    resident_limit_ = resident_limit(limits_.memory_budget);
    born_ = std::chrono::steady_clock::now();
    return true;
}

void Worker::stop(bool kill_it, int* status) {
    if (sock_ >= 0) ::close(sock_);
    sock_ = -1;
    if (pid_ > 0) {
        if (kill_it) ::kill(pid_, SIGKILL);
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        if (status) *status = st;
    }
    pid_ = 0;
}

std::optional<Outcome> Worker::try_call(std::string_view request, std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lk(mu_, std::try_to_lock);
    if (!lk.owns_lock()) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (int attempt = 0;; ++attempt) {
        // A copy that ended between requests (idle, its maker's thread went, a
        // signal) is replaced before it is asked, and so is an old one.
        if (pid_ > 0) {
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = 0;
                stop(false, nullptr);
            } else if (std::chrono::steady_clock::now() - born_ > max_age_) {
                stop(true, nullptr);
            }
        }
        if (pid_ == 0 && !start()) return Outcome{};  // NoChild
        bool left_idle = false;
        Outcome o = exchange(request, deadline, left_idle);
        // The copy left for idleness as the request went out: a fresh one takes it.
        if (!left_idle || attempt > 0) return o;
    }
}

Outcome Worker::exchange(std::string_view request, std::chrono::steady_clock::time_point deadline, bool& left_idle) {
    Outcome o;
    uint64_t len = request.size();
    std::string got;
    End stop_as = End::Done;
    bool complete = false;
    if (!send_all(sock_, reinterpret_cast<const char*>(&len), sizeof len) || !send_all(sock_, request.data(), len)) {
        stop_as = End::Crashed;
    }
    char buf[65536];
    uint64_t want = 0;
    while (stop_as == End::Done) {
        if ((limits_.cancel && limits_.cancel->load()) || exit_gate::ending()) {
            stop_as = End::Cancelled;
            break;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            stop_as = End::TimedOut;
            break;
        }
        if (past_resident_limit(pid_, resident_limit_)) {
            stop_as = End::OutOfMemory;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        pollfd pfd{sock_, POLLIN, 0};
        int r = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 50)));
        if (r < 0 && errno != EINTR) {
            stop_as = End::Crashed;
            break;
        }
        if (r <= 0) continue;
        ssize_t n = ::read(sock_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            stop_as = End::Crashed;  // the copy ended without a whole reply
            break;
        }
        got.append(buf, static_cast<size_t>(n));
        if (got.size() >= 9) {
            std::memcpy(&want, got.data() + 1, sizeof want);
            if (want > limits_.max_reply) {
                stop_as = End::TooLarge;
                break;
            }
            if (got.size() - 9 > want) {
                stop_as = End::Crashed;  // more than it announced: the stream is broken
                break;
            }
            if (got.size() - 9 == want) {
                complete = true;
                break;
            }
        }
    }
    if (!complete) {
        int st = 0;
        // Killing a copy that already ended leaves its own status (its signal) to read.
        stop(true, &st);
        o.end = stop_as;
        if (stop_as == End::Crashed && WIFSIGNALED(st)) o.signal = WTERMSIG(st);
        if (stop_as == End::Crashed && WIFEXITED(st) && WEXITSTATUS(st) == 4) o.end = End::OutOfMemory;
        // Before any reply byte the copy either left for idleness (exit 0) or was
        // killed from outside: by the parent-death signal when the thread that
        // made it ended (a copy is tied to its maker's thread), or by anyone
        // with kill -9. Neither says anything about the request.
        left_idle = stop_as == End::Crashed && got.empty() &&
                    ((WIFEXITED(st) && WEXITSTATUS(st) == 0) || (WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL));
        return o;
    }
    o.end = got[0] == 'D' ? End::Done : got[0] == 'M' ? End::OutOfMemory : End::Refused;
    if (o.end == End::OutOfMemory) stop(true, nullptr);  // its heap is in no known state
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
