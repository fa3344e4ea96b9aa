// What travels with every model call as an explicit argument: the call scene
// (which feature, which tender project; read by the call log), the caller's
// cancel flag, and the clock the back-off waits run on (tests inject one).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace telka_desktop_lib::llm {

struct CallScene {
    std::optional<int64_t> project;
    const char* scene = "other";  // a fixed text of the scene table

    static CallScene of(const char* s, std::optional<int64_t> p = std::nullopt) { return {p, s}; }
};

// Monotonic time and interruptible waits.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Waits d; returns false when the cancel flag was raised meanwhile.
    virtual bool sleep_for(std::chrono::milliseconds d, const std::atomic<bool>* cancel) = 0;
};

// The real clock: waits in steps of at most 50 ms so a cancel ends the wait quickly.
Clock& system_clock();

struct CallCtx {
    CallScene scene;
    const std::atomic<bool>* cancel = nullptr;
    Clock* clock = nullptr;

    Clock& clk() const { return clock ? *clock : system_clock(); }
    bool cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }
    // The same context with another scene (nested scopes are plain copies).
    CallCtx with_scene(CallScene s) const {
        CallCtx c = *this;
        c.scene = s;
        return c;
    }
};

}  // namespace telka_desktop_lib::llm
