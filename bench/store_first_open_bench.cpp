// The first open of an older store: 100,000 knowledge chunks (and 200 documents)
// without uuids, the schema one migration behind, as a store restored, imported
// or made before the uuid column was filled. Timed: `store::open_and_migrate_at`
// on a fresh copy of that file (the pre-migration copy, the migrations, the uuid
// back-fill, the start-up additions), in this process. Beside it, on another
// fresh copy, the sqlite3 tool makes the same change in one transaction: the
// full-text update trigger swapped for the one that ignores other columns, then
// one UPDATE per table that gives every row without a uuid a random one
// (whole process, wall time). The two take turns; the counters give both
// medians, their spread (min, max), the ratio of the medians, the median of the
// per-turn ratios and the load average at the start and the end. Goal: the
// first open within 1.5x of the tool.
//
// The store is generated once into $VORLA_OPEN_BENCH_DIR (default
// /tmp/vorla-open-bench) and kept. Sizes: VORLA_OPEN_BENCH_CHUNKS (100000),
// VORLA_OPEN_BENCH_CHARS (characters per chunk, 300), VORLA_OPEN_BENCH_DIM
// (floats per embedding, 1024). Turns: VORLA_OPEN_BENCH_TURNS (5). Needs
// /usr/bin/sqlite3.
//
// 2026-12-29, 15-core shared machine, the generated store 646 MB. Before (each
// uuid committed by itself, the old trigger re-indexing every chunk), one turn,
// load 10.7 -> 5.8: first open 142.1 s beside 5.09 s in the tool (27.9x). After
// (batches of 10,000 in one transaction each, the trigger on the text only; the
// open now also makes its pre-migration copy), five turns, load 18.7 -> 11.3:
// 5.95 s (5.26 to 6.58) beside 5.92 s (5.24 to 6.40): 1.01x, per turn 1.00x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

const size_t kChunks = bench_support::env_size("VORLA_OPEN_BENCH_CHUNKS", 100000);
const size_t kChars = bench_support::env_size("VORLA_OPEN_BENCH_CHARS", 300);
const size_t kDim = bench_support::env_size("VORLA_OPEN_BENCH_DIM", 1024);
const size_t kTurns = bench_support::env_size("VORLA_OPEN_BENCH_TURNS", 5);
constexpr size_t kDocs = 200;
// The schema version of the generated store: the last one before the full-text
// update trigger ignored columns other than the text.
constexpr int kOldVersion = 26;

fs::path open_home() {
    const char* d = std::getenv("VORLA_OPEN_BENCH_DIR");
    return d && *d ? fs::path(d) : fs::path("/tmp/vorla-open-bench");
}

std::string chunk_text(std::mt19937& rng, size_t chars) {
    static const std::u32string pool =
        U"施工组织设计技术方案质量安全文明管理措施进度计划材料设备检验验收规范标准工程项目部，。；";
    return bench_support::hanzi(rng, pool, chars);
}

// The old store, made once: every chunk indexed for full text by the old
// triggers, no uuid anywhere.
Result<fs::path> old_store() {
    fs::path dir = open_home();
    fs::path db = dir / "old.db";
    fs::path marker = dir / ("ready-" + std::to_string(kChunks) + "x" + std::to_string(kChars) + "x" +
                             std::to_string(kDim));
    if (fs::exists(marker) && fs::exists(db)) return db;
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        VORLA_TRY(store::Conn c, store::Conn::open(db.string()));
        VORLA_CHECK(c.exec(store::kPragmas));
        VORLA_CHECK(store::run_migrations(c, kOldVersion));
        VORLA_CHECK(c.exec("BEGIN"));
        VORLA_TRY(store::Stmt doc, c.prepare("INSERT INTO kb_doc(name,status,chunk_count,created_at,updated_at) "
                                             "VALUES(?,'indexed',?,'2025-01-01T00:00:00+00:00','2025-01-01T00:00:00+00:00')"));
        for (size_t d = 0; d < kDocs; ++d) {
            doc.reset();
            doc.bind_all("资料" + std::to_string(d) + ".docx", static_cast<int64_t>(kChunks / kDocs));
            VORLA_CHECK(doc.run());
        }
        VORLA_TRY(store::Stmt ch, c.prepare("INSERT INTO kb_chunk(doc_id,seq,content,embedding,token_count,created_at,"
                                            "embed_model,embed_dim,section_path) "
                                            "VALUES(?,?,?,?,?,'2025-01-01T00:00:00+00:00','bge-m3',?,?)"));
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> val(-1.0f, 1.0f);
        std::vector<float> vec(kDim);
        for (size_t i = 0; i < kChunks; ++i) {
            for (auto& v : vec) v = val(rng);
            ch.reset();
            ch.bind(1, static_cast<int64_t>(1 + i % kDocs)).bind(2, static_cast<int64_t>(i / kDocs));
            ch.bind(3, chunk_text(rng, kChars));
            ch.bind_blob(4, vec.data(), vec.size() * sizeof(float));
            ch.bind(5, static_cast<int64_t>(kChars)).bind(6, static_cast<int64_t>(kDim));
            ch.bind(7, "第" + std::to_string(i % 9 + 1) + "章 > 第" + std::to_string(i % 5 + 1) + "节");
            VORLA_CHECK(ch.run());
        }
        VORLA_CHECK(c.exec("COMMIT"));
        VORLA_CHECK(c.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    std::ofstream(marker) << "ok\n";
    return db;
}

// The tool's side: the trigger swap and the uuid fill in one transaction.
std::string tool_script() {
    // A random uuid of version 7's shape, 36 characters, lower case.
    const std::string uuid =
        "lower(hex(randomblob(4)))||'-'||lower(hex(randomblob(2)))||'-7'||substr(lower(hex(randomblob(2))),2)||'-'||"
        "lower(hex(randomblob(2)))||'-'||lower(hex(randomblob(6)))";
    std::string s = "BEGIN IMMEDIATE;\n"
                    "DROP TRIGGER kb_chunk_fts_au;\n"
                    "CREATE TRIGGER kb_chunk_fts_au AFTER UPDATE OF id, content, section_path ON kb_chunk BEGIN\n"
                    "  INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path)\n"
                    "  VALUES ('delete', old.id, old.content, old.section_path);\n"
                    "  INSERT INTO kb_chunk_fts(rowid, content, section_path) VALUES (new.id, new.content, new.section_path);\n"
                    "END;\n";
    for (const char* t : store::kUuidTables)
        s += std::string("UPDATE ") + t + " SET uuid = " + uuid + " WHERE uuid IS NULL OR uuid = '';\n";
    return s + "COMMIT;\n";
}

// A fresh copy of the old store (its log folded in), without leftovers of the last turn.
bool fresh_copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(to.parent_path(), ec))
        if (e.path().filename().string().rfind(to.filename().string(), 0) == 0) fs::remove(e.path(), ec);
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

static void BM_FirstOpenOfOldStore(benchmark::State& state) {
    auto src = old_store();
    if (!src.ok()) return state.SkipWithError(src.error().c_str());
    fs::path work = open_home() / "turn";
    fs::create_directories(work);
    fs::path ours_db = work / "ours.db", tool_db = work / "tool.db", script = work / "fill.sql";
    std::ofstream(script) << tool_script();
    const std::string tool_cmd = "/usr/bin/sqlite3 '" + tool_db.string() + "' < '" + script.string() + "' > /dev/null";
    std::vector<double> ours, tool, ratios;
    state.counters["load_start"] = bench_support::load_average();
    for (auto _ : state) {
        state.PauseTiming();
        if (!fresh_copy(*src, ours_db) || !fresh_copy(*src, tool_db)) return state.SkipWithError("copy failed");
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        {
            auto c = store::open_and_migrate_at(ours_db);
            if (!c.ok()) return state.SkipWithError(c.error().c_str());
        }
        ours.push_back(seconds_since(t0));
        state.PauseTiming();
        t0 = std::chrono::steady_clock::now();
        if (std::system(tool_cmd.c_str()) != 0) return state.SkipWithError("sqlite3 failed");
        tool.push_back(seconds_since(t0));
        ratios.push_back(ours.back() / tool.back());
        // Both sides filled every row.
        auto check = store::Conn::open(tool_db.string());
        auto left = check.ok() ? check->query_i64("SELECT COUNT(*) FROM kb_chunk WHERE uuid IS NULL") : Result<std::optional<int64_t>>(err("open"));
        if (!left.ok() || left->value_or(1) != 0) return state.SkipWithError("the tool left rows without uuid");
        state.ResumeTiming();
    }
    auto [omin, omax] = std::minmax_element(ours.begin(), ours.end());
    auto [tmin, tmax] = std::minmax_element(tool.begin(), tool.end());
    state.counters["ours_p50_s"] = bench_support::median(ours);
    state.counters["ours_min_s"] = *omin;
    state.counters["ours_max_s"] = *omax;
    state.counters["sqlite3_p50_s"] = bench_support::median(tool);
    state.counters["sqlite3_min_s"] = *tmin;
    state.counters["sqlite3_max_s"] = *tmax;
    state.counters["ratio"] = bench_support::median(ours) / bench_support::median(tool);
    state.counters["turn_ratio_p50"] = bench_support::median(ratios);
    state.counters["load_end"] = bench_support::load_average();
}
BENCHMARK(BM_FirstOpenOfOldStore)->Unit(benchmark::kSecond)->Iterations(static_cast<int64_t>(kTurns));

BENCHMARK_MAIN();
