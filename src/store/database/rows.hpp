// Row collectors for list queries: every row is read strictly, and the first
// failing step or column read fails the whole list (no partial lists).
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace telka_desktop_lib::store
