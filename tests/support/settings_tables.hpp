// A database file holding only the two tables the settings services use.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "store/database/sqlite.hpp"

namespace vorla_test {

inline constexpr const char* kSettingTablesDdl =
    "CREATE TABLE IF NOT EXISTS setting (key TEXT PRIMARY KEY, value TEXT NOT NULL DEFAULT '', "
    "enc INTEGER NOT NULL DEFAULT 0, updated_at TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS op_log (id INTEGER PRIMARY KEY AUTOINCREMENT, action TEXT NOT NULL DEFAULT '', "
    "target TEXT NOT NULL DEFAULT '', detail_json TEXT NOT NULL DEFAULT '', project_id INTEGER, "
    "created_at TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS idx_oplog_created ON op_log(created_at);";

inline telka_desktop_lib::store::Conn open_db(const std::filesystem::path& p) {
    auto c = telka_desktop_lib::store::Conn::open(p.string());
    if (!c) throw std::runtime_error(c.error());
    auto st = c->exec(kSettingTablesDdl);
    if (!st) throw std::runtime_error(st.error());
    return std::move(c).value();
}

}  // namespace vorla_test
