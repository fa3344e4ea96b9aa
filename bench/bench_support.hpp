// Small helpers the store benchmarks share: sizes from the environment, Chinese
// text of a given length, medians and the machine's load.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bench_support {

// A size from the environment variable `name`, else `dflt`.
inline size_t env_size(const char* name, size_t dflt) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : dflt;
}

// `chars` characters drawn from `pool` (characters of three UTF-8 bytes), as UTF-8.
inline std::string hanzi(std::mt19937& rng, const std::u32string& pool, size_t chars) {
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::string s;
    s.reserve(chars * 3);
    for (size_t i = 0; i < chars; ++i) {
        char32_t c = pool[pick(rng)];
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The one-minute load average, -1 when it cannot be read.
inline double load_average() {
    double l = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &l) != 1) l = -1;
        std::fclose(f);
    }
    return l;
}

}  // namespace bench_support
