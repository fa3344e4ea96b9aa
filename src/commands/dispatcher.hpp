// The commands answered by the dispatcher itself: store health, the blocked-state
// record, diagnostics, the log folder, front-end crash reports (statistics are
// in commands/stats.hpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/mod.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
VORLA_JSON_RECORD(StoreFatal, "StoreFatal", json::req("message", &StoreFatal::message),
                  json::req("dbPath", &StoreFatal::db_path), json::req("dataDir", &StoreFatal::data_dir),
                  json::req("backups", &StoreFatal::backups))
}  // namespace telka_desktop_lib::store

namespace telka_desktop_lib::commands {

struct StoreHealth {
    int64_t schemaVersion = 0;
    std::vector<std::string> tables;
    std::string dbPath;
};
VORLA_JSON_RECORD(StoreHealth, "StoreHealth", json::req("schemaVersion", &StoreHealth::schemaVersion),
                  json::req("tables", &StoreHealth::tables), json::req("dbPath", &StoreHealth::dbPath))

struct DiagnosticsInfo {
    std::string logDir;
    std::string version;
    bool updaterBuiltIn = true;
};
VORLA_JSON_RECORD(DiagnosticsInfo, "DiagnosticsInfo", json::req("logDir", &DiagnosticsInfo::logDir),
                  json::req("version", &DiagnosticsInfo::version),
                  json::req("updaterBuiltIn", &DiagnosticsInfo::updaterBuiltIn))

Result<StoreHealth> store_health(const store::AppDb& db);
DiagnosticsInfo diagnostics_info();
// Opens the log folder in the file manager; answers its path.
Result<std::string> open_log_dir();

// The log line of a front-end crash: each part cut to its character limit, line
// breaks and control characters of the page's texts escaped so that a page
// cannot forge log lines.
std::string ui_error_text(const std::string& message, const std::string& stack, const std::string& component_stack,
                          const std::string& route);
void ui_error_report(const std::string& message, const std::string& stack, const std::string& component_stack,
                     const std::string& route);

// Opens a path with the desktop's default handler (xdg-open), argument vector only.
Status open_with_default(const std::string& path);

}  // namespace telka_desktop_lib::commands
