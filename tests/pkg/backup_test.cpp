// The whole-database backup, the restore staging and what a kill leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "store/backup/restore.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "store/pkg/import.hpp"
#include "store/pkg/package.hpp"
#include "support/command_env.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
namespace tdl = telka_desktop_lib;

namespace backup_tests {

int64_t q(const fs::path& db, const std::string& sql) {
    auto c = tdl::store::Conn::open(db.string());
    return c.value().query_i64(sql).value().value_or(-1);
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

}  // namespace backup_tests

using namespace backup_tests;

TEST(PkgBackup, PlainAndSealedExportThenStagedRestore) {
    vorla_test::CommandEnv env;
    const fs::path db = env.db_path();
    // A row another connection committed just before.
    {
        auto other = tdl::store::open_business_file(db);
        ASSERT_TRUE(other.ok()) << other.error();
        ASSERT_TRUE(other->exec("INSERT INTO tender_project (name, uuid) VALUES ('外部提交', 'ext-1')").ok());
    }
    const fs::path plain = env.root() / "plain.db", sealed = env.root() / "sealed.db";
    auto r = env.call("backup_export", json{{"savePath", plain.string()}, {"passphrase", "  "}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(json::parse(r.body), plain.string());
    EXPECT_EQ(q(plain, "SELECT COUNT(*) FROM tender_project WHERE uuid='ext-1'"), 1);
    EXPECT_EQ(fs::status(plain).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto self = env.call("backup_export", json{{"savePath", db.string()}, {"passphrase", ""}});
    EXPECT_FALSE(self.ok);
    auto s = env.call("backup_export", json{{"savePath", sealed.string()}, {"passphrase", " backup-pass "}});
    ASSERT_TRUE(s.ok) << s.body;
    EXPECT_EQ(env.call("backup_is_sealed", json{{"srcPath", sealed.string()}}).body, "true");
    EXPECT_EQ(env.call("backup_is_sealed", json{{"srcPath", plain.string()}}).body, "false");
    EXPECT_EQ(env.call("backup_has_pending").body, "false");

    auto wrong = env.call("backup_restore", json{{"srcPath", sealed.string()}, {"passphrase", "wrong-pass"}});
    EXPECT_EQ(wrong.body, "解密失败：口令错误或文件已损坏/被篡改");
    auto empty = env.call("backup_restore", json{{"srcPath", sealed.string()}, {"passphrase", ""}});
    EXPECT_EQ(empty.body, "这是一份加密备份，请填写导出时设置的口令");
    EXPECT_FALSE(fs::exists(db.string() + ".restore-tmp"));
    EXPECT_FALSE(fs::exists(db.string() + ".restore"));

    // A damaged copy and one from a newer program.
    fs::path newer = env.root() / "newer.db";
    fs::copy_file(plain, newer);
    {
        auto c = tdl::store::Conn::open(newer.string());
        const int next = tdl::store::kMigrationCount + 1;
        ASSERT_TRUE(c->exec("INSERT INTO _schema_migrations (version, name, applied_at) VALUES (" +
                            std::to_string(next) + ", 'x', '')")
                        .ok());
    }
    EXPECT_EQ(env.call("backup_restore", json{{"srcPath", newer.string()}, {"passphrase", ""}}).body,
              "备份来自更新版本的程序（结构版本 " + std::to_string(tdl::store::kMigrationCount + 1) + "，本机 " +
                  std::to_string(tdl::store::kMigrationCount) + "），请升级后再恢复");
    fs::path text = env.root() / "text.db";
    std::ofstream(text) << "not a database at all, just some text that is long enough";
    EXPECT_FALSE(env.call("backup_restore", json{{"srcPath", text.string()}, {"passphrase", ""}}).ok);
    EXPECT_FALSE(fs::exists(db.string() + ".restore-tmp"));

    auto ok = env.call("backup_restore", json{{"srcPath", sealed.string()}, {"passphrase", "backup-pass"}});
    ASSERT_TRUE(ok.ok) << ok.body;
    EXPECT_EQ(json::parse(ok.body), db.string() + ".restore");
    EXPECT_EQ(env.call("backup_has_pending").body, "true");
    EXPECT_EQ(q(db.string() + ".restore", "SELECT COUNT(*) FROM tender_project WHERE uuid='ext-1'"), 1);
}

TEST(PkgBackup, RestartAppliesStagedRestore) {
    vorla_test::CommandEnv env;
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.value()->exec("INSERT INTO tender_project (name, uuid) VALUES ('旧', 'old-1')").ok());
    }
    const fs::path copy = env.root() / "c.db";
    ASSERT_TRUE(env.call("backup_export", json{{"savePath", copy.string()}, {"passphrase", ""}}).ok);
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.value()->exec("DELETE FROM tender_project").ok());
    }
    ASSERT_TRUE(env.call("backup_restore", json{{"srcPath", copy.string()}, {"passphrase", ""}}).ok);
    // A start of the program on this data folder swaps the staged file in.
    auto r = env.cli("backup_has_pending");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("false"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(env.db_path().string() + ".restore"));
    EXPECT_EQ(q(env.db_path(), "SELECT COUNT(*) FROM tender_project"), 1);
}

// A plain copy of the store file as it lies in the data folder (write-ahead-log
// mode) restored through vorla-cli: the check of the copy makes SQLite's "-wal"
// and "-shm" beside the work copy, and they are gone afterwards, and so are
// ones an earlier run left (at the next start). The staged copy is whole and
// the next start applies it.
TEST(PkgBackup, PlainCopyOfAStoreInLogModeLeavesNoWorkFiles) {
    vorla_test::CommandEnv env;
    const fs::path db = env.db_path();
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.value()->exec("INSERT INTO tender_project (name, uuid) VALUES ('日志模式', 'wal-1')").ok());
        ASSERT_TRUE(g.value()->exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
    }
    ASSERT_EQ(env.one("PRAGMA journal_mode"), "wal");
    const fs::path copy = env.root() / "copied.db";
    fs::copy_file(db, copy);
    auto work_files = [&] {
        std::set<std::string> out;
        for (const auto& n : names_in(env.data_dir()))
            if (n.find(".restore-tmp") != std::string::npos) out.insert(n);
        return out;
    };
    auto r = env.cli("backup_restore", json{{"srcPath", copy.string()}, {"passphrase", ""}}.dump());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(work_files(), std::set<std::string>{});
    EXPECT_TRUE(fs::exists(db.string() + ".restore"));
    EXPECT_EQ(q(db.string() + ".restore", "SELECT COUNT(*) FROM tender_project WHERE uuid='wal-1'"), 1);

    // Files an earlier run left behind go at the next start, which applies the restore.
    std::ofstream(db.string() + ".restore-tmp-wal") << "left behind";
    std::ofstream(db.string() + ".restore-tmp-shm") << "left behind";
    auto next = env.cli("backup_has_pending");
    ASSERT_EQ(next.code, 0) << next.err;
    EXPECT_NE(next.out.find("false"), std::string::npos) << next.out;
    EXPECT_EQ(work_files(), std::set<std::string>{});
    auto c = tdl::store::Conn::open(db.string());
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->query_text("PRAGMA integrity_check").value().value_or(""), "ok");
    EXPECT_EQ(c->query_i64("SELECT COUNT(*) FROM tender_project WHERE uuid='wal-1'").value().value_or(0), 1);
}

// A writer killed at any moment leaves the old file or the whole new one, and nothing else.
TEST(PkgBackup, KilledExportLeavesOldOrWhole) {
    vorla_test::TempHome home;
    fs::path dir = home.root() / "target";
    fs::create_directories(dir);
    fs::path big = home.root() / "big.bin";
    {
        std::ofstream f(big, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int i = 0; i < 24; ++i) {
            for (auto& ch : block) ch = static_cast<char>(rand());
            f << block;
        }
    }
    fs::path target = dir / "p.vorlaproj";
    tdl::store::pkg::Manifest m;
    m.pkg_type = "project";
    m.entity_counts = {{"tender_project", 1}};
    tdl::store::pkg::AttachmentMap att;
    std::string name = tdl::store::pkg::add_file_attachment(att, big.string());
    m.asset_count = 1;
    ASSERT_TRUE(tdl::store::pkg::export_::write_package(target, m, "{}", att, "").ok());
    std::string original;
    {
        std::ifstream in(target, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto before = names_in(dir);
    for (int delay_ms : {0, 5, 20, 60, 150, 400}) {
        pid_t pid = fork();
        if (pid == 0) {
            auto r = tdl::store::pkg::export_::write_package(target, m, "{\"x\":1}", att, "sealing-pass");
            _exit(r.ok() ? 0 : 1);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_EQ(names_in(dir), before) << delay_ms;
        std::ifstream in(target, std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(in)), {});
        if (now != original) {
            auto pkg = tdl::store::pkg::import::open_package(target);
            ASSERT_TRUE(pkg.ok()) << pkg.error();
            original = now;
        }
    }
}

// An import killed after its commit is finished by the next start; staging
// that no committed import names is removed.
TEST(PkgBackup, StartUpFinishesCommittedMoves) {
    vorla_test::CommandEnv env;
    const fs::path data = env.data_dir();
    const fs::path staged = data / ".staging" / "committed-1";
    const fs::path abandoned = data / ".staging" / "abandoned-1";
    fs::create_directories(staged);
    fs::create_directories(abandoned);
    std::ofstream(staged / "a.pdf") << "A";
    std::ofstream(abandoned / "b.pdf") << "B";
    const fs::path dest = data / "files" / "7";
    json rec{{"staging", staged.string()}, {"dest", dest.string()}, {"names", {"a.pdf"}}};
    {
        auto g = env.db().conn();
        auto st = g.value()->prepare("INSERT INTO setting (key, value) VALUES ('pkg.staging.committed-1', ?)").value();
        st.bind(1, rec.dump());
        ASSERT_TRUE(st.run().ok());
        tdl::store::pkg::import::recover_staging(g.value().get(), data);
        EXPECT_EQ(g.value()->query_i64("SELECT COUNT(*) FROM setting WHERE key LIKE 'pkg.staging.%'").value().value_or(-1), 0);
    }
    EXPECT_TRUE(fs::exists(dest / "a.pdf"));
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(abandoned));
}

// A backup is put in place whole and opened at the next start, so its schema
// must be the program's own: a trigger planted in it would run on every write.
TEST(PkgBackup, RestoreRefusesSchemaObjectsThatAreNotOurs) {
    vorla_test::CommandEnv env;
    const fs::path db = env.db_path();
    const fs::path plain = env.root() / "base.db";
    ASSERT_TRUE(env.call("backup_export", json{{"savePath", plain.string()}, {"passphrase", ""}}).ok);

    struct Case {
        const char* name;
        const char* sql;      // applied to a copy of the backup; empty: none
        const char* refused;  // the object named in the refusal; empty: staged
    };
    const Case cases[] = {
        {"unchanged", "", ""},
        {"trigger that empties projects",
         "CREATE TRIGGER wipe_others AFTER INSERT ON tender_project BEGIN "
         "DELETE FROM tender_project WHERE id <> NEW.id; END;",
         "触发器 wipe_others"},
        {"our trigger name with another body",
         "DROP TRIGGER kb_chunk_fts_ai; CREATE TRIGGER kb_chunk_fts_ai AFTER INSERT ON kb_chunk BEGIN "
         "DELETE FROM company_profile; END;",
         "触发器 kb_chunk_fts_ai"},
        {"view", "CREATE VIEW v_all AS SELECT * FROM setting;", "视图 v_all"},
        {"table", "CREATE TABLE stash (x TEXT);", "表 stash"},
        {"index", "CREATE INDEX idx_planted ON tender_project(name);", "索引 idx_planted"},
        // Objects written straight into the schema table under names SQLite
        // keeps for itself: only its own tables and automatic indexes are skipped.
        {"trigger named like SQLite's own",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) VALUES "
         "('trigger', 'sqlite_evil', 'tender_project', 0, 'CREATE TRIGGER sqlite_evil AFTER INSERT ON tender_project "
         "BEGIN DELETE FROM tender_project WHERE id <> NEW.id; END');",
         "触发器 sqlite_evil"},
        {"view named like SQLite's own",
         "PRAGMA writable_schema=ON; INSERT INTO sqlite_master(type, name, tbl_name, rootpage, sql) VALUES "
         "('view', 'sqlite_v', 'sqlite_v', 0, 'CREATE VIEW sqlite_v AS SELECT * FROM setting');",
         "视图 sqlite_v"},
        {"trigger loading an extension",
         "CREATE TRIGGER setting_ext AFTER INSERT ON setting BEGIN SELECT load_extension('/nonexistent/x'); END;",
         "触发器 setting_ext"},
        {"column gaining a check",
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'name       TEXT NOT NULL,', "
         "'name       TEXT NOT NULL CHECK(name=''never''),') WHERE name = 'tender_project';",
         "表 tender_project 的列 name"},
        {"column with another default",
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'DEFAULT ''active''', "
         "'DEFAULT ''archived''') WHERE name = 'tender_project';",
         "表 tender_project 的列 status"},
        {"generated column added",
         "ALTER TABLE setting ADD COLUMN planted TEXT GENERATED ALWAYS AS (upper(key)) VIRTUAL;",
         "表 setting 的列 planted"},
        {"table constraint added",
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || "
         "', CHECK(id < 0))' WHERE name = 'tender_project';",
         "表 tender_project 的表约束"},
        {"column dropped", "DROP INDEX idx_project_deadline; ALTER TABLE tender_project DROP COLUMN deadline;",
         "表 tender_project 缺少列 deadline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = env.root() / "candidate.db";
        fs::remove(copy);
        fs::copy_file(plain, copy);
        if (*c.sql) {
            auto conn = tdl::store::Conn::open(copy.string());
            ASSERT_TRUE(conn.ok());
            ASSERT_TRUE(conn->exec(c.sql).ok());
        }
        fs::remove(db.string() + ".restore");
        auto r = env.call("backup_restore", json{{"srcPath", copy.string()}, {"passphrase", ""}});
        if (!*c.refused) {
            EXPECT_TRUE(r.ok) << r.body;
            EXPECT_TRUE(fs::exists(db.string() + ".restore"));
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.body.find(c.refused), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("已拒绝恢复"), std::string::npos) << r.body;
        EXPECT_FALSE(fs::exists(db.string() + ".restore"));
        EXPECT_FALSE(fs::exists(db.string() + ".restore-tmp"));
    }

    // The same planted trigger inside a sealed backup is refused as well.
    {
        auto conn = tdl::store::Conn::open(db.string());
        ASSERT_TRUE(conn->exec("CREATE TRIGGER wipe_sealed AFTER INSERT ON setting BEGIN DELETE FROM setting; END;").ok());
    }
    const fs::path sealed = env.root() / "sealed.db";
    ASSERT_TRUE(env.call("backup_export", json{{"savePath", sealed.string()}, {"passphrase", "pw-123456"}}).ok);
    {
        auto conn = tdl::store::Conn::open(db.string());
        ASSERT_TRUE(conn->exec("DROP TRIGGER wipe_sealed").ok());
    }
    auto s = env.call("backup_restore", json{{"srcPath", sealed.string()}, {"passphrase", "pw-123456"}});
    EXPECT_NE(s.body.find("触发器 wipe_sealed"), std::string::npos) << s.body;
    EXPECT_FALSE(fs::exists(db.string() + ".restore"));

    // An older store lacks objects of later versions: that is no reason to refuse.
    const fs::path older = env.root() / "older.db";
    {
        auto conn = tdl::store::Conn::open(older.string());
        ASSERT_TRUE(tdl::store::run_migrations(*conn, 12).ok());
    }
    auto o = env.call("backup_restore", json{{"srcPath", older.string()}, {"passphrase", ""}});
    EXPECT_TRUE(o.ok) << o.body;
    EXPECT_EQ(q(db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check='ok'"), 1);
}

// A backup taken before the full-text update trigger followed only the text
// carries that trigger's older wording: it is ours, and the start after the
// restore brings it to the current one.
TEST(PkgBackup, RestoreTakesTheOlderFullTextTriggerAndTheNextStartReplacesIt) {
    vorla_test::CommandEnv env;
    const fs::path db = env.db_path();
    const fs::path older = env.root() / "v26.db";
    {
        auto conn = tdl::store::Conn::open(older.string());
        ASSERT_TRUE(tdl::store::run_migrations(*conn, 26).ok());
        ASSERT_TRUE(conn->exec("INSERT INTO kb_doc(name) VALUES ('d');"
                               "INSERT INTO kb_chunk(doc_id, content) VALUES (1, '施工组织设计方案');")
                        .ok());
    }
    auto r = env.call("backup_restore", json{{"srcPath", older.string()}, {"passphrase", ""}});
    ASSERT_TRUE(r.ok) << r.body;
    ASSERT_TRUE(fs::exists(db.string() + ".restore"));
    // A start of the program on this data folder swaps it in and migrates it.
    auto started = env.cli("backup_has_pending");
    ASSERT_EQ(started.code, 0) << started.err;
    EXPECT_FALSE(fs::exists(db.string() + ".restore"));
    auto opened = tdl::store::Conn::open(db.string());
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto trigger = opened->query_text("SELECT sql FROM sqlite_master WHERE name='kb_chunk_fts_au'");
    ASSERT_TRUE(trigger.ok() && *trigger);
    EXPECT_NE((*trigger)->find("AFTER UPDATE OF id, content, section_path ON kb_chunk"), std::string::npos) << **trigger;
    EXPECT_EQ(opened->query_i64("SELECT COUNT(*) FROM kb_chunk_fts WHERE kb_chunk_fts MATCH '组织设计'")->value_or(0), 1);
}
