// Time texts used across the store: RFC 3339 UTC for stored times, compact UTC
// stamps for file names, local wall-clock text for log lines.
#pragma once

#include <chrono>
#include <string>

namespace telka_desktop_lib::util {

// RFC 3339 in UTC with "+00:00" and 0, 3, 6 or 9 fractional digits as the value needs.
std::string rfc3339_utc(std::chrono::system_clock::time_point tp);
std::string now_rfc3339();

// "%Y%m%d%H%M%S" in UTC (14 digits), for file-name stamps.
std::string utc_stamp(std::chrono::system_clock::time_point tp);
std::string utc_stamp_now();

// "%Y-%m-%d %H:%M:%S%.3f" in local time (23 characters), for log lines.
std::string local_timestamp();

// Today's local date as "YYYY-MM-DD".
std::string local_date_today();

}  // namespace telka_desktop_lib::util
