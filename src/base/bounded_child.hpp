// Work on hostile input in a forked copy of this process, so that a crash, a
// runaway allocation or an endless loop in a third-party reader ends the copy
// and never the program. The copy runs under an address-space limit
// (RLIMIT_AS: what it has at the fork plus a budget) and a deadline, and hands
// back one reply of bytes over a pipe; the parent kills it past the deadline,
// past the reply cap or when the caller cancels.
//
//   auto o = bounded_child::run(limits, [&](std::string& reply) { reply = …; return true; });
//   if (o.end != bounded_child::End::Done) … bounded_child::describe(o) …
//
// The copy must not log or take locks other threads may hold at the fork (it
// has only the calling thread); malloc is safe (glibc resets its locks). A
// library guarded by one lock of its own (PDFium) is usable in the copy when
// that lock is named in `Limits::hold_across_fork`: no other thread is inside
// the library at the fork, and both sides go on with the lock free.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace telka_desktop_lib::bounded_child {

struct Limits {
    uint64_t memory_budget = 1ULL << 30;                   // bytes the copy may map beyond what it has at the fork
    std::chrono::milliseconds time{std::chrono::seconds(60)};
    uint64_t max_reply = 256ULL << 20;                     // bytes
    const std::atomic<bool>* cancel = nullptr;             // checked every 50 ms
    // Taken before the fork and released right after it, in the parent and in
    // the copy (whose only thread is the copy of the holder), so the copy starts
    // with the guarded state consistent and the parent's other threads wait only
    // for the fork itself. Never held by the calling thread already.
    std::mutex* hold_across_fork = nullptr;
};

enum class End {
    Done,       // the work answered true; `reply` holds its bytes
    Refused,    // the work answered false; `reply` holds its message
    Crashed,    // ended by a signal (`signal`), or exited without a reply
    OutOfMemory,  // the allocation that met the limit failed (std::bad_alloc)
    TimedOut,
    TooLarge,   // the reply passed max_reply
    Cancelled,
    NoChild,    // fork or pipe failed
};

struct Outcome {
    End end = End::NoChild;
    int signal = 0;
    std::string reply;
};

// Runs `work` in the copy. The work fills `reply` and answers whether it
// succeeded; an exception that escapes it counts as a refusal with its text.
Outcome run(const Limits& limits, const std::function<bool(std::string& reply)>& work);

// A copy kept for many requests, for work asked for often (every page the
// window shows): made on the first request under the same limits, serving one
// request at a time, and made again on the next request after it crashed, ran
// out of memory, overran its deadline or was found dead. The copy closes every
// descriptor it inherited but its own socket. It leaves by itself after
// `idle_exit` without a request and is replaced once older than `max_age`: a
// copy holds the pages the program writes after the fork a second time, so it
// should not live for hours. A copy ends with the thread that made it (the
// parent-death signal); the next request then makes another. `handler` runs in the copy; it
// fills the reply and answers whether it succeeded (an escaping exception is a
// refusal with its text, std::bad_alloc ends the copy as OutOfMemory).
class Worker {
public:
    using Handler = std::function<bool(std::string_view request, std::string& reply)>;
    Worker(const Limits& limits, Handler handler, std::chrono::milliseconds idle_exit = std::chrono::seconds(30),
           std::chrono::seconds max_age = std::chrono::seconds(300));
    ~Worker();  // ends the copy
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // One request with its own deadline; none while another request is being
    // served (the caller then uses run()). `limits.time` is not used here.
    std::optional<Outcome> try_call(std::string_view request, std::chrono::milliseconds time);
    // The copy's process id while one is kept (0 when none), for tests.
    int pid() const;

private:
    bool start();
    void stop(bool kill_it, int* status);
    // One request to the running copy; `left_idle` tells that it had ended
    // before it answered for a reason that is not the request's (idle, killed
    // from outside), so a fresh copy may take the request once.
    Outcome exchange(std::string_view request, std::chrono::steady_clock::time_point deadline, bool& left_idle);
    Limits limits_;
    Handler handler_;
    std::chrono::milliseconds idle_exit_;
    std::chrono::seconds max_age_;
    std::chrono::steady_clock::time_point born_{};
    mutable std::mutex mu_;
    int pid_ = 0;
    int sock_ = -1;
    uint64_t resident_limit_ = 0;  // the sanitizer build's watch (0: none)
};

// The address-space limit of a copy forked now with `budget` bytes to spare
// (0: none, when /proc cannot say). For callers that
// fork copies of their own (the page workers of long PDFs).
uint64_t address_space_limit(uint64_t budget);
// Applies such a limit in a forked copy (never above a limit it inherited).
void limit_address_space(uint64_t limit);
// Whether this process is such a copy (it has called limit_address_space).
bool in_copy();
// In a kept copy (Worker), while serving a request it has not answered: ends
// the copy so that a fresh one takes the request (once). Elsewhere it returns.
// For work a copy can no longer do, such as reading a file its fence shuts out.
void leave_for_a_fresh_copy();

// A short Chinese account of an outcome that is not Done or Refused
// ("读取进程崩溃（信号 11）", "读取进程内存超出上限 1024 MB", …).
std::string describe(const Outcome& o, const Limits& limits);

}  // namespace telka_desktop_lib::bounded_child
