// The project list and the dashboard on a large store: 10,000 projects, 30,000
// tender files, 2,000 bid documents of 80,000 characters. Each command runs
// whole through the dispatcher (argument reading, query, JSON answer), in this
// process; beside it the same SQL runs in the sqlite3 tool on the same file,
// timed by the tool (".timer on", its statement time only, not its start). The
// SQL is what the command ran: traced on the shared connection during one call,
// with the bound values written in. Command and tool take turns; the counters
// give both medians, their ratio and the median of the per-turn ratios (goal:
// the command within 1.5x of the tool).
//
// The store is generated once into $VORLA_STORE_BENCH_DIR (default
// /tmp/vorla-store-bench) and kept. Sizes: VORLA_STORE_BENCH_PROJECTS,
// VORLA_STORE_BENCH_BIDS, VORLA_STORE_BENCH_BID_CHARS. Needs /usr/bin/sqlite3.
//
// BM_Delete300ParseResults times deleting 300 parse results one command each
// while 30,000 marked results sit elsewhere (the foreign-key checks of a delete).
//
// Measured 2026-12-17 on a shared 8-core machine (load average about 21):
// tender_list_projects 350 ms (3.35 MB answer) beside 121 ms for its SQL in the
// tool (2.9x; the same SQL with the trimmed-text count took 966 ms in the tool);
// dashboard_stats 9.5 ms beside 6 ms (1.6x, the tool's timer counts whole ms).
// After the list was written straight from the statement (columns by position,
// one reused record, no list of records), same day, load average 17 to 30:
// tender_list_projects 214 to 263 ms beside 104 to 106 ms (2.0x to 2.5x);
// dashboard_stats 12.5 ms beside 13 ms (1.0x); 300 parse results deleted in
// 2.29 s, one command and one synced commit each (the sqlite3 tool needs 1.8 s
// for the same 300 autocommitted deletes on this disk).
// Later the same day (text columns read in place into the reused record, JSON
// strings appended in whole runs, the start-up look for files left "parsing"
// answered from a partial index), in instructions (callgrind, one vorla-cli
// tender_list_projects on this store; load-independent): the whole process 459 M
// -> 404 M, the list itself 386 M -> 350 M (SQLite's own stepping is 221 M of
// it, string escaping 92 M -> 60 M), the start-up 23 M -> 5 M. Wall times at load
// average 32 with a build beside it: 701 ms beside 168 ms in the tool (4.2x);
// dashboard_stats 3.5 ms beside 6 ms. Once the build had ended, load average 26
// to 27, three runs back to back: tender_list_projects 160, 228, 189 ms beside
// 112, 97, 111 ms in the tool (1.43x, 2.35x, 1.71x); dashboard_stats 7.4, 6.3,
// 3.3 ms beside 6, 3, 3 ms (the tool's timer counts whole ms).
// 2026-12-18: the peer's SQL is now traced from the command (the hand-copied
// dashboard SQL had a one-day deadline window and today as the certificate
// horizon, where the command uses the warning window and 30 days). Profile of the
// list (perf, load average about 25): a sixth of the command in the answer
// string's doublings (fresh mappings copied and faulted in), much of the rest in
// escaping the same keys for each row and copying each row into a record; the
// answer was also copied once more on its way out of call_and_wait. Now written
// straight from the statement with fixed key pieces into a buffer grown in large
// steps, and moved out. Instructions (callgrind, one vorla-cli
// tender_list_projects, load-independent): the list 354 M -> 303 M, of which
// SQLite's stepping 209 M both times (ours 146 M -> 94 M); the sqlite3 tool runs
// the same SQL in 304 M for its whole process, 206 M of it stepping. Wall times
// before, load average 26: 174 ms beside 102 ms (1.71x). After, load average 19
// to 20, three runs: list 165, 309, 235 ms beside 155, 208, 180 ms (1.07x,
// 1.48x, 1.31x; per-turn medians 1.40x, 1.24x, 1.42x); dashboard 8.6, 10.3,
// 7.5 ms beside 15, 13, 9 ms (0.58x, 0.80x, 0.83x; per turn 0.67x, 1.37x,
// 0.98x). What is left of the list beyond SQLite is escaping (27 M) and the
// strict column reads with their UTF-8 check (18 M).
// 2026-12-19, 15-core shared machine. Before, load average 18 to 25: list 98 to
// 128 ms beside 83 to 117 ms (1.01x to 1.24x), dashboard 10.0 to 11.9 ms beside
// 8 to 10 ms (1.07x to 1.32x, the tool's whole milliseconds). The dashboard now
// bounds the near-deadline count on its index; instructions (callgrind, one
// vorla-cli call): dashboard 39.3 M -> 30.8 M; list 305.8 M -> 303.1 M (its
// keys appended without a length scan), 237.4 M with a list-order index, which
// was dropped again (its rows read in deadline order cost more page reads than
// the sort; wall time in the tool rose 15 to 20 %). The dashboard is now timed
// over ten calls beside ten runs on one tool line. After (the dashboard's
// counts then paired in single statements, since undone: no faster), load
// average 13 to 14, three runs:
// list 106, 105, 104 ms beside 110, 102, 108 ms (0.97x, 1.03x, 0.97x);
// dashboard 10.4, 9.5, 10.2 ms beside 7.9, 8.1, 7.0 ms (1.32x, 1.17x, 1.46x).
// Of the dashboard's gap, the hop to the blocking pool itself is 0.15 ms; the
// same counts run 1.3 to 1.7 ms slower on the pool's thread than on the
// calling one (a woken thread on a cold core). Whole processes, same runs:
// vorla-cli list 161, 156, 147 ms beside sqlite3 107, 109, 104 ms (1.50x,
// 1.44x, 1.40x); dashboard 53, 56, 47 ms beside 20, 19, 18 ms (2.7x, 2.9x,
// 2.6x): about 30 ms of each vorla-cli run is its start-up, where a profile
// puts 30 % of the process in the dynamic loader's symbol binding (62 shared
// libraries, libcrypto, qpdf, sqlite3 and spdlog bound at load) and 40 % in
// the kernel mapping and unmapping them.
// With the dashboard's counts one statement each again, load average 14 to 15,
// three runs: list 104, 106, 103 ms beside 113, 108, 94 ms (0.92x, 0.98x,
// 1.09x); dashboard 10.4, 9.7, 8.6 ms beside 6.9, 7.0, 6.9 ms (1.50x, 1.39x,
// 1.25x; per turn 1.53x, 1.44x, 1.30x); whole processes: list 151, 146, 153 ms
// beside 103, 104, 105 ms (1.46x, 1.40x, 1.45x), dashboard 53, 48, 55 ms beside
// 19, 19, 23 ms (2.7x, 2.5x, 2.4x).
// 2026-12-19, later: libtiff, libarchive, libcrypto, libzip and ICU opened on first
// use, spdlog and fmt compiled in, SQLite linked from its static archive into
// vorla-cli (20 lines of ldd instead of 39). Whole processes, dashboard before:
// 35.2 ms beside 17.8 ms (1.98x), list 132.7 ms beside 100.6 ms (1.32x), load 7.
// After, load 8 to 9, three runs: dashboard 19.6, 20.9, 22.4 ms beside 13.2, 14.9,
// 14.7 ms (1.48x, 1.41x, 1.53x; per turn 1.48x, 1.50x, 1.59x); list 73.5, 93.0,
// 88.9 ms beside 67.4, 81.7, 92.2 ms (1.09x, 1.14x, 0.96x). In process: list
// 83.6 ms beside 92 ms (0.91x), dashboard 6.3 ms beside 5.1 ms (1.24x; per turn
// 1.32x).
// Later again: start-up indexes skipped when all are there (no write lock), the
// counts on the calling thread, the call-log writer started when needed, 8 more
// libraries opened on first use (ldd: 11 lines, 20 before). Load 6 to 7, this build and the
// one before taking turns on the same store, three runs: dashboard before 23.2,
// 24.1, 23.8 ms beside 15.7, 15.3, 16.8 ms (1.48x, 1.57x, 1.41x); after 20.4,
// 18.8, 19.9 ms beside 16.2, 15.8, 14.9 ms (1.26x, 1.19x, 1.33x; per turn 1.33x,
// 1.26x, 1.36x); list after 101.6, 93.0, 103.2 ms beside 90.6, 93.8, 101.4 ms
// (1.12x, 0.99x, 1.02x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "bench_support.hpp"
#include "boot/start.hpp"
#include "ipc/app_state.hpp"
#include "ipc/dispatch.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

size_t env_count(const char* name, size_t dflt) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : dflt;
}

const size_t kProjects = env_count("VORLA_STORE_BENCH_PROJECTS", 10000);
const size_t kBids = env_count("VORLA_STORE_BENCH_BIDS", 2000);
const size_t kBidChars = env_count("VORLA_STORE_BENCH_BID_CHARS", 80000);
constexpr int kToolRuns = 11;

fs::path bench_home() {
    const char* d = std::getenv("VORLA_STORE_BENCH_DIR");
    return d && *d ? fs::path(d) : fs::path("/tmp/vorla-store-bench");
}

std::string cjk_text(std::mt19937& rng, size_t chars) {
    static const std::u32string pool = U"施工组织设计技术方案质量安全文明管理措施进度计划材料设备检验验收规范标准工程项目部";
    return bench_support::hanzi(rng, pool, chars);
}

std::string stamp(std::mt19937& rng) {
    std::uniform_int_distribution<int> month(1, 12), day(1, 28), year(2024, 2026);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT08:00:00+00:00", year(rng), month(rng), day(rng));
    return b;
}

bool ensure_store(const fs::path& db_file) {
    fs::path marker = db_file.parent_path() / ("ready-" + std::to_string(kProjects) + "-" + std::to_string(kBids) +
                                               "x" + std::to_string(kBidChars));
    if (fs::exists(marker) && fs::exists(db_file)) return true;
    fs::remove_all(db_file.parent_path());
    fs::create_directories(db_file.parent_path());
    auto c = store::open_and_migrate_at(db_file);
    if (!c.ok()) return false;
    std::mt19937 rng(7);
    if (!c->exec("BEGIN").ok()) return false;
    static const char* kStatus[] = {"进行中", "已中标", "已流标", "已定稿", "active"};
    static const char* kCategory[] = {"工程", "货物", "服务"};
    static const char* kFileStatus[] = {"parsed", "uploaded", "parsed", "failed"};
    auto proj = c->prepare(
        "INSERT INTO tender_project(code,name,category,deadline,owner,status,budget,created_at,updated_at,uuid) "
        "VALUES(?,?,?,?,?,?,?,?,?,NULL)");
    auto file = c->prepare(
        "INSERT INTO tender_file(project_id,file_name,file_path,file_size,file_kind,status,created_at,sha256) "
        "VALUES(?,?,?,?,?,?,?,?)");
    if (!proj.ok() || !file.ok()) return false;
    for (size_t i = 0; i < kProjects; ++i) {
        std::string when = stamp(rng);
        proj->reset();
        proj->bind(1, "ZB-" + std::to_string(i)).bind(2, "项目" + std::to_string(i) + cjk_text(rng, 12));
        proj->bind(3, kCategory[i % 3]);
        if (i % 5 == 0) proj->bind(4, std::optional<std::string>{});
        else proj->bind(4, when.substr(0, 10));
        proj->bind(5, "单位" + std::to_string(i % 97)).bind(6, kStatus[i % 5]).bind(7, double(i) * 1000.0);
        proj->bind(8, when).bind(9, when);
        if (!proj->run().ok()) return false;
        int64_t pid = c->last_insert_rowid();
        for (int k = 0; k < 3; ++k) {
            file->reset();
            std::string name = "招标文件" + std::to_string(i) + "-" + std::to_string(k) + ".pdf";
            file->bind(1, pid).bind(2, name).bind(3, "/data/tender/" + std::to_string(pid) + "/" + name);
            file->bind(4, int64_t(1 << 20)).bind(5, k == 2 ? "other" : "tender").bind(6, kFileStatus[(i + k) % 4]);
            file->bind(7, when).bind(8, std::to_string(i * 3 + k));
            if (!file->run().ok()) return false;
        }
    }
    auto bid = c->prepare(
        "INSERT INTO bid_document(project_id,doc_type,outline_json,content,version,created_at,updated_at) "
        "VALUES(?,'business','[]',?,1,?,?)");
    if (!bid.ok()) return false;
    for (size_t i = 0; i < kBids; ++i) {
        std::string when = stamp(rng);
        bid->reset();
        bid->bind(1, int64_t(1 + (i * 5) % kProjects)).bind(2, i % 10 == 9 ? std::string("   ") : cjk_text(rng, kBidChars));
        bid->bind(3, when).bind(4, when);
        if (!bid->run().ok()) return false;
    }
    if (!c->exec("COMMIT").ok()) return false;
    (void)c->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::ofstream(marker) << "ok\n";
    return true;
}

struct Backend {
    std::shared_ptr<AppState> state;
    std::unique_ptr<ipc::Dispatcher> d;
    fs::path db;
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
        if (!dir.ok() || !ensure_store(*dir / "vorla.db")) return b;
        b.db = *dir / "vorla.db";
        b.state = lib::start_backend({kIdentifier, false});
        b.d = std::make_unique<ipc::Dispatcher>(b.state, ipc::make_registry());
        b.ok = true;
        return b;
    }();
    return b;
}

// The tool's own timings of `script_once` (one or more statements that make up
// one answer), run `runs` times in one tool process: each run's total, in order;
// empty when the tool fails.
std::vector<double> sqlite_tool_runs_ms(const fs::path& db, const std::string& script_once, size_t statements,
                                        int runs) {
    fs::path script = bench_home() / "tool.sql";
    {
        std::ofstream f(script);
        f << ".timer on\n";
        for (int i = 0; i < runs; ++i) f << script_once << "\n";
    }
    std::string cmd = "/usr/bin/sqlite3 '" + db.string() + "' < '" + script.string() + "' 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[1 << 16];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return {};
    std::vector<double> t;
    static const std::regex re(R"(Run Time: real ([0-9.]+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        t.push_back(std::stod((*it)[1]) * 1000.0);
    if (t.size() != statements * static_cast<size_t>(runs)) return {};
    std::vector<double> per_run;
    for (size_t r = 0; r < static_cast<size_t>(runs); ++r) {
        double s = 0;
        for (size_t k = 0; k < statements; ++k) s += t[r * statements + k];
        per_run.push_back(s);
    }
    return per_run;
}

// The median of kToolRuns runs in one tool process; -1 when the tool fails.
double sqlite_tool_ms(const fs::path& db, const std::string& script_once, size_t statements) {
    auto runs = sqlite_tool_runs_ms(db, script_once, statements, kToolRuns);
    if (runs.empty()) return -1;
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The count as it was before the flag: every bid's text read and trimmed.
const char* kListSqlTrim =
    "SELECT p.*,"
    " (SELECT COUNT(*) FROM tender_file f WHERE f.project_id=p.id) AS file_cnt,"
    " (SELECT COUNT(*) FROM tender_file f WHERE f.project_id=p.id AND f.status='parsed') AS parsed_cnt,"
    " (SELECT COUNT(*) FROM bid_document d WHERE d.project_id=p.id AND LENGTH(TRIM(COALESCE(d.content,'')))>0)"
    " AS doc_cnt FROM tender_project p ORDER BY (p.deadline IS NULL), p.deadline ASC, p.id DESC;";

// The statements one call of `name` runs, with their bound values written in,
// as SQLite traces them on the shared connection: the tool is given exactly the
// SQL the command ran, whatever the filter, the date or the settings made of it.
int collect_statement(unsigned, void* ctx, void* p, void*) {
    auto* st = static_cast<sqlite3_stmt*>(p);
    const char* plain = sqlite3_sql(st);
    if (plain && std::strncmp(plain, "--", 2) == 0) return 0;  // a trigger's body
    if (char* sql = sqlite3_expanded_sql(st)) {
        static_cast<std::vector<std::string>*>(ctx)->push_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

std::vector<std::string> traced_sql(Backend& b, const char* name) {
    std::vector<std::string> out;
    auto trace = [&](bool on) {
        auto g = b.state->db->conn();
        if (!g.ok()) return false;
        sqlite3_trace_v2(g->get().raw(), on ? SQLITE_TRACE_STMT : 0, on ? collect_statement : nullptr,
                         on ? &out : nullptr);
        return true;
    };
    if (!trace(true)) return {};
    auto r = ipc::call_and_wait(*b.d, name, ipc::Args::from_json(nlohmann::json::object()));
    trace(false);
    if (!r.ok) return {};
    return out;
}

// `reps` calls of `name` per turn, beside the same statements run `reps` times on
// one line by the tool (its timer counts whole milliseconds, so a short answer
// is timed over several runs on both sides and divided).
void run_command(benchmark::State& state, const char* name, int reps) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no store");
    auto sql = traced_sql(b, name);
    if (sql.empty()) return state.SkipWithError("no statement traced");
    // One line: the tool times a line's statements together, so an answer made of
    // several short counts is one reading of its millisecond timer, not a sum of
    // rounded ones.
    std::string line;
    for (const auto& s : sql) line += s + "; ";
    std::string tool_script = ".mode list\n";
    for (int i = 0; i < reps; ++i) tool_script += line;
    // The command and the tool take turns, so a change in the machine's load
    // falls on both sides alike. Each turn the tool runs the SQL twice in a fresh
    // process and its second, warm run counts (the command's connection is warm too).
    std::vector<double> ms, tool, ratios;
    size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) {
            auto r = ipc::call_and_wait(*b.d, name, ipc::Args::from_json(nlohmann::json::object()));
            if (!r.ok) return state.SkipWithError(r.body.c_str());
            bytes = r.body.size();
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / reps);
        state.PauseTiming();
        auto runs = sqlite_tool_runs_ms(b.db, tool_script, 1, 2);
        state.ResumeTiming();
        if (runs.size() != 2) return state.SkipWithError("sqlite3 tool failed");
        tool.push_back(runs[1] / reps);
        if (runs[1] > 0) ratios.push_back(ms.back() / tool.back());
    }
    double tool_ms = median(tool);
    state.counters["cmd_p50_ms"] = median(ms);
    state.counters["sqlite3_p50_ms"] = tool_ms;
    state.counters["ratio"] = tool_ms > 0 ? median(ms) / tool_ms : 0;
    state.counters["turn_ratio_p50"] = median(ratios);
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// Wall time of one child process, its output thrown away; -1 when it fails.
double process_ms(const std::string& cmd) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system((cmd + " > /dev/null 2>&1").c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return rc == 0 ? ms : -1;
}

// Whole processes, as a shell script would use either: `vorla-cli NAME '{}'`
// (start-up, opening the store, the command, the answer) beside `sqlite3` on
// the same file with the statements the command ran, turn by turn.
void run_whole_process(benchmark::State& state, const char* name) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no store");
    fs::path cli = fs::read_symlink("/proc/self/exe").parent_path() / "vorla-cli";
    if (!fs::exists(cli)) return state.SkipWithError("no vorla-cli beside the bench");
    auto sql = traced_sql(b, name);
    if (sql.empty()) return state.SkipWithError("no statement traced");
    fs::path script = bench_home() / "whole.sql";
    {
        std::ofstream f(script);
        for (const auto& s : sql) f << s << ";\n";
    }
    std::string ours = "'" + cli.string() + "' " + name + " '{}'";
    std::string peer = "/usr/bin/sqlite3 '" + b.db.string() + "' < '" + script.string() + "'";
    std::vector<double> ms, tool, ratios;
    for (auto _ : state) {
        double a = process_ms(ours);
        state.PauseTiming();
        double t = process_ms(peer);
        state.ResumeTiming();
        if (a < 0 || t < 0) return state.SkipWithError("a process failed");
        ms.push_back(a);
        tool.push_back(t);
        ratios.push_back(a / t);
    }
    state.counters["cli_p50_ms"] = median(ms);
    state.counters["sqlite3_p50_ms"] = median(tool);
    state.counters["ratio"] = median(ms) / median(tool);
    state.counters["turn_ratio_p50"] = median(ratios);
}

}  // namespace

static void BM_TenderListProjects(benchmark::State& state) {
    run_command(state, "tender_list_projects", 1);
}
BENCHMARK(BM_TenderListProjects)->Unit(benchmark::kMillisecond)->Iterations(11);

static void BM_DashboardStats(benchmark::State& state) {
    run_command(state, "dashboard_stats", 10);
}
BENCHMARK(BM_DashboardStats)->Unit(benchmark::kMillisecond)->Iterations(11);

static void BM_TenderListProjectsWholeProcess(benchmark::State& state) {
    run_whole_process(state, "tender_list_projects");
}
BENCHMARK(BM_TenderListProjectsWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(11);

static void BM_DashboardStatsWholeProcess(benchmark::State& state) {
    run_whole_process(state, "dashboard_stats");
}
BENCHMARK(BM_DashboardStatsWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(11);

// Parse results with a coverage mark and a self-check mark each, across the
// store's projects: what a delete's foreign-key checks walk (kept once made).
bool ensure_marks(const fs::path& db, size_t want) {
    auto c = store::Conn::open(db.string());
    if (!c.ok()) return false;
    auto have = c->query_i64("SELECT COUNT(*) FROM precheck_mark");
    if (!have.ok()) return false;
    if (static_cast<size_t>(have->value_or(0)) >= want) return true;
    if (!c->exec("BEGIN").ok()) return false;
    auto pr = c->prepare("INSERT INTO parse_result(project_id,category,title,content) VALUES(?,'scoring','评分项','内容')");
    auto cm = c->prepare("INSERT INTO coverage_mark(project_id,scoring_id,mark) VALUES(?,?,'covered')");
    auto pm = c->prepare("INSERT INTO precheck_mark(project_id,kind,ref_key,scoring_id,value) VALUES(?,'score',?,?,'1')");
    if (!pr.ok() || !cm.ok() || !pm.ok()) return false;
    for (size_t i = 0; i < want; ++i) {
        int64_t project = static_cast<int64_t>(2 + i % (kProjects - 1));
        pr->reset();
        pr->bind(1, project);
        if (!pr->run().ok()) return false;
        int64_t id = c->last_insert_rowid();
        cm->reset();
        cm->bind(1, project).bind(2, id);
        pm->reset();
        pm->bind(1, project).bind(2, "k" + std::to_string(id)).bind(3, id);
        if (!cm->run().ok() || !pm->run().ok()) return false;
    }
    return c->exec("COMMIT").ok();
}

// 300 parse results of one project (each with its marks) deleted one by one
// through `tender_delete_parse_item`, beside 30,000 marked results elsewhere.
static void BM_Delete300ParseResults(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok || !ensure_marks(b.db, 30000)) return state.SkipWithError("no store");
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int64_t> ids;
        {
            auto c = store::Conn::open(b.db.string());
            if (!c.ok() || !c->exec("BEGIN").ok()) return state.SkipWithError("open");
            for (int i = 0; i < 300; ++i) {
                auto pr = c->prepare("INSERT INTO parse_result(project_id,category,title) VALUES(1,'scoring','待删')");
                if (!pr.ok() || !pr->run().ok()) return state.SkipWithError("insert");
                ids.push_back(c->last_insert_rowid());
                auto cm = c->prepare("INSERT INTO coverage_mark(project_id,scoring_id,mark) VALUES(1,?,'covered')");
                if (!cm.ok()) return state.SkipWithError("insert");
                cm->bind(1, ids.back());
                if (!cm->run().ok()) return state.SkipWithError("insert");
            }
            if (!c->exec("COMMIT").ok()) return state.SkipWithError("commit");
        }
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        for (int64_t id : ids) {
            auto r = ipc::call_and_wait(*b.d, "tender_delete_parse_item", ipc::Args::from_json(nlohmann::json{{"id", id}}));
            if (!r.ok) return state.SkipWithError(r.body.c_str());
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["delete_300_p50_ms"] = median(ms);
}
BENCHMARK(BM_Delete300ParseResults)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the list's SQL cost before the has-text flag, in the tool (for the record).
static void BM_ListSqlWithTrimmedTextInTool(benchmark::State& state) {
    auto& b = backend();
    if (!b.ok) return state.SkipWithError("no store");
    double ms = 0;
    for (auto _ : state) ms = sqlite_tool_ms(b.db, std::string(".mode list\n") + kListSqlTrim, 1);
    state.counters["sqlite3_p50_ms"] = ms;
}
BENCHMARK(BM_ListSqlWithTrimmedTextInTool)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
