// Shared pieces of the model-access tests: a clock that records back-off waits
// without sleeping, and a capture of the warning lines.
#pragma once

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>
#include <vector>

#include "llm/config.hpp"
#include "llm/context.hpp"

namespace llm_test {

class FakeClock final : public telka_desktop_lib::llm::Clock {
public:
    std::chrono::steady_clock::time_point now() override { return t_; }
    bool sleep_for(std::chrono::milliseconds d, const std::atomic<bool>* cancel) override {
        waits.push_back(d);
        t_ += d;
        if (cancel_on_wait) cancel_on_wait->store(true);
        return !(cancel && cancel->load());
    }
    void advance(std::chrono::milliseconds d) { t_ += d; }
    std::vector<std::chrono::milliseconds> waits;
    std::atomic<bool>* cancel_on_wait = nullptr;

private:
    std::chrono::steady_clock::time_point t_{std::chrono::hours(1)};
};

// Routes warnings into a ring buffer for the life of the object.
class WarnCapture {
public:
    WarnCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
        old_ = spdlog::default_logger();
        auto l = std::make_shared<spdlog::logger>("capture", sink_);
        l->set_pattern("%v");
        spdlog::set_default_logger(l);
    }
    ~WarnCapture() { spdlog::set_default_logger(old_); }
    std::vector<std::string> lines() const { return sink_->last_formatted(); }
    bool any_contains(const std::string& s) const {
        for (const auto& l : lines())
            if (l.find(s) != std::string::npos) return true;
        return false;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> old_;
};

inline telka_desktop_lib::llm::LlmConfig openai_cfg(const std::string& base, const std::string& key = "sk-test-key-1") {
    telka_desktop_lib::llm::LlmConfig c;
    c.baseUrl = base;
    c.model = "fake-chat";
    c.apiKey = key;
    c.protocol = telka_desktop_lib::llm::LlmProtocol::OpenAiCompatible;
    return c;
}

}  // namespace llm_test
