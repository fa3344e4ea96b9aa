#include "util/time.hpp"

#include <cstdio>
#include <ctime>

namespace telka_desktop_lib::util {

namespace {
std::tm to_tm(std::time_t t, bool utc) {
    std::tm tm{};
    if (utc) gmtime_r(&t, &tm); else localtime_r(&t, &tm);
    return tm;
}
}  // namespace

std::string rfc3339_utc(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    auto ns_total = duration_cast<nanoseconds>(tp.time_since_epoch()).count();
    long long secs = ns_total / 1'000'000'000;
    long long ns = ns_total % 1'000'000'000;
    if (ns < 0) { ns += 1'000'000'000; --secs; }
    std::tm tm = to_tm(static_cast<std::time_t>(secs), true);
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string out(buf, static_cast<size_t>(n));
    if (ns != 0) {
        char frac[16];
        if (ns % 1'000'000 == 0) std::snprintf(frac, sizeof frac, ".%03lld", ns / 1'000'000);
        else if (ns % 1'000 == 0) std::snprintf(frac, sizeof frac, ".%06lld", ns / 1'000);
        else std::snprintf(frac, sizeof frac, ".%09lld", ns);
        out += frac;
    }
    out += "+00:00";
    return out;
}

std::string now_rfc3339() { return rfc3339_utc(std::chrono::system_clock::now()); }

std::string utc_stamp(std::chrono::system_clock::time_point tp) {
    std::tm tm = to_tm(std::chrono::system_clock::to_time_t(tp), true);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

std::string utc_stamp_now() { return utc_stamp(std::chrono::system_clock::now()); }

std::string local_timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm = to_tm(system_clock::to_time_t(now), false);
    char buf[48];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    char out[64];
    std::snprintf(out, sizeof out, "%s.%03lld", buf, static_cast<long long>(ms));
    return out;
}

std::string local_date_today() {
    std::tm tm = to_tm(std::time(nullptr), false);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

}  // namespace telka_desktop_lib::util
