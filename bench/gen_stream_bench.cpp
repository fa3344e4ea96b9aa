// Section streaming: a 20,000-character reply in 2,000 pieces from the scripted
// model service, timed from the first streamed progress line to the last one,
// beside `curl -N` reading the same scripted stream from its first byte to its
// last (goal: within 1.5x of curl).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "llm/http.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kPieces = 2000;

std::vector<std::string> stream_chunks() {
    std::vector<std::string> pieces;
    // Ten characters a piece: 20,000 characters in all.
    for (size_t i = 0; i < kPieces; ++i) pieces.push_back(i % 2 ? "质量保证措施落实到位" : "进度计划安排全面推进");
    return test_support::openai_stream_chunks(pieces);
}

// A page that stamps the arrival time of every progress line.
class StampLog : public ipc::Page {
public:
    Status send(uint32_t, std::string text) override {
        auto now = Clock::now();
        std::lock_guard lk(mu_);
        if (text.find("\"phase\":\"streaming\"") != std::string::npos) {
            if (!first_) first_ = now;
            last_ = now;
            ++lines_;
        }
        return {};
    }
    double span_ms() const {
        std::lock_guard lk(mu_);
        return first_ ? std::chrono::duration<double, std::milli>(last_ - *first_).count() : 0;
    }
    size_t lines() const {
        std::lock_guard lk(mu_);
        return lines_;
    }

private:
    mutable std::mutex mu_;
    std::optional<Clock::time_point> first_;
    Clock::time_point last_{};
    size_t lines_ = 0;
};

struct Setup {
    vorla_test::CommandEnv env;
    test_support::FakeModelServer srv;
    int64_t project = 0;
    bool ok = false;

    Setup() {
        llm::set_proxy_setting(llm::ProxySetting::off());
        srv.set_default("chat/completions", [](const test_support::Request&) {
            return test_support::Reply::sse(stream_chunks());
        });
        json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"}, {"embedModel", ""},
                   {"proxyMode", "off"}, {"maxOutput", 16000}};
        if (!env.call("byok_set_config", json{{"input", input}}).ok) return;
        auto p = env.call("tender_create_project",
                          json{{"input", {{"code", ""}, {"name", "基准项目"}, {"category", ""}, {"deadline", nullptr},
                                          {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr},
                                          {"remark", ""}}}});
        if (!p.ok) return;
        project = json::parse(p.body).get<int64_t>();
        auto d = env.call("bid_get_or_create", json{{"projectId", project}, {"docType", "technical"}});
        if (!d.ok) return;
        ok = env.call("bid_save_outline", json{{"id", json::parse(d.body)["id"]},
                                               {"outlineJson", R"([{"title":"第一章 施工组织设计"}])"}})
                 .ok;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

}  // namespace

static void BM_SectionStream(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok) return state.SkipWithError("no project");
    double span = 0;
    size_t lines = 0;
    for (auto _ : state) {
        auto log = std::make_shared<StampLog>();
        auto r = s.env.call("bid_gen_section",
                            json{{"projectId", s.project}, {"docType", "technical"}, {"sectionIndex", 0},
                                 {"onProgress", "__CHANNEL__:1"}},
                            log);
        if (!r.ok) return state.SkipWithError(r.body.c_str());
        span = log->span_ms();
        lines = log->lines();
        state.SetIterationTime(span / 1000.0);
    }
    state.counters["stream_lines"] = static_cast<double>(lines);
    state.counters["first_to_last_ms"] = span;
}
BENCHMARK(BM_SectionStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// curl -N on the same scripted stream: first byte to last byte.
static void BM_CurlStream(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok) return state.SkipWithError("no project");
    const std::string cmd = "curl -N -s -o /dev/null -w '%{time_starttransfer} %{time_total}' -X POST "
                            "-H 'Content-Type: application/json' -d '{\"stream\":true}' " +
                            s.srv.base_url() + "/chat/completions";
    double span = 0;
    for (auto _ : state) {
        std::FILE* f = ::popen(cmd.c_str(), "r");
        if (!f) return state.SkipWithError("curl did not start");
        double start = 0, total = 0;
        int n = std::fscanf(f, "%lf %lf", &start, &total);
        ::pclose(f);
        if (n != 2) return state.SkipWithError("curl gave no timing");
        span = (total - start) * 1000.0;
        state.SetIterationTime(span / 1000.0);
    }
    state.counters["first_to_last_ms"] = span;
}
BENCHMARK(BM_CurlStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
