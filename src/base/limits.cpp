/*
 * Turns limits on size, expansion and time into refusals worded for the user, handed back as
 * Result or Status values. The capped readers all end in one loop, read_capped_as, and differ in
 * the callback that feeds it and in the container they fill. UnpackBudget and Deadline keep their
 * state with the caller: a budget has to see every entry of its archive to add up the total, and a
 * deadline acts only when it is asked.
 */
#include "base/limits.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

namespace telka_desktop_lib::store::limits {

namespace {
std::string with_decimals(double v, const char* unit, int decimals) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*f %s", decimals, v, unit);
    return buf;
}
std::string one_decimal(double v, const char* unit) { return with_decimals(v, unit, 1); }

constexpr size_t kChunk = 64 * 1024;
}  // namespace

std::string format_bytes(uint64_t n) {
    if (n < 1024) return std::to_string(n) + " B";
    if (n < 1048576) return one_decimal(static_cast<double>(n) / 1024.0, "KB");
    if (n < 1073741824) return one_decimal(static_cast<double>(n) / 1048576.0, "MB");
    return one_decimal(static_cast<double>(n) / 1073741824.0, "GB");
}

// The unit is chosen from n alone and `other` is written in that same unit, so the two texts can
// differ only in their digits. One byte over 314572800 reads "300.00000 MB" like the cap at five
// decimals, and comes back as "300.000001 MB" at six.
std::string format_bytes_beside(uint64_t n, uint64_t other) {
    if (n == other || n < 1024) return format_bytes(n);
    double div = n < 1048576 ? 1024.0 : n < 1073741824 ? 1048576.0 : 1073741824.0;
    const char* unit = n < 1048576 ? "KB" : n < 1073741824 ? "MB" : "GB";
    // Up to nine decimals tell apart any two sizes below 1 TB; past that the bytes do.
    for (int d = 1; d <= 9; ++d) {
        std::string a = with_decimals(static_cast<double>(n) / div, unit, d);
        if (a != with_decimals(static_cast<double>(other) / div, unit, d)) return a;
    }
    return std::to_string(n) + " B";
}

namespace {

// Into a vector of bytes or a string; `reserve` (at most the cap) saves the
// growth's copies when the size is known beforehand.
template <class Bytes>
Result<Bytes> read_capped_as(const ReadFn& read, uint64_t cap, std::string_view label, uint64_t reserve) {
    Bytes out;
    // One byte more than the size expected: the read that finds the end stays inside.
    if (reserve > 0) out.reserve(static_cast<size_t>(std::min(reserve, cap)) + 1);
    // At most cap + 1 bytes: one byte beyond the cap is enough to know it is too big.
    const uint64_t want = cap == std::numeric_limits<uint64_t>::max() ? cap : cap + 1;
    while (out.size() < want) {
        uint64_t room = want - out.size();
        size_t n = static_cast<size_t>(std::min<uint64_t>(room, kChunk));
        size_t old = out.size();
        // While reserved room is left, a read is cut to fit it, so the buffer does not grow early.
        // With 100 bytes reserved for a 100-byte entry, the room for 101 leaves one byte for the
        // read that answers 0.
        if (out.capacity() > old) n = std::min(n, out.capacity() - old);
        out.resize(old + n);
        std::string error;
        int64_t got = read(reinterpret_cast<uint8_t*>(out.data()) + old, n, error);
        if (got < 0) {
            return err("读取 " + std::string(label) + " 失败: " + error);
        }
        // The buffer was enlarged by n before the read; this cuts it back to what arrived, so a
        // short read leaves no zero bytes in the data. A callback must therefore never answer more
        // than n.
        out.resize(old + static_cast<size_t>(got));
        if (got == 0) break;
    }
    if (out.size() > cap) {
        return err(std::string(label) + " 解压后超过上限 " + format_bytes(cap) + "，已中止（疑似压缩炸弹）");
    }
    return out;
}

}  // namespace

Result<std::vector<uint8_t>> read_capped(const ReadFn& read, uint64_t cap, std::string_view label) {
    return read_capped_as<std::vector<uint8_t>>(read, cap, label, 0);
}

Result<std::string> read_capped_text(const ReadFn& read, uint64_t cap, std::string_view label, uint64_t reserve) {
    return read_capped_as<std::string>(read, cap, label, reserve);
}

Result<std::vector<uint8_t>> read_capped(std::istream& in, uint64_t cap, std::string_view label) {
    return read_capped(
        [&in](uint8_t* buf, size_t n, std::string& error) -> int64_t {
            in.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
            std::streamsize got = in.gcount();
            if (in.bad()) {
                error = std::strerror(errno ? errno : EIO);
                return -1;
            }
            // A short last read sets both eof and fail but still has bytes to hand over; the next
            // one gets 0 with eof set, which is the normal end. No bytes and a failure without
            // eof, as with a file stream that never opened, must not pass for an empty file.
            if (got == 0 && !in.eof() && in.fail()) {
                error = "stream failure";
                return -1;
            }
            return static_cast<int64_t>(got);
        },
        cap, label);
}

Result<std::vector<uint8_t>> read_capped_fd(int fd, uint64_t cap, std::string_view label) {
    return read_capped(
        [fd](uint8_t* buf, size_t n, std::string& error) -> int64_t {
            while (true) {
                ssize_t got = ::read(fd, buf, n);
                if (got >= 0) return got;
                // A signal arrived before any byte was read, so repeating the call loses nothing.
                if (errno == EINTR) continue;
                error = std::system_category().message(errno);
                return -1;
            }
        },
        cap, label);
}

Result<uint64_t> check_file_size(const std::filesystem::path& path, std::string_view label) {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    uint64_t size = 0;
    if (!ec) {
        // A folder has no file size; the readers refuse it on their own.
        if (std::filesystem::is_regular_file(st)) {
            size = std::filesystem::file_size(path, ec);
        }
    }
    // Both calls above report into the same ec, so a failure of either ends here.
    if (ec) return err("读取" + std::string(label) + "信息失败: " + ec.message());
    if (size > kMaxFileBytes) {
        return err(std::string(label) + " 大小 " + format_bytes_beside(size, kMaxFileBytes) + " 超过解析上限 300.0 MB" +
                   "，已拒绝（避免解析器把内存吃光）");
    }
    return size;
}

// The division drops the remainder, so a ratio is refused from 201 up: 1000 bytes unpacking to
// 200999 give 200 and pass, 201000 give 201 and fail. A compressed size of 0 skips the test, which
// also keeps the division valid.
Status check_entry_ratio(std::string_view name, uint64_t uncompressed, uint64_t compressed) {
    if (uncompressed < kRatioMinBytes || compressed == 0) return {};
    uint64_t ratio = uncompressed / compressed;
    if (ratio > kMaxRatio) {
        return err(std::string(name) + " 实际压缩比 " + std::to_string(ratio) + ":1（" + format_bytes(compressed) +
                   " → " + format_bytes(uncompressed) + "）超过上限 " + std::to_string(kMaxRatio) +
                   ":1，已中止（疑似压缩炸弹）");
    }
    return {};
}

namespace {
constexpr const char* kBudgetRefusalTail = "已中止（疑似压缩炸弹）";
}  // namespace

bool is_unpack_budget_refusal(std::string_view message) {
    return message.find(kBudgetRefusalTail) != std::string_view::npos;
}

Status UnpackBudget::add(uint64_t bytes) {
    // Comparing against the maximum minus bytes finds the overflow before it happens; a wrapped
    // total would look small and slip under the limit.
    total = (total > std::numeric_limits<uint64_t>::max() - bytes) ? std::numeric_limits<uint64_t>::max()
                                                                    : total + bytes;
    if (total > limit) {
        return err("包解压总量超过上限 " + format_bytes(limit) + "（已解出 " + format_bytes(total) + "），" +
                   kBudgetRefusalTail);
    }
    // Below 1048576 unpacked bytes the ratio is left alone, so small archives that pack very well
    // still open. With 10000 packed bytes, a total of 2000000 passes and 2010000 is refused.
    if (packed != 0 && total >= kBudgetRatioMinBytes) {
        uint64_t ratio = total / packed;
        if (ratio > kMaxRatio) {
            return err("包整体解压放大 " + std::to_string(ratio) + ":1（" + format_bytes(packed) + " → " +
                       format_bytes(total) + "）超过上限 " + std::to_string(kMaxRatio) + ":1，" +
                       kBudgetRefusalTail);
        }
    }
    return {};
}

Status Deadline::check_elapsed(std::chrono::nanoseconds elapsed) const {
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    auto rest = elapsed - whole;
    // Exactly the limit still passes: for 300 s and 0 ns, 300 s is accepted and 300 s plus 1 ns is
    // not. Comparing by parts relies on nanos staying below one second.
    bool over = whole > secs || (whole == secs && rest > nanos);
    if (over) {
        return err("Word 文档解析耗时超过 " + std::to_string(secs.count()) +
                   " 秒上限，已中止（文件可能已损坏或被刻意构造）");
    }
    return {};
}

// Nothing is interrupted from outside: a parser has to call this between its steps. The steady
// clock keeps changes of the system time out of the measurement.
Status Deadline::check() const {
    return check_elapsed(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start));
}

}  // namespace telka_desktop_lib::store::limits
