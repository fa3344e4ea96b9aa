// One-row look-ups shared by several commands, run on a connection the caller
// holds. "No such row" is its own outcome (an empty optional), apart from errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {

Result<std::optional<int64_t>> find_company_id_by_uuid(Conn& c, std::string_view uuid);
Result<std::optional<int64_t>> find_project_id_by_uuid(Conn& c, std::string_view uuid);
Result<std::optional<int64_t>> find_kb_doc_id_by_uuid(Conn& c, std::string_view uuid);
Result<std::optional<std::string>> project_name_by_id(Conn& c, int64_t project_id);

// The statements query_count_i64 accepts (the references that keep a company).
inline constexpr const char* kCountProjectsOfCompany = "SELECT COUNT(*) FROM tender_project WHERE company_id=?";
inline constexpr const char* kCountKbDocsOfCompany = "SELECT COUNT(*) FROM kb_doc WHERE company_id=?";
inline constexpr const char* kCountMaterialsOfCompany = "SELECT COUNT(*) FROM material WHERE company_id=?";
// Runs a one-parameter COUNT statement and answers the count.
Result<int64_t> query_count_i64(Conn& c, std::string_view sql, int64_t param);

// Steps a prepared statement once and maps the first row with `map(const Stmt&)`
// (which answers Result<T>); no row gives an empty optional.
template <class T, class Map>
Result<std::optional<T>> query_one(Stmt& st, Map&& map) {
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<T>{};
    VORLA_TRY(T v, map(st));
    return std::optional<T>(std::move(v));
}

// Commits the caller's transaction.
inline Status tx_commit(Tx& tx) { return tx.commit(); }

}  // namespace telka_desktop_lib::store
