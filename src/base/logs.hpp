// The two plain log files of the native side, "boot.log" and "crash.log", kept
// in the data folder's logs folder; both work before any other logging exists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace telka_desktop_lib::lib {

namespace fs = std::filesystem;

inline constexpr const char* kBootLog = "boot.log";
inline constexpr const char* kCrashLog = "crash.log";
// A log larger than this is moved to its ".1" name before the next line.
inline constexpr std::uintmax_t kLogRotateBytes = 4u * 1024u * 1024u;

// The data folder's "logs" folder, created with any missing parents.
Result<fs::path> logs_dir();

// Appends one line (plus a line feed) to a file of the logs folder, rotating a
// file over the limit to its ".1" name first. Never fails its caller.
void append_log_line(const std::string& file_name, const std::string& line);
// The same on an explicit folder.
void append_log_line_in(const fs::path& dir, const std::string& file_name, const std::string& line);

// "[vorla] " + message on standard error, "[" + local time + "] " + message in boot.log.
void boot_log(const std::string& message);

}  // namespace telka_desktop_lib::lib
