// The data folder, the database file and the one shared database handle.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/app_dir.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"


namespace telka_desktop_lib::store {

namespace fs = std::filesystem;

// The data folder joined with "vorla.db" ("vorla-dev.db" under the development identifier).
Result<fs::path> db_path();

// The blocked-state record.
struct StoreFatal {
    std::string message;
    std::string db_path;
    std::string data_dir;
    std::vector<std::string> backups;  // file names, newest first
};

std::optional<StoreFatal> fatal_state();
// Written once by start-up; later calls are ignored.
void set_fatal_state(StoreFatal f);

inline constexpr const char* kBlockedPrefix = "本地数据库不可用，已阻止读写以免数据丢失：";
inline constexpr const char* kPoisonedLock = "本地库加锁失败: poisoned lock: another task failed inside";

// One connection shared by every thread, serialised by its mutex. A holder that
// leaves by an exception marks it poisoned for the rest of the run.
struct SharedConn {
    Conn conn;
    std::mutex mu;
    bool poisoned = false;
};

// The locked connection; releases the lock when it goes out of scope.
class ConnGuard {
public:
    ConnGuard(std::shared_ptr<SharedConn> s, std::unique_lock<std::mutex> lk);
    ConnGuard(ConnGuard&&) noexcept = default;
    ConnGuard& operator=(ConnGuard&&) noexcept = default;
    ~ConnGuard();

    Conn& operator*() { return s_->conn; }
    Conn* operator->() { return &s_->conn; }
    Conn& get() { return s_->conn; }

private:
    std::shared_ptr<SharedConn> s_;
    std::unique_lock<std::mutex> lk_;
    int uncaught_ = 0;
};

class AppDb {
public:
    AppDb(std::optional<fs::path> path, Conn conn);

    const std::optional<fs::path>& path() const { return path_; }

    // The blocked test comes first, then the lock.
    Result<ConnGuard> conn() const;
    // Without waiting and without the blocked test (the call-log sink uses it).
    std::optional<ConnGuard> try_conn() const;

    std::shared_ptr<SharedConn> shared() const { return shared_; }

private:
    std::optional<fs::path> path_;
    std::shared_ptr<SharedConn> shared_;
};

// The pragma batch every business connection runs. The busy timeout comes
// first: switching to the write-ahead log takes a lock, and without the
// timeout already set a second process opening the folder while another
// writes would be refused at once instead of waiting its turn.
inline constexpr const char* kPragmas =
    "PRAGMA busy_timeout=5000; PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;";

// A private connection on the same file for long read-heavy jobs. Blocked: the
// refusal text; in-memory handle: nullopt (work under AppDb::conn instead).
Result<std::optional<Conn>> open_conn(const AppDb& db);

// Opens a file as a business connection (flags and pragmas), without migrations.
Result<Conn> open_business_file(const fs::path& p);

}  // namespace telka_desktop_lib::store
