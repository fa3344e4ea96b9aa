/*
 * Counts work handed to other threads and holds back the end of the process until that count drops
 * to zero or the grace time runs out. Each enter() needs its own leave(): a missing one makes
 * finish() wait out the whole grace and then go through end_now().
 */
#include "base/exit_gate.hpp"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <spdlog/spdlog.h>

namespace telka_desktop_lib::exit_gate {

namespace {

// Never destroyed: work may still leave() while the process ends.
struct Gate {
    std::atomic<bool> ending{false};
    std::mutex mu;
    std::condition_variable idle;
    long running = 0;
};

Gate& gate() {
    static auto* g = new Gate();
    return *g;
}

}  // namespace

bool ending() { return gate().ending.load(std::memory_order_acquire); }

const std::atomic<bool>& ending_flag() { return gate().ending; }

void enter() {
    auto& g = gate();
    std::lock_guard lk(g.mu);
    ++g.running;
}

void leave() {
    auto& g = gate();
    std::lock_guard lk(g.mu);
    if (--g.running <= 0) g.idle.notify_all();
}

bool close(std::chrono::milliseconds grace) {
    auto& g = gate();
    // The flag goes up before the wait, so work that polls it can stop and reach leave() in the
    // meantime.
    g.ending.store(true, std::memory_order_release);
    std::unique_lock lk(g.mu);
    return g.idle.wait_for(lk, grace, [&] { return g.running <= 0; });
}

void end_now(int code) {
    spdlog::warn("[telka_desktop_lib::exit_gate] 程序结束时仍有后台工作未停，直接结束进程");
    if (auto logger = spdlog::default_logger_raw()) logger->flush();
    std::fflush(nullptr);
    ::_exit(code);
}

int finish(int code, std::chrono::milliseconds grace) {
    if (!close(grace)) end_now(code);
    return code;
}

}  // namespace telka_desktop_lib::exit_gate
