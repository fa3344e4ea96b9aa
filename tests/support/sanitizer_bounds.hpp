// Time and memory bounds in tests, and the allowance the AddressSanitizer build
// gets on them. The bounds are the Release ones; only where the sanitizer is
// the cause (its checks, redzones, quarantine and shadow) do they grow, by the
// stated amounts, so a sanitized run checks the same behaviour without
// loosening the Release build's limits.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vorla_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// ASan with UBSan runs the same work about two to three times slower; the
// sanitizer run shares the machine with other jobs, hence four.
inline constexpr double kSanitizerTimeFactor = kSanitized ? 4.0 : 1.0;

// A wall-time bound (seconds) for work measured in this build.
inline constexpr double time_bound(double release_seconds) { return release_seconds * kSanitizerTimeFactor; }

// What the sanitizer adds to a process's resident size: freed blocks wait in
// its quarantine (256 MiB by default) and its runtime and shadow pages count
// too (64 MiB), besides an eighth of the program's own memory as shadow and
// the redzones around each block (another eighth).
inline constexpr uint64_t rss_bound(uint64_t release_bytes) {
    return kSanitized ? release_bytes + release_bytes / 4 + (320ULL << 20) : release_bytes;
}

// AddressSanitizer reserves terabytes of address space for its shadow at
// start, so a process of this build cannot run under an RLIMIT_AS at all.
// There the address-space limit becomes a resident-size limit of the same
// bytes plus the sanitizer's own (`rss_bound`), enforced by the runtime
// (it ends the process on reaching it): the "ASAN_OPTIONS=…" entry to pass to
// the child. Empty in other builds, where the caller sets RLIMIT_AS.
inline std::string sanitizer_memory_limit_env(uint64_t address_space) {
    if (!kSanitized) return {};
    std::string options;
    if (const char* own = std::getenv("ASAN_OPTIONS"); own && *own) options = std::string(own) + ":";
    return "ASAN_OPTIONS=" + options + "hard_rss_limit_mb=" + std::to_string(rss_bound(address_space) >> 20);
}

}  // namespace vorla_test
