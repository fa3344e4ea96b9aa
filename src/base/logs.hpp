// The log files of the native side, kept in the data folder's logs folder: the
// two plain files "boot.log" and "crash.log", which work before any other
// logging exists, and the application log "vorla.log".
//
// Standard output belongs to answers (vorla-cli prints exactly one JSON value
// there), so no log line ever goes to it: init_logging() sends the process-wide
// logger to standard error and "vorla.log".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace spdlog::sinks {
class sink;
}

namespace telka_desktop_lib::lib {

namespace fs = std::filesystem;

inline constexpr const char* kBootLog = "boot.log";
inline constexpr const char* kCrashLog = "crash.log";
inline constexpr const char* kAppLog = "vorla.log";
// A log larger than this is moved to its ".1" name before the next line.
inline constexpr std::uintmax_t kLogRotateBytes = 4u * 1024u * 1024u;

// The data folder's "logs" folder, created with any missing parents.
Result<fs::path> logs_dir();

// Appends one line (plus a line feed) to a file of the logs folder, rotating a
// file over the limit to its ".1" name first. Never fails its caller.
void append_log_line(const std::string& file_name, const std::string& line);
// The same on an explicit folder.
void append_log_line_in(const fs::path& dir, const std::string& file_name, const std::string& line);

// The one file sink of "vorla.log" (4 MiB per file, one ".1" kept), created on
// first use; nullptr when the logs folder cannot be made. Every logger writing
// that file shares it, so rotation happens in one place.
std::shared_ptr<spdlog::sinks::sink> app_log_file_sink();

// Makes the process-wide logger write to standard error and "vorla.log" (when
// the logs folder exists), never to standard output. Safe to call again.
void init_logging();

// "[vorla] " + message on standard error, "[" + local time + "] " + message in boot.log.
void boot_log(const std::string& message);

}  // namespace telka_desktop_lib::lib
