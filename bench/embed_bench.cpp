// Embedding throughput against the fake model server: 5,000 texts sent 16 per
// request through the shared client. The counters show how many TCP
// connections the server accepted (kept-alive reuse keeps this at one or two).
#include <benchmark/benchmark.h>

#include "llm/embed.hpp"
#include "llm/http.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;

static void BM_Embed5000TextsIn16s(benchmark::State& state) {
    test_support::FakeModelServer srv;
    llm::set_proxy_setting(llm::ProxySetting::off());
    llm::LlmConfig cfg;
    cfg.baseUrl = srv.base_url();
    cfg.embedModel = "fake-embed";
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) texts.push_back("招标文件第 " + std::to_string(i) + " 段：技术要求与评分办法。");
    llm::CallCtx ctx;
    size_t vectors = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); i += 16) {
            std::vector<std::string> batch(texts.begin() + i, texts.begin() + std::min(texts.size(), i + 16));
            auto r = llm::embed(ctx, cfg, batch);
            if (!r.ok()) {
                state.SkipWithError(r.error().c_str());
                return;
            }
            vectors += r->size();
        }
    }
    state.counters["texts_per_s"] = benchmark::Counter(static_cast<double>(vectors), benchmark::Counter::kIsRate);
    state.counters["requests"] = static_cast<double>(srv.count("embeddings"));
    state.counters["tcp_connections"] = static_cast<double>(srv.connections());
}
BENCHMARK(BM_Embed5000TextsIn16s)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
