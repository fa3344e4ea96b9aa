// Reading result rows by column name, shared by the project, file, company and
// dictionary row mappers. Strict: a value of another storage class is an error
// in the database layer's words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::tender::rows {

inline int col_index(const Stmt& st, std::string_view name) {
    int n = st.column_count();
    for (int i = 0; i < n; ++i)
        if (st.column_name(i) == name) return i;
    return -1;
}

inline Err no_column(std::string_view name) { return err("Invalid column name: " + std::string(name)); }

inline Result<std::string> text(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    return st.text(i);
}

inline Result<std::optional<std::string>> opt_text(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    if (st.is_null(i)) return std::optional<std::string>{};
    VORLA_TRY(std::string v, st.text(i));
    return std::optional<std::string>(std::move(v));
}

inline Result<std::int64_t> i64(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    return st.i64(i);
}

inline Result<std::optional<std::int64_t>> opt_i64(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    if (st.is_null(i)) return std::optional<std::int64_t>{};
    VORLA_TRY(std::int64_t v, st.i64(i));
    return std::optional<std::int64_t>(v);
}

inline Result<std::optional<double>> opt_real(const Stmt& st, std::string_view name) {
    int i = col_index(st, name);
    if (i < 0) return no_column(name);
    if (st.is_null(i)) return std::optional<double>{};
    VORLA_TRY(double v, st.real(i));
    return std::optional<double>(v);
}

// ASCII lower-casing of an extension or code.
inline std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The text after the last '.', when that dot is not the first character.
inline std::string extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

}  // namespace telka_desktop_lib::store::tender::rows
