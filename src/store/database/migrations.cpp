#include "store/database/migrations.hpp"

#include "base/causes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include <sqlite3.h>

#include "base/logs.hpp"
#include "store/database/backup.hpp"
#include "store/database/mod.hpp"
#include "util/time.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store {

namespace {

// Rows given a uuid per transaction by the back-fill.
constexpr size_t kBackfillBatch = 10000;

size_t count_occurrences(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + needle.size())) ++n;
    return n;
}

}  // namespace

// The default of deviation.result changes from 'none' to 'pending' by editing the
// stored table definition: no rebuild, no row moved. Runs inside the migration's
// transaction; the text must occur exactly once and the schema must check out
// before the transaction may commit.
Status rewrite_deviation_default(Conn& c) {
    static const std::string kOld = "DEFAULT 'none'";
    VORLA_TRY(auto def, c.query_text("SELECT sql FROM sqlite_master WHERE type='table' AND name='deviation'"));
    size_t hits = def ? count_occurrences(*def, kOld) : 0;
    if (hits > 1)
        return err("deviation 表定义中 \"DEFAULT 'none'\" 出现 " + std::to_string(hits) + " 次，拒绝改写");
    if (hits == 1) {
        DefensiveOff guard(c.raw());
        VORLA_CHECK(c.exec("PRAGMA writable_schema = ON;"));
        auto st = c.exec(
            "UPDATE sqlite_master SET sql = replace(sql, 'DEFAULT ''none''', 'DEFAULT ''pending''') "
            "WHERE type = 'table' AND name = 'deviation' AND instr(sql, 'DEFAULT ''none''') > 0;");
        int changed = c.changes();
        auto reset = c.exec("PRAGMA writable_schema = RESET;");
        VORLA_CHECK(st);
        VORLA_CHECK(reset);
        if (changed != 1) return err("deviation 表定义改写了 " + std::to_string(changed) + " 行");
    }
    VORLA_CHECK(c.exec("CREATE TABLE IF NOT EXISTS __w24_schema_bump (x INTEGER);"
                       "DROP TABLE IF EXISTS __w24_schema_bump;"));
    VORLA_TRY(Stmt check, c.prepare("PRAGMA integrity_check"));
    VORLA_TRY(bool has_row, check.step());
    std::string verdict = has_row ? check.text_opt(0).value_or("") : std::string();
    if (verdict != "ok") return err("改写后完整性检查未通过: " + verdict);
    return {};
}

Result<int64_t> schema_version(Conn& c) {
    auto cnt = c.query_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='_schema_migrations'");
    if (!cnt.ok()) return err("读迁移记录表状态失败: " + cnt.error());
    if (cnt->value_or(0) == 0) return int64_t{0};
    auto v = c.query_i64("SELECT COALESCE(MAX(version), 0) FROM _schema_migrations");
    if (!v.ok()) return err("读迁移版本失败: " + v.error());
    return v->value_or(0);
}

Status run_migrations(Conn& c, int up_to) {
    if (auto s = c.exec(kPragmas); !s.ok()) return err("设置 PRAGMA 失败: " + s.error());
    if (auto s = c.exec("CREATE TABLE IF NOT EXISTS _schema_migrations (version INTEGER PRIMARY KEY, "
                        "name TEXT NOT NULL, applied_at TEXT NOT NULL);");
        !s.ok())
        return err("建迁移记录表失败: " + s.error());
    auto cur = c.query_i64("SELECT COALESCE(MAX(version), 0) FROM _schema_migrations");
    if (!cur.ok()) return err("读迁移版本失败: " + cur.error());
    const int64_t current = cur->value_or(0);

    for (const Migration& m : migrations()) {
        if (m.version <= current || m.version > up_to) continue;
        // The write lock is taken before the version is read again: another
        // process starting on the same folder at the same moment may have
        // applied this migration since the first read, and running it twice
        // would fail on its bookkeeping row and block the store.
        VORLA_TRY(Tx tx, Tx::begin(c, "BEGIN IMMEDIATE"));
        auto now_at = c.query_i64("SELECT COALESCE(MAX(version), 0) FROM _schema_migrations");
        if (!now_at.ok()) return err("读迁移版本失败: " + now_at.error());
        if (now_at->value_or(0) >= m.version) {
            VORLA_CHECK(tx.commit());
            continue;
        }
        Status body = m.step ? m.step(c) : c.exec(m.sql);
        if (!body.ok())
            return err("迁移 " + std::string(m.name) + " (v" + std::to_string(m.version) + ") 执行失败: " +
                       body.error());
        VORLA_TRY(Stmt ins, c.prepare("INSERT INTO _schema_migrations(version, name, applied_at) VALUES (?1, ?2, ?3)"));
        ins.bind_all(m.version, m.name, util::now_rfc3339());
        VORLA_CHECK(ins.run());
        VORLA_CHECK(tx.commit());
    }
    return {};
}

Status backfill_uuids(Conn& c) {
    for (const char* table : kUuidTables) {
        const std::string t = table;
        // Answered from the schema already read, without a statement; a table not
        // found there (or a view) is asked the slow way.
        bool has_uuid = sqlite3_table_column_metadata(c.raw(), "main", table, "uuid", nullptr, nullptr, nullptr,
                                                      nullptr, nullptr) == SQLITE_OK;
        if (!has_uuid) {
            VORLA_TRY(Stmt info, c.prepare("PRAGMA table_info(" + t + ")"));
            while (true) {
                VORLA_TRY(bool row, info.step());
                if (!row) break;
                if (info.text_opt(1).value_or("") == "uuid") has_uuid = true;
            }
        }
        if (!has_uuid) continue;

        std::vector<int64_t> ids;
        {
            auto q = c.prepare("SELECT id FROM " + t + " WHERE uuid IS NULL OR uuid = ''");
            if (!q.ok()) return err("准备回填查询失败(" + t + "): " + q.error());
            bool first = true;
            while (true) {
                auto row = q->step();
                if (!row.ok()) {
                    if (first) return err("查询待回填行失败(" + t + "): " + row.error());
                    return row.take_err();
                }
                first = false;
                if (!*row) break;
                VORLA_TRY(int64_t id, q->i64(0));
                ids.push_back(id);
            }
        }
        // One statement and one commit per batch: a commit of its own for each
        // row synced the log once per row (100,000 knowledge chunks took a
        // minute and a half). A failure rolls back its batch only; those rows
        // are filled at the next start.
        for (size_t from = 0; from < ids.size(); from += kBackfillBatch) {
            const size_t to = std::min(ids.size(), from + kBackfillBatch);
            VORLA_TRY(Tx tx, Tx::begin(c));
            auto up = c.prepare("UPDATE " + t + " SET uuid = ?1 WHERE id = ?2");
            for (size_t k = from; k < to; ++k) {
                Status s = up.ok() ? Status() : Status(err(up.error()));
                if (s.ok()) {
                    up->reset();
                    s = up->bind_all(util::uuid_v7(), ids[k]).run();
                }
                if (!s.ok()) return err("回填 uuid 失败(" + t + " id=" + std::to_string(ids[k]) + "): " + s.error());
            }
            VORLA_CHECK(tx.commit());
        }
    }
    return {};
}

namespace {

// A new store is made whole (every migration applied) under a name of this
// process's own and only then linked into place, so no start ever opens the
// store while it is an empty file. SQLite takes an empty database file for one without a log and deletes
// the log it finds beside it, with the commits another start has just made
// there: eight starts on a fresh folder at once lost projects and left indexes
// missing rows that way.
Status create_store_file(const fs::path& db) {
    fs::path part = db;
    part += "." + std::to_string(::getpid()) + ".new";
    auto remove_part = [&part] {
        std::error_code ignore;
        for (const char* side : {"", "-wal", "-shm", "-journal"}) {
            fs::path f = part;
            f += side;
            fs::remove(f, ignore);
        }
    };
    remove_part();
    // The store holds private data: the file is the owner's alone, whatever the
    // umask (SQLite gives its journal files the same mode).
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return err("新建本地库失败: " + std::string(std::strerror(errno)));
    ::close(fd);
    {
        auto opened = Conn::open(part.string());
        if (!opened.ok()) {
            remove_part();
            return err("新建本地库失败: " + opened.error());
        }
        // The store is brought to the current schema before anyone else can
        // see it: a start that finds a store part-way through its first
        // migrations would take it for an old one and copy it before upgrading.
        // Closing the only connection folds the log back into the file.
        Conn& c = *opened;
        Status s = c.exec(kPragmas);
        if (s.ok()) s = run_migrations(c);
        if (s.ok()) s = backfill_uuids(c);
        if (s.ok()) s = ensure_store_additions(c);
        if (!s.ok()) {
            remove_part();
            return err("新建本地库失败: " + s.error());
        }
    }
    int rc = ::link(part.c_str(), db.c_str());
    int link_errno = errno;
    std::error_code ec;
    if (rc != 0 && link_errno != EEXIST && !fs::exists(db, ec)) {
        // A file system without hard links: a plain rename, which another start
        // can only race in the same instant.
        fs::rename(part, db, ec);
        if (ec) {
            remove_part();
            return err("新建本地库失败: " + ec.message());
        }
    }
    // EEXIST: another start made the store first; its file is the one used.
    remove_part();
    return {};
}

Result<Conn> open_and_migrate_once(const fs::path& db) {
    std::error_code ec;
    const bool existed = fs::exists(db, ec);
    if (!existed) VORLA_CHECK(create_store_file(db));

    auto opened = Conn::open(db.string());
    if (!opened.ok()) return err("打开本地库失败: " + opened.error());
    Conn c = std::move(opened).value();
    if (auto s = c.exec(kPragmas); !s.ok()) return err("设置 PRAGMA 失败: " + s.error());

    if (existed) {
        VORLA_TRY(int64_t found, schema_version(c));
        // A file without any schema holds nothing to protect (an empty file an
        // earlier start left behind).
        auto objects = c.query_i64("SELECT COUNT(*) FROM sqlite_master");
        if (!objects.ok()) return err("读迁移记录表状态失败: " + objects.error());
        if (found < kMigrationCount && objects->value_or(0) > 0) VORLA_CHECK(backup::premigrate_backup(c, db, found));
    }
    VORLA_CHECK(run_migrations(c));
    VORLA_CHECK(backfill_uuids(c));
    if (auto s = ensure_store_additions(c); !s.ok()) return err("补建索引失败: " + s.error());
    return c;
}

// SQLite's own texts for a lock another connection holds ("database is
// locked", "database table is locked", "database schema is locked").
bool is_busy_failure(const std::string& message) { return message.find("is locked") != std::string::npos; }

}  // namespace

Result<Conn> open_and_migrate_at(const fs::path& db) {
    // A store that another process is busy writing is not a damaged one: each
    // statement already waits for its lock, and should the whole opening still
    // lose the race it is tried again for a while before the store is blocked.
    constexpr int kAttempts = 6;
    for (int attempt = 1;; ++attempt) {
        auto opened = open_and_migrate_once(db);
        if (!opened.ok()) {
            // SQLite's "cannot open" reads as a missing folder; a read-only disk
            // or a folder without write rights is named as what it is.
            const std::string why = lib::unwritable_folder_cause(db.parent_path().empty() ? fs::path(".") : db.parent_path());
            if (!why.empty()) return err("数据目录 " + why + "，本地数据库需要写入才能打开。请让该磁盘或文件夹可写后重试");
        }
        if (opened.ok() || attempt == kAttempts || !is_busy_failure(opened.error())) return opened;
        lib::boot_log("本地库正被其他进程占用，稍后重试打开（第 " + std::to_string(attempt) + " 次）: " + opened.error());
        std::this_thread::sleep_for(std::chrono::milliseconds(250 * attempt));
    }
}

Result<Conn> open_and_migrate() {
    VORLA_TRY(fs::path db, db_path());
    return open_and_migrate_at(db);
}

namespace {

std::atomic<detail::RenameFn> g_rename{nullptr};

void move_file(const fs::path& from, const fs::path& to, std::error_code& ec) {
    if (auto fn = g_rename.load()) return fn(from, to, ec);
    fs::rename(from, to, ec);
}

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// Moves `from` to `to` only while no file has that name: a hard link and an
// unlink, since a rename replaces what it finds. A file system without hard
// links gets a rename after a check. Fails with file_exists when taken.
bool name_taken(const fs::path& p) {
    std::error_code probe;
    return fs::exists(fs::symlink_status(p, probe));
}

void move_no_replace(const fs::path& from, const fs::path& to, std::error_code& ec) {
    ec.clear();
    if (g_rename.load()) {
        if (name_taken(to)) ec = std::make_error_code(std::errc::file_exists);
        if (!ec) move_file(from, to, ec);
        return;
    }
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) {
            ec = std::error_code(errno, std::generic_category());
            ::unlink(to.c_str());
        }
        return;
    }
    const int e = errno;
    if (e == EEXIST) {
        ec = std::make_error_code(std::errc::file_exists);
        return;
    }
    if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != EXDEV && e != EMLINK) {
        ec = std::error_code(e, std::generic_category());
        return;
    }
    if (name_taken(to)) {
        ec = std::make_error_code(std::errc::file_exists);
        return;
    }
    fs::rename(from, to, ec);
}

// Archives the database a restore replaces as "<db>.bak-<stamp>", or with
// "-2", "-3", … behind the stamp when an archive of the same second (two
// restores applied within one) holds the name: an archive is never replaced.
std::optional<fs::path> archive_database(const fs::path& db, std::error_code& ec) {
    const std::string stamp = util::utc_stamp_now();
    for (int n = 1; n <= 1000; ++n) {
        fs::path b = with_suffix(db, ".bak-" + stamp + (n == 1 ? std::string() : "-" + std::to_string(n)));
        if (name_taken(with_suffix(b, "-wal")) || name_taken(with_suffix(b, "-shm"))) continue;
        move_no_replace(db, b, ec);
        if (ec == std::errc::file_exists) continue;
        if (ec) return std::nullopt;
        return b;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

}  // namespace

void detail::set_restore_rename_for_test(RenameFn fn) { g_rename.store(fn); }

RestoreOutcome apply_pending_restore_at(const fs::path& db) {
    RestoreOutcome out;
    const fs::path restore = with_suffix(db, ".restore");
    std::error_code ec;
    if (!fs::exists(restore, ec)) return out;

    auto fail = [](const std::string& cause) { lib::boot_log("应用待恢复备份失败（保留现库）: " + cause); };

    std::optional<fs::path> bak;
    if (fs::exists(db, ec)) {
        bak = archive_database(db, ec);
        if (!bak) {
            fail("归档旧库失败: " + ec.message());
            return out;
        }
    }
    // The log files belong to the archived database: keep them with it, so the
    // archive still holds every committed change. Stale ones are removed.
    for (const char* sfx : {"-wal", "-shm"}) {
        fs::path side = with_suffix(db, sfx);
        if (!fs::exists(side, ec)) continue;
        if (bak) {
            move_no_replace(side, with_suffix(*bak, sfx), ec);
            if (!ec) continue;
        }
        fs::remove(side, ec);
    }

    move_file(restore, db, ec);
    if (ec) {
        const std::string cause = "换入恢复库失败: " + ec.message();
        if (!bak) {
            fail(cause);
            return out;
        }
        // Put the old database back: opening must never create an empty
        // database in place of the user's data.
        std::error_code back_ec;
        move_file(*bak, db, back_ec);
        if (!back_ec) {
            for (const char* sfx : {"-wal", "-shm"}) {
                std::error_code side_ec;
                if (fs::exists(with_suffix(*bak, sfx), side_ec)) move_file(with_suffix(*bak, sfx), with_suffix(db, sfx), side_ec);
            }
            fail(cause);
            return out;
        }
        out.blocking = cause + "；放回旧库也失败: " + back_ec.message() + "。旧库已归档为 " + bak->string() +
                       "，待恢复备份仍在 " + restore.string();
        fail(*out.blocking);
        return out;
    }
    out.applied = true;
    lib::boot_log("已应用待恢复备份，旧库已归档为 .bak-*");
    return out;
}

RestoreOutcome apply_pending_restore() {
    auto db = db_path();
    if (!db.ok()) return {};
    return apply_pending_restore_at(*db);
}

}  // namespace telka_desktop_lib::store
