// Statistics by period: projects created, tender files parsed, bid documents
// written and tenders won per week, month, quarter or year, with the spread by
// tender type and status and the overall totals. Periods follow the local
// calendar (stored times are UTC text and are converted before bucketing).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::stats {

struct PeriodStat {
    std::string period;
    int64_t projects = 0;
    int64_t parsed = 0;
    int64_t bids = 0;
    int64_t wins = 0;
};
VORLA_JSON_RECORD(PeriodStat, "PeriodStat", json::req("period", &PeriodStat::period),
                  json::req("projects", &PeriodStat::projects), json::req("parsed", &PeriodStat::parsed),
                  json::req("bids", &PeriodStat::bids), json::req("wins", &PeriodStat::wins))

struct NameCount {
    std::string name;
    int64_t count = 0;
};
VORLA_JSON_RECORD(NameCount, "NameCount", json::req("name", &NameCount::name), json::req("count", &NameCount::count))

struct StatsReport {
    std::string granularity;
    std::vector<PeriodStat> periods;
    std::vector<NameCount> byCategory;
    std::vector<NameCount> byStatus;
    int64_t totalProjects = 0;
    int64_t totalParsed = 0;
    int64_t totalBids = 0;
    int64_t totalWins = 0;
    double winRate = 0;
};
VORLA_JSON_RECORD(StatsReport, "StatsReport", json::req("granularity", &StatsReport::granularity),
                  json::req("periods", &StatsReport::periods), json::req("byCategory", &StatsReport::byCategory),
                  json::req("byStatus", &StatsReport::byStatus),
                  json::req("totalProjects", &StatsReport::totalProjects),
                  json::req("totalParsed", &StatsReport::totalParsed), json::req("totalBids", &StatsReport::totalBids),
                  json::req("totalWins", &StatsReport::totalWins), json::req("winRate", &StatsReport::winRate))

// "week", "month", "quarter" or "year"; anything else is "month".
std::string normalize_granularity(std::string_view g);
// The SQL expression of the period key over `created_at` (in local time).
std::string period_expr(std::string_view granularity);

Result<std::vector<std::pair<std::string, int64_t>>> period_counts(Conn& c, std::string_view table,
                                                                   std::string_view granularity,
                                                                   std::string_view extra);
Result<std::vector<std::pair<std::string, int64_t>>> group_counts(Conn& c, std::string_view column);
// First column of the first row; 0 on any error.
int64_t count(Conn& c, std::string_view sql);

Result<StatsReport> query(Conn& c, std::string_view granularity);

}  // namespace telka_desktop_lib::store::stats

namespace telka_desktop_lib::store {
// One (text, integer) row of a list query; a column of another type (NULL
// included) is an error that ends the query.
Result<std::pair<std::string, int64_t>> next_text_int_row(Stmt& st);
}  // namespace telka_desktop_lib::store
