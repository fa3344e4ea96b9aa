// The knowledge base's full-text index (an FTS5 table over the chunks) whose
// own records are broken: a bad version row in its configuration, or a garbage
// structure record. SQLite's integrity check passes such a file (the records
// are FTS5's), while every later use of the index fails. A backup carrying one
// is refused at restore by name; a store whose index broke otherwise is told
// apart from an empty one by kb_fts_health and mended by kb_fts_rebuild. Every
// step is vorla-cli on a fresh data folder, timed and measured; the damage is
// done by the sqlite3 program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"

namespace search_index_t {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint64_t kIndexAddressSpace = 3ULL << 30;
constexpr uint64_t kIndexPeakRss = 256ULL << 20;
constexpr double kIndexSeconds = 10.0;

struct IndexDamage {
    const char* name;
    const char* sql;
};
const IndexDamage kIndexDamages[] = {
    {"bad version row", "UPDATE kb_chunk_fts_config SET v = 99 WHERE k = 'version';"},
    {"garbage structure record", "UPDATE kb_chunk_fts_data SET block = X'DEADBEEF0011223344556677' WHERE id = 10;"},
};

// sqlite3 on the file: its output, the run failing the test when it fails.
std::string run_sqlite3(const fs::path& db, const std::string& sql) {
    auto [rc, out] = vorla_test::run_capture("sqlite3 " + vorla_test::shell_quote(db.string()) + " " +
                                             vorla_test::shell_quote(sql) + " 2>&1");
    EXPECT_EQ(rc, 0) << sql << ": " << out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void expect_index_bounded(const vorla_test::RunResult& r, const std::string& what) {
    std::cerr << what << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    EXPECT_GE(r.code, 0) << what << " ended by a signal: " << r.err;
    EXPECT_LT(r.seconds, vorla_test::time_bound(kIndexSeconds)) << what;
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(kIndexPeakRss)) << what;
}

fs::path index_note(const fs::path& dir, const std::string& name, const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / name) << text;
    return dir / name;
}

const char* kFirst = "钢筋混凝土框架结构的施工组织设计要点与质量保证措施\n";
const char* kSecond = "幕墙工程的防水节点做法与淋水试验要求说明\n";

}  // namespace search_index_t

using namespace search_index_t;

TEST(SearchIndex, BackupsWhoseIndexRecordsAreBrokenAreRefusedByName) {
    if (vorla_test::run_capture("command -v sqlite3").first != 0) GTEST_SKIP() << "sqlite3 is not installed";
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    auto added = env.cli("kb_add_document", json{{"filePath", index_note(env.root() / "docs", "a.txt", kFirst).string()}}.dump());
    ASSERT_EQ(added.code, 0) << added.err;
    const fs::path plain = env.root() / "plain.db";
    auto exported = env.cli("backup_export", json{{"savePath", plain.string()}, {"passphrase", ""}}.dump());
    ASSERT_EQ(exported.code, 0) << exported.err;
    for (const auto& d : kIndexDamages) {
        SCOPED_TRACE(d.name);
        const fs::path backup = env.root() / "damaged.db";
        fs::remove(backup);
        fs::copy_file(plain, backup);
        run_sqlite3(backup, d.sql);
        // SQLite's own checks do not see it.
        EXPECT_EQ(run_sqlite3(backup, "PRAGMA quick_check;"), "ok");
        auto r = env.cli_bounded(kIndexAddressSpace, "backup_restore", json{{"srcPath", backup.string()}, {"passphrase", ""}}.dump());
        expect_index_bounded(r, std::string("backup_restore, ") + d.name);
        EXPECT_GT(r.code, 0) << r.out << r.err;
        EXPECT_NE(r.err.find("知识库关键词索引 kb_chunk_fts 已损坏"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("已拒绝恢复"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(env.db_path().string() + ".restore"));
        EXPECT_FALSE(fs::exists(env.db_path().string() + ".restore-tmp"));
    }
    // The undamaged backup is still taken.
    auto r = env.cli_bounded(kIndexAddressSpace, "backup_restore", json{{"srcPath", plain.string()}, {"passphrase", ""}}.dump());
    expect_index_bounded(r, "backup_restore, undamaged");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(env.db_path().string() + ".restore"));
}

TEST(SearchIndex, AnIndexBrokenInTheStoreIsToldFromAnEmptyOneAndMended) {
    if (vorla_test::run_capture("command -v sqlite3").first != 0) GTEST_SKIP() << "sqlite3 is not installed";
    for (const auto& d : kIndexDamages) {
        SCOPED_TRACE(d.name);
        vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
        // An empty knowledge base is healthy.
        auto empty = env.cli("kb_fts_health");
        ASSERT_EQ(empty.code, 0) << empty.err;
        EXPECT_EQ(json::parse(empty.out)["ok"], true) << empty.out;
        EXPECT_EQ(json::parse(empty.out)["chunks"], 0) << empty.out;
        auto added = env.cli("kb_add_document", json{{"filePath", index_note(env.root() / "docs", "a.txt", kFirst).string()}}.dump());
        ASSERT_EQ(added.code, 0) << added.err;
        // Broken with the program not running; SQLite's own check passes it.
        run_sqlite3(env.db_path(), d.sql);
        EXPECT_EQ(run_sqlite3(env.db_path(), "PRAGMA integrity_check;"), "ok");
        auto sick = env.cli_bounded(kIndexAddressSpace, "kb_fts_health", "{}");
        expect_index_bounded(sick, "kb_fts_health, broken");
        ASSERT_EQ(sick.code, 0) << sick.err;
        EXPECT_EQ(json::parse(sick.out)["ok"], false) << sick.out;
        EXPECT_NE(json::parse(sick.out)["message"].get<std::string>().find("建议重建索引"), std::string::npos) << sick.out;
        // Broken, the index refuses every further document.
        auto refused = env.cli("kb_add_document", json{{"filePath", index_note(env.root() / "docs", "b.txt", kSecond).string()}}.dump());
        EXPECT_GT(refused.code, 0) << refused.out;

        auto mended = env.cli_bounded(kIndexAddressSpace, "kb_fts_rebuild", "{}");
        expect_index_bounded(mended, "kb_fts_rebuild");
        ASSERT_EQ(mended.code, 0) << mended.err;
        EXPECT_EQ(mended.out.substr(0, 1), "1") << mended.out;
        auto well = env.cli("kb_fts_health");
        ASSERT_EQ(well.code, 0) << well.err;
        EXPECT_EQ(json::parse(well.out)["ok"], true) << well.out;
        auto taken = env.cli("kb_add_document", json{{"filePath", index_note(env.root() / "docs", "b.txt", kSecond).string()}}.dump());
        ASSERT_EQ(taken.code, 0) << taken.err;
        auto found = env.cli("kb_search", json{{"query", "淋水试验"}}.dump());
        ASSERT_EQ(found.code, 0) << found.err;
        EXPECT_EQ(json::parse(found.out)["keywordHits"], 1) << found.out;
        auto old = env.cli("kb_search", json{{"query", "质量保证措施"}}.dump());
        ASSERT_EQ(old.code, 0) << old.err;
        EXPECT_EQ(json::parse(old.out)["keywordHits"], 1) << old.out;
        EXPECT_EQ(run_sqlite3(env.db_path(), "PRAGMA integrity_check;"), "ok");
        // The index made again is the program's own to the letter: a backup of
        // this store passes the restore's checks.
        const fs::path backup = env.root() / "after.db";
        auto exported = env.cli("backup_export", json{{"savePath", backup.string()}, {"passphrase", ""}}.dump());
        ASSERT_EQ(exported.code, 0) << exported.err;
        auto restored = env.cli("backup_restore", json{{"srcPath", backup.string()}, {"passphrase", ""}}.dump());
        EXPECT_EQ(restored.code, 0) << restored.err;
    }
}
