// Opening, migrating and back-filling real database files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <set>
#include <thread>

#include <sqlite3.h>

#include "store/database/backup.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::store;
using vorla_test::TempHome;
namespace fs = std::filesystem;

namespace {

Conn open_raw(const fs::path& p) {
    auto c = Conn::open(p.string());
    EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error());
    return std::move(c).value();
}

int64_t i64(Conn& c, const std::string& sql) {
    auto v = c.query_i64(sql);
    EXPECT_TRUE(v.ok()) << sql << ": " << (v.ok() ? "" : v.error());
    return v.ok() ? v->value_or(-1) : -1;
}

std::string text(Conn& c, const std::string& sql) {
    auto v = c.query_text(sql);
    EXPECT_TRUE(v.ok()) << sql << ": " << (v.ok() ? "" : v.error());
    return v.ok() ? v->value_or("<none>") : "<error>";
}

// A database built with the first `up_to` migrations only, as an older release left it.
void build_fixture(const fs::path& p, int up_to) {
    Conn c = open_raw(p);
    auto s = run_migrations(c, up_to);
    ASSERT_TRUE(s.ok()) << s.error();
}

std::vector<std::string> premigrate_names(const fs::path& db) {
    std::vector<std::string> out;
    for (auto& p : backup::list_premigrate_backups(db)) out.push_back(p.filename().string());
    return out;
}

bool is_uuid_v7(const std::string& u) {
    static const std::regex re("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    return std::regex_match(u, re);
}

}  // namespace

TEST(Migrations, FreshDatabaseGetsAllVersionsInWalWithForeignKeys) {
    TempHome home;
    auto c = open_and_migrate();
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_TRUE(fs::exists(home.db()));
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM _schema_migrations"), kMigrationCount);
    EXPECT_EQ(i64(*c, "SELECT MAX(version) FROM _schema_migrations"), kMigrationCount);
    EXPECT_EQ(text(*c, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(i64(*c, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(i64(*c, "PRAGMA busy_timeout"), 5000);
    EXPECT_TRUE(premigrate_names(home.db()).empty());

    // Names and order of the recorded versions match the built-in list.
    auto st = c->prepare("SELECT version, name, applied_at FROM _schema_migrations ORDER BY version");
    ASSERT_TRUE(st.ok());
    for (const auto& m : migrations()) {
        ASSERT_TRUE(*st->step());
        EXPECT_EQ(*st->i64(0), m.version);
        EXPECT_EQ(*st->text(1), m.name);
        EXPECT_NE(st->text(2)->find("+00:00"), std::string::npos);
    }
    // The dictionary seed.
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM dict"), 13);
    EXPECT_EQ(i64(*c, "SELECT sort_order FROM dict WHERE dict_type='项目阶段' AND dict_key='已开标'"), 4);
    EXPECT_EQ(text(*c, "SELECT dict_value FROM dict WHERE dict_type='偏离类型' AND dict_key='负偏离'"), "负偏离");
}

TEST(Migrations, SchemaMatchesReferenceDumpOfTheSqliteTool) {
    TempHome home;
    fs::path db = home.root() / "fresh.db";
    {
        auto c = open_and_migrate_at(db);
        ASSERT_TRUE(c.ok()) << c.error();
    }
    auto r = vorla_test::run_program({"/usr/bin/sqlite3", db.string(), ".schema"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string expected = vorla_test::read_file(fs::path(VORLA_TESTS_DIR) / "store/data/schema.sql");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(r.out, expected) << "regenerate tests/store/data/schema.sql with: sqlite3 fresh.db .schema";
}

TEST(Migrations, ExistingDatabaseAtTheLatestVersionIsLeftAloneButBackfilled) {
    TempHome home;
    fs::path db = home.root() / "latest.db";
    build_fixture(db, kMigrationCount);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(name) VALUES ('a')").ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_TRUE(premigrate_names(db).empty());
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM tender_project")));
}

// A text cache written before garbled pages were stored stays readable: its OCR pages read as pages without a
// text layer, as they were reported then.
TEST(Migrations, Version25TextCacheGainsAnEmptyGarbledListAndStaysReadable) {
    TempHome home;
    fs::path db = home.root() / "v25-cache.db";
    build_fixture(db, 25);
    const std::string hash(64, 'e');
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(id, name) VALUES (1, 'p');"
                           "INSERT INTO tender_file(id, project_id, file_name, sha256, text_sha256, text_kind,"
                           " text_page_count, text_char_count, text_ocr_pages) VALUES (1, 1, 'a.pdf', '" + hash +
                           "', '" + hash + "', 'pdf', 2, 4, '[2]');"
                           "INSERT INTO tender_file_text(file_id, page, text, char_count) VALUES (1, 1, '招标公告', 4),"
                           " (1, 2, '', 0);")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(premigrate_names(db).size(), 1u);
    EXPECT_EQ(text(*c, "SELECT text_garbled_pages FROM tender_file"), "");
    auto doc = tender::load_text_cache(*c, 1, hash);
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_TRUE(doc->has_value());
    EXPECT_EQ((*doc)->ocr_pages, (std::vector<uint32_t>{2}));
    EXPECT_TRUE((*doc)->garbled_pages.empty());
    EXPECT_EQ(tender::scan_summary(**doc).summary, "共 2 页，其中 1 页没有文字层（约 50%），这些页不会参与解析");
}

TEST(Migrations, Version12DatabaseIsCopiedOnceThenMigrated) {
    TempHome home;
    fs::path db = home.db();
    fs::create_directories(db.parent_path());
    build_fixture(db, 12);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(name) VALUES ('p')").ok());
    }
    auto c = open_and_migrate();
    ASSERT_TRUE(c.ok()) << c.error();
    auto names = premigrate_names(db);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(vorla\.db\.premigrate-v12-\d{14})"))) << names[0];
    EXPECT_EQ(i64(*c, "SELECT MAX(version) FROM _schema_migrations"), kMigrationCount);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM _schema_migrations WHERE version > 12"), kMigrationCount - 12);

    // The copy is a consistent database at version 12 holding the row.
    Conn copy = open_raw(db.parent_path() / names[0]);
    EXPECT_EQ(i64(copy, "SELECT MAX(version) FROM _schema_migrations"), 12);
    EXPECT_EQ(i64(copy, "SELECT COUNT(*) FROM tender_project"), 1);
}

TEST(Migrations, OnlyTheThreeNewestCopiesRemain) {
    TempHome home;
    fs::path db = home.root() / "vorla.db";
    build_fixture(db, 20);
    // Four older copies; the version does not take part in the order.
    for (auto name : {"vorla.db.premigrate-v3-20200101000000", "vorla.db.premigrate-v10-20190101000000",
                      "vorla.db.premigrate-v5-20210101000000", "vorla.db.premigrate-v7-20220101000000"})
        vorla_test::write_file(home.root() / name, "old");
    // Not copies: neither listed nor deleted.
    vorla_test::write_file(home.root() / "vorla.db.premigrate-v3-2020010100000", "x");
    vorla_test::write_file(home.root() / "vorla.db.premigrate-3-20200101000000", "x");
    vorla_test::write_file(home.root() / "other.db.premigrate-v3-20200101000000", "x");
    fs::create_directories(home.root() / "vorla.db.premigrate-v1-20000101000000");

    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    auto names = premigrate_names(db);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "vorla.db.premigrate-v5-20210101000000");
    EXPECT_EQ(names[1], "vorla.db.premigrate-v7-20220101000000");
    EXPECT_TRUE(std::regex_match(names[2], std::regex(R"(vorla\.db\.premigrate-v20-\d{14})")));
    for (auto keep : {"vorla.db.premigrate-v3-2020010100000", "vorla.db.premigrate-3-20200101000000",
                      "other.db.premigrate-v3-20200101000000", "vorla.db.premigrate-v1-20000101000000"})
        EXPECT_TRUE(fs::exists(home.root() / keep)) << keep;
}

TEST(Migrations, FileWithoutMigrationTableIsCopiedAsVersionZeroAndKeepsItsTables) {
    TempHome home;
    fs::path db = home.root() / "vorla.db";
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("CREATE TABLE setting (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', "
                           "enc INTEGER NOT NULL DEFAULT 0, updated_at TEXT NOT NULL DEFAULT '');"
                           "INSERT INTO setting(key, value) VALUES ('k', 'v');")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    auto names = premigrate_names(db);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find(".premigrate-v0-"), std::string::npos);
    EXPECT_EQ(text(*c, "SELECT value FROM setting WHERE key='k'"), "v");
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM _schema_migrations"), kMigrationCount);
}

TEST(Migrations, OnlyVersionsAboveTheHighestRecordedOneRun) {
    TempHome home;
    fs::path db = home.root() / "gap.db";
    build_fixture(db, 10);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(name) VALUES ('p');"
                           "INSERT INTO deviation(project_id, result, bid_response) VALUES (1, 'none', '  ');"
                           "DELETE FROM _schema_migrations WHERE version = 5;")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM _schema_migrations WHERE version = 5"), 0);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM _schema_migrations"), kMigrationCount - 1);
    EXPECT_EQ(text(*c, "SELECT result FROM deviation"), "none");
}

TEST(Migrations, DeviationPendingTouchesOnlyUnansweredNoneRows) {
    TempHome home;
    fs::path db = home.root() / "dev.db";
    build_fixture(db, 4);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(name) VALUES ('p');"
                           "INSERT INTO deviation(project_id, result, bid_response) VALUES (1, 'none', '  ');"
                           "INSERT INTO deviation(project_id, result, bid_response) VALUES (1, 'none', '满足');"
                           "INSERT INTO deviation(project_id, result, bid_response) VALUES (1, 'negative', '');"
                           "INSERT INTO deviation(project_id, result, bid_response) VALUES (1, 'none', char(9));")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    // SQLite's TRIM removes blanks only, so a tab counts as a response.
    EXPECT_EQ(text(*c, "SELECT group_concat(result, ',') FROM (SELECT result FROM deviation ORDER BY id)"),
              "pending,none,negative,none");
}

TEST(Migrations, FailedMigrationRollsBackAloneAndReportsItsName) {
    TempHome home;
    fs::path db = home.root() / "fail.db";
    build_fixture(db, 13);
    {
        Conn c = open_raw(db);
        // A column of the same name makes migration 14 fail half-way.
        ASSERT_TRUE(c.exec("ALTER TABLE performance ADD COLUMN amount_unit TEXT").ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "迁移 perf_amount_unit (v14) 执行失败: duplicate column name: amount_unit");
    Conn raw = open_raw(db);
    EXPECT_EQ(i64(raw, "SELECT MAX(version) FROM _schema_migrations"), 13);
    EXPECT_EQ(i64(raw, "SELECT COUNT(*) FROM sqlite_master WHERE name='llm_call_log'"), 0);
    EXPECT_EQ(premigrate_names(db).size(), 1u);
}

TEST(Migrations, DeviationDefaultBecomesPendingWithoutTouchingRows) {
    TempHome home;
    fs::path db = home.root() / "m18.db";
    build_fixture(db, 17);
    Conn other = open_raw(db);  // a connection that has the old schema loaded
    ASSERT_TRUE(other.exec("INSERT INTO tender_project(name) VALUES ('p');"
                           "INSERT INTO deviation(project_id, bid_response) VALUES (1, 'x');")
                    .ok());
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    std::string def = text(*c, "SELECT sql FROM sqlite_master WHERE name='deviation'");
    EXPECT_NE(def.find("result         TEXT NOT NULL DEFAULT 'pending'"), std::string::npos) << def;
    EXPECT_EQ(def.find("DEFAULT 'none'"), std::string::npos);
    EXPECT_EQ(text(*c, "SELECT result FROM deviation WHERE id=1"), "none");
    EXPECT_EQ(text(*c, "PRAGMA integrity_check"), "ok");
    // The other connection sees the new default too.
    ASSERT_TRUE(other.exec("INSERT INTO deviation(project_id) VALUES (1)").ok());
    EXPECT_EQ(text(other, "SELECT result FROM deviation WHERE id=2"), "pending");
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name='__w24_schema_bump'"), 0);

    // Running the step again changes nothing.
    auto again = migrations()[17].step(*c);
    EXPECT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(text(*c, "SELECT sql FROM sqlite_master WHERE name='deviation'"), def);
}

TEST(Migrations, DeviationRewriteWorksOnADefensiveConnectionAndRestoresTheFlag) {
    TempHome home;
    fs::path db = home.root() / "m18d.db";
    build_fixture(db, 17);
    Conn c = open_raw(db);
    ASSERT_EQ(sqlite3_db_config(c.raw(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr), SQLITE_OK);
    auto s = run_migrations(c);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_NE(text(c, "SELECT sql FROM sqlite_master WHERE name='deviation'").find("DEFAULT 'pending'"),
              std::string::npos);
    int flag = -1;
    sqlite3_db_config(c.raw(), SQLITE_DBCONFIG_DEFENSIVE, -1, &flag);
    EXPECT_EQ(flag, 1);
}

TEST(Migrations, DeviationRewriteRefusesAmbiguousDefinition) {
    TempHome home;
    fs::path db = home.root() / "m18b.db";
    {
        Conn c = open_raw(db);
        // An older hand-made table whose definition holds the text twice.
        ASSERT_TRUE(c.exec("CREATE TABLE deviation (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "project_id INTEGER NOT NULL, deviation_type TEXT NOT NULL DEFAULT 'none', "
                           "tender_clause TEXT NOT NULL DEFAULT '', bid_response TEXT NOT NULL DEFAULT '', "
                           "result TEXT NOT NULL DEFAULT 'none', material_page INTEGER, "
                           "is_star INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL DEFAULT '')")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().rfind("迁移 deviation_default_pending (v18) 执行失败: ", 0), 0u) << c.error();
    Conn raw = open_raw(db);
    EXPECT_EQ(i64(raw, "SELECT MAX(version) FROM _schema_migrations"), 17);
    std::string def = text(raw, "SELECT sql FROM sqlite_master WHERE name='deviation'");
    EXPECT_EQ(def.find("'pending'"), std::string::npos);
    EXPECT_EQ(text(raw, "PRAGMA integrity_check"), "ok");
}

TEST(Migrations, BackfillGivesV7UuidsToNullAndEmptyAndKeepsExisting) {
    TempHome home;
    fs::path db = home.root() / "uuid.db";
    build_fixture(db, kMigrationCount);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(name, uuid) VALUES ('null', NULL);"
                           "INSERT INTO tender_project(name, uuid) VALUES ('empty', '');"
                           "INSERT INTO tender_project(name, uuid) VALUES ('kept', 'keep-me');"
                           "INSERT INTO company_profile(name) VALUES ('c');"
                           "INSERT INTO kb_doc(name) VALUES ('d');"
                           "INSERT INTO kb_chunk(doc_id, content) VALUES (1, 'abc');"
                           "INSERT INTO staff(company_id, name) VALUES (1, 's');"
                           "INSERT INTO staff_attachment(staff_id, file_path, created_at) VALUES (1, 'f', 't');")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM tender_project WHERE name='null'")));
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM tender_project WHERE name='empty'")));
    EXPECT_EQ(text(*c, "SELECT uuid FROM tender_project WHERE name='kept'"), "keep-me");
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM company_profile")));
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM kb_chunk")));
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM staff")));
    // Not in the back-filled list.
    EXPECT_EQ(i64(*c, "SELECT uuid IS NULL FROM staff_attachment"), 1);
    std::string first = text(*c, "SELECT uuid FROM tender_project WHERE name='null'");
    ASSERT_TRUE(backfill_uuids(*c).ok());
    EXPECT_EQ(text(*c, "SELECT uuid FROM tender_project WHERE name='null'"), first);
}

TEST(Migrations, FullTextIndexFollowsChunks) {
    TempHome home;
    fs::path db = home.root() / "fts.db";
    build_fixture(db, 12);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO kb_doc(name) VALUES ('d');"
                           "INSERT INTO kb_chunk(doc_id, content, embedding) VALUES (1, '施工组织设计方案', zeroblob(16));")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(i64(*c, "SELECT embed_dim FROM kb_chunk"), 4);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '组织设计'"), 1);
    ASSERT_TRUE(c->exec("UPDATE kb_chunk SET content='质量保证措施' WHERE id=1").ok());
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '组织设计'"), 0);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '保证措施'"), 1);
    ASSERT_TRUE(c->exec("DELETE FROM kb_doc").ok());  // cascade removes the chunk and its entry
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '保证措施'"), 0);
}

TEST(Migrations, ForeignKeysCascadeFromProjects) {
    TempHome home;
    auto c = open_and_migrate_at(home.root() / "fk.db");
    ASSERT_TRUE(c.ok()) << c.error();
    ASSERT_TRUE(c->exec("INSERT INTO tender_project(name) VALUES ('p');"
                        "INSERT INTO tender_file(project_id, file_name) VALUES (1, 'a.pdf');"
                        "INSERT INTO parse_result(project_id, file_id, category) VALUES (1, 1, 'scoring');"
                        "INSERT INTO coverage_mark(project_id, scoring_id) VALUES (1, 1);"
                        "INSERT INTO bid_document(project_id) VALUES (1);"
                        "INSERT INTO bid_snapshot(document_id, version) VALUES (1, 1);"
                        "INSERT INTO project_material(project_id, updated_at) VALUES (1, 't');")
                    .ok());
    ASSERT_TRUE(c->exec("DELETE FROM tender_file").ok());
    EXPECT_EQ(i64(*c, "SELECT file_id IS NULL FROM parse_result"), 1);  // SET NULL keeps the item
    ASSERT_TRUE(c->exec("DELETE FROM tender_project").ok());
    for (auto t : {"parse_result", "coverage_mark", "bid_document", "bid_snapshot", "project_material"})
        EXPECT_EQ(i64(*c, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
    auto bad = c->exec("INSERT INTO tender_file(project_id, file_name) VALUES (99, 'x')");
    EXPECT_FALSE(bad.ok());
}

TEST(Migrations, GarbageFileFailsAtThePragmas) {
    TempHome home;
    fs::path db = home.root() / "garbage.db";
    std::string bytes;
    for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
    vorla_test::write_file(db, bytes);
    auto c = open_and_migrate_at(db);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "设置 PRAGMA 失败: 文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）");
    EXPECT_EQ(vorla_test::read_file(db), bytes);  // untouched
}

TEST(Migrations, BusyTimeoutWaitsForAnotherProcessThenGivesUp) {
    TempHome home;
    fs::path db = home.root() / "busy.db";
    {
        auto c = open_and_migrate_at(db);
        ASSERT_TRUE(c.ok()) << c.error();
    }
    // The real sqlite3 tool holds a write lock for 9 s. It takes the lock first and
    // only then leaves a marker file, so the test never competes for the lock with it.
    fs::path marker = home.root() / "holder.locked";
    std::string cmd = "/usr/bin/sqlite3 '" + db.string() +
                      "' '.timeout 30000' 'BEGIN IMMEDIATE;' \"INSERT INTO setting(key) VALUES ('holder');\" "
                      "'.shell touch " + marker.string() + "' '.shell sleep 9' 'COMMIT;'";
    FILE* holder = popen(cmd.c_str(), "r");
    ASSERT_NE(holder, nullptr);
    for (int i = 0; i < 6000 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(marker));
    {
        // The holder has the lock now: a probe without busy timeout is refused.
        Conn probe = open_raw(db);
        auto s = probe.exec("BEGIN IMMEDIATE");
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), "database is locked");
    }

    auto c = open_business_file(db);
    ASSERT_TRUE(c.ok()) << c.error();
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    auto first = c->exec("INSERT INTO setting(key) VALUES ('first')");
    auto waited = clock::now() - t0;
    ASSERT_FALSE(first.ok());
    EXPECT_EQ(first.error(), "database is locked");
    EXPECT_GE(waited, std::chrono::milliseconds(4900));

    // Within the timeout the writer waits for the holder and then succeeds.
    auto second = c->exec("INSERT INTO setting(key) VALUES ('second')");
    EXPECT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(pclose(holder), 0);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM setting WHERE key IN ('holder','second')"), 2);
}

TEST(Migrations, LatestVersionFileGainsTheHasTextFlagAndIndexesInPlace) {
    TempHome home;
    fs::path db = home.root() / "latest-docs.db";
    build_fixture(db, kMigrationCount);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(id, name) VALUES (1, 'a');"
                           "INSERT INTO bid_document(project_id, content) VALUES (1, '  正文  '), (1, '   '), (1, '');")
                        .ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_TRUE(premigrate_names(db).empty());
    EXPECT_EQ(i64(*c, "SELECT MAX(version) FROM _schema_migrations"), kMigrationCount);
    // Rows written before the flag existed are counted from their text once.
    EXPECT_EQ(text(*c, "SELECT group_concat(has_text, ',') FROM (SELECT has_text FROM bid_document ORDER BY id)"),
              "1,0,0");

    // Every save keeps the flag, whatever the writer puts in it.
    struct Case {
        const char* sql;
        const char* want;  // flags of the rows by id
    };
    const Case cases[] = {
        {"UPDATE bid_document SET content='x' WHERE id=2", "1,1,0"},
        {"UPDATE bid_document SET content='   ' WHERE id=1", "0,1,0"},
        {"UPDATE bid_document SET has_text=1 WHERE id=3", "0,1,0"},
        {"INSERT INTO bid_document(project_id, content, has_text) VALUES (1, '', 1)", "0,1,0,0"},
        {"INSERT INTO bid_document(project_id, content) VALUES (1, '第一章')", "0,1,0,0,1"},
        {"UPDATE bid_document SET version=2 WHERE id=2", "0,1,0,0,1"},
    };
    for (const auto& k : cases) {
        ASSERT_TRUE(c->exec(k.sql).ok()) << k.sql;
        EXPECT_EQ(text(*c, "SELECT group_concat(has_text, ',') FROM (SELECT has_text FROM bid_document ORDER BY id)"),
                  k.want)
            << k.sql;
    }

    // The look-ups the list, count and delete queries need are answered from indexes.
    struct Plan {
        const char* sql;
        const char* index;
    };
    const Plan plans[] = {
        {"SELECT COUNT(*) FROM bid_document d WHERE d.project_id=1 AND d.has_text=1", "idx_bid_project_text"},
        {"SELECT id FROM tender_file WHERE file_path='x'", "idx_file_path"},
        {"SELECT COUNT(*) FROM tender_file WHERE file_kind='tender' AND status='parsed'", "idx_file_kind_status"},
        {"SELECT id FROM parse_result WHERE file_id=1", "idx_parse_file"},
        {"SELECT id FROM coverage_mark WHERE scoring_id=1", "idx_coverage_mark_scoring"},
        {"SELECT id FROM precheck_mark WHERE scoring_id=1", "idx_precheck_mark_scoring"},
        {"SELECT id FROM practice_doc WHERE company_id=1", "idx_practice_doc_company"},
        {"SELECT id FROM op_log WHERE project_id=1 ORDER BY id DESC", "idx_oplog_project"},
        {"SELECT id FROM tender_file WHERE status='parsing'", "idx_file_parsing"},
        {"SELECT COUNT(*) FROM parse_result WHERE confirm_status IN ('ai','doubt')", "idx_parse_confirm"},
        {"SELECT COUNT(*) FROM deviation WHERE is_star=1 AND result='negative'", "idx_deviation_star_result"},
    };
    for (const auto& p : plans) {
        auto st = c->prepare(std::string("EXPLAIN QUERY PLAN ") + p.sql);
        ASSERT_TRUE(st.ok()) << st.error();
        std::string detail;
        for (;;) {
            auto row = st->step();
            ASSERT_TRUE(row.ok()) << row.error();
            if (!*row) break;
            detail += st->text_opt(3).value_or("") + "\n";
        }
        EXPECT_NE(detail.find(p.index), std::string::npos) << p.sql << "\n" << detail;
    }

    // A second start changes nothing.
    c = Result<Conn>(err("closed"));
    auto again = open_and_migrate_at(db);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(i64(*again, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'trg_bid_has_text_%'"), 2);
}

TEST(Migrations, AMissingTableSkipsItsIndexInsteadOfFailingTheStart) {
    // A table renamed away by hand (or lost) fails the commands that read it;
    // the start itself, and the indexes of the other tables, go on.
    TempHome home;
    fs::path db = home.root() / "latest-no-deviation.db";
    build_fixture(db, kMigrationCount);
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("ALTER TABLE deviation RENAME TO deviation_away").ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='idx_parse_confirm'"), 1);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND tbl_name='deviation'"), 0);
    auto gone = c->prepare("SELECT COUNT(*) FROM deviation");
    EXPECT_FALSE(gone.ok());
}

TEST(Migrations, EachStartUpIndexOrTriggerDroppedIsMadeAgainAtTheNextStart) {
    // A start finding every addition in place skips them all; one missing, by
    // whatever way, must still be made.
    TempHome home;
    fs::path db = home.root() / "additions.db";
    ASSERT_TRUE(open_and_migrate_at(db).ok());
    struct Case {
        const char* type;
        const char* name;
    };
    const Case cases[] = {
        {"index", "idx_bid_project_text"},      {"index", "idx_bid_created"},
        {"index", "idx_bid_updated"},           {"index", "idx_file_path"},
        {"index", "idx_file_kind_status"},      {"index", "idx_file_project_status"},
        {"index", "idx_parse_file"},            {"index", "idx_coverage_mark_scoring"},
        {"index", "idx_precheck_mark_scoring"}, {"index", "idx_practice_doc_company"},
        {"index", "idx_oplog_project"},         {"index", "idx_parse_confirm"},
        {"index", "idx_deviation_star_result"}, {"index", "idx_file_parsing"},
        {"trigger", "trg_bid_has_text_insert"}, {"trigger", "trg_bid_has_text_update"},
    };
    const std::string all = "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'idx_%' OR name LIKE 'trg_bid_%'";
    int64_t total = 0;
    {
        Conn c = open_raw(db);
        total = i64(c, all);
    }
    for (const auto& k : cases) {
        const std::string count = std::string("SELECT COUNT(*) FROM sqlite_master WHERE type='") + k.type +
                                  "' AND name='" + k.name + "'";
        {
            Conn c = open_raw(db);
            ASSERT_EQ(i64(c, count), 1) << k.name;
            ASSERT_TRUE(c.exec(std::string("DROP ") + k.type + " " + k.name).ok()) << k.name;
            ASSERT_EQ(i64(c, count), 0) << k.name;
        }
        auto c = open_and_migrate_at(db);
        ASSERT_TRUE(c.ok()) << k.name << ": " << c.error();
        EXPECT_EQ(i64(*c, count), 1) << k.name;
        EXPECT_EQ(i64(*c, all), total) << k.name;
    }
}

TEST(Migrations, AStartOnACompleteStoreWaitsForNoWriter) {
    // Everything in place: the start only reads, so a writer holding the store
    // (another program mid-save) does not hold it up.
    TempHome home;
    fs::path db = home.root() / "held.db";
    ASSERT_TRUE(open_and_migrate_at(db).ok());
    Conn writer = open_raw(db);
    ASSERT_TRUE(writer.exec("BEGIN IMMEDIATE").ok());
    // (Were it to ask for the lock, it would fail after the busy timeout.)
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    ASSERT_TRUE(writer.exec("ROLLBACK").ok());
    // A missing index still needs the write lock, and gets it once the writer is done.
    ASSERT_TRUE(c->exec("DROP INDEX idx_file_path").ok());
    auto again = open_and_migrate_at(db);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(i64(*again, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='idx_file_path'"), 1);
}

TEST(Migrations, OneUuidLostInAnyListedTableIsFilledAtTheNextStart) {
    // A single row without a uuid, in whichever listed table, is found at the next start.
    TempHome home;
    fs::path db = home.root() / "uuid-lost.db";
    {
        auto c = open_and_migrate_at(db);
        ASSERT_TRUE(c.ok()) << c.error();
        ASSERT_TRUE(c->exec("INSERT INTO tender_project(name) VALUES ('p');"
                            "INSERT INTO company_profile(name) VALUES ('c');"
                            "INSERT INTO kb_doc(name) VALUES ('d');"
                            "INSERT INTO kb_chunk(doc_id, content) VALUES (1, 'abc');"
                            "INSERT INTO staff(company_id, name) VALUES (1, 's');")
                        .ok());
    }
    struct Case {
        const char* table;
        const char* lost;  // what the row's uuid becomes
    };
    const Case cases[] = {{"tender_project", "NULL"}, {"company_profile", "''"}, {"staff", "NULL"},
                          {"kb_doc", "''"},           {"kb_chunk", "NULL"}};
    for (const auto& k : cases) {
        {
            Conn c = open_raw(db);
            ASSERT_TRUE(c.exec(std::string("UPDATE ") + k.table + " SET uuid = " + k.lost).ok()) << k.table;
        }
        auto c = open_and_migrate_at(db);
        ASSERT_TRUE(c.ok()) << k.table << ": " << c.error();
        EXPECT_TRUE(is_uuid_v7(text(*c, std::string("SELECT uuid FROM ") + k.table))) << k.table;
    }
}

namespace {

// Rows written by one statement: the table's own and, through the triggers,
// the full-text index's (SQLite counts what trigger programs change too).
int64_t rows_written_by(Conn& c, const std::string& sql) {
    const int64_t before = sqlite3_total_changes64(c.raw());
    EXPECT_TRUE(c.exec(sql).ok()) << sql;
    return sqlite3_total_changes64(c.raw()) - before;
}

}  // namespace

// A store from before the uuids were filled, with more chunks than one
// back-fill batch: every chunk gets its own uuid, the full-text index is left
// as it was (and still checks out), and from then on only a change of the text
// reaches the index.
TEST(Migrations, ChunkUuidsAreFilledWithoutTouchingTheFullTextIndex) {
    TempHome home;
    fs::path db = home.root() / "chunks.db";
    constexpr int kOldVersion = 26;  // the full-text update trigger still fired on every column
    build_fixture(db, kOldVersion);
    constexpr int kRows = 12345;
    {
        Conn c = open_raw(db);
        ASSERT_TRUE(c.exec("INSERT INTO kb_doc(name) VALUES ('d');"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12345) "
                           "INSERT INTO kb_chunk(doc_id, seq, content, embedding) "
                           "SELECT 1, i, '第' || i || '段施工组织设计', zeroblob(64) FROM n;")
                        .ok());
        ASSERT_EQ(i64(c, "SELECT COUNT(*) FROM kb_chunk WHERE uuid IS NULL"), kRows);
        // Before: a uuid alone re-indexes the chunk.
        ASSERT_TRUE(c.exec("BEGIN").ok());
        EXPECT_GT(rows_written_by(c, "UPDATE kb_chunk SET uuid = 'x' WHERE id = 1"), 1);
        ASSERT_TRUE(c.exec("ROLLBACK").ok());
    }
    auto c = open_and_migrate_at(db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(premigrate_names(db).size(), 1u);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk WHERE uuid IS NULL OR uuid = ''"), 0);
    EXPECT_EQ(i64(*c, "SELECT COUNT(DISTINCT uuid) FROM kb_chunk"), kRows);
    EXPECT_TRUE(is_uuid_v7(text(*c, "SELECT uuid FROM kb_chunk WHERE id = 12345")));
    EXPECT_TRUE(c->exec("INSERT INTO kb_chunk_fts(kb_chunk_fts) VALUES ('integrity-check')").ok());
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '第12345段'"), 1);

    // After: a uuid or an embedding writes the chunk alone; a text change moves its index entry.
    EXPECT_EQ(rows_written_by(*c, "UPDATE kb_chunk SET uuid = 'y', embedding = zeroblob(8), embed_dim = 2 WHERE id = 2"),
              1);
    EXPECT_GT(rows_written_by(*c, "UPDATE kb_chunk SET content = '质量保证措施' WHERE id = 2"), 1);
    EXPECT_GT(rows_written_by(*c, "UPDATE kb_chunk SET section_path = '第一章' WHERE id = 3"), 1);
    EXPECT_EQ(i64(*c, "SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '第2段'"), 0);
    EXPECT_EQ(i64(*c, "SELECT rowid FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '保证措施'"), 2);
    EXPECT_EQ(i64(*c, "SELECT rowid FROM kb_chunk_fts WHERE kb_chunk_fts MATCH 'section_path:第一章'"), 3);
    EXPECT_TRUE(c->exec("INSERT INTO kb_chunk_fts(kb_chunk_fts) VALUES ('integrity-check')").ok());
}
