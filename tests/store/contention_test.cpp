// Several vorla-cli processes on one data folder at once: every start-up waits
// for the others' locks instead of taking a busy database for a damaged one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>
#include <vector>

#include "store/database/migrations.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> contention_env(const vorla_test::TempHome& home) {
    return vorla_test::home_env(home);
}

std::string create_args(int worker, int round) {
    nlohmann::json input{{"code", "C" + std::to_string(worker) + "-" + std::to_string(round)},
                         {"name", "并发项目 " + std::to_string(worker) + "-" + std::to_string(round)},
                         {"category", ""},
                         {"deadline", nullptr},
                         {"owner", ""},
                         {"stage", ""},
                         {"status", ""},
                         {"budget", nullptr},
                         {"remark", ""}};
    return nlohmann::json{{"input", input}}.dump();
}

std::string sql_one(const fs::path& db, const std::string& sql) {
    auto r = vorla_test::run_program({"/usr/bin/sqlite3", db.string(), sql});
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

struct ContentionCase {
    const char* name;
    bool fresh_folder;  // false: the folder is made by one start first
};

class StoreContention : public ::testing::TestWithParam<ContentionCase> {};

TEST_P(StoreContention, EightProcessesCreatingProjectsAtOnceAllLand) {
    vorla_test::TempHome home;
    auto env = contention_env(home);
    if (!GetParam().fresh_folder) {
        auto r = vorla_test::run_program({VORLA_CLI_PATH, "store-check"}, env);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    constexpr int kWorkers = 8, kRounds = 4;
    std::vector<std::vector<vorla_test::RunResult>> results(kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round)
                results[w].push_back(
                    vorla_test::run_program({VORLA_CLI_PATH, "tender_create_project", create_args(w, round)}, env));
        });
    }
    for (auto& t : threads) t.join();

    for (int w = 0; w < kWorkers; ++w) {
        for (const auto& r : results[w]) {
            EXPECT_EQ(r.code, 0) << "worker " << w << ": " << r.out << r.err;
            EXPECT_EQ(r.err.find("阻断"), std::string::npos) << r.err;
        }
    }
    const fs::path db = home.db();
    EXPECT_EQ(sql_one(db, "SELECT COUNT(*) FROM tender_project"), std::to_string(kWorkers * kRounds));
    EXPECT_EQ(sql_one(db, "SELECT COUNT(DISTINCT code) FROM tender_project"), std::to_string(kWorkers * kRounds));
    EXPECT_EQ(sql_one(db, "SELECT COUNT(*) FROM _schema_migrations"), std::to_string(telka_desktop_lib::store::kMigrationCount));
    EXPECT_EQ(sql_one(db, "PRAGMA integrity_check"), "ok");
    // Beside the store only its own log files: no half-made store of a start
    // that lost the race to create it, no copy taken before an upgrade of a
    // store that another start had only just made.
    for (const auto& e : fs::directory_iterator(db.parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(db.filename().string(), 0) != 0) continue;
        const std::string rest = name.substr(db.filename().string().size());
        EXPECT_TRUE(rest.empty() || rest == "-wal" || rest == "-shm") << name;
    }
    // The next start finds a healthy store: no blocked-state record.
    auto check = vorla_test::run_program({VORLA_CLI_PATH, "store-check"}, env);
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_EQ(check.out.find("阻断"), std::string::npos) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Folders, StoreContention,
                         ::testing::Values(ContentionCase{"fresh", true}, ContentionCase{"existing", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
