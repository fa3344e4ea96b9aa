// The crash hook: every fatal error of the process (an explicit fatal(), an
// uncaught exception reaching std::terminate, or a fatal signal) leaves a
// two-line entry in the data folder's "crash.log" before the process ends.
#pragma once

#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include <string>
#include <string_view>

namespace telka_desktop_lib::lib {

// Installs the terminate handler and the fatal-signal handlers (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT). The crash.log path is resolved now, so the signal
// path only uses async-signal-safe calls. Safe to call more than once.
void install_crash_hook();

// The caller's place, filled in by the compiler: std::source_location where the
// compiler supports it over this standard library, else the builtins (clang has them all).
#if defined(__cpp_lib_source_location)
using SourceLoc = std::source_location;
#else
struct SourceLoc {
    const char* file = "";
    unsigned line_no = 0;
    unsigned column_no = 0;
    static constexpr SourceLoc current(const char* f = __builtin_FILE(), unsigned l = __builtin_LINE(),
                                       unsigned c = __builtin_COLUMN()) {
        return SourceLoc{f, l, c};
    }
    constexpr const char* file_name() const { return file; }
    constexpr unsigned line() const { return line_no; }
    constexpr unsigned column() const { return column_no; }
};
#endif

// Ends the process with a fatal error: crash.log entry, report on standard error, abort.
[[noreturn]] void fatal(std::string_view message, SourceLoc loc = SourceLoc::current());

// "[" + local time + "] PANIC thread=" + name + " at " + file:line:column + "\n  " + message + "\n".
std::string crash_entry(const std::string& local_time, const std::string& thread, const std::string& file,
                        unsigned line, unsigned column, const std::string& message);

// The current thread's own name; "main" on the main thread; else "<unnamed>".
std::string current_thread_name();

inline constexpr const char* kNonTextPayload = "<非字符串 panic payload>";

}  // namespace telka_desktop_lib::lib
