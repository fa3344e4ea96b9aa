// Row collectors for list queries: every row is read strictly, and the first
// failing step or column read fails the whole list (no partial lists).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {

// Collects `map(const Stmt&) -> Result<T>` over every row of a prepared statement.
template <class T, class Map>
Result<std::vector<T>> collect_rows(Stmt& st, Map&& map) {
    std::vector<T> out;
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return out;
        VORLA_TRY(T v, map(st));
        out.push_back(std::move(v));
    }
}

// The first column of every row, read as text.
Result<std::vector<std::string>> collect_text_rows(Stmt& st);
// The first column of every row, read as an integer.
Result<std::vector<int64_t>> collect_i64_rows(Stmt& st);

namespace rows {

// Column reads by name, for mappers shared by several SELECT lists, and by
// position, for mappers whose SELECTs list the columns (long lists: a look-up by
// name for every field of every row costs more than the read). Strict: a value
// of another storage class is an error in the database layer's words.
inline int col_index(const Stmt& st, std::string_view name) {
    int n = st.column_count();
    for (int i = 0; i < n; ++i)
        if (st.column_name(i) == name) return i;
    return -1;
}

inline Err no_column(std::string_view name) { return err("Invalid column name: " + std::string(name)); }

// By position: NULL is none, anything else read strictly.
inline Result<std::optional<std::int64_t>> opt_i64_at(const Stmt& st, int i) {
    if (st.is_null(i)) return std::optional<std::int64_t>{};
    VORLA_TRY(std::int64_t v, st.i64(i));
    return std::optional<std::int64_t>(v);
}

inline Result<std::optional<std::string>> opt_text_at(const Stmt& st, int i) {
    if (st.is_null(i)) return std::optional<std::string>{};
    VORLA_TRY(std::string v, st.text(i));
    return std::optional<std::string>(std::move(v));
}

inline Result<std::string> text(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    return st.text(i);
}

inline Result<std::optional<std::string>> opt_text(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    return opt_text_at(st, i);
}

inline Result<std::int64_t> i64(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    return st.i64(i);
}

inline Result<std::optional<std::int64_t>> opt_i64(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    return opt_i64_at(st, i);
}

inline Result<std::optional<double>> opt_real(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    if (st.is_null(i)) return std::optional<double>{};
    VORLA_TRY(double v, st.real(i));
    return std::optional<double>(v);
}

}  // namespace rows

}  // namespace telka_desktop_lib::store
