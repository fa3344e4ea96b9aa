// The home page's eleven counters, over the whole database.
#pragma once

#include <cstdint>
#include <string>

#include "json/json_read.hpp"
#include "store/database/mod.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::dashboard {

struct DashboardStats {
    int64_t totalProjects = 0;
    int64_t activeProjects = 0;
    int64_t nearDeadline = 0;
    int64_t deadlineWarnDays = 3;
    int64_t parsedFiles = 0;
    int64_t totalFiles = 0;
    int64_t monthBids = 0;
    int64_t expiringCerts = 0;
    int64_t pendingConfirm = 0;
    int64_t pendingDoubt = 0;
    int64_t starNegatives = 0;
};
VORLA_JSON_RECORD(DashboardStats, "DashboardStats", json::req("totalProjects", &DashboardStats::totalProjects),
                  json::req("activeProjects", &DashboardStats::activeProjects),
                  json::req("nearDeadline", &DashboardStats::nearDeadline),
                  json::req("deadlineWarnDays", &DashboardStats::deadlineWarnDays),
                  json::req("parsedFiles", &DashboardStats::parsedFiles),
                  json::req("totalFiles", &DashboardStats::totalFiles),
                  json::req("monthBids", &DashboardStats::monthBids),
                  json::req("expiringCerts", &DashboardStats::expiringCerts),
                  json::req("pendingConfirm", &DashboardStats::pendingConfirm),
                  json::req("pendingDoubt", &DashboardStats::pendingDoubt),
                  json::req("starNegatives", &DashboardStats::starNegatives))

// The warning window of `param.deadlineWarnDays`: 3 when absent or not a
// decimal integer (blanks and one sign allowed), else clamped to 1..30.
int64_t warn_days_from(const std::optional<std::string>& setting);

// "YYYY-MM-DD" of a local date `days` after `today` ("YYYY-MM-DD").
std::string add_days(const std::string& today, int days);

// The counters for the given local date; only the connection's refusal fails.
Result<DashboardStats> compute(const AppDb& db, const std::string& today);
Result<DashboardStats> compute(const AppDb& db);

}  // namespace telka_desktop_lib::store::dashboard
