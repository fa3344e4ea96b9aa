/*
 * Writes one crash entry per process, whichever failure comes first. An explicit fatal error and
 * an uncaught exception go through write_entry, which may allocate; a fatal signal formats into a
 * fixed stack buffer and uses plain system calls. Both paths claim g_entry_written, so the SIGABRT
 * from the abort that ends the first two does not add a second entry. The signal path depends on
 * the file paths, UTC offset and process name that install_crash_hook stores beforehand.
 */
#include "base/crash.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>

#include "base/logs.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::lib {

namespace {

// Resolved at install time; the signal handler reads them only.
char g_crash_path[4096];
char g_crash_old_path[4096];
long g_utc_offset_s = 0;
char g_process_name[17];
// Claimed with exchange(true), so of several threads failing at once just one writes.
std::atomic<bool> g_entry_written{false};
std::terminate_handler g_prev_terminate = nullptr;
std::once_flag g_install_once;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// On Linux the main thread's kernel thread id equals the process id.
bool is_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// ---- async-signal-safe formatting -------------------------------------------

struct Buf {
    // Holds no terminating NUL; len alone marks the end, and text beyond 1024 bytes is dropped.
    char data[1024];
    size_t len = 0;
    void put(const char* s) {
        while (*s && len < sizeof data) data[len++] = *s++;
    }
    // Zero-pads to width digits, the minus sign not counted: num(7, 2) gives "07". The width must
    // fit in tmp; callers here pass at most 4.
    void num(long v, int width) {
        char tmp[24];
        int n = 0;
        bool neg = v < 0;
        unsigned long u = neg ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
        // Digits come out lowest first and are copied in reverse below; do-while makes zero print
        // as "0".
        do {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u && n < 20);
        while (n < width) tmp[n++] = '0';
        if (neg && len < sizeof data) data[len++] = '-';
        while (n > 0 && len < sizeof data) data[len++] = tmp[--n];
    }
};

// Civil date from days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(long z, long& y, unsigned& m, unsigned& d) {
    // Counts from 0000-03-01, so a leap day falls at the end of its counted year. Day 0 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, hence 1 January, and the last line moves
    // 1969 on to 1970.
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

void put_local_time(Buf& b) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    long secs = static_cast<long>(ts.tv_sec) + g_utc_offset_s;
    // Rounds down for times before 1970 too, keeping rem within 0 to 86399: secs -1 gives day -1
    // and 23:59:59.
    long days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    long rem = secs - days * 86400;
    long y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    b.num(y, 4); b.put("-"); b.num(m, 2); b.put("-"); b.num(d, 2); b.put(" ");
    b.num(rem / 3600, 2); b.put(":"); b.num(rem / 60 % 60, 2); b.put(":"); b.num(rem % 60, 2);
    b.put("."); b.num(ts.tv_nsec / 1000000, 3);
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

// Uses only async-signal-safe calls, as the interrupted code may hold the allocator's or stdio's
// lock. An empty path means none was resolved at install, and nothing is written.
void signal_safe_append(const Buf& b) {
    if (!g_crash_path[0]) return;
    struct stat st{};
    if (stat(g_crash_path, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > kLogRotateBytes)
        rename(g_crash_path, g_crash_old_path);
    int fd = open(g_crash_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    size_t off = 0;
    // write() may take only part of the buffer, so the rest is offered again.
    while (off < b.len) {
        ssize_t n = write(fd, b.data + off, b.len - off);
        if (n <= 0) break;
        off += static_cast<size_t>(n);
    }
    close(fd);
}

void on_fatal_signal(int sig) {
    if (!g_entry_written.exchange(true)) {
        Buf b;
        b.put("[");
        put_local_time(b);
        b.put("] PANIC thread=");
        char name[17] = {0};
        // current_thread_name() builds strings and could allocate, so the name is looked up here
        // without it. A thread still carrying the process name counts as unnamed.
        if (is_main_thread()) {
            b.put("main");
        } else if (prctl(PR_GET_NAME, name) == 0 && name[0] && std::strcmp(name, g_process_name) != 0) {
            b.put(name);
        } else {
            b.put("<unnamed>");
        }
        b.put(" at <signal>:0:0\n  fatal signal ");
        b.num(sig, 1);
        b.put(" (");
        b.put(signal_name(sig));
        b.put(")\n");
        signal_safe_append(b);
    }
    // The handler was installed with SA_RESETHAND: the default action runs now.
    raise(sig);
}

void write_entry(const std::string& file, unsigned line, unsigned column, const std::string& message) {
    if (g_entry_written.exchange(true)) return;
    std::string entry = crash_entry(util::local_timestamp(), current_thread_name(), file, line, column, message);
    // crash_entry() always ends in a line feed, so there is a character to remove.
    entry.pop_back();  // append_log_line adds the final line feed
    // Without a stored path (hook not installed, or the path not resolved), the log module finds
    // the folder itself.
    if (g_crash_path[0]) {
        append_log_line_in(fs::path(g_crash_path).parent_path(), kCrashLog, entry);
    } else {
        append_log_line(kCrashLog, entry);
    }
}

void on_terminate() {
    std::string message = kNonTextPayload;
    if (auto ep = std::current_exception()) {
        // Rethrowing is how the payload's type is found; a type not caught by name keeps the
        // kNonTextPayload text.
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (const std::string& s) {
            message = s;
        } catch (const char* s) {
            message = s ? s : kNonTextPayload;
        } catch (...) {
        }
    } else {
        message = "std::terminate called without an active exception";
    }
    write_entry("<unknown>", 0, 0, message);
    std::fprintf(stderr, "[vorla] fatal: %s\n", message.c_str());
    // The entry is already on file here, since the earlier handler is not expected to return;
    // abort() covers the case that it does.
    if (g_prev_terminate) g_prev_terminate();
    std::abort();
}

}  // namespace

std::string crash_entry(const std::string& local_time, const std::string& thread, const std::string& file,
                        unsigned line, unsigned column, const std::string& message) {
    return "[" + local_time + "] PANIC thread=" + thread + " at " + file + ":" + std::to_string(line) + ":" +
           std::to_string(column) + "\n  " + message + "\n";
}

std::string current_thread_name() {
    if (is_main_thread()) return "main";
    char name[17] = {0};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0]) {
        // Threads nobody named inherit the process name.
        char proc[17] = {0};
        prctl(PR_GET_NAME, proc);
        std::string own = name;
        std::string pn = g_process_name[0] ? std::string(g_process_name) : std::string(proc);
        if (own != pn) return own;
    }
    return "<unnamed>";
}

void install_crash_hook() {
    std::call_once(g_install_once, [] {
        // PR_GET_NAME reads the calling thread's name, which stands for the process only on the
        // main thread.
        if (is_main_thread()) prctl(PR_GET_NAME, g_process_name);
        if (auto dir = logs_dir(); dir.ok()) {
            std::string p = (*dir / kCrashLog).string();
            std::string old = p + ".1";
            // The ".1" path is the longer one, so its fitting with its NUL proves that both fit.
            // Otherwise both stay empty.
            if (old.size() < sizeof g_crash_old_path) {
                std::memcpy(g_crash_path, p.c_str(), p.size() + 1);
                std::memcpy(g_crash_old_path, old.c_str(), old.size() + 1);
            }
        }
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        // Stored because localtime_r may take locks and is not async-signal-safe. A later clock
        // change, such as summer time, does not reach signal entries.
        g_utc_offset_s = tm.tm_gmtoff;

        g_prev_terminate = std::set_terminate(on_terminate);

        // A separate stack lets the handler run after a stack overflow on this thread.
        static char alt_stack[64 * 1024];
        stack_t ss{};
        ss.ss_sp = alt_stack;
        ss.ss_size = sizeof alt_stack;
        sigaltstack(&ss, nullptr);

        struct sigaction sa{};
        sa.sa_handler = on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        // SA_NODEFER leaves the signal unblocked in its handler, so with the default action
        // restored by SA_RESETHAND, raise() ends the process at once. SA_ONSTACK selects the stack
        // registered above.
        sa.sa_flags = SA_RESETHAND | SA_ONSTACK | SA_NODEFER;
        for (int sig : kSignals) sigaction(sig, &sa, nullptr);
    });
}

void fatal(std::string_view message, SourceLoc loc) {
    std::string msg(message);
    write_entry(loc.file_name(), loc.line(), loc.column(), msg);
    std::fprintf(stderr, "[vorla] fatal error at %s:%u:%u: %s\n", loc.file_name(), static_cast<unsigned>(loc.line()),
                 static_cast<unsigned>(loc.column()), msg.c_str());
    // Raises SIGABRT, whose handler finds the entry written and only lets the default action run.
    std::abort();
}

}  // namespace telka_desktop_lib::lib
