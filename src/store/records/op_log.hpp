// The record of user-visible actions (table `op_log`). Writing is best effort:
// callers drop a failure of write() so a log failure never fails the action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class AppDb;
}

namespace telka_desktop_lib::store::op_log {

Status write(Conn& conn, std::string_view action, std::string_view target, std::string_view detail_json,
             std::optional<int64_t> project_id);

// The last component of a path ("/" or "\" separated), trimmed; "（未命名文件）" when empty.
std::string file_label(std::string_view path);

struct OpLogEntry {
    int64_t id = 0;
    std::string action;
    std::string target;
    std::string detail_json;
    std::optional<int64_t> project_id;
    std::string created_at;
};
VORLA_JSON_DECLARE_WRITE(OpLogEntry)

inline constexpr int64_t kDefaultLimit = 50;
// A requested limit is clamped to this range, so a negative or huge value can
// neither ask for every row nor fail.
inline constexpr int64_t kMaxLimit = 1000;

// Newest first, optionally one project's rows only.
Result<std::vector<OpLogEntry>> list(Conn& conn, std::optional<int64_t> project_id, std::optional<int64_t> limit);

// op_log_list: takes the shared connection for its one query.
Result<std::vector<OpLogEntry>> command_list(const AppDb& db, std::optional<int64_t> project_id,
                                             std::optional<int64_t> limit);

}  // namespace telka_desktop_lib::store::op_log
