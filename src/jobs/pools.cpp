#include "jobs/pools.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/exit_gate.hpp"

namespace telka_desktop_lib::ipc {

namespace {

thread_local bool t_blocking = false;

unsigned hw() { return std::max(1u, std::thread::hardware_concurrency()); }

// A pool whose threads start as work arrives, up to `max` (a one-command run
// of the tool would otherwise start some forty threads it never uses). A task
// is handed to an idle thread when there is one, else to a new thread while
// the pool is below its size, else it waits for the next free thread. Threads
// stay for the whole process; each task counts with the exit gate from the
// moment it is posted until it has run, so the program's end waits for it.
class OnDemandPool {
public:
    OnDemandPool(unsigned max, bool blocking) : max_(max), blocking_(blocking) {}

    void post(std::function<void()> fn) {
        exit_gate::enter();
        std::unique_lock lk(mu_);
        queue_.push_back(std::move(fn));
        // Every queued task has an idle thread that will take it: wake one.
        if (idle_ >= queue_.size() || threads_ >= max_) {
            lk.unlock();
            cv_.notify_one();
            return;
        }
        ++threads_;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            // Without a new thread the task waits for a running one; with no
            // thread at all it cannot run, so the caller hears of it.
            --threads_;
            if (threads_ == 0) {
                queue_.pop_back();
                exit_gate::leave();
                throw;
            }
        }
    }

private:
    void run() {
        t_blocking = blocking_;
        std::unique_lock lk(mu_);
        for (;;) {
            ++idle_;
            cv_.wait(lk, [this] { return !queue_.empty(); });
            --idle_;
            auto fn = std::move(queue_.front());
            queue_.pop_front();
            lk.unlock();
            fn();
            fn = nullptr;  // the task's captures go before the next wait
            exit_gate::leave();
            lk.lock();
        }
    }

    const unsigned max_;
    const bool blocking_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    unsigned threads_ = 0;
    unsigned idle_ = 0;
};

// Never destroyed: the process may end while tasks still run.
OnDemandPool& workers() {
    static auto* p = new OnDemandPool(std::max(4u, hw()), false);
    return *p;
}

OnDemandPool& blocking() {
    static auto* p = new OnDemandPool(std::max(8u, 2 * hw()), true);
    return *p;
}

}  // namespace

void spawn(std::function<void()> fn) { workers().post(std::move(fn)); }

void spawn_blocking(std::function<void()> fn) { blocking().post(std::move(fn)); }

bool on_blocking_thread() { return t_blocking; }

}  // namespace telka_desktop_lib::ipc
