// Start-up through the real vorla-cli program on private data folders, and the
// staged restore swap.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include <sys/stat.h>

#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::store;
using vorla_test::read_file;
using vorla_test::TempHome;
using vorla_test::write_file;
namespace fs = std::filesystem;

namespace {

vorla_test::RunResult store_check(const TempHome& home) {
    return vorla_test::run_program({VORLA_CLI_PATH, "store-check"},
                                   {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + home.data_home().string()});
}

nlohmann::json parse(const std::string& s) { return nlohmann::json::parse(s, nullptr, false); }

// A database file holding one marker setting.
void make_db_with_marker(const fs::path& p, const std::string& marker) {
    auto c = Conn::open(p.string());
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(run_migrations(*c).ok());
    auto st = c->prepare("INSERT INTO setting(key, value) VALUES ('marker', ?1)");
    ASSERT_TRUE(st.ok());
    ASSERT_TRUE(st->bind(1, marker).run().ok());
    ASSERT_TRUE(c->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
}

std::string marker_of(const fs::path& p) {
    auto c = Conn::open(p.string());
    if (!c.ok()) return "<open failed>";
    auto v = c->query_text("SELECT value FROM setting WHERE key='marker'");
    return v.ok() ? v->value_or("<none>") : "<error: " + v.error() + ">";
}

std::vector<std::string> names_with_prefix(const fs::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        auto n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Startup, StoreCheckCreatesTheDatabaseInAnEmptyDataHome) {
    TempHome home;
    auto r = store_check(home);
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = parse(r.out);
    EXPECT_EQ(j["schemaVersion"], kMigrationCount);
    EXPECT_TRUE(j["storeFatal"].is_null());
    EXPECT_EQ(r.out, "{\"schemaVersion\":" + std::to_string(kMigrationCount) + ",\"storeFatal\":null}\n");
    fs::path db = home.data_home() / "com.pelvanor.vorla" / "vorla.db";
    ASSERT_TRUE(fs::exists(db));
    auto c = Conn::open(db.string());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->query_i64("SELECT COUNT(*) FROM _schema_migrations")->value_or(0), kMigrationCount);
    EXPECT_EQ(c->query_text("PRAGMA journal_mode")->value_or(""), "wal");
    auto dump = vorla_test::run_program({"/usr/bin/sqlite3", db.string(), ".schema"});
    ASSERT_EQ(dump.code, 0) << dump.err;
    EXPECT_EQ(dump.out, read_file(fs::path(VORLA_TESTS_DIR) / "store/data/schema.sql"));

    // A second start finds the latest version: no copy, same answer.
    auto again = store_check(home);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(parse(again.out)["schemaVersion"], kMigrationCount);
    EXPECT_TRUE(names_with_prefix(db.parent_path(), "vorla.db.premigrate-").empty());
}

TEST(Startup, TheDatabaseIsClosedAtExitWithItsLogFoldedIn) {
    TempHome home;
    const std::vector<std::string> env{"HOME=" + home.home().string(),
                                       "XDG_DATA_HOME=" + home.data_home().string(),
                                       "VORLA_CREDENTIAL_STORE=none"};
    fs::path db = home.data_home() / "com.pelvanor.vorla" / "vorla.db";
    auto wal_bytes = [&] {
        std::error_code ec;
        auto n = fs::file_size(fs::path(db.string() + "-wal"), ec);
        return ec ? 0 : n;
    };
    // A start that only migrates, then one that writes a project.
    ASSERT_EQ(store_check(home).code, 0);
    EXPECT_EQ(wal_bytes(), 0u);
    auto made = vorla_test::run_program(
        {VORLA_CLI_PATH, "tender_create_project", R"({"input":{"name":"关库测试","code":"","category":"","deadline":null,"owner":"","stage":"","status":"","budget":null,"remark":""}})"}, env);
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(wal_bytes(), 0u);
    // The main file alone holds the project (no log beside it to read).
    auto copy = home.home() / "copy.db";
    fs::copy_file(db, copy);
    auto c = Conn::open(copy.string());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->query_i64("SELECT COUNT(*) FROM tender_project WHERE name='关库测试'")->value_or(0), 1);
}

TEST(Startup, GarbageDatabaseGivesTheBlockedStateWithItsRecord) {
    TempHome home;
    fs::path dir = home.data_home() / "com.pelvanor.vorla";
    fs::create_directories(dir);
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) & 0xff));
    write_file(dir / "vorla.db", garbage);
    write_file(dir / "vorla.db.premigrate-v3-20240101000000", "a");
    write_file(dir / "vorla.db.premigrate-v12-20250101000000", "b");

    auto r = store_check(home);
    ASSERT_EQ(r.code, 0) << r.err;
    auto j = parse(r.out);
    EXPECT_TRUE(j["schemaVersion"].is_null());
    auto f = j["storeFatal"];
    ASSERT_TRUE(f.is_object()) << r.out;
    EXPECT_EQ(f["message"], "设置 PRAGMA 失败: 文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）");
    EXPECT_EQ(f["dbPath"], (dir / "vorla.db").string());
    EXPECT_EQ(f["dataDir"], dir.string());
    EXPECT_EQ(f["backups"], nlohmann::json::array({"vorla.db.premigrate-v12-20250101000000",
                                                    "vorla.db.premigrate-v3-20240101000000"}));
    EXPECT_EQ(r.out, R"({"schemaVersion":null,"storeFatal":{"message":"设置 PRAGMA 失败: 文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）","dbPath":")" +
                         (dir / "vorla.db").string() + R"(","dataDir":")" + dir.string() +
                         R"(","backups":["vorla.db.premigrate-v12-20250101000000","vorla.db.premigrate-v3-20240101000000"]}})"
                         "\n");
    // Member order is part of the contract.
    EXPECT_LT(r.out.find("\"message\""), r.out.find("\"dbPath\""));
    EXPECT_LT(r.out.find("\"dataDir\""), r.out.find("\"backups\""));

    std::string boot = read_file(dir / "logs" / "boot.log");
    auto a = boot.find("] 本地业务库初始化失败，已进入阻断态: 设置 PRAGMA 失败: 文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）\n");
    auto b = boot.find("] 清理 AI 调用日志跳过（本地库不可用）: 本地数据库不可用，已阻止读写以免数据丢失：设置 PRAGMA 失败: ");
    ASSERT_NE(a, std::string::npos) << boot;
    ASSERT_NE(b, std::string::npos) << boot;
    EXPECT_LT(a, b);
    EXPECT_TRUE(std::regex_search(boot, std::regex(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )")));
    EXPECT_NE(r.err.find("[vorla] 本地业务库初始化失败，已进入阻断态: "), std::string::npos);
    EXPECT_EQ(read_file(dir / "vorla.db"), garbage);  // never touched
}

TEST(Startup, DataHomeThatIsARegularFileBlocksWithTheFolderMessage) {
    TempHome home;
    fs::path file = home.root() / "not-a-folder";
    write_file(file, "x");
    auto r = vorla_test::run_program({VORLA_CLI_PATH, "store-check"},
                                     {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + file.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    auto f = parse(r.out)["storeFatal"];
    ASSERT_TRUE(f.is_object()) << r.out;
    EXPECT_EQ(f["message"].get<std::string>().rfind("创建数据目录失败: ", 0), 0u) << f["message"];
    EXPECT_EQ(f["dbPath"], "");
    EXPECT_EQ(f["dataDir"], "");
    EXPECT_EQ(f["backups"], nlohmann::json::array());
    // The boot lines still reach standard error.
    EXPECT_NE(r.err.find("[vorla] 本地业务库初始化失败，已进入阻断态: 创建数据目录失败: "), std::string::npos) << r.err;
}

TEST(Startup, StagedRestoreReplacesTheDatabaseAndArchivesTheOldOne) {
    TempHome home;
    ASSERT_EQ(store_check(home).code, 0);
    fs::path dir = home.data_home() / "com.pelvanor.vorla";
    fs::path db = dir / "vorla.db";
    {
        auto c = open_business_file(db);
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c->exec("INSERT INTO setting(key, value) VALUES ('marker', 'old')").ok());
    }
    make_db_with_marker(dir / "vorla.db.restore", "restored");

    auto r = store_check(home);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(parse(r.out)["storeFatal"].is_null()) << r.out;
    EXPECT_EQ(marker_of(db), "restored");
    EXPECT_FALSE(fs::exists(dir / "vorla.db.restore"));
    auto baks = names_with_prefix(dir, "vorla.db.bak-");
    std::vector<std::string> mains;
    for (auto& n : baks)
        if (std::regex_match(n, std::regex(R"(vorla\.db\.bak-\d{14})"))) mains.push_back(n);
    ASSERT_EQ(mains.size(), 1u);
    EXPECT_EQ(marker_of(dir / mains[0]), "old");  // the archive keeps its committed rows
    EXPECT_NE(read_file(dir / "logs" / "boot.log").find("] 已应用待恢复备份，旧库已归档为 .bak-*\n"), std::string::npos);
}

TEST(Startup, StagedRestoreWithoutDatabaseBecomesTheDatabase) {
    TempHome home;
    fs::path dir = home.data_home() / "com.pelvanor.vorla";
    fs::create_directories(dir);
    make_db_with_marker(dir / "vorla.db.restore", "only");
    auto r = store_check(home);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(marker_of(dir / "vorla.db"), "only");
    EXPECT_TRUE(names_with_prefix(dir, "vorla.db.bak-").empty());
    EXPECT_NE(read_file(dir / "logs" / "boot.log").find("已应用待恢复备份，旧库已归档为 .bak-*"), std::string::npos);
}

// Two restores applied within one second: the second archive takes a name of
// its own beside the first ("-2" behind the stamp), so both replaced stores are
// kept. The pair is tried again until it falls within one second.
TEST(Startup, TwoRestoresWithinOneSecondKeepBothArchives) {
    TempHome home;
    fs::path dir = home.root() / "d";
    bool same_second = false;
    for (int attempt = 0; attempt < 5 && !same_second; ++attempt) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        make_db_with_marker(dir / "vorla.db", "old");
        make_db_with_marker(dir / "vorla.db.restore", "first");
        ASSERT_TRUE(apply_pending_restore_at(dir / "vorla.db").applied);
        make_db_with_marker(dir / "vorla.db.restore", "second");
        ASSERT_TRUE(apply_pending_restore_at(dir / "vorla.db").applied);
        std::vector<std::string> mains;
        for (auto& n : names_with_prefix(dir, "vorla.db.bak-"))
            if (std::regex_match(n, std::regex(R"(vorla\.db\.bak-\d{14}(-\d+)?)"))) mains.push_back(n);
        ASSERT_EQ(mains.size(), 2u) << ::testing::PrintToString(names_with_prefix(dir, "vorla.db."));
        same_second = mains[0].substr(0, 27) == mains[1].substr(0, 27);
        std::vector<std::string> markers{marker_of(dir / mains[0]), marker_of(dir / mains[1])};
        std::sort(markers.begin(), markers.end());
        EXPECT_EQ(markers, (std::vector<std::string>{"first", "old"}));
        if (same_second) EXPECT_EQ(mains[1], mains[0] + "-2");
        EXPECT_EQ(marker_of(dir / "vorla.db"), "second");
    }
    EXPECT_TRUE(same_second) << "no pair of restores fell within one second";
}

namespace {

// Moves that fail for the swap (and, in the second mode, for the way back).
int g_fail_mode = 0;
void failing_rename(const fs::path& from, const fs::path& to, std::error_code& ec) {
    bool swap = from.filename().string().size() > 8 && from.extension() == ".restore";
    bool back = from.filename().string().find(".bak-") != std::string::npos && to.extension() == ".db";
    if (swap || (g_fail_mode == 2 && back)) {
        ec = std::make_error_code(std::errc::io_error);
        return;
    }
    fs::rename(from, to, ec);
}

struct RenameSeam {
    explicit RenameSeam(int mode) {
        g_fail_mode = mode;
        detail::set_restore_rename_for_test(&failing_rename);
    }
    ~RenameSeam() { detail::set_restore_rename_for_test(nullptr); }
};

}  // namespace

TEST(Startup, FailedSwapPutsTheOldDatabaseBack) {
    TempHome home;
    fs::path dir = home.root() / "d";
    fs::create_directories(dir);
    make_db_with_marker(dir / "vorla.db", "old");
    make_db_with_marker(dir / "vorla.db.restore", "new");
    RenameSeam seam(1);
    auto out = apply_pending_restore_at(dir / "vorla.db");
    EXPECT_FALSE(out.applied);
    EXPECT_FALSE(out.blocking.has_value());
    EXPECT_EQ(marker_of(dir / "vorla.db"), "old");
    EXPECT_EQ(marker_of(dir / "vorla.db.restore"), "new");  // tried again next start
    EXPECT_TRUE(names_with_prefix(dir, "vorla.db.bak-").empty());
    std::string boot = read_file(home.data_dir() / "logs" / "boot.log");
    EXPECT_NE(boot.find("] 应用待恢复备份失败（保留现库）: 换入恢复库失败: "), std::string::npos) << boot;
}

TEST(Startup, FailedSwapAndFailedPutBackBlockNamingBothFiles) {
    TempHome home;
    fs::path dir = home.root() / "d";
    fs::create_directories(dir);
    make_db_with_marker(dir / "vorla.db", "old");
    make_db_with_marker(dir / "vorla.db.restore", "new");
    RenameSeam seam(2);
    auto out = apply_pending_restore_at(dir / "vorla.db");
    EXPECT_FALSE(out.applied);
    ASSERT_TRUE(out.blocking.has_value());
    auto baks = names_with_prefix(dir, "vorla.db.bak-");
    ASSERT_EQ(baks.size(), 1u);
    EXPECT_NE(out.blocking->find((dir / baks[0]).string()), std::string::npos) << *out.blocking;
    EXPECT_NE(out.blocking->find((dir / "vorla.db.restore").string()), std::string::npos) << *out.blocking;
    EXPECT_FALSE(fs::exists(dir / "vorla.db"));
    EXPECT_EQ(marker_of(dir / baks[0]), "old");
}

TEST(Startup, NoStagedRestoreDoesNothing) {
    TempHome home;
    fs::path dir = home.root() / "d";
    fs::create_directories(dir);
    make_db_with_marker(dir / "vorla.db", "old");
    auto out = apply_pending_restore_at(dir / "vorla.db");
    EXPECT_FALSE(out.applied);
    EXPECT_FALSE(out.blocking);
    EXPECT_EQ(marker_of(dir / "vorla.db"), "old");
    EXPECT_FALSE(fs::exists(home.data_dir() / "logs" / "boot.log"));
}

// The data folder and the database are the user's alone, whatever the umask.
TEST(Startup, DataFolderAndDatabaseAreOwnerOnly) {
    TempHome home;
    mode_t old = ::umask(022);
    auto r = store_check(home);
    ::umask(old);
    ASSERT_EQ(r.code, 0) << r.err;
    fs::path dir = home.data_home() / "com.pelvanor.vorla";
    struct Case {
        fs::path path;
        fs::perms want;
    };
    for (const Case& c : {Case{dir, fs::perms::owner_all}, Case{dir / "vorla.db", fs::perms::owner_read | fs::perms::owner_write}}) {
        SCOPED_TRACE(c.path.string());
        ASSERT_TRUE(fs::exists(c.path));
        EXPECT_EQ(fs::status(c.path).permissions() & fs::perms::mask, c.want);
    }
    for (const char* side : {"vorla.db-wal", "vorla.db-shm"}) {
        if (!fs::exists(dir / side)) continue;
        EXPECT_EQ(fs::status(dir / side).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none)
            << side;
    }
}
