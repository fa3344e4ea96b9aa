// The commands over the model call log: the newest rows, clearing, pruning and
// the usage summary of the statistics page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/mod.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

struct UsageRow {
    std::string key;
    std::string label;
    int64_t calls = 0;
    int64_t failed = 0;
    int64_t promptTokens = 0;
    int64_t completionTokens = 0;
    int64_t totalTokens = 0;
};
VORLA_JSON_DECLARE_WRITE(UsageRow)

// One row of the call log as answered.
struct CallLogEntry {
    int64_t id = 0;
    std::string at, scene, kind, model;
    std::optional<int64_t> projectId;
    int64_t durationMs = 0;
    int64_t promptTokens = 0;
    int64_t completionTokens = 0;
    int64_t totalTokens = 0;
    int64_t inputChars = 0;
    bool ok = false;
    std::string error;
};
VORLA_JSON_DECLARE_WRITE(CallLogEntry)

struct UsageSummary {
    int64_t days = 0;
    int64_t totalCalls = 0;
    int64_t totalFailed = 0;
    int64_t totalTokens = 0;
    std::vector<UsageRow> byDay, byProject, byScene;
};
VORLA_JSON_DECLARE_WRITE(UsageSummary)

// Groups of rows since `since` (RFC 3339); key/order are fixed expressions of this module.
Result<std::vector<UsageRow>> usage_by(store::Conn& c, const std::string& since, const char* key_expr,
                                       const char* order_expr, int limit);

Result<std::vector<CallLogEntry>> llm_log_list(const store::AppDb& db, std::optional<int64_t> limit);
Result<int64_t> llm_log_clear(const store::AppDb& db);
Result<int64_t> llm_log_prune(const store::AppDb& db, std::optional<int64_t> days, std::optional<int64_t> max_rows);
Result<UsageSummary> llm_usage_summary(const store::AppDb& db, std::optional<int64_t> days);

}  // namespace telka_desktop_lib::commands
