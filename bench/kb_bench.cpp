// Knowledge-base search on a generated base of 100,000 chunks with 1,024-float
// vectors: the full-text phrase search, the whole kb_search command warm (the
// query embedded by the fake model server, vectors scored from the in-memory
// matrix), and kb_list_docs answering while searches run.
//
// The base is generated once into $VORLA_KB_BENCH_DIR (default
// /tmp/vorla-kb-bench) and kept; bench/kb_baseline.py runs the same full-text
// SQL in the sqlite3 tool and a flat numpy float32 scan of the same vectors.
// Sizes: VORLA_KB_BENCH_CHUNKS, VORLA_KB_BENCH_DIM. Retrieval for generation
// with six query points runs beside the single kb_search (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "bench_support.hpp"
#include "boot/start.hpp"
#include "commands/llm_config.hpp"
#include "commands/rag.hpp"
#include "ipc/app_state.hpp"
#include "ipc/dispatch.hpp"
#include "store/database/migrations.hpp"
#include "store/kb/kb.hpp"
#include "store/kb/search.hpp"
#include "store/kb/vectors.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

size_t env_size(const char* name, size_t dflt) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : dflt;
}

const size_t kChunks = env_size("VORLA_KB_BENCH_CHUNKS", 100000);
const size_t kDim = env_size("VORLA_KB_BENCH_DIM", 1024);
constexpr const char* kModel = "bench-embed";
// Appears in about one chunk in a thousand.
constexpr const char* kPhrase = "预应力混凝土连续箱梁";

fs::path bench_home() {
    const char* d = std::getenv("VORLA_KB_BENCH_DIR");
    return d && *d ? fs::path(d) : fs::path("/tmp/vorla-kb-bench");
}

std::string random_text(std::mt19937& rng, size_t chars) {
    static const std::u32string pool =
        U"施工组织设计技术方案质量安全文明管理措施进度计划材料设备检验验收规范标准工程项目部人员机械钢筋模板混凝土"
        U"浇筑养护测量放线基础主体结构防水保温装饰安装给排水电气通风消防道路桥梁隧道土方开挖回填支护降水监测";
    return bench_support::hanzi(rng, pool, chars);
}

// Builds the base when it is missing or of another size.
bool ensure_base(const fs::path& db_file) {
    fs::path marker = db_file.parent_path() / ("ready-" + std::to_string(kChunks) + "x" + std::to_string(kDim));
    if (fs::exists(marker) && fs::exists(db_file)) return true;
    fs::remove_all(db_file.parent_path());
    fs::create_directories(db_file.parent_path());
    auto c = store::open_and_migrate_at(db_file);
    if (!c.ok()) return false;
    std::mt19937 rng(42);
    std::normal_distribution<float> nd(0.f, 1.f);
    const size_t docs = 200, per_doc = (kChunks + docs - 1) / docs;
    auto ok = c->exec("BEGIN");
    size_t made = 0;
    for (size_t d = 0; d < docs && made < kChunks; ++d) {
        auto id = store::kb::insert_doc(*c, "基准文档" + std::to_string(d) + ".md", "");
        if (!id.ok()) return false;
        // Chunks with their vectors in one insert each (the update path would index every chunk twice).
        auto st = c->prepare("INSERT INTO kb_chunk(doc_id,seq,content,section_path,embedding,token_count,created_at,"
                             "uuid,embed_model,embed_dim) VALUES(?,?,?,?,?,180,'',NULL,?,?)");
        if (!st.ok()) return false;
        size_t k = 0;
        for (; k < per_doc && made < kChunks; ++k, ++made) {
            std::string text = random_text(rng, 180);
            if (made % 1000 == 7) text += kPhrase;
            std::vector<float> v(kDim);
            for (auto& x : v) x = nd(rng);
            auto bytes = store::kb::vector_bytes(v);
            st->reset();
            st->bind(1, *id).bind(2, static_cast<int64_t>(k)).bind(3, text).bind(4, "第" + std::to_string(d) + "章");
            st->bind_blob(5, bytes.data(), bytes.size()).bind(6, kModel).bind(7, static_cast<int64_t>(kDim));
            if (!st->run().ok()) return false;
        }
        std::vector<store::kb::ChunkDraft> drafts(k);
        if (!store::kb::set_doc_status(*c, *id, "ready", static_cast<int64_t>(drafts.size())).ok()) return false;
    }
    if (!c->exec("COMMIT").ok()) return false;
    (void)c->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::FILE* f = std::fopen(marker.c_str(), "w");
    if (f) std::fclose(f);
    return ok.ok();
}

struct Backend {
    std::unique_ptr<test_support::FakeModelServer> srv;
    std::shared_ptr<AppState> state;
    std::unique_ptr<ipc::Dispatcher> d;
    bool ok = false;
};

Backend& backend() {
    static Backend b = [] {
        Backend b;
        fs::path home = bench_home();
        ::setenv("HOME", (home / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("VORLA_CREDENTIAL_STORE", "none", 1);
        auto dir = store::app_data_dir();
        if (!dir.ok() || !ensure_base(*dir / "vorla.db")) return b;
        b.srv = std::make_unique<test_support::FakeModelServer>();
        // Every query embeds to the same fixed vector of the base's dimension.
        b.srv->set_default("embeddings", [](const test_support::Request& rq) {
            std::vector<std::vector<double>> vecs;
            const auto body = rq.json();
            for (size_t i = 0; i < body["input"].size(); ++i) {
                std::vector<double> v(kDim);
                for (size_t k = 0; k < kDim; ++k) v[k] = std::sin(double(k));
                vecs.push_back(std::move(v));
            }
            return test_support::Reply::json(200, test_support::embeddings_body(vecs));
        });
        b.state = lib::start_backend({kIdentifier, false});
        b.d = std::make_unique<ipc::Dispatcher>(b.state, ipc::make_registry());
        nlohmann::json input{{"provider", "custom"}, {"baseUrl", b.srv->base_url()}, {"model", "chat"},
                             {"embedModel", kModel}, {"proxyMode", "off"}};
        ipc::Args a;
        a.set_raw("input", input.dump());
        b.ok = ipc::call_and_wait(*b.d, "byok_set_config", a).ok;
        return b;
    }();
    return b;
}


ipc::Outcome run(const std::string& name, const nlohmann::json& args) {
    return ipc::call_and_wait(*backend().d, name, ipc::Args::from_json(args));
}

// The model settings of the bench's back end; nothing when it cannot run (the
// state is told why).
std::optional<llm::LlmConfig> bench_config(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok) {
        state.SkipWithError("no base");
        return std::nullopt;
    }
    auto cfg = commands::load_llm_config(*b.state->db);
    if (!cfg.ok()) {
        state.SkipWithError(cfg.error().c_str());
        return std::nullopt;
    }
    return std::move(*cfg);
}

// Retrieval for generation with the six query points on the bench's base.
commands::RagContext retrieve_six(const llm::LlmConfig& cfg) {
    static const std::vector<commands::RagPoint> points = {
        {kPhrase, ""}, {"施工组织设计", ""}, {"质量保证措施", ""}, {"安全文明施工", ""}, {"进度计划安排", ""}, {"混凝土浇筑养护", ""}};
    return commands::rag_retrieve(llm::CallCtx{}, std::nullopt, *backend().state->db, cfg, points, 2500, 6000);
}

}  // namespace

// The store's phrase search on a private connection, the SQL the sqlite3 tool also runs.
static void BM_FtsPhraseSearch(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no base");
    auto c = store::open_conn(*b.state->db);
    if (!c.ok() || !*c) return state.SkipWithError("no private connection");
    size_t hits = 0;
    for (auto _ : state) {
        auto r = store::kb::fts_search(**c, kPhrase, 15, std::nullopt);
        if (!r.ok()) return state.SkipWithError(r.error().c_str());
        hits = r->size();
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_FtsPhraseSearch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) {
        auto s = v;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    });

// The whole command, warm: embedding call, matrix scan, keyword search, fusion.
static void BM_KbSearchWarm(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no base");
    auto first = run("kb_search", {{"query", kPhrase}, {"topK", 5}});  // loads the matrix
    if (!first.ok) return state.SkipWithError(first.body.c_str());
    uint64_t compared = nlohmann::json::parse(first.body)["compared"];
    for (auto _ : state) {
        auto r = run("kb_search", {{"query", kPhrase}, {"topK", 5}});
        if (!r.ok) return state.SkipWithError(r.body.c_str());
    }
    state.counters["compared"] = static_cast<double>(compared);
}
BENCHMARK(BM_KbSearchWarm)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Retrieval for generation with six query points, warm: one embedding request,
// all six vectors scored in one pass over the matrix, six keyword lists.
static void BM_RagRetrieveSixPoints(benchmark::State& state) {
    auto cfg = bench_config(state);
    if (!cfg) return;
    auto first = retrieve_six(*cfg);  // loads the matrix
    size_t chunks = 0;
    for (auto _ : state) {
        auto r = retrieve_six(*cfg);
        chunks = r.sources.kb.size();
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["first_chunks"] = static_cast<double>(first.sources.kb.size());
}
BENCHMARK(BM_RagRetrieveSixPoints)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The goal's comparison in one run: each iteration times one kb_search and one
// six-point retrieval back to back, so both see the same machine load; the
// counters are the medians of each and their ratio (goal: ratio within 1.5).
static void BM_RagAgainstKbSearch(benchmark::State& state) {
    auto cfg = bench_config(state);
    if (!cfg) return;
    (void)run("kb_search", {{"query", kPhrase}, {"topK", 5}});  // loads the matrix
    std::vector<double> kb_ms, rag_ms;
    auto since = [](std::chrono::steady_clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = run("kb_search", {{"query", kPhrase}, {"topK", 5}});
        kb_ms.push_back(since(t0));
        if (!r.ok) return state.SkipWithError(r.body.c_str());
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(retrieve_six(*cfg));
        rag_ms.push_back(since(t0));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double kb = median(kb_ms), rag = median(rag_ms);
    state.counters["kb_search_ms"] = kb;
    state.counters["rag_ms"] = rag;
    state.counters["ratio"] = kb > 0 ? rag / kb : 0;
}
BENCHMARK(BM_RagAgainstKbSearch)->Unit(benchmark::kMillisecond)->Iterations(60);

// The vector scan alone over the in-memory matrix: one query against six
// scored in one pass (what the six-point retrieval adds over one search).
static void BM_ScoreQueries(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no base");
    static const auto matrix = [&] {
        auto c = store::open_conn(*b.state->db);
        std::optional<store::kb::VectorMatrix> m;
        if (c.ok() && *c)
            if (auto r = store::kb::load_vector_matrix(**c, kModel, static_cast<uint32_t>(kDim)); r.ok()) m = std::move(*r);
        return m;
    }();
    if (!matrix) return state.SkipWithError("no matrix");
    std::mt19937 rng(7);
    std::normal_distribution<float> nd(0.f, 1.f);
    std::vector<std::vector<float>> qs(static_cast<size_t>(state.range(0)), std::vector<float>(kDim));
    for (auto& q : qs)
        for (auto& x : q) x = nd(rng);
    for (auto _ : state) benchmark::DoNotOptimize(store::kb::score_queries(*matrix, qs, 10, int64_t{0}));
}
BENCHMARK(BM_ScoreQueries)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
    ->UseRealTime();

// kb_list_docs latency while another thread keeps searching.
static void BM_ListDocsDuringSearch(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no base");
    std::atomic<bool> stop{false};
    auto searcher = std::async(std::launch::async, [&] {
        while (!stop.load()) (void)run("kb_search", {{"query", kPhrase}, {"topK", 5}});
    });
    double worst = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = run("kb_list_docs", nlohmann::json::object());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        if (!r.ok) {
            stop = true;
            return state.SkipWithError(r.body.c_str());
        }
    }
    stop = true;
    searcher.get();
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_ListDocsDuringSearch)->Unit(benchmark::kMillisecond)->Iterations(50);

BENCHMARK_MAIN();
