// Work in a bounded copy of the process: every way the work can end comes back
// as an outcome, and the calling process lives on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/bounded_child.hpp"
#include "support/sanitizer_bounds.hpp"

namespace bc = telka_desktop_lib::bounded_child;
using namespace std::chrono_literals;

namespace {

// A null write the compiler cannot prove or drop.
volatile int* volatile g_nowhere = nullptr;

}  // namespace

TEST(BoundedChild, EveryEndComesBackAsAnOutcome) {
    struct Case {
        const char* name;
        std::function<bool(std::string&)> work;
        bc::End end;
        std::string reply;  // for Done and Refused
    };
    const Case cases[] = {
        {"answer", [](std::string& r) { r = std::string("表\0格", 5); return true; }, bc::End::Done,
         std::string("表\0格", 5)},
        {"refusal", [](std::string& r) { r = "无法读取"; return false; }, bc::End::Refused, "无法读取"},
        {"exception", [](std::string&) -> bool { throw std::runtime_error("坏了"); }, bc::End::Refused, "坏了"},
        {"segfault", [](std::string&) { *g_nowhere = 1; return true; }, bc::End::Crashed, ""},
        {"abort", [](std::string&) -> bool { std::abort(); }, bc::End::Crashed, ""},
        {"exit without reply", [](std::string&) -> bool { std::_Exit(0); }, bc::End::Crashed, ""},
        {"endless loop", [](std::string&) { for (;;) std::this_thread::sleep_for(10ms); return true; },
         bc::End::TimedOut, ""},
        {"reply past the cap", [](std::string& r) { r.assign(3u << 20, 'x'); return true; }, bc::End::TooLarge, ""},
    };
    bc::Limits lim;
    lim.memory_budget = 256ULL << 20;
    lim.time = 1500ms;
    lim.max_reply = 1u << 20;
    for (const auto& c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        auto o = bc::run(lim, c.work);
        auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(static_cast<int>(o.end), static_cast<int>(c.end)) << c.name << ": " << bc::describe(o, lim);
        if (c.end == bc::End::Done || c.end == bc::End::Refused) EXPECT_EQ(o.reply, c.reply) << c.name;
        EXPECT_LT(secs, 5.0) << c.name;
    }
    // The crash names its signal. (The sanitizer's handler takes the signal,
    // reports and exits: there the copy ends without one.)
    auto crashed = bc::run(lim, [](std::string&) { *g_nowhere = 1; return true; });
    EXPECT_EQ(crashed.signal, vorla_test::kSanitized ? 0 : SIGSEGV);
    EXPECT_EQ(bc::describe(crashed, lim), vorla_test::kSanitized ? "读取进程异常退出" : "读取进程崩溃（信号 11）");
    EXPECT_EQ(bc::describe(bc::Outcome{bc::End::TimedOut, 0, {}}, lim), "读取耗时超过 1 秒上限");
}

TEST(BoundedChild, MemoryPastTheBudgetFailsInTheCopy) {
    bc::Limits lim;
    lim.memory_budget = 256ULL << 20;
    lim.time = 10s;
    // One 4 GB allocation, and many small ones touching their pages. In the
    // sanitizer build its allocator ends the copy on the failed allocation
    // (no std::bad_alloc, no null from malloc): still at once, far from the
    // deadline.
    auto t0 = std::chrono::steady_clock::now();
    auto big = bc::run(lim, [](std::string& r) {
        std::string s(4ULL << 30, 'x');
        r = s.substr(0, 1);
        return true;
    });
    if (vorla_test::kSanitized) {
        EXPECT_EQ(static_cast<int>(big.end), static_cast<int>(bc::End::Crashed)) << bc::describe(big, lim);
    } else {
        EXPECT_EQ(static_cast<int>(big.end), static_cast<int>(bc::End::OutOfMemory)) << bc::describe(big, lim);
        EXPECT_EQ(bc::describe(big, lim), "读取进程内存超出上限 256 MB");
    }
    auto c_heap = bc::run(lim, [](std::string& r) {
        for (int i = 0; i < 4096; ++i) {
            void* p = std::malloc(1 << 20);
            if (!p) {
                r = "malloc failed at " + std::to_string(i) + " MB";
                return false;
            }
            std::memset(p, 1, 1 << 20);
        }
        return true;
    });
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
    if (vorla_test::kSanitized) {
        EXPECT_EQ(static_cast<int>(c_heap.end), static_cast<int>(bc::End::Crashed)) << bc::describe(c_heap, lim);
        return;
    }
    ASSERT_EQ(static_cast<int>(c_heap.end), static_cast<int>(bc::End::Refused)) << bc::describe(c_heap, lim);
    int at = std::atoi(c_heap.reply.c_str() + std::strlen("malloc failed at "));
    EXPECT_GT(at, 100) << c_heap.reply;
    EXPECT_LE(at, 256) << c_heap.reply;
}

TEST(BoundedChild, CancelStopsTheCopy) {
    std::atomic<bool> cancel{false};
    bc::Limits lim;
    lim.time = 30s;
    lim.cancel = &cancel;
    std::thread t([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    auto o = bc::run(lim, [](std::string&) { for (;;) std::this_thread::sleep_for(10ms); return true; });
    t.join();
    EXPECT_EQ(static_cast<int>(o.end), static_cast<int>(bc::End::Cancelled));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
}

// A lock named to be held across the fork: the copy never starts while another
// thread is inside what it guards, and both sides go on with it free.
TEST(BoundedChild, LockHeldAcrossTheForkIsFreeOnBothSides) {
    std::mutex m;
    std::atomic<bool> inside{false};
    std::atomic<bool> holding{false};
    std::thread holder([&] {
        std::lock_guard<std::mutex> lk(m);
        inside = true;
        holding = true;
        std::this_thread::sleep_for(300ms);
        inside = false;
    });
    while (!holding) std::this_thread::sleep_for(1ms);
    bc::Limits lim;
    lim.time = 10s;
    lim.hold_across_fork = &m;
    auto o = bc::run(lim, [&](std::string& r) {
        r = inside ? "inside" : "outside";
        // Free in the copy: taking it again does not wait for a thread that is not there.
        std::lock_guard<std::mutex> again(m);
        r += " locked";
        return true;
    });
    holder.join();
    ASSERT_EQ(static_cast<int>(o.end), static_cast<int>(bc::End::Done)) << bc::describe(o, lim);
    EXPECT_EQ(o.reply, "outside locked");
    ASSERT_TRUE(m.try_lock());  // and free here
    m.unlock();
}

// A kept copy: one process for many requests, made again after every way a
// request can end it, refusing a second caller while busy, and holding none of
// the program's other descriptors.
TEST(BoundedChild, KeptCopyServesManyAndIsMadeAgainAfterAFailure) {
    bc::Limits lim;
    lim.memory_budget = 256ULL << 20;
    lim.max_reply = 1u << 20;
    // A pipe the program holds when the copy is made: the copy must not keep it open.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    bc::Worker w(lim, [](std::string_view req, std::string& reply) {
        if (req == "crash") *g_nowhere = 1;
        if (req == "loop") for (;;) std::this_thread::sleep_for(10ms);
        if (req == "memory") reply.assign(4ULL << 30, 'x');
        if (req == "large") {
            reply.assign(3u << 20, 'x');
            return true;
        }
        if (req == "refuse") {
            reply = "不行";
            return false;
        }
        reply = "答:" + std::string(req);
        return true;
    });
    auto first = w.try_call("一", 5s);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(static_cast<int>(first->end), static_cast<int>(bc::End::Done)) << bc::describe(*first, lim);
    EXPECT_EQ(first->reply, "答:一");
    const int kept = w.pid();
    ASSERT_GT(kept, 0);
    ::close(p[1]);
    char c = 0;
    EXPECT_EQ(::read(p[0], &c, 1), 0) << "the copy holds the program's pipe open";
    ::close(p[0]);
    struct Case {
        const char* request;
        bc::End end;
        bool same_copy_after;  // the copy that served it serves the next request
    };
    const Case cases[] = {
        {"二", bc::End::Done, true},
        {"refuse", bc::End::Refused, true},
        {"crash", bc::End::Crashed, false},
        {"loop", bc::End::TimedOut, false},
        // The sanitizer's allocator ends the copy instead of throwing.
        {"memory", vorla_test::kSanitized ? bc::End::Crashed : bc::End::OutOfMemory, false},
        {"large", bc::End::TooLarge, false},
    };
    for (const auto& k : cases) {
        const int before = w.pid();
        auto o = w.try_call(k.request, 1500ms);
        ASSERT_TRUE(o.has_value()) << k.request;
        EXPECT_EQ(static_cast<int>(o->end), static_cast<int>(k.end)) << k.request << ": " << bc::describe(*o, lim);
        auto next = w.try_call("下一个", 5s);
        ASSERT_TRUE(next.has_value());
        ASSERT_EQ(static_cast<int>(next->end), static_cast<int>(bc::End::Done)) << "after " << k.request;
        EXPECT_EQ(next->reply, "答:下一个");
        EXPECT_EQ(w.pid() == before, k.same_copy_after) << k.request;
    }
    // A copy ended from outside between requests is replaced before it is asked.
    const int victim = w.pid();
    ::kill(victim, SIGKILL);
    std::this_thread::sleep_for(100ms);
    auto after_kill = w.try_call("三", 5s);
    ASSERT_TRUE(after_kill.has_value());
    EXPECT_EQ(static_cast<int>(after_kill->end), static_cast<int>(bc::End::Done)) << bc::describe(*after_kill, lim);
    EXPECT_NE(w.pid(), victim);
    // A copy made by a thread that has ended went with it: the request still succeeds.
    for (int k = 0; k < 3; ++k) {
        std::thread maker([&] {
            auto o = w.try_call(k == 0 ? "crash" : "五", 5s);  // the crash makes the maker start a fresh copy next
            if (k == 0) o = w.try_call("五", 5s);
            EXPECT_TRUE(o && o->end == bc::End::Done);
        });
        maker.join();
        auto o = w.try_call("六", 5s);  // at once, while the signal may still be on its way
        ASSERT_TRUE(o.has_value());
        EXPECT_EQ(static_cast<int>(o->end), static_cast<int>(bc::End::Done)) << k << ": " << bc::describe(*o, lim);
        EXPECT_EQ(o->reply, "答:六");
    }
    // While one caller waits on the copy, another is told to go elsewhere.
    std::thread slow([&] { (void)w.try_call("loop", 800ms); });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(w.try_call("四", 1s).has_value());
    slow.join();
    EXPECT_TRUE(w.try_call("四", 5s).has_value());
}

// A kept copy does not live for hours: it leaves when idle and is replaced
// once old, and a request never fails for either.
TEST(BoundedChild, KeptCopyLeavesWhenIdleAndIsReplacedWhenOld) {
    bc::Limits lim;
    auto echo = [](std::string_view req, std::string& reply) {
        reply = std::string(req);
        return true;
    };
    struct Case {
        const char* name;
        std::chrono::milliseconds idle;
        std::chrono::seconds age;
        std::chrono::milliseconds pause;
        bool same_copy;
    };
    const Case cases[] = {
        {"busy enough", 5s, 60s, 50ms, true},
        {"idle past its limit", 200ms, 60s, 600ms, false},
        {"older than its limit", 5s, 1s, 1200ms, false},
    };
    for (const auto& c : cases) {
        bc::Worker w(lim, echo, c.idle, c.age);
        auto first = w.try_call("a", 5s);
        ASSERT_TRUE(first && first->end == bc::End::Done) << c.name;
        const int before = w.pid();
        std::this_thread::sleep_for(c.pause);
        auto second = w.try_call("b", 5s);
        ASSERT_TRUE(second.has_value()) << c.name;
        EXPECT_EQ(static_cast<int>(second->end), static_cast<int>(bc::End::Done)) << c.name << ": " << bc::describe(*second, lim);
        EXPECT_EQ(second->reply, "b") << c.name;
        EXPECT_EQ(w.pid() == before, c.same_copy) << c.name;
    }
}
