#include "jobs/pools.hpp"

#include <algorithm>
#include <thread>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

namespace telka_desktop_lib::ipc {

namespace {

thread_local bool t_blocking = false;

unsigned hw() { return std::max(1u, std::thread::hardware_concurrency()); }

// Never destroyed: the process may end while tasks still run.
asio::thread_pool& workers() {
    static auto* p = new asio::thread_pool(std::max(4u, hw()));
    return *p;
}

asio::thread_pool& blocking() {
    static auto* p = new asio::thread_pool(std::max(8u, 2 * hw()));
    return *p;
}

}  // namespace

void spawn(std::function<void()> fn) { asio::post(workers(), std::move(fn)); }

void spawn_blocking(std::function<void()> fn) {
    asio::post(blocking(), [fn = std::move(fn)] {
        t_blocking = true;
        fn();
    });
}

bool on_blocking_thread() { return t_blocking; }

}  // namespace telka_desktop_lib::ipc
