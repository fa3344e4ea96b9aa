#include "store/backup/restore.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "store/backup/schema_check.hpp"
#include "store/database/migrations.hpp"
#include "store/kb/maint.hpp"
#include "store/pkg/crypto.hpp"
#include "util/atomic_file.hpp"

namespace telka_desktop_lib::store::backup {

namespace {

constexpr const char* kSnapshotMark = ".snapshot-";

std::string os_error(int e) { return std::strerror(e); }

fs::path canonical_or_self(const fs::path& p) {
    std::error_code ec;
    auto parent = fs::weakly_canonical(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec);
    if (ec) return p;
    return parent / p.filename();
}

std::string random_tag() {
    std::random_device rd;
    char b[17];
    std::snprintf(b, sizeof b, "%08x%08x", rd(), rd());
    return b;
}

// Copies the live database page by page into `dest` through the online backup.
// The copy is synced once at the end when `durable` (it becomes the backup
// itself); a scratch copy that is sealed and then removed is never synced.
Status snapshot_to(Conn& c, const fs::path& dest, bool durable) {
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(dest.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string e = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
        sqlite3_close(out);
        return err("备份拷贝失败: " + e);
    }
    sqlite3_exec(out, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(out, "main", c.raw(), "main");
    if (!b) {
        std::string e = sqlite3_errmsg(out);
        sqlite3_close(out);
        return err("备份拷贝失败: " + e);
    }
    rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    std::string e = rc == SQLITE_DONE ? "" : sqlite3_errmsg(out);
    if (rc == SQLITE_DONE) sqlite3_exec(out, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close(out);
    if (rc != SQLITE_DONE) return err("备份拷贝失败: " + e);
    if (!durable) return {};
    int fd = ::open(dest.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err("备份拷贝失败: " + os_error(errno));
    const int synced = ::fsync(fd);
    const int e2 = errno;
    ::close(fd);
    if (synced != 0) return err("备份拷贝失败: " + os_error(e2));
    return {};
}

Status copy_file_synced(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return err(os_error(errno));
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return err(os_error(errno));
    std::vector<char> buf(1 << 20);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        auto n = static_cast<std::size_t>(in.gcount());
        std::size_t off = 0;
        while (off < n) {
            ssize_t w = ::write(fd, buf.data() + off, n - off);
            if (w < 0) {
                if (errno == EINTR) continue;
                int e = errno;
                ::close(fd);
                return err(os_error(e));
            }
            off += static_cast<std::size_t>(w);
        }
    }
    if (in.bad()) {
        ::close(fd);
        return err("read failed");
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return err(os_error(e));
    }
    ::close(fd);
    return {};
}

// Another file system: the bytes go through an unnamed file in the target's
// folder that replaces the target whole.
Status copy_into_place(const fs::path& from, const fs::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return err("备份拷贝失败: " + os_error(errno));
    auto out = util::AtomicFile::create(to, 0600);
    if (!out.ok()) {
        ::close(in);
        return err("备份拷贝失败: " + out.error());
    }
    std::vector<char> buf(1 << 20);
    while (true) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(in);
            return err("备份拷贝失败: " + os_error(e));
        }
        if (n == 0) break;
        if (auto w = out->write(std::string_view(buf.data(), static_cast<size_t>(n))); !w.ok()) {
            ::close(in);
            return err("备份拷贝失败: " + w.error());
        }
    }
    ::close(in);
    if (auto cm = out->commit(); !cm.ok()) return err("备份拷贝失败: " + cm.error());
    return {};
}

}  // namespace

Result<uint64_t> export_backup(Conn& c, const fs::path& db, const fs::path& target, std::string_view passphrase) {
    // Never over the live database or its companions.
    const fs::path t = canonical_or_self(target);
    const fs::path d = canonical_or_self(db);
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".restore", ".restore-tmp"})
        if (t == fs::path(d.string() + suffix)) return err("整库备份导出不能覆盖正在使用的数据库文件：" + target.string());
    if (!passphrase.empty()) VORLA_CHECK(pkg::crypto::check_passphrase(passphrase));
    if (passphrase.empty()) {
        // SQLite writes the copy by path, so it goes to a work file beside the
        // database (start-up removes one a kill left) and is renamed over the
        // target: the target's folder never holds a half-written copy.
        fs::path snap = fs::path(db.string() + kSnapshotMark + random_tag());
        Status s = snapshot_to(c, snap, true);
        if (s.ok()) {
            ::chmod(snap.c_str(), 0600);
            if (::rename(snap.c_str(), target.c_str()) == 0)
                (void)util::fsync_dir(target.parent_path().empty() ? fs::path(".") : target.parent_path());
            else if (errno == EXDEV)
                s = copy_into_place(snap, target);
            else
                s = err("备份拷贝失败: " + os_error(errno));
        }
        std::error_code ec;
        fs::remove(snap, ec);
        if (!s.ok()) return err(s.error());
    } else {
        fs::path snap = fs::path(db.string() + kSnapshotMark + random_tag());
        Status s = snapshot_to(c, snap, false);
        if (s.ok()) s = pkg::crypto::seal_backup_stream(snap, target, passphrase);
        std::error_code ec;
        fs::remove(snap, ec);
        if (!s.ok()) return err(s.error());
    }
    std::error_code ec;
    auto n = fs::file_size(target, ec);
    return ec ? uint64_t{0} : static_cast<uint64_t>(n);
}

bool is_sealed_backup(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char m[4];
    if (!in.read(m, 4)) return false;
    return std::memcmp(m, "VBK1", 4) == 0;
}

namespace {

// SQLite's own check passes an index of FTS5 whose records are broken (a bad
// version in its configuration, a garbage structure record): those are FTS5's
// rows, and only FTS5's own check reads them. Restored, such an index refuses
// every later knowledge document. The check is a command row written to the
// table, so it runs on the work copy opened for writing (its schema is known to
// be ours by now) and is rolled back.
Status check_search_index(const fs::path& path) {
    auto opened = Conn::open(path.string(), SQLITE_OPEN_READWRITE);
    if (!opened.ok()) return err("读备份文件结构失败：可能已损坏");
    Conn c = std::move(opened).value();
    (void)c.exec("PRAGMA trusted_schema=OFF;");
    auto has = c.query_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='kb_chunk_fts'");
    if (!has.ok()) return err("读备份文件结构失败：可能已损坏");
    if (has->value_or(0) == 0) return {};
    if (auto st = kb::fts_integrity(c); !st.ok())
        return err("备份文件中的知识库关键词索引 kb_chunk_fts 已损坏（" + st.error() + "），已拒绝恢复");
    return {};
}

}  // namespace

Status validate_backup(const fs::path& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return err("无法打开：不是合法的 SQLite 备份文件");
    }
    Conn view(db);
    (void)view.exec("PRAGMA trusted_schema=OFF;");
    auto check = view.query_text("PRAGMA quick_check");
    if (!check.ok()) return err("读备份文件结构失败：可能已损坏");
    if (!*check || **check != "ok") return err("备份文件已损坏（完整性检查未通过）");
    auto count = view.query_i64("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
                                "('tender_project','bid_document','company_profile','setting')");
    if (!count.ok()) {
        view.close();
        return err("读备份文件结构失败：可能已损坏");
    }
    if (count->value_or(0) < 4) {
        view.close();
        return err("该文件缺少本应用核心业务表，非有效的工作站备份");
    }
    auto v = schema_version(view);
    if (!v.ok()) {
        view.close();
        return err("读备份文件结构失败：可能已损坏");
    }
    if (*v > kMigrationCount) {
        view.close();
        return err("备份来自更新版本的程序（结构版本 " + std::to_string(*v) + "，本机 " +
                   std::to_string(kMigrationCount) + "），请升级后再恢复");
    }
    // The file is put in place as it is and opened at the next start, so
    // anything in its schema runs there: a trigger or view this program does
    // not make would act on every later write, a changed column constraint
    // would refuse them.
    Status ours = check_schema_is_ours(view, *v);
    view.close();
    if (!ours.ok()) return ours;
    return check_search_index(path);
}

namespace {

// The work copy with the log files SQLite makes beside it: the check opens the
// copy, and a copy of a store in write-ahead-log mode gets "-wal" and "-shm"
// there even when opened read-only. A log left from another copy must never
// be read with a new one.
void remove_work_copy(const fs::path& work, bool with_copy) {
    std::error_code ec;
    if (with_copy) fs::remove(work, ec);
    for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(work.string() + side, ec);
}

}  // namespace

Result<fs::path> stage_restore(const fs::path& db, const fs::path& src, std::string_view passphrase) {
    const fs::path staged = db.string() + ".restore";
    const fs::path work = db.string() + ".restore-tmp";
    std::error_code ec;
    remove_work_copy(work, true);
    Status s;
    if (is_sealed_backup(src)) {
        if (passphrase.empty()) return err("这是一份加密备份，请填写导出时设置的口令");
        s = pkg::crypto::open_backup_stream(src, work, passphrase);
    } else {
        s = copy_file_synced(src, work);
        if (!s.ok()) s = err("暂存恢复文件失败: " + s.error());
    }
    if (s.ok()) s = validate_backup(work);
    remove_work_copy(work, !s.ok());
    if (!s.ok()) return err(s.error());
    fs::remove(staged, ec);
    if (::rename(work.c_str(), staged.c_str()) != 0) {
        std::string e = os_error(errno);
        fs::remove(work, ec);
        return err("暂存恢复文件失败: " + e);
    }
    (void)util::fsync_dir(db.parent_path());
    return staged;
}

bool has_pending(const fs::path& db) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(db.string() + ".restore", ec));
}

void remove_leftovers(const fs::path& db) {
    std::error_code ec;
    remove_work_copy(db.string() + ".restore-tmp", true);
    const std::string prefix = db.filename().string() + kSnapshotMark;
    for (const auto& e : fs::directory_iterator(db.parent_path(), ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0) fs::remove(e.path(), ec);
    }
}

}  // namespace telka_desktop_lib::store::backup
