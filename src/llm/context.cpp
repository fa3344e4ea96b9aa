#include "llm/context.hpp"

#include <algorithm>
#include <thread>

namespace telka_desktop_lib::llm {

namespace {
class RealClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    bool sleep_for(std::chrono::milliseconds d, const std::atomic<bool>* cancel) override {
        auto until = std::chrono::steady_clock::now() + d;
        for (;;) {
            if (cancel && cancel->load(std::memory_order_acquire)) return false;
            auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return true;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
        }
    }
};
}  // namespace

Clock& system_clock() {
    static RealClock c;
    return c;
}

}  // namespace telka_desktop_lib::llm
