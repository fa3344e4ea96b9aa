/*
 * Wraps the SQLite C API in objects that close, finalize, roll back or restore in their
 * destructors. SQL runs directly through Conn::exec, or through Conn::prepare into a Stmt that is
 * bound, stepped and then read column by column. A failed bind is remembered in the Stmt and
 * surfaces at the next step(), which lets binds be chained. Error text comes from the connection,
 * which keeps just its latest error, so it is copied before another call on that connection.
 * Strict column reads check index and storage class first, because SQLite would otherwise convert
 * the value.
 */
#include "store/database/sqlite.hpp"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "base/causes.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store {
namespace {

// SQLite's message, except for the failures a user can act on (a file that is not a database,
// a damaged file, a full disk), which read in Chinese; SQLite's own text then goes to the log.
std::string message_of(int rc, std::string raw) {
    std::string_view cause = lib::database_cause(rc);
    if (cause.empty()) return raw;
    spdlog::warn("[store] SQLite {}：{}", rc, raw);
    return std::string(cause);
}

// A null db means SQLite could not even allocate the connection, so the text comes from the code
// alone. The result is a copy and outlives the connection.
std::string message_of(sqlite3* db, int rc) { return message_of(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)); }

}  // namespace

const int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
// The header keeps SQLite opaque and has to write the literal 0 for bind_rc_.
static_assert(SQLITE_OK == 0, "Stmt starts its bind state at 0");

Conn& Conn::operator=(Conn&& o) noexcept {
    if (this != &o) {
        close();
        db_ = o.db_;
        o.db_ = nullptr;
    }
    return *this;
}

void Conn::close() {
    if (db_) {
        // With statements still open, close_v2 defers the real close until the last one is
        // finalized, so a Stmt may outlive its Conn.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

Result<Conn> Conn::open(const std::string& path, int flags) {
    // c_str() ends at the first NUL, so SQLite would open a different, shorter path.
    if (path.find('\0') != std::string::npos) return err("path contains a NUL character");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string m = message_of(db, rc);
        // A failed open usually still hands back a connection, which must be closed after its
        // message has been copied.
        if (db) sqlite3_close_v2(db);
        return err(m);
    }
    // Later calls return codes such as SQLITE_CONSTRAINT_UNIQUE instead of plain
    // SQLITE_CONSTRAINT, and message_of passes these on to database_cause.
    sqlite3_extended_result_codes(db, 1);
    return Conn(db);
}

Status Conn::exec(std::string_view sql) {
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
    std::string s(sql);
    char* emsg = nullptr;
    int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &emsg);
    if (rc != SQLITE_OK) {
        std::string m = message_of(rc, emsg ? emsg : sqlite3_errmsg(db_));
        sqlite3_free(emsg);
        return err(m);
    }
    return {};
}

Result<Stmt> Conn::prepare(std::string_view sql) const {
    sqlite3_stmt* st = nullptr;
    // The length is passed, so no NUL is needed. Just the first statement is compiled; text after
    // it is ignored because no tail pointer is taken.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) return err(message_of(db_, rc));
    return Stmt(db_, st);
}

bool Conn::last_error_is_unique_violation() const {
    if (!db_) return false;
    // Reads the latest error, so ask before a rollback or another call on the connection replaces
    // it.
    int code = sqlite3_extended_errcode(db_);
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

std::string Conn::errmsg() const { return db_ ? sqlite3_errmsg(db_) : "no connection"; }
int64_t Conn::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Conn::changes() const { return sqlite3_changes(db_); }

Result<std::optional<int64_t>> Conn::query_i64(std::string_view sql) {
    VORLA_TRY(auto st, prepare(sql));
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<int64_t>{};
    // A row holding NULL is an error here, not nullopt: SELECT max(x) over an empty table yields
    // one NULL row and fails.
    VORLA_TRY(int64_t v, st.i64(0));
    return std::optional<int64_t>(v);
}

Result<std::optional<std::string>> Conn::query_text(std::string_view sql) {
    VORLA_TRY(auto st, prepare(sql));
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<std::string>{};
    // text() copies; a view would dangle once st is finalized on return.
    VORLA_TRY(std::string v, st.text(0));
    return std::optional<std::string>(std::move(v));
}

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        if (st_) sqlite3_finalize(st_);
        db_ = o.db_;
        st_ = o.st_;
        bind_rc_ = o.bind_rc_;
        o.st_ = nullptr;
    }
    return *this;
}

Stmt::~Stmt() {
    if (st_) sqlite3_finalize(st_);
}

// Keeps the first failure of a chain; later binds still run but cannot overwrite it.
#define VORLA_BIND(call)                          \
    do {                                          \
        int rc_ = (call);                         \
        if (rc_ != SQLITE_OK && bind_rc_ == SQLITE_OK) bind_rc_ = rc_; \
    } while (0)

Stmt& Stmt::bind(int idx, int64_t v) { VORLA_BIND(sqlite3_bind_int64(st_, idx, v)); return *this; }
Stmt& Stmt::bind(int idx, double v) { VORLA_BIND(sqlite3_bind_double(st_, idx, v)); return *this; }
Stmt& Stmt::bind(int idx, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before
    // step().
    VORLA_BIND(sqlite3_bind_text64(st_, idx, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}
Stmt& Stmt::bind(int idx, std::nullptr_t) { VORLA_BIND(sqlite3_bind_null(st_, idx)); return *this; }
Stmt& Stmt::bind_blob(int idx, const void* data, size_t n) {
    VORLA_BIND(sqlite3_bind_blob64(st_, idx, data, n, SQLITE_TRANSIENT));
    return *this;
}

Result<bool> Stmt::step() {
    // The statement does not run with a parameter missing. The failure stays until reset(), so a
    // repeated step() fails too.
    if (bind_rc_ != SQLITE_OK) return err(sqlite3_errstr(bind_rc_));
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return err(message_of(db_, rc));
}

Status Stmt::run() {
    for (;;) {
        VORLA_TRY(bool row, step());
        if (!row) return {};
    }
}

void Stmt::reset() {
    // The return code repeats the last step's error, already reported there. A reset alone keeps
    // the old bindings, hence the clearing.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    bind_rc_ = SQLITE_OK;
}

int Stmt::column_count() const { return sqlite3_column_count(st_); }
int Stmt::column_type(int col) const { return sqlite3_column_type(st_, col); }
std::string Stmt::column_name(int col) const {
    const char* n = sqlite3_column_name(st_, col);
    return n ? n : "";
}
bool Stmt::is_null(int col) const { return column_type(col) == SQLITE_NULL; }

DefensiveOff::DefensiveOff(sqlite3* db) : db_(db) {
    // -1 changes nothing and just writes the current setting to prev_, so this must precede the
    // switch-off. Nested objects unwind correctly: the inner one restores 0, the outer one the
    // original value.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, -1, &prev_);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
}

DefensiveOff::~DefensiveOff() { sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, prev_, nullptr); }

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

Err Stmt::type_error(int col) const {
    return err(std::string("Invalid column type ") + storage_class_name(column_type(col)) +
               " at index: " + std::to_string(col) + ", name: " + column_name(col));
}

Result<std::string_view> Stmt::text_view(int col) const {
    if (col < 0 || col >= column_count()) return err("Invalid column index: " + std::to_string(col));
    if (column_type(col) != SQLITE_TEXT) return type_error(col);
    auto* p = sqlite3_column_text(st_, col);
    // Asked after sqlite3_column_text, so it is the length of the UTF-8 form just returned.
    auto n = static_cast<size_t>(sqlite3_column_bytes(st_, col));
    if (!p) return std::string_view();
    // Well-formed UTF-8 as the standard defines it (no overlong forms, no
    // surrogates): what passes may go out in a JSON answer unchecked.
    if (!util::utf8_valid(std::string_view(reinterpret_cast<const char*>(p), n)))
        return err("Conversion error from type Text at index: " + std::to_string(col) + ", invalid utf-8");
    return std::string_view(reinterpret_cast<const char*>(p), n);
}

Result<std::string> Stmt::text(int col) const {
    VORLA_TRY(std::string_view v, text_view(col));
    return std::string(v);
}

Result<int64_t> Stmt::i64(int col) const {
    if (col < 0 || col >= column_count()) return err("Invalid column index: " + std::to_string(col));
    // Without this check SQLite would quietly turn a text such as 'abc' into 0.
    if (column_type(col) != SQLITE_INTEGER) return type_error(col);
    return static_cast<int64_t>(sqlite3_column_int64(st_, col));
}

Result<double> Stmt::real(int col) const {
    if (col < 0 || col >= column_count()) return err("Invalid column index: " + std::to_string(col));
    int t = column_type(col);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return type_error(col);
    return sqlite3_column_double(st_, col);
}

Result<std::vector<uint8_t>> Stmt::blob(int col) const {
    if (col < 0 || col >= column_count()) return err("Invalid column index: " + std::to_string(col));
    int t = column_type(col);
    if (t == SQLITE_NULL) return std::vector<uint8_t>{};
    if (t != SQLITE_BLOB) return type_error(col);
    // A zero-length blob comes back as a null pointer with n = 0, which still makes an empty
    // vector.
    auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st_, col));
    int n = sqlite3_column_bytes(st_, col);
    return std::vector<uint8_t>(p, p + n);
}

std::optional<std::string> Stmt::text_opt(int col) const {
    // Unlike text(), this read does not check the bytes for valid UTF-8.
    if (column_type(col) != SQLITE_TEXT) return std::nullopt;
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st_, col)));
}
std::optional<int64_t> Stmt::i64_opt(int col) const {
    if (column_type(col) != SQLITE_INTEGER) return std::nullopt;
    return static_cast<int64_t>(sqlite3_column_int64(st_, col));
}
std::optional<double> Stmt::real_opt(int col) const {
    int t = column_type(col);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_double(st_, col);
}

Result<Tx> Tx::begin(Conn& c, std::string_view kind) {
    VORLA_CHECK(c.exec(kind));
    // The Tx keeps a pointer, so the Conn must neither move nor die while the Tx lives.
    return Tx(&c);
}

Tx::~Tx() {
    if (!done_) rollback();
}

Status Tx::commit() {
    auto s = c_->exec("COMMIT");
    // A COMMIT refused as busy leaves the transaction open, so it is rolled back; s already holds
    // the COMMIT's own message.
    if (!s.ok()) {
        rollback();
        return s;
    }
    done_ = true;
    return {};
}

void Tx::rollback() {
    if (!done_) {
        (void)c_->exec("ROLLBACK");
        // Set even if ROLLBACK fails, since SQLite may already have rolled back by itself after an
        // error such as a full disk.
        done_ = true;
    }
}

}  // namespace telka_desktop_lib::store
