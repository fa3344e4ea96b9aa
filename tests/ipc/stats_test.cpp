// Statistics by period, the CSV export, the dashboard counters and vorla-cli.
#include <gtest/gtest.h>
#include <algorithm>
#include <stdlib.h>
#include <time.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "commands/stats.hpp"
#include "ipc/dispatch.hpp"
#include "store/records/dashboard.hpp"
#include "store/database/migrations.hpp"
#include "store/records/setting.hpp"
#include "store/records/stats.hpp"
#include "support/command_env.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

class StatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_tz_ = getenv("TZ") ? std::optional<std::string>(getenv("TZ")) : std::nullopt;
        set_tz("UTC");
        env_ = std::make_unique<vorla_test::CommandEnv>();
        db_ = env_->state()->db;
    }
    void TearDown() override {
        if (old_tz_) set_tz(*old_tz_);
        else {
            unsetenv("TZ");
            tzset();
        }
    }
    static void set_tz(const std::string& tz) {
        setenv("TZ", tz.c_str(), 1);
        tzset();
    }
    void exec(const std::string& sql) {
        auto g = db_->conn();
        ASSERT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error() << "\n" << sql;
    }
    void project(const std::string& created, const std::string& category, const std::string& status,
                 const std::string& deadline = "") {
        exec("INSERT INTO tender_project(name, category, status, created_at, deadline) VALUES('p','" + category +
             "','" + status + "','" + created + "'," + (deadline.empty() ? "NULL" : "'" + deadline + "'") + ")");
    }
    void seed() {
        project("2025-01-01T08:00:00+00:00", "工程", "已中标");
        project("2025-01-05T09:30:00.123+00:00", "工程", "已中标");
        project("2025-03-07T00:00:00+00:00", "", "已流标");
        project("2025-11-30T12:00:00+00:00", "a,b", "已中标");
        project("2025-11-30T23:59:59+00:00", "=cmd", "含\"引号");
        project("", "服务", "active");
        exec("INSERT INTO tender_file(project_id, file_name, status, created_at) VALUES(1,'f','parsed',"
             "'2025-02-10T00:00:00+00:00'),(1,'g','parsed','2025-11-30T01:00:00+00:00'),(2,'h','uploaded',"
             "'2025-02-10T00:00:00+00:00')");
        exec("INSERT INTO bid_document(project_id, created_at, updated_at) VALUES(1,'2024-12-31T10:00:00+00:00',"
             "''),(2,'2025-11-02T00:00:00+00:00','')");
    }
    ipc::Outcome call(const std::string& name, const nlohmann::json& a) {
        return env_->call(name, ipc::Args::from_json(a));
    }

    std::optional<std::string> old_tz_;
    std::unique_ptr<vorla_test::CommandEnv> env_;
    std::shared_ptr<store::AppDb> db_;
};

// The same GROUP BY run by the sqlite3 tool, as "key|count" lines.
std::string sqlite_series(const fs::path& db, const std::string& expr, const std::string& table,
                          const std::string& extra, const std::string& tz) {
    std::string sql = "SELECT " + expr + " AS p, COUNT(*) AS c FROM " + table +
                      " WHERE created_at IS NOT NULL AND created_at != '' " + extra + " GROUP BY p ORDER BY p;";
    auto r = vorla_test::run_program({"/usr/bin/sqlite3", db.string(), sql}, {"TZ=" + tz});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
}

std::string series_of(const store::stats::StatsReport& r, int64_t store::stats::PeriodStat::*f) {
    std::string s;
    for (const auto& p : r.periods)
        if (p.*f) s += p.period + "|" + std::to_string(p.*f) + "\n";
    return s;
}

}  // namespace

TEST_F(StatsTest, EmptyDatabase) {
    auto o = call("stats_query", {{"granularity", "Month"}});
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, R"({"granularity":"month","periods":[],"byCategory":[],"byStatus":[],"totalProjects":0,)"
                      R"("totalParsed":0,"totalBids":0,"totalWins":0,"winRate":0.0})");
    auto path = env_->root() / "empty.csv";
    o = call("stats_export_csv", {{"granularity", "day"}, {"savePath", path.string()}});
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, ipc::json::string_to_json_body(path.string()));
    EXPECT_EQ(vorla_test::read_file(path),
              "\xEF\xBB\xBF# 概览\n项目总数,0\n解析量,0\n投标份数,0\n中标数,0\n中标率,0.0%\n\n"
              "# 周期趋势（month）\n周期,项目数,解析量,投标数,中标数\n\n# 招标类型占比\n类型,数量\n\n"
              "# 项目状态分布\n状态,数量\n");
}

TEST_F(StatsTest, SeriesEqualTheSqliteToolForEveryGranularity) {
    seed();
    // The plain expressions over created_at, as the sqlite3 tool runs them; with
    // TZ=UTC local and stored dates agree.
    const std::map<std::string, std::string> plain = {
        {"year", "substr(created_at,1,4)"},
        {"quarter", "substr(created_at,1,4) || '-Q' || ((cast(substr(created_at,6,2) as integer)+2)/3)"},
        {"month", "substr(created_at,1,7)"},
        {"week", "strftime('%Y-W%W', substr(created_at,1,10))"}};
    for (const auto& [g, expr] : plain) {
        auto r = commands::stats_query(*db_, g);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->granularity, g);
        EXPECT_EQ(series_of(*r, &store::stats::PeriodStat::projects),
                  sqlite_series(env_->db_path(), expr, "tender_project", "", "UTC"))
            << g;
        EXPECT_EQ(series_of(*r, &store::stats::PeriodStat::wins),
                  sqlite_series(env_->db_path(), expr, "tender_project", "AND status='已中标'", "UTC"))
            << g;
        EXPECT_EQ(series_of(*r, &store::stats::PeriodStat::parsed),
                  sqlite_series(env_->db_path(), expr, "tender_file", "AND status='parsed'", "UTC"))
            << g;
        EXPECT_EQ(series_of(*r, &store::stats::PeriodStat::bids),
                  sqlite_series(env_->db_path(), expr, "bid_document", "", "UTC"))
            << g;
    }
    auto o = call("stats_query", {{"granularity", "week"}});
    ASSERT_TRUE(o.ok);
    auto j = nlohmann::json::parse(o.body);
    EXPECT_EQ(j["periods"][0]["period"], "2024-W53");  // only a bid document that week
    EXPECT_EQ(j["periods"][0]["projects"], 0);
    EXPECT_EQ(j["periods"][1]["period"], "2025-W00");  // 2025-01-01 is a Wednesday
    EXPECT_EQ(j["totalProjects"], 6);
    EXPECT_EQ(j["totalParsed"], 2);
    EXPECT_EQ(j["totalBids"], 2);
    EXPECT_EQ(j["totalWins"], 3);
    EXPECT_EQ(j["winRate"], 0.75);
    EXPECT_EQ(j["byCategory"][0], (nlohmann::json{{"name", "工程"}, {"count", 2}}));
    bool unfilled = false;
    for (auto& c : j["byCategory"]) unfilled |= c["name"] == "未填";
    EXPECT_TRUE(unfilled);
    o = call("stats_query", {{"granularity", "quarter"}});
    EXPECT_NE(o.body.find("\"2025-Q4\""), std::string::npos);
}

TEST_F(StatsTest, PeriodsFollowTheLocalCalendar) {
    project("2025-03-31T20:00:00+00:00", "", "active");
    set_tz("Asia/Shanghai");
    auto o = call("stats_query", {{"granularity", "month"}});
    ASSERT_TRUE(o.ok);
    EXPECT_NE(o.body.find("\"period\":\"2025-04\""), std::string::npos) << o.body;
    set_tz("UTC");
    o = call("stats_query", {{"granularity", "month"}});
    EXPECT_NE(o.body.find("\"period\":\"2025-03\""), std::string::npos) << o.body;
}

TEST_F(StatsTest, WeekOfATextThatIsNoDateFailsTheQuery) {
    project("not a date", "", "active");
    auto o = call("stats_query", {{"granularity", "week"}});
    EXPECT_FALSE(o.ok);
    EXPECT_NE(o.body.find("Invalid column type"), std::string::npos) << o.body;
    o = call("stats_query", {{"granularity", "month"}});
    EXPECT_TRUE(o.ok);
    EXPECT_NE(o.body.find("\"period\":\"not a d\""), std::string::npos) << o.body;
}

TEST_F(StatsTest, CsvReadsBackCellForCell) {
    seed();
    project("2025-06-01T00:00:00+00:00", "@sum(1)", "+1");
    auto path = env_->root() / "报表.csv";
    vorla_test::write_file(path, "old content that is longer than nothing");
    auto o = call("stats_export_csv", {{"granularity", "year"}, {"savePath", path.string()}});
    ASSERT_TRUE(o.ok) << o.body;
    std::string bytes = vorla_test::read_file(path);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    auto r = vorla_test::run_program(
        {"/usr/bin/python3", "-c",
         "import csv,json,sys\nwith open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
         "    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))",
         path.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto rows = nlohmann::json::parse(r.out);
    auto g = db_->conn();
    auto report = store::stats::query(g->get(), "year");
    ASSERT_TRUE(report.ok());
    std::vector<std::vector<std::string>> want = {{"# 概览"}, {"项目总数", "7"}, {"解析量", "2"}, {"投标份数", "2"},
                                                  {"中标数", "3"},  {"中标率", "75.0%"}, {},
                                                  {"# 周期趋势（year）"}, {"周期", "项目数", "解析量", "投标数", "中标数"}};
    for (const auto& p : report->periods)
        want.push_back(std::vector<std::string>{p.period, std::to_string(p.projects), std::to_string(p.parsed), std::to_string(p.bids),
                        std::to_string(p.wins)});
    want.push_back({});
    want.push_back({"# 招标类型占比"});
    want.push_back({"类型", "数量"});
    auto guarded = [](const std::string& s) -> std::string {
        return (!s.empty() && std::string("=+-@").find(s[0]) != std::string::npos) ? "'" + s : s;
    };
    for (const auto& c : report->byCategory) want.push_back(std::vector<std::string>{guarded(c.name), std::to_string(c.count)});
    want.push_back({});
    want.push_back({"# 项目状态分布"});
    want.push_back({"状态", "数量"});
    for (const auto& c : report->byStatus) want.push_back(std::vector<std::string>{guarded(c.name), std::to_string(c.count)});
    EXPECT_EQ(rows, nlohmann::json(want));
    EXPECT_NE(bytes.find("\"a,b\",1\n"), std::string::npos);
    EXPECT_NE(bytes.find("'=cmd,1\n"), std::string::npos);
    EXPECT_NE(bytes.find("\"含\"\"引号\",1\n"), std::string::npos);
    EXPECT_NE(bytes.find("'@sum(1),1\n"), std::string::npos);
}

TEST_F(StatsTest, CsvTextAndCells) {
    store::stats::StatsReport r;
    r.granularity = "week";
    r.totalWins = 1;
    r.winRate = 1.0 / 3;
    r.periods.push_back({"2025-W01", 1, 2, 3, 4});
    r.byCategory.push_back({"x", 5});
    EXPECT_EQ(commands::stats_csv_text(r),
              "# 概览\n项目总数,0\n解析量,0\n投标份数,0\n中标数,1\n中标率,33.3%\n\n# 周期趋势（week）\n"
              "周期,项目数,解析量,投标数,中标数\n2025-W01,1,2,3,4\n\n# 招标类型占比\n类型,数量\nx,5\n\n"
              "# 项目状态分布\n状态,数量\n");
    r.winRate = 0.5;
    EXPECT_NE(commands::stats_csv_text(r).find("中标率,50.0%\n"), std::string::npos);
    r.winRate = 0.00125;  // 0.125 % → ties go to the even digit of the exact binary value
    EXPECT_NE(commands::stats_csv_text(r).find("中标率,0.1%\n"), std::string::npos);
    for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{{"plain", "plain"},
                                                                           {"a,b", "\"a,b\""},
                                                                           {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                                           {"two\nlines", "\"two\nlines\""},
                                                                           {"=1+1", "'=1+1"},
                                                                           {"-x,y", "\"'-x,y\""},
                                                                           {"", ""}})
        EXPECT_EQ(commands::csv_cell(in), out) << in;
}

TEST_F(StatsTest, ExportRefusesOtherExtensionsBeforeTheDatabase) {
    auto path = env_->root() / "out.txt";
    auto o = call("stats_export_csv", {{"granularity", "year"}, {"savePath", path.string()}});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body.rfind("统计报表导出", 0), 0u) << o.body;
    EXPECT_FALSE(fs::exists(path));
    o = call("stats_export_csv", {{"granularity", "year"}});
    EXPECT_EQ(o.body, "invalid args `savePath` for command `stats_export_csv`: command stats_export_csv missing "
                      "required key savePath");
}

TEST(Dashboard, WarnDays) {
    using store::dashboard::warn_days_from;
    struct Case {
        std::optional<std::string> in;
        int64_t want;
    };
    for (auto [in, want] : std::vector<Case>{{std::nullopt, 3},
                                             {"", 3},
                                             {"+", 3},
                                             {"abc", 3},
                                             {"7.5", 3},
                                             {" 7 ", 7},
                                             {"\xE3\x80\x80" "9", 9},
                                             {"+12", 12},
                                             {"0", 1},
                                             {"-5", 1},
                                             {"45", 30},
                                             {"99999999999999999999", 30}})
        EXPECT_EQ(warn_days_from(in), want) << in.value_or("<absent>");
    EXPECT_EQ(store::dashboard::add_days("2025-03-07", 3), "2025-03-10");
    EXPECT_EQ(store::dashboard::add_days("2025-12-15", 30), "2026-01-14");
    EXPECT_EQ(store::dashboard::add_days("2024-02-28", 1), "2024-02-29");
}

TEST_F(StatsTest, DashboardCounters) {
    auto d = store::dashboard::compute(*db_, "2025-03-07");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(ipc::json::to_text(*d),
              R"({"totalProjects":0,"activeProjects":0,"nearDeadline":0,"deadlineWarnDays":3,"parsedFiles":0,)"
              R"("totalFiles":0,"monthBids":0,"expiringCerts":0,"pendingConfirm":0,"pendingDoubt":0,"starNegatives":0})");
    for (auto dl : {"2025-03-07", "2025-03-07T09:00:00", "2025-03-10", "2025-03-10T17:30:00", "2025-03-06",
                    "2025-03-11"})
        project("2025-01-01T00:00:00+00:00", "", "已中标", dl);
    project("2025-01-01T00:00:00+00:00", "", "active", "");
    project("2025-01-01T00:00:00+00:00", "", "进行中");
    exec("INSERT INTO tender_file(project_id, file_name, file_kind, status) VALUES(1,'a','tender','parsed'),"
         "(1,'b','tender','uploaded'),(1,'c','other','parsed')");
    exec("INSERT INTO bid_document(project_id, updated_at) VALUES(1,'2025-03-01T00:00:00+00:00'),"
         "(1,'2025-02-28T23:00:00+00:00'),(1,'')");
    exec("INSERT INTO company_profile(name) VALUES('c')");
    exec("INSERT INTO cert(company_id, name, expire_date) VALUES(1,'a','2020-01-01'),(1,'b','2025-04-06'),"
         "(1,'c','2025-04-07'),(1,'d',''),(1,'e',NULL)");
    exec("INSERT INTO parse_result(project_id, category, confirm_status) VALUES(1,'x','ai'),(1,'x','doubt'),"
         "(1,'x','confirmed')");
    exec("INSERT INTO deviation(project_id, is_star, result) VALUES(1,1,'negative'),(1,0,'negative'),"
         "(1,1,'positive')");
    d = store::dashboard::compute(*db_, "2025-03-07");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->totalProjects, 8);
    EXPECT_EQ(d->activeProjects, 2);
    EXPECT_EQ(d->nearDeadline, 4);
    EXPECT_EQ(d->parsedFiles, 1);
    EXPECT_EQ(d->totalFiles, 2);
    EXPECT_EQ(d->monthBids, 1);
    EXPECT_EQ(d->expiringCerts, 2);
    EXPECT_EQ(d->pendingConfirm, 2);
    EXPECT_EQ(d->pendingDoubt, 1);
    EXPECT_EQ(d->starNegatives, 1);
    {
        auto g = db_->conn();
        ASSERT_TRUE(store::setting::set(g->get(), "param.deadlineWarnDays", "0", false).ok());
    }
    d = store::dashboard::compute(*db_, "2025-03-07");
    EXPECT_EQ(d->deadlineWarnDays, 1);
    EXPECT_EQ(d->nearDeadline, 2);
    // A bid updated late on the last day of February in UTC is in March in Shanghai.
    set_tz("Asia/Shanghai");
    d = store::dashboard::compute(*db_, "2025-03-07");
    EXPECT_EQ(d->monthBids, 2);
    auto o = call("dashboard_stats", nlohmann::json::object());
    EXPECT_TRUE(o.ok) << o.body;
}

// The near-deadline count answers from a range of the deadline index; it must
// count exactly what the day tests alone count, whatever the stored text.
TEST_F(StatsTest, NearDeadlineEqualsTheDayTestsForEveryStoredForm) {
    const char* deadlines[] = {"2025-03-06",  "2025-03-06T23:59:59", "2025-03-07",   "2025-03-07T00:00:00",
                               "2025-03-09",  "2025-03-09T12:00",    "2025-03-09Z",  "2025-03-0:",
                               "2025-03-10",  "2025-03-10T17:30:00", "2025-03-101",  "2025-03-11",
                               "2025-03-1",   "2025-03",             "2025-03-08 ",  " 2025-03-08",
                               "2025-03-0８", "２０２５-03-08",      "2025-04-01",   "2025-04-01T08:00+08:00",
                               "2025-03-31",  "2026-01-01",          "2024-12-31",   "x"};
    for (const char* dl : deadlines) project("2025-01-01T00:00:00+00:00", "", "active", dl);
    project("2025-01-01T00:00:00+00:00", "", "active", "");
    project("2025-01-01T00:00:00+00:00", "", "active");
    exec("INSERT INTO tender_project(name, status, deadline) VALUES('blob','active',X'323032352D30332D3038')");
    struct Case {
        const char* today;
        const char* warn_days;
    };
    // Windows ending on a 9, a 0 and a month's or a year's turn.
    for (Case k : {Case{"2025-03-06", "3"}, Case{"2025-03-07", "3"}, Case{"2025-03-07", "1"},
                   Case{"2025-03-29", "3"}, Case{"2025-12-30", "2"}, Case{"2025-03-01", "30"}}) {
        {
            auto g = db_->conn();
            ASSERT_TRUE(store::setting::set(g->get(), "param.deadlineWarnDays", k.warn_days, false).ok());
        }
        std::string to = store::dashboard::add_days(k.today, std::stoi(k.warn_days));
        int64_t want = -1;
        {
            auto g = db_->conn();
            auto st = g->get().prepare(
                "SELECT COUNT(*) FROM tender_project WHERE deadline IS NOT NULL AND deadline != '' AND "
                "substr(deadline,1,10) >= ? AND substr(deadline,1,10) <= ?");
            ASSERT_TRUE(st.ok());
            st->bind(1, std::string(k.today)).bind(2, to);
            ASSERT_TRUE(st->step().ok());
            want = *st->i64(0);
        }
        auto d = store::dashboard::compute(*db_, k.today);
        ASSERT_TRUE(d.ok());
        EXPECT_EQ(d->nearDeadline, want) << k.today << " + " << k.warn_days;
        EXPECT_GT(want, 0) << k.today;
    }
}

// Every count of the dashboard is answered from an index: none walks a table's
// rows (bid texts, parse items and deviation clauses sit in front of the
// counted columns, so a walk reads every long text's pages).
TEST_F(StatsTest, DashboardCountsNeverWalkATable) {
    std::vector<std::string> sql;
    auto g = db_->conn();
    ASSERT_TRUE(g.ok());
    sqlite3* raw = g->get().raw();
    sqlite3_trace_v2(
        raw, SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void* p, void*) -> int {
            if (const char* s = sqlite3_sql(static_cast<sqlite3_stmt*>(p)))
                static_cast<std::vector<std::string>*>(ctx)->push_back(s);
            return 0;
        },
        &sql);
    g = Result<store::ConnGuard>(err("released"));
    ASSERT_TRUE(store::dashboard::compute(*db_, "2025-03-07").ok());
    g = db_->conn();
    ASSERT_TRUE(g.ok());
    sqlite3_trace_v2(raw, 0, nullptr, nullptr);
    // The trace saw the counts of every table the dashboard reads.
    for (const char* table : {"tender_project", "tender_file", "bid_document", "cert", "parse_result", "deviation"})
        EXPECT_TRUE(std::any_of(sql.begin(), sql.end(),
                                [&](const std::string& s) { return s.find(std::string("FROM ") + table) != s.npos; }))
            << table;
    for (const auto& s : sql) {
        if (s.find("COUNT(*)") == std::string::npos) continue;  // the setting look-up
        auto st = g->get().prepare("EXPLAIN QUERY PLAN " + s);
        ASSERT_TRUE(st.ok()) << st.error() << "\n" << s;
        for (;;) {
            auto row = st->step();
            ASSERT_TRUE(row.ok()) << row.error();
            if (!*row) break;
            std::string detail = st->text_opt(3).value_or("");
            EXPECT_NE(detail.find("COVERING INDEX"), std::string::npos) << s << "\n" << detail;
        }
    }
}

TEST(Cli, CallsCommandsThroughTheDispatcher) {
    vorla_test::CommandEnv env{{.start = false}};  // the child runs the start-up itself
    auto r = env.cli("stats_query", "{}");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "invalid args `granularity` for command `stats_query`: command stats_query missing required "
                     "key granularity\n");
    r = env.cli("Store_health", "{}");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Command Store_health not found\n");
    r = env.cli("ui_error_report", R"({"message":null})");
    EXPECT_EQ(r.err, "invalid args `message` for command `ui_error_report`: invalid type: null, expected a string\n");
    r = env.cli("store_health", "{}");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["schemaVersion"], telka_desktop_lib::store::kMigrationCount);
    EXPECT_EQ(j["dbPath"], env.db_path().string());
    EXPECT_NE(std::find(j["tables"].begin(), j["tables"].end(), "tender_project"), j["tables"].end());
    r = env.cli("store_fatal", "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "null\n");
    // vorla-cli from the build tree is not a per-user install: no self-update.
    r = env.cli("diagnostics_info", "{}");
    EXPECT_EQ(r.out, "{\"logDir\":" + ipc::json::string_to_json_body((env.data_dir() / "logs").string()) +
                         ",\"version\":\"0.2.8\",\"updaterBuiltIn\":false}\n");
    r = env.cli("stats_query", "{\"granularity\":");
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.err, "invalid JSON arguments: EOF while parsing a value at line 1 column 15\n");
}

TEST(Cli, BlockedStateAnswersTheRecord) {
    vorla_test::CommandEnv env{{.start = false}};
    fs::create_directories(env.data_dir());
    vorla_test::write_file(env.db_path(), std::string(4096, 'x'));  // not a database
    auto r = env.cli("store_fatal", "{}");
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_TRUE(j.contains("message") && j.contains("dbPath") && j.contains("dataDir") && j.contains("backups"));
    EXPECT_EQ(r.out.rfind("{\"message\":", 0), 0u);
    r = env.cli("store_health", "{}");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // Start-up reports the blocked state on stderr first; the rejection is the last line.
    std::string last = r.err.substr(0, r.err.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, std::string(store::kBlockedPrefix) + j["message"].get<std::string>()) << r.err;
}
