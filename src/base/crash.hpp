// The crash hook: every fatal error of the process (an explicit fatal(), an
// uncaught exception reaching std::terminate, or a fatal signal) leaves a
// two-line entry in the data folder's "crash.log" before the process ends.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace telka_desktop_lib::lib {

// Installs the terminate handler and the fatal-signal handlers (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT). The crash.log path is resolved now, so the signal
// path only uses async-signal-safe calls. Safe to call more than once.
void install_crash_hook();

// Ends the process with a fatal error: crash.log entry, report on standard error, abort.
[[noreturn]] void fatal(std::string_view message, std::source_location loc = std::source_location::current());

// "[" + local time + "] PANIC thread=" + name + " at " + file:line:column + "\n  " + message + "\n".
std::string crash_entry(const std::string& local_time, const std::string& thread, const std::string& file,
                        unsigned line, unsigned column, const std::string& message);

// The current thread's own name; "main" on the main thread; else "<unnamed>".
std::string current_thread_name();

inline constexpr const char* kNonTextPayload = "<非字符串 panic payload>";

}  // namespace telka_desktop_lib::lib
