// The embedded front end: how big it is and what building its table (script
// hashes for the policy) and serving a lookup cost.
#include <benchmark/benchmark.h>

#include "shell/assets.hpp"

using namespace telka_desktop_lib::shell;

static void BM_AssetTableBuild(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        AssetTable t(kUiAssets, kUiAssetCount);
        bytes = t.total_bytes();
        benchmark::DoNotOptimize(t.script_hashes().data());
    }
    state.counters["embedded_bytes"] = static_cast<double>(bytes);
    state.counters["embedded_files"] = static_cast<double>(AssetTable::embedded().entries().size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_AssetTableBuild)->Unit(benchmark::kMillisecond);

static void BM_AssetLookup(benchmark::State& state) {
    const auto& t = AssetTable::embedded();
    std::string last = t.entries().empty() ? "/index.html" : std::string(t.entries().back().path);
    for (auto _ : state) benchmark::DoNotOptimize(t.lookup(last));
}
BENCHMARK(BM_AssetLookup);

static void BM_PolicyText(benchmark::State& state) {
    const auto& t = AssetTable::embedded();
    for (auto _ : state) benchmark::DoNotOptimize(content_security_policy(t));
}
BENCHMARK(BM_PolicyText);

BENCHMARK_MAIN();
