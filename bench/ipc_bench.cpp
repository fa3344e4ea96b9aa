// Dispatch overhead of a no-op synchronous command, and the strict reader on a
// 5 MB record list against plain nlohmann::json::parse of the same text (the
// reader should stay within 2x of it).
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ipc/dispatch.hpp"
#include "json/json_read.hpp"

using namespace telka_desktop_lib;

namespace bench_rec {

struct Item {
    int64_t id = 0;
    std::string title;
    std::string content;
    std::optional<uint32_t> page;
    double score = 0;
    bool confirmed = false;
    std::vector<std::string> tags;
};
VORLA_JSON_RECORD(Item, "Item", json::req("id", &Item::id), json::req("title", &Item::title),
                  json::req("content", &Item::content), json::req("page", &Item::page),
                  json::req("score", &Item::score), json::req("confirmed", &Item::confirmed),
                  json::req("tags", &Item::tags))

}  // namespace bench_rec

namespace {

const std::string& five_mb_text() {
    static const std::string text = [] {
        std::string s = "[";
        for (int i = 0; s.size() < 5 * 1024 * 1024; ++i) {
            if (i) s += ',';
            s += R"({"id":)" + std::to_string(i) + R"(,"title":"第)" + std::to_string(i) +
                 R"(条 评分项 \"技术方案\"","content":"投标人应提供完整的技术方案，包括实施计划、人员配置与质量保证措施。Bidder shall provide a full plan.","page":)" +
                 std::to_string(i % 300) + R"(,"score":)" + std::to_string(i % 17) + R"(.5,"confirmed":)" +
                 (i % 2 ? "true" : "false") + R"(,"tags":["资格","技术","★"],"ignored":{"k":[1,2,3]}})";
        }
        return s + "]";
    }();
    return text;
}

void BM_NlohmannParse(benchmark::State& st) {
    const auto& t = five_mb_text();
    for (auto _ : st) {
        auto j = nlohmann::json::parse(t);
        benchmark::DoNotOptimize(j);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_StrictReaderRecords(benchmark::State& st) {
    const auto& t = five_mb_text();
    for (auto _ : st) {
        auto v = ipc::json::read_text<std::vector<bench_rec::Item>>(t);
        if (!v.ok()) st.SkipWithError(v.error().c_str());
        benchmark::DoNotOptimize(v);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}
BENCHMARK(BM_StrictReaderRecords)->Unit(benchmark::kMillisecond);

void BM_DispatchNoOpSync(benchmark::State& st) {
    ipc::Registry reg;
    reg.add("store_fatal", [](ipc::Ctx&) -> ipc::Reply { return ipc::reply_null(); });
    ipc::Dispatcher d(std::make_shared<AppState>(), std::move(reg));
    size_t answered = 0;
    ipc::Responder responder([&](bool, std::string) { ++answered; });
    for (auto _ : st) {
        ipc::Call c;
        c.name = "store_fatal";
        c.responder = ipc::Responder([&](bool, std::string) { ++answered; });
        benchmark::DoNotOptimize(d.dispatch(std::move(c)));
    }
    if (answered != size_t(st.iterations())) st.SkipWithError("unanswered call");
}
BENCHMARK(BM_DispatchNoOpSync);

void BM_DispatchWithArguments(benchmark::State& st) {
    ipc::Registry reg;
    reg.add("stats_export_csv", [](ipc::Ctx& c) -> ipc::Reply {
        VORLA_TRY(auto g, c.arg<std::string>("granularity"));
        VORLA_TRY(auto p, c.arg<std::string>("savePath"));
        return ipc::reply_null();
    });
    ipc::Dispatcher d(std::make_shared<AppState>(), std::move(reg));
    for (auto _ : st) {
        auto args = ipc::Args::from_json_text(R"({"granularity":"month","savePath":"/tmp/x.csv"})");
        ipc::Call c;
        c.name = "stats_export_csv";
        c.args = std::move(*args);
        c.responder = ipc::Responder([](bool, std::string) {});
        benchmark::DoNotOptimize(d.dispatch(std::move(c)));
    }
}
BENCHMARK(BM_DispatchWithArguments);

}  // namespace

BENCHMARK_MAIN();
