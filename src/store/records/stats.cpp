#include "store/records/stats.hpp"

#include <map>

namespace telka_desktop_lib::store {

Result<std::pair<std::string, int64_t>> next_text_int_row(Stmt& st) {
    VORLA_TRY(auto name, st.text(0));
    VORLA_TRY(int64_t n, st.i64(1));
    return std::make_pair(std::move(name), n);
}

}  // namespace telka_desktop_lib::store

namespace telka_desktop_lib::store::stats {

namespace {

// Stored times are UTC text; periods follow the local calendar. A text that is
// not a time keeps its own leading characters.
constexpr const char* kLocalCreated = "COALESCE(datetime(created_at,'localtime'),created_at)";

Result<std::vector<std::pair<std::string, int64_t>>> collect(Conn& c, const std::string& sql) {
    VORLA_TRY(auto st, c.prepare(sql));
    std::vector<std::pair<std::string, int64_t>> out;
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(auto r, next_text_int_row(st));
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace

std::string normalize_granularity(std::string_view g) {
    if (g == "week" || g == "month" || g == "quarter" || g == "year") return std::string(g);
    return "month";
}

std::string period_expr(std::string_view granularity) {
    const std::string col = kLocalCreated;
    if (granularity == "year") return "substr(" + col + ",1,4)";
    if (granularity == "quarter")
        return "substr(" + col + ",1,4) || '-Q' || ((cast(substr(" + col + ",6,2) as integer)+2)/3)";
    if (granularity == "week") return "strftime('%Y-W%W', substr(" + col + ",1,10))";
    return "substr(" + col + ",1,7)";
}

Result<std::vector<std::pair<std::string, int64_t>>> period_counts(Conn& c, std::string_view table,
                                                                   std::string_view granularity,
                                                                   std::string_view extra) {
    std::string sql = "SELECT " + period_expr(granularity) + " AS p, COUNT(*) AS c FROM " + std::string(table) +
                      " WHERE created_at IS NOT NULL AND created_at != '' " + std::string(extra) +
                      " GROUP BY p ORDER BY p";
    return collect(c, sql);
}

Result<std::vector<std::pair<std::string, int64_t>>> group_counts(Conn& c, std::string_view column) {
    std::string col(column);
    return collect(c, "SELECT CASE WHEN " + col + " IS NULL OR " + col + "='' THEN '未填' ELSE " + col +
                          " END AS n, COUNT(*) AS c FROM tender_project GROUP BY n ORDER BY c DESC");
}

int64_t count(Conn& c, std::string_view sql) {
    auto v = c.query_i64(sql);
    if (!v.ok() || !v->has_value()) return 0;
    return **v;
}

Result<StatsReport> query(Conn& c, std::string_view granularity) {
    StatsReport r;
    r.granularity = normalize_granularity(granularity);
    std::map<std::string, PeriodStat> periods;
    auto merge = [&](const std::vector<std::pair<std::string, int64_t>>& rows, int64_t PeriodStat::*field) {
        for (const auto& [p, n] : rows) {
            auto& s = periods[p];
            s.period = p;
            s.*field = n;
        }
    };
    VORLA_TRY(auto projects, period_counts(c, "tender_project", r.granularity, ""));
    merge(projects, &PeriodStat::projects);
    VORLA_TRY(auto wins, period_counts(c, "tender_project", r.granularity, "AND status='已中标'"));
    merge(wins, &PeriodStat::wins);
    VORLA_TRY(auto parsed, period_counts(c, "tender_file", r.granularity, "AND status='parsed'"));
    merge(parsed, &PeriodStat::parsed);
    VORLA_TRY(auto bids, period_counts(c, "bid_document", r.granularity, ""));
    merge(bids, &PeriodStat::bids);
    for (auto& [k, v] : periods) r.periods.push_back(std::move(v));

    VORLA_TRY(auto cats, group_counts(c, "category"));
    for (auto& [n, k] : cats) r.byCategory.push_back({std::move(n), k});
    VORLA_TRY(auto sts, group_counts(c, "status"));
    for (auto& [n, k] : sts) r.byStatus.push_back({std::move(n), k});

    r.totalProjects = count(c, "SELECT COUNT(*) FROM tender_project");
    r.totalParsed = count(c, "SELECT COUNT(*) FROM tender_file WHERE status='parsed'");
    r.totalBids = count(c, "SELECT COUNT(*) FROM bid_document");
    r.totalWins = count(c, "SELECT COUNT(*) FROM tender_project WHERE status='已中标'");
    int64_t decided = count(c, "SELECT COUNT(*) FROM tender_project WHERE status IN ('已中标','已流标')");
    r.winRate = decided < 1 ? 0.0 : double(r.totalWins) / double(decided);
    return r;
}

}  // namespace telka_desktop_lib::store::stats
