// Independent work items spread over a few threads of this call's own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include <sched.h>

namespace telka_desktop_lib::util {

// The processors this process may run on: a container or taskset may give
// fewer than the machine has.
inline unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls fn(i) for every i in [0, n), on up to `max_threads` threads (the
// caller's among them), and returns when all are done. fn must not throw.
template <class Fn>
void parallel_for(std::size_t n, unsigned max_threads, Fn&& fn) {
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    auto threads = static_cast<unsigned>(std::min<std::size_t>({n, std::max(1u, max_threads), hw}));
    if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) fn(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
}

}  // namespace telka_desktop_lib::util
