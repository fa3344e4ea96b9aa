#include "store/database/mod.hpp"

#include <cstdlib>
#include <exception>
#include <shared_mutex>

namespace telka_desktop_lib::store {

Result<fs::path> db_path() {
    VORLA_TRY(auto dir, app_data_dir());
    return dir / (app_identifier() == kDevIdentifier ? "vorla-dev.db" : "vorla.db");
}

namespace {
std::shared_mutex g_fatal_mu;
std::optional<StoreFatal> g_fatal;
}  // namespace

std::optional<StoreFatal> fatal_state() {
    std::shared_lock lk(g_fatal_mu);
    return g_fatal;
}

void set_fatal_state(StoreFatal f) {
    std::unique_lock lk(g_fatal_mu);
    if (!g_fatal) g_fatal = std::move(f);
}

ConnGuard::ConnGuard(std::shared_ptr<SharedConn> s, std::unique_lock<std::mutex> lk)
    : s_(std::move(s)), lk_(std::move(lk)), uncaught_(std::uncaught_exceptions()) {}

ConnGuard::~ConnGuard() {
    // Leaving by an exception means the unit of work may be half done.
    if (s_ && lk_.owns_lock() && std::uncaught_exceptions() > uncaught_) s_->poisoned = true;
}

AppDb::AppDb(std::optional<fs::path> path, Conn conn)
    : path_(std::move(path)), shared_(std::make_shared<SharedConn>()) {
    shared_->conn = std::move(conn);
    // The shared connection keeps up to 32 MiB of the store's pages (SQLite's
    // default is 2 MiB): a project's parse results alone take several, and
    // every list read again went back to the file for each of them.
    if (path_) (void)shared_->conn.exec("PRAGMA cache_size=-32768");
}

Result<ConnGuard> AppDb::conn() const {
    if (auto f = fatal_state()) return err(std::string(kBlockedPrefix) + f->message);
    std::unique_lock lk(shared_->mu);
    if (shared_->poisoned) return err(kPoisonedLock);
    return ConnGuard(shared_, std::move(lk));
}

std::optional<ConnGuard> AppDb::try_conn() const {
    std::unique_lock lk(shared_->mu, std::try_to_lock);
    if (!lk.owns_lock() || shared_->poisoned) return std::nullopt;
    return ConnGuard(shared_, std::move(lk));
}

Result<Conn> open_business_file(const fs::path& p) {
    auto c = Conn::open(p.string());
    if (!c.ok()) return err("打开本地库失败: " + c.error());
    auto s = c->exec(kPragmas);
    if (!s.ok()) return err("设置 PRAGMA 失败: " + s.error());
    return std::move(c).value();
}

Result<std::optional<Conn>> open_conn(const AppDb& db) {
    if (auto f = fatal_state()) return err(std::string(kBlockedPrefix) + f->message);
    if (!db.path()) return std::optional<Conn>{};
    VORLA_TRY(Conn c, open_business_file(*db.path()));
    return std::optional<Conn>(std::move(c));
}

}  // namespace telka_desktop_lib::store
