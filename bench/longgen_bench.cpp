// Long-form generation throughput: a 300-unit plan written by the job against
// the scripted model service (each request answered in about 200 ms as 50
// streamed pieces) with 3 and 8 workers, beside `curl --parallel --parallel-max N`
// sending the same 300 requests to the same service in the same run. Goal: the
// job's wall time within 1.05x of curl's, and bid_long_get answering in under
// 20 ms (p99) while the job runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "llm/http.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Times a long generation job and a parallel curl run against one scripted model server. Both
// benchmarks take the same static Setup, whose constructor starts the server, saves the model
// settings, creates a project and stores the plan, and they stop early when its ok flag is false.
// The job benchmark resets the stored units, starts the job through a command and polls its state
// until it no longer runs. The curl benchmark sends as many requests as the plan has leaves, so
// the two wall times can be compared for the same worker count.
constexpr int kChapters = 10, kSections = 3, kLeaves = 10;  // 300 units
constexpr int kPieces = 50;
constexpr auto kPieceGap = std::chrono::milliseconds(4);  // 50 × 4 ms ≈ 200 ms

std::vector<std::string> stream_chunks() {
    std::vector<std::string> pieces;
    for (int i = 0; i < kPieces; ++i) pieces.push_back("<p>施工组织措施落实</p>");
    return test_support::openai_stream_chunks(pieces);
}

struct Setup {
    vorla_test::CommandEnv env;
    test_support::FakeModelServer srv;
    int64_t project = 0;
    bool ok = false;

    // Keys in extra replace the base keys of the same name, so a call can add to or override them.
    // It reads project, so it is only useful once the constructor has stored the new id; before
    // that the id is 0.
    json args(json extra = json::object()) const {
        json a{{"projectId", project}, {"docType", "technical"}};
        for (auto& [k, v] : extra.items()) a[k] = v;
        return a;
    }

    Setup() {
        llm::set_proxy_setting(llm::ProxySetting::off());
        srv.set_default("chat/completions", [](const test_support::Request&) {
            return test_support::Reply::sse(stream_chunks(), kPieceGap);
        });
        json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"}, {"embedModel", ""},
                   {"proxyMode", "off"}};
        // Returning early leaves ok false. The object still counts as built, so the static in
        // setup() is not tried again and every benchmark is skipped.
        if (!env.call("byok_set_config", json{{"input", input}}).ok) return;
        auto p = env.call("tender_create_project",
                          json{{"input", {{"code", ""}, {"name", "基准项目"}, {"category", ""}, {"deadline", nullptr},
                                          {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr},
                                          {"remark", ""}}}});
        if (!p.ok) return;
        project = json::parse(p.body).get<int64_t>();
        json chapters = json::array();
        // Titles carry their indices, from 0-0-0 to 9-2-9, so all 300 leaves differ. All weights
        // are equal; an even split of the 600 pages would give each leaf 2 pages, or 1600
        // characters.
        for (int c = 0; c < kChapters; ++c) {
            json secs = json::array();
            for (int s = 0; s < kSections; ++s) {
                json leaves = json::array();
                for (int l = 0; l < kLeaves; ++l)
                    leaves.push_back({{"title", "小节" + std::to_string(c) + "-" + std::to_string(s) + "-" +
                                                    std::to_string(l)},
                                      {"weight", 1}});
                secs.push_back({{"title", "部分" + std::to_string(s)}, {"weight", 1}, {"children", leaves}});
            }
            chapters.push_back({{"title", "章" + std::to_string(c)}, {"weight", 1}, {"children", secs}});
        }
        ok = env.call("bid_long_save", args({{"totalPages", 600}, {"charsPerPage", 800}, {"chapters", chapters}})).ok;
    }

    // Puts every unit in the table back to pending with no text and no attempts, so that the run
    // with 8 workers starts from the same unit state as the run with 3.
    void reset_units() {
        auto g = env.db().conn();
        if (g.ok()) (void)g->get().exec("UPDATE long_gen_unit SET status='pending', html='', chars=0, attempts=0");
    }
};

// Built on the first call and then shared, which keeps the set-up cost out of the timed loops and
// lets both benchmarks use the same server.
Setup& setup() {
    static Setup s;
    return s;
}

// Takes its argument by value because it sorts it. The index is 0.99 of the size, rounded down:
// 250 samples give index 247, and up to 100 samples give the largest one.
double p99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(v.size() * 0.99))];
}

}  // namespace

static void BM_LongGenJob(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok) return state.SkipWithError("no plan");
    const auto n = state.range(0);
    double wall = 0, get_p99 = 0;
    size_t in_flight = 0;
    for (auto _ : state) {
        s.reset_units();
        s.srv.reset_max_in_flight();
        std::vector<double> gets;
        // The clock starts after the resets, so only the start call, the job and the polling are
        // counted.
        auto t0 = Clock::now();
        auto r = s.env.call("bid_long_start", s.args({{"concurrency", n}}));
        if (!r.ok) return state.SkipWithError(r.body.c_str());
        // Each get is timed on its own, before the sleep, so the pause does not enter the p99. The
        // pause does bound the error of the wall time: the end of the job is noticed up to about
        // 10 ms late, plus the time of one get.
        for (;;) {
            auto g0 = Clock::now();
            auto st = s.env.call("bid_long_get", s.args());
            gets.push_back(std::chrono::duration<double, std::milli>(Clock::now() - g0).count());
            if (!st.ok) return state.SkipWithError(st.body.c_str());
            if (json::parse(st.body)["running"] == false) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        get_p99 = p99(gets);
        in_flight = s.srv.max_in_flight("chat/completions");
        // The library expects seconds, while wall is kept in milliseconds for the counters.
        state.SetIterationTime(wall / 1000.0);
    }
    state.counters["wall_ms"] = wall;
    state.counters["get_p99_ms"] = get_p99;
    state.counters["max_in_flight"] = static_cast<double>(in_flight);
}
// One iteration is enough for a run this long: 300 units of 200 ms take about 20 s with 3 workers
// and about 7.6 s with 8.
BENCHMARK(BM_LongGenJob)->Arg(3)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same 300 streamed requests sent by curl, at most N at a time.
static void BM_CurlParallel(benchmark::State& state) {
    auto& s = setup();
    if (!s.ok) return state.SkipWithError("no plan");
    const auto n = state.range(0);
    // curl itself expands [1-300] into 300 URLs and posts the same body to each. The single quotes
    // keep the shell from treating the brackets and the question mark as a file pattern.
    const std::string cmd = "curl -s -Z --parallel-max " + std::to_string(n) +
                            " -X POST -H 'Content-Type: application/json' -d '{\"stream\":true}' '" +
                            s.srv.base_url() + "/chat/completions?u=[1-" +
                            std::to_string(kChapters * kSections * kLeaves) + "]' > /dev/null";
    double wall = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        int rc = std::system(cmd.c_str());
        wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // A non-zero status also covers a shell that cannot find curl.
        if (rc != 0) return state.SkipWithError("curl failed");
        state.SetIterationTime(wall / 1000.0);
    }
    state.counters["wall_ms"] = wall;
}
BENCHMARK(BM_CurlParallel)->Arg(3)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
