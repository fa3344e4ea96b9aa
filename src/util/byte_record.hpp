// Records that forked copies send their parent on a pipe: plain values as
// their bytes (a copy of the same program reads them back), strings and lists
// with their length first, and a reader that refuses a length the bytes left
// cannot hold instead of trusting it.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace telka_desktop_lib::util {

template <class T>
void put(std::string& out, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

inline void put_str(std::string& out, std::string_view s) {
    put<uint32_t>(out, static_cast<uint32_t>(s.size()));
    out.append(s.data(), s.size());
}

// Reads what `put` and `put_str` wrote; once a read runs past the end, `ok`
// is false and every later read answers an empty value.
struct ByteReader {
    std::string_view d;
    size_t i = 0;
    bool ok = true;

    template <class T>
    T get() {
        T v{};
        if (!ok || d.size() - i < sizeof(T)) {
            ok = false;
            return v;
        }
        std::memcpy(&v, d.data() + i, sizeof(T));
        i += sizeof(T);
        return v;
    }
    // A count of items that each take at least `min_bytes`: never more than the bytes left allow.
    uint32_t count(size_t min_bytes) {
        const uint32_t n = get<uint32_t>();
        if (!ok || n > (d.size() - i) / std::max<size_t>(min_bytes, 1)) ok = false;
        return ok ? n : 0;
    }
    std::string str() {
        const uint32_t n = count(1);
        if (!ok) return {};
        std::string s(d.substr(i, n));
        i += n;
        return s;
    }
};

// Writes all of `s` to `fd`, again after an interruption; false when the
// descriptor takes no more (a closed pipe, a full disk).
inline bool write_all(int fd, std::string_view s) {
    while (!s.empty()) {
        const ssize_t w = ::write(fd, s.data(), s.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        s.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

}  // namespace telka_desktop_lib::util
