// The command layer's two pools: threads start as work arrives, every task
// runs, as many run side by side as the pool's size allows, and the blocking
// pool's own threads know themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "jobs/pools.hpp"

namespace ipc = telka_desktop_lib::ipc;

namespace pools_test {

using namespace std::chrono_literals;

size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Waits until `n` tasks are inside it at once (false after a timeout, so a
// pool that holds tasks back fails instead of hanging).
struct Meeting {
    explicit Meeting(int n) : want(n) {}
    bool arrive() {
        std::unique_lock lk(mu);
        ++here;
        cv.notify_all();
        return cv.wait_for(lk, 20s, [&] { return here >= want; });
    }
    const int want;
    int here = 0;
    std::mutex mu;
    std::condition_variable cv;
};

struct Spawner {
    const char* name;
    void (*post)(std::function<void()>);
    int side_by_side;  // at most the pool's smallest size
    bool blocking;
};

const Spawner kPools[] = {
    {"workers", &ipc::spawn, 4, false},
    {"blocking", &ipc::spawn_blocking, 8, true},
};

// A fresh process: no pool has a thread before its first task, and one task
// starts one thread, not the whole pool.
TEST(PoolsDeathTest, ThreadsStartWithTheFirstTask) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& p : kPools) {
        SCOPED_TRACE(p.name);
        EXPECT_EXIT(
            {
                size_t before = thread_count();
                std::promise<void> done;
                p.post([&] { done.set_value(); });
                done.get_future().wait();
                std::this_thread::sleep_for(20ms);
                std::exit(thread_count() == before + 1 ? 0 : 3);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(Pools, TasksRunSideBySideUpToThePoolSize) {
    for (const auto& p : kPools) {
        SCOPED_TRACE(p.name);
        Meeting meet(p.side_by_side);
        std::atomic<int> met{0};
        std::atomic<int> on_blocking{0};
        std::promise<void> all;
        std::atomic<int> left{p.side_by_side};
        for (int i = 0; i < p.side_by_side; ++i)
            p.post([&] {
                if (meet.arrive()) ++met;
                if (ipc::on_blocking_thread()) ++on_blocking;
                if (--left == 0) all.set_value();
            });
        ASSERT_EQ(all.get_future().wait_for(30s), std::future_status::ready);
        EXPECT_EQ(met.load(), p.side_by_side);
        EXPECT_EQ(on_blocking.load(), p.blocking ? p.side_by_side : 0);
    }
}

TEST(Pools, MoreTasksThanThreadsAllRun) {
    for (const auto& p : kPools) {
        SCOPED_TRACE(p.name);
        constexpr int kTasks = 500;
        std::atomic<int> left{kTasks};
        std::promise<void> all;
        for (int i = 0; i < kTasks; ++i)
            p.post([&, i] {
                if (i % 7 == 0) std::this_thread::sleep_for(100us);
                if (--left == 0) all.set_value();
            });
        ASSERT_EQ(all.get_future().wait_for(30s), std::future_status::ready);
    }
}

TEST(Pools, RunBlockingAnswersAndNestsInline) {
    EXPECT_FALSE(ipc::on_blocking_thread());
    auto outer = ipc::run_blocking([] {
        bool on = ipc::on_blocking_thread();
        auto me = std::this_thread::get_id();
        // Nested on the pool itself: the same thread, no hop.
        auto inner = ipc::run_blocking([me] { return std::this_thread::get_id() == me; });
        return on && inner;
    });
    EXPECT_TRUE(outer);
    EXPECT_FALSE(ipc::on_blocking_thread());
    // From a worker the call hops to the pool and back with the value.
    std::promise<int> got;
    ipc::spawn([&] { got.set_value(ipc::run_blocking([] { return ipc::on_blocking_thread() ? 41 + 1 : 0; })); });
    auto f = got.get_future();
    ASSERT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(f.get(), 42);
}

}  // namespace pools_test
