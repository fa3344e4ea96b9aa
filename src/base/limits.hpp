// Caps that every reader of outside files applies, so a damaged or deliberately
// built file cannot exhaust memory or time. Each check answers one message for
// the user; byte counts in messages go through format_bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::limits {

// Files above this are refused before parsing (300 MiB; exactly this passes).
inline constexpr uint64_t kMaxFileBytes = 314572800;
// Uncompressed ÷ compressed may not exceed this, for entries of kRatioMinBytes or more.
inline constexpr uint64_t kMaxRatio = 200;
inline constexpr uint64_t kRatioMinBytes = 4096;
// The whole-archive ratio test starts once this much has been unpacked.
inline constexpr uint64_t kBudgetRatioMinBytes = 1048576;

// Caps used by the readers of the different archive kinds.
inline constexpr uint64_t kDocxPartCap = 104857600;          // 100 MiB
inline constexpr uint64_t kOfdPartCap = 104857600;           // 100 MiB
inline constexpr uint64_t kOfdPackageBudget = 536870912;     // 512 MiB
inline constexpr uint64_t kPkgEntryCap = 209715200;          // 200 MiB
inline constexpr uint64_t kPkgBudget = 1073741824;           // 1 GiB
inline constexpr int64_t kWordParseSeconds = 300;
// Memory a third-party reader run in a bounded copy of the process (PDFium's
// page work) may map beyond what the program had when the copy was made.
inline constexpr uint64_t kReaderMemoryBudget = 1073741824;  // 1 GiB

// "512 B", "1.5 KB", "300.0 MB", "1.0 GB": steps of 1024, one decimal above bytes.
std::string format_bytes(uint64_t n);
// n as format_bytes writes it, with as many decimals as it takes to differ from `other` written the same
// way: a size just over a cap must not read as the cap itself ("300.0000010 MB", not "300.0 MB").
std::string format_bytes_beside(uint64_t n, uint64_t other);

// Reads the whole stream, refusing more than `cap` bytes.
Result<std::vector<uint8_t>> read_capped(std::istream& in, uint64_t cap, std::string_view label);
// The same over a plain read callback: answers bytes read (0 at the end) or -1
// with `error` set. libzip entries and file descriptors plug in here.
using ReadFn = std::function<int64_t(uint8_t* buf, size_t n, std::string& error)>;
Result<std::vector<uint8_t>> read_capped(const ReadFn& read, uint64_t cap, std::string_view label);
// The same into a string, with room for `reserve` bytes (at most the cap) made
// first, so a large entry is held once rather than grown and copied.
Result<std::string> read_capped_text(const ReadFn& read, uint64_t cap, std::string_view label, uint64_t reserve);

// Reads an open file descriptor to its end (interrupted reads repeated), refusing
// more than `cap` bytes. The descriptor stays open.
Result<std::vector<uint8_t>> read_capped_fd(int fd, uint64_t cap, std::string_view label);

// The file's size (links followed), or the refusal when it is above kMaxFileBytes.
Result<uint64_t> check_file_size(const std::filesystem::path& path, std::string_view label);

Status check_entry_ratio(std::string_view name, uint64_t uncompressed, uint64_t compressed);

// The decompression budget of one archive.
struct UnpackBudget {
    uint64_t limit = 0;
    uint64_t total = 0;
    uint64_t packed = 0;  // 0 switches the whole-archive ratio test off

    // Adds (saturating) and checks; the total stays raised even when refused.
    Status add(uint64_t bytes);
};

// Whether `message` is an UnpackBudget's refusal (a package's total or its
// ratio): every later read of the same package is refused the same way, and
// what it leaves out must say so rather than look damaged.
bool is_unpack_budget_refusal(std::string_view message);

// The time cap of one parsing step.
struct Deadline {
    std::chrono::steady_clock::time_point start;
    std::chrono::seconds secs{0};
    std::chrono::nanoseconds nanos{0};

    static Deadline starting_now(std::chrono::seconds limit) {
        return Deadline{std::chrono::steady_clock::now(), limit, std::chrono::nanoseconds{0}};
    }
    Status check() const;
    // For tests and callers that measure elapsed time themselves.
    Status check_elapsed(std::chrono::nanoseconds elapsed) const;
};

}  // namespace telka_desktop_lib::store::limits
