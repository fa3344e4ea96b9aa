// The parse results list and the deviation list of one project with 5,000 rows
// each (titles, contents, quotes and clauses of the lengths a real tender has;
// a score on every scoring item; three tender files), each command whole through
// the dispatcher in this process (arguments, query, records, JSON answer), beside
// the sqlite3 tool writing the same rows as JSON (".mode json", the listed SELECT
// with the project's id written in, its output thrown away, timed by the tool's
// ".timer": after one warming run, the statement run ten times on one line, so
// its millisecond timer reads ten times the time). Command and tool take turns (the tool in a fresh
// process each turn); the counters give both medians, their spread (min, max),
// the ratio of the medians, the median of the per-turn ratios and the load
// average. Goal: each list no slower than the tool (ratio <= 1.0).
//
// The store is generated once into $VORLA_LIST_BENCH_DIR (default
// /tmp/vorla-list-bench) and kept. Rows: VORLA_LIST_BENCH_ROWS (5000). Needs
// /usr/bin/sqlite3.
//
// 2026-12-29, 15-core shared machine. Before (SELECT * with every field looked
// up by name, a record per row, the files' whole rows read for the marks),
// load 17 to 19: parse results 95.0 ms beside 52.5 ms (1.81x), deviations
// 42.1 ms beside 35.3 ms (1.19x). After (columns by position, the parse list
// written from the rows with its texts checked once, 32 MiB of page cache on
// the shared connection), load 14 to 18, three runs: parse results 44.1, 39.9,
// 37.7 ms beside 50.6, 44.2, 48.2 ms (0.87x, 0.90x, 0.78x; per turn 0.85x,
// 0.82x, 0.73x); deviations 20.3, 22.2, 28.4 ms beside 26.6, 24.9, 30.4 ms
// (0.76x, 0.89x, 0.94x). With SQLite's 2 MiB cache (the same code otherwise),
// pinned to one core: parse results 1.04x to 1.07x, deviations 0.72x.
//
// 2026-12-30, the deviation list as a whole process (BM_DeviationListWholeProcess,
// `vorla-cli deviation_list` beside `sqlite3 -json`, 15 alternated turns, load 22
// to 25): before (a record per row, then the answer built whole; timed as whole
// processes the same way, 11 turns) 1.15x wall and 1.17x processor time; after (each row written to the answer as it is read, in
// pieces to vorla-cli's output) 0.96x wall, 0.92x processor time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_support.hpp"
#include "boot/start.hpp"
#include "ipc/app_state.hpp"
#include "ipc/dispatch.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

const size_t kRows = bench_support::env_size("VORLA_LIST_BENCH_ROWS", 5000);
constexpr int kTurns = 15;
constexpr int kToolReps = 10;

fs::path list_home() {
    const char* d = std::getenv("VORLA_LIST_BENCH_DIR");
    return d && *d ? fs::path(d) : fs::path("/tmp/vorla-list-bench");
}

std::string hanzi(std::mt19937& rng, size_t chars) {
    static const std::u32string pool =
        U"投标人须具备有效的营业执照资质证书近三年类似业绩项目经理注册建造师安全生产许可证技术参数响应偏离，。；（）";
    return bench_support::hanzi(rng, pool, chars);
}

Status fill_store(store::Conn& c) {
    static const char* kCategories[] = {"basic", "qualification", "scoring", "invalid", "docReq", "materials"};
    static const char* kStatus[] = {"ai", "confirmed", "doubt"};
    static const char* kSource[] = {"ai", "ai", "manual", "edited", "ocr"};
    static const char* kTypes[] = {"business", "technical", "invalid"};
    static const char* kVerdicts[] = {"pending", "positive", "none", "negative"};
    std::mt19937 rng(5);
    VORLA_CHECK(c.exec("BEGIN"));
    VORLA_CHECK(c.exec("INSERT INTO tender_project(code,name,created_at,updated_at) "
                       "VALUES('ZB-2026-001','城南污水处理厂提标改造工程','2026-01-01T00:00:00+00:00','2026-01-01T00:00:00+00:00');"
                       "INSERT INTO tender_file(project_id,file_name,file_kind,status,file_role,text_kind) VALUES"
                       "(1,'招标文件.pdf','tender','parsed','main','pdf'),(1,'补遗一.docx','tender','parsed','addendum','docx'),"
                       "(1,'答疑.pdf','tender','parsed','qa','pdf');"));
    VORLA_TRY(store::Stmt pr, c.prepare("INSERT INTO parse_result(project_id,file_id,category,title,content,extra_json,"
                                        "source_page,confirm_status,created_at,updated_at,source,source_quote) "
                                        "VALUES(1,?,?,?,?,?,?,?,?,?,?,?)"));
    for (size_t i = 0; i < kRows; ++i) {
        const char* cat = kCategories[i % 6];
        pr.reset();
        pr.bind(1, static_cast<int64_t>(1 + i % 3)).bind(2, cat);
        pr.bind(3, hanzi(rng, 8 + i % 12) + std::to_string(i));
        pr.bind(4, hanzi(rng, 60 + i % 200));
        pr.bind(5, std::string(cat) == "scoring" ? "{\"score\":\"" + std::to_string(2 + i % 9) + "-" +
                                                       std::to_string(11 + i % 9) + "分\"}"
                                                 : std::string(i % 4 == 0 ? "{}" : ""));
        if (i % 7 == 0) pr.bind(6, nullptr);
        else pr.bind(6, static_cast<int64_t>(1 + i % 180));
        pr.bind(7, kStatus[i % 3]).bind(8, "2026-01-02T08:00:00+00:00").bind(9, "2026-01-03T08:00:00+00:00");
        pr.bind(10, kSource[i % 5]).bind(11, hanzi(rng, 40 + i % 80));
        VORLA_CHECK(pr.run());
    }
    VORLA_TRY(store::Stmt dv, c.prepare("INSERT INTO deviation(project_id,deviation_type,tender_clause,bid_response,"
                                        "result,material_page,is_star,created_at) VALUES(1,?,?,?,?,?,?,?)"));
    for (size_t i = 0; i < kRows; ++i) {
        dv.reset();
        dv.bind(1, kTypes[i % 3]).bind(2, hanzi(rng, 50 + i % 150)).bind(3, i % 5 == 0 ? "" : hanzi(rng, 30 + i % 90));
        dv.bind(4, kVerdicts[i % 4]);
        if (i % 3 == 0) dv.bind(5, nullptr);
        else dv.bind(5, static_cast<int64_t>(1 + i % 300));
        dv.bind(6, static_cast<int64_t>(i % 6 == 0)).bind(7, "2026-01-02T08:00:00+00:00");
        VORLA_CHECK(dv.run());
    }
    VORLA_CHECK(c.exec("COMMIT"));
    return c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

struct ListBackend {
    std::shared_ptr<AppState> state;
    std::unique_ptr<ipc::Dispatcher> d;
    fs::path db;
    std::string failure;
};

// The store of kRows rows, made once (and kept); its database file, or why not.
ListBackend& list_store() {
    static ListBackend b = [] {
        ListBackend b;
        fs::path home = list_home();
        ::setenv("HOME", (home / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("VORLA_CREDENTIAL_STORE", "none", 1);
        auto dir = store::app_data_dir();
        if (!dir.ok()) {
            b.failure = dir.error();
            return b;
        }
        b.db = *dir / "vorla.db";
        fs::path marker = home / ("ready-" + std::to_string(kRows));
        if (!fs::exists(marker) || !fs::exists(b.db)) {
            for (const char* sub : {"home", "data", "config"}) fs::remove_all(home / sub);
            fs::create_directories(*dir);
            auto c = store::open_and_migrate_at(b.db);
            Status s = c.ok() ? fill_store(*c) : Status(err(c.error()));
            if (!s.ok()) {
                b.failure = s.error();
                return b;
            }
            std::ofstream(marker) << "ok\n";
        }
        return b;
    }();
    return b;
}

ListBackend& list_backend() {
    static ListBackend& b = [] () -> ListBackend& {
        ListBackend& b = list_store();
        if (!b.failure.empty()) return b;
        b.state = lib::start_backend({kIdentifier, false});
        b.d = std::make_unique<ipc::Dispatcher>(b.state, ipc::make_registry());
        return b;
    }();
    return b;
}

struct ProcessRun {
    double wall_ms = 0, cpu_ms = 0;
    int code = -1;
};

// One run of `argv` as a process of its own, its output thrown away: wall time
// and processor time (user + system, the process and the children it reaped).
ProcessRun run_process(const std::vector<std::string>& argv) {
    ProcessRun r;
    auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = vorla_test::spawn_quiet(argv);
    int st = 0;
    struct rusage ru {};
    if (pid < 0 || ::wait4(pid, &st, 0, &ru) != pid) return r;
    r.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.cpu_ms = (static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e6 +
                static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec)) / 1e3;
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The tool's own time for one JSON output of `sql`, in ms: the statement run
// kToolReps times on one line of one tool process.
double tool_json_ms(const fs::path& db, const std::string& sql) {
    fs::path script = list_home() / "list.sql";
    {
        std::ofstream f(script);
        // A first run warms the tool's page cache (the command's connection is warm too).
        f << ".timer on\n.mode json\n.output /dev/null\n" << sql << ";\n";
        for (int i = 0; i < kToolReps; ++i) f << sql << "; ";
        f << "\n";
    }
    std::string cmd = "/usr/bin/sqlite3 '" + db.string() + "' < '" + script.string() + "' 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) return -1;
    static const std::regex re(R"(Run Time: real ([0-9.]+))");
    std::vector<double> lines;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        lines.push_back(std::stod((*it)[1]) * 1000.0);
    return lines.size() == 2 ? lines[1] / kToolReps : -1;
}

void run_list(benchmark::State& state, const char* command, const std::string& sql, size_t want_rows) {
    auto& b = list_backend();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    const auto args = nlohmann::json{{"projectId", 1}};
    std::vector<double> ours, tool, ratios;
    size_t bytes = 0;
    state.counters["load_start"] = bench_support::load_average();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = ipc::call_and_wait(*b.d, command, ipc::Args::from_json(args));
        ours.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        if (!r.ok) return state.SkipWithError(r.body.c_str());
        if (bytes == 0 && nlohmann::json::parse(r.body).size() != want_rows)
            return state.SkipWithError("the list does not hold every row");
        bytes = r.body.size();
        double t = tool_json_ms(b.db, sql);
        if (t <= 0) return state.SkipWithError("sqlite3 tool failed");
        tool.push_back(t);
        ratios.push_back(ours.back() / t);
        state.ResumeTiming();
    }
    auto [omin, omax] = std::minmax_element(ours.begin(), ours.end());
    auto [tmin, tmax] = std::minmax_element(tool.begin(), tool.end());
    state.counters["cmd_p50_ms"] = bench_support::median(ours);
    state.counters["cmd_min_ms"] = *omin;
    state.counters["cmd_max_ms"] = *omax;
    state.counters["sqlite3_json_p50_ms"] = bench_support::median(tool);
    state.counters["sqlite3_min_ms"] = *tmin;
    state.counters["sqlite3_max_ms"] = *tmax;
    state.counters["ratio"] = bench_support::median(ours) / bench_support::median(tool);
    state.counters["turn_ratio_p50"] = bench_support::median(ratios);
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    state.counters["load_end"] = bench_support::load_average();
}

// The command as a user's script runs it: `vorla-cli deviation_list` as a
// whole process (start-up, the store's checks, the list, the answer written
// out), beside `sqlite3 -json` on the same file with the same SELECT, the two
// in turn; medians of wall and processor time, their spread, the ratios per
// turn and the load.
void run_whole_process(benchmark::State& state, const char* command, const std::string& sql) {
    auto& b = list_store();
    if (!b.failure.empty()) return state.SkipWithError(b.failure.c_str());
    const std::string cli = (fs::read_symlink("/proc/self/exe").parent_path() / "vorla-cli").string();
    const std::vector<std::string> ours{cli, command, "{\"projectId\":1}"};
    const std::vector<std::string> tool{"/usr/bin/sqlite3", "-json", b.db.string(), sql};
    std::vector<double> ow, oc, tw, tc, rw, rc;
    state.counters["load_start"] = bench_support::load_average();
    (void)run_process(ours), (void)run_process(tool);  // warm both
    int turn = 0;
    for (auto _ : state) {
        ProcessRun a, t;
        if (turn++ % 2 == 0) a = run_process(ours), t = run_process(tool);
        else t = run_process(tool), a = run_process(ours);
        state.PauseTiming();
        if (a.code != 0 || t.code != 0) return state.SkipWithError("a run failed");
        ow.push_back(a.wall_ms), oc.push_back(a.cpu_ms), tw.push_back(t.wall_ms), tc.push_back(t.cpu_ms);
        rw.push_back(a.wall_ms / t.wall_ms), rc.push_back(a.cpu_ms / std::max(t.cpu_ms, 0.001));
        state.ResumeTiming();
    }
    auto put = [&](const char* name, const std::vector<double>& v) {
        auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        state.counters[std::string(name) + "_p50_ms"] = bench_support::median(v);
        state.counters[std::string(name) + "_min_ms"] = *lo;
        state.counters[std::string(name) + "_max_ms"] = *hi;
    };
    put("cli_wall", ow), put("cli_cpu", oc), put("sqlite3_wall", tw), put("sqlite3_cpu", tc);
    const double wall_x = bench_support::median(rw), cpu_x = bench_support::median(rc);
    state.counters["wall_ratio_p50"] = wall_x;
    state.counters["cpu_ratio_p50"] = cpu_x;
    state.counters["load_end"] = bench_support::load_average();
    std::printf("goal  %s whole process / sqlite3 -json: wall %.2fx, cpu %.2fx (at most 1.00x): %s\n", command, wall_x,
                cpu_x, wall_x <= 1.0 ? "met" : "NOT met");
}

}  // namespace

static void BM_DeviationListWholeProcess(benchmark::State& state) {
    run_whole_process(state, "deviation_list", "SELECT * FROM deviation WHERE project_id=1 ORDER BY id");
}
BENCHMARK(BM_DeviationListWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

static void BM_ParseResultsList(benchmark::State& state) {
    run_list(state, "tender_list_parse_results",
             "SELECT * FROM parse_result WHERE project_id=1 ORDER BY category, id", kRows);
}
BENCHMARK(BM_ParseResultsList)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

static void BM_DeviationList(benchmark::State& state) {
    run_list(state, "deviation_list", "SELECT * FROM deviation WHERE project_id=1 ORDER BY id", kRows);
}
BENCHMARK(BM_DeviationList)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

BENCHMARK_MAIN();
