// Thin RAII layer over the SQLite C API. Errors come back as the database's own
// message text, which callers prefix with their step's phrase.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

// The SQLite handles stay opaque here; only the .cpp files that call the C API
// include <sqlite3.h>.
struct sqlite3;
struct sqlite3_stmt;

namespace telka_desktop_lib::store {

class Stmt;

// Read-write, create, URI names, no SQLite mutex: access is serialised by AppDb.
extern const int kOpenFlags;

class Conn {
public:
    Conn() = default;
    explicit Conn(sqlite3* db) : db_(db) {}
    Conn(Conn&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
    Conn& operator=(Conn&& o) noexcept;
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    ~Conn() { close(); }

    // Opens `path` with kOpenFlags (or the given flags). A path with a NUL fails.
    static Result<Conn> open(const std::string& path, int flags = kOpenFlags);

    bool valid() const { return db_ != nullptr; }
    sqlite3* raw() const { return db_; }
    void close();

    Status exec(std::string_view sql);         // one or more statements
    Result<Stmt> prepare(std::string_view sql) const;
    std::string errmsg() const;
    // Whether the last failed step broke a UNIQUE or PRIMARY KEY constraint.
    bool last_error_is_unique_violation() const;
    int64_t last_insert_rowid() const;
    int changes() const;

    // Convenience: first column of the first row; nullopt when there is no row.
    Result<std::optional<int64_t>> query_i64(std::string_view sql);
    Result<std::optional<std::string>> query_text(std::string_view sql);

private:
    sqlite3* db_ = nullptr;
};

// Strict column reads return "Invalid column type <T> at index: <i>, name: <n>"
// for any other storage class, NULL included.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    // Binding (1-based, as SQLite counts). Bind errors surface at step().
    Stmt& bind(int idx, int64_t v);
    Stmt& bind(int idx, int v) { return bind(idx, static_cast<int64_t>(v)); }
    Stmt& bind(int idx, uint32_t v) { return bind(idx, static_cast<int64_t>(v)); }
    Stmt& bind(int idx, bool v) { return bind(idx, static_cast<int64_t>(v ? 1 : 0)); }
    Stmt& bind(int idx, double v);
    Stmt& bind(int idx, std::string_view v);
    Stmt& bind(int idx, const std::string& v) { return bind(idx, std::string_view(v)); }
    Stmt& bind(int idx, const char* v) { return bind(idx, std::string_view(v)); }
    Stmt& bind(int idx, std::nullptr_t);
    Stmt& bind_blob(int idx, const void* data, size_t n);
    template <class T>
    Stmt& bind(int idx, const std::optional<T>& v) {
        if (v) return bind(idx, *v);
        return bind(idx, nullptr);
    }
    template <class... A>
    Stmt& bind_all(const A&... a) {
        int i = 1;
        (bind(i++, a), ...);
        return *this;
    }

    // true: a row is ready; false: done.
    Result<bool> step();
    // Steps to completion, ignoring rows.
    Status run();
    void reset();

    int column_count() const;
    int column_type(int col) const;
    std::string column_name(int col) const;
    bool is_null(int col) const;

    // Text is checked to be well-formed UTF-8 (util::utf8_valid).
    Result<std::string> text(int col) const;
    // The same checks as text(), without the copy: valid until the next step,
    // reset or read of this column as another type.
    Result<std::string_view> text_view(int col) const;
    Result<int64_t> i64(int col) const;
    Result<double> real(int col) const;  // REAL or INTEGER
    Result<std::vector<uint8_t>> blob(int col) const;  // BLOB (NULL reads as empty)

    // Lenient reads: NULL or another class gives nullopt.
    std::optional<std::string> text_opt(int col) const;
    std::optional<int64_t> i64_opt(int col) const;
    std::optional<double> real_opt(int col) const;

    sqlite3_stmt* raw() const { return st_; }

private:
    Err type_error(int col) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    int bind_rc_ = 0;  // SQLITE_OK
};

// A transaction that rolls back unless committed.
class Tx {
public:
    // Immediate by default: the write lock is taken (waiting out the busy
    // timeout) before the first read, so a transaction that reads and then
    // writes cannot fail half-way because another process wrote in between.
    static Result<Tx> begin(Conn& c, std::string_view kind = "BEGIN IMMEDIATE");
    Tx(Tx&& o) noexcept : c_(o.c_), done_(o.done_) { o.done_ = true; }
    Tx(const Tx&) = delete;
    ~Tx();
    Status commit();
    void rollback();

private:
    explicit Tx(Conn* c) : c_(c) {}
    Conn* c_;
    bool done_ = false;
};

// Turns the connection's defensive flag off while it lives (shadow tables of a
// virtual table, or the schema itself, may then be written), and back to what it
// was after.
class DefensiveOff {
public:
    explicit DefensiveOff(sqlite3* db);
    DefensiveOff(const DefensiveOff&) = delete;
    DefensiveOff& operator=(const DefensiveOff&) = delete;
    ~DefensiveOff();

private:
    sqlite3* db_;
    int prev_ = 0;
};

// Storage-class name as SQLite reports it in error texts ("Integer", "Real", "Text", "Blob", "Null").
const char* storage_class_name(int type);

}  // namespace telka_desktop_lib::store
