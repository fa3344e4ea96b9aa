/*
 * Turns a statistics report into sectioned CSV text and writes it to a file the user chose. The
 * export checks the target, computes the report under the shared lock, then writes with the lock
 * released; the plain query stops after the report.
 */
#include "commands/stats.hpp"

#include <charconv>

#include "misc/pathguard.hpp"
#include "util/atomic_file.hpp"

namespace telka_desktop_lib::commands {

std::string csv_cell(const std::string& s) {
    std::string v = s;
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,B
    // becomes '=A1,B and then "'=A1,B".
    if (!v.empty() && (v[0] == '=' || v[0] == '+' || v[0] == '-' || v[0] == '@')) v.insert(v.begin(), '\'');
    if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
    std::string q = "\"";
    for (char c : v) {
        // An inner quote is written twice: a"b becomes "a""b".
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

namespace {

// The rate × 100 with exactly one decimal (ties to even on the exact binary
// value), independent of the process locale.
std::string percent_one_decimal(double rate) {
    // A rate of 0.0625 is exactly 6.25 percent, a tie, and gives 6.2.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, rate * 100.0, std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string stats_csv_text(const store::stats::StatsReport& r) {
    std::string s;
    s += "# 概览\n";
    s += "项目总数," + std::to_string(r.totalProjects) + "\n";
    s += "解析量," + std::to_string(r.totalParsed) + "\n";
    s += "投标份数," + std::to_string(r.totalBids) + "\n";
    s += "中标数," + std::to_string(r.totalWins) + "\n";
    s += "中标率," + percent_one_decimal(r.winRate) + "%\n\n";
    s += "# 周期趋势（" + r.granularity + "）\n周期,项目数,解析量,投标数,中标数\n";
    // Names and periods pass through csv_cell; the counts are integers and need no quoting.
    for (const auto& p : r.periods)
        s += csv_cell(p.period) + "," + std::to_string(p.projects) + "," + std::to_string(p.parsed) + "," +
             std::to_string(p.bids) + "," + std::to_string(p.wins) + "\n";
    s += "\n# 招标类型占比\n类型,数量\n";
    for (const auto& c : r.byCategory) s += csv_cell(c.name) + "," + std::to_string(c.count) + "\n";
    s += "\n# 项目状态分布\n状态,数量\n";
    for (const auto& c : r.byStatus) s += csv_cell(c.name) + "," + std::to_string(c.count) + "\n";
    return s;
}

Result<store::stats::StatsReport> stats_query(const store::AppDb& db, const std::string& granularity) {
    VORLA_TRY(auto guard, db.conn());
    return store::stats::query(guard.get(), granularity);
}

Result<std::string> stats_export_csv(const store::AppDb& db, const std::string& granularity,
                                     const std::string& save_path) {
    // Checked first, so a refused path costs neither the lock nor the table scans.
    VORLA_CHECK(misc::pathguard::guard_write_target(save_path, {"csv"}, "统计报表导出"));
    // The UTF-8 byte-order mark, by which spreadsheet programs recognise the encoding of the
    // Chinese headings.
    std::string content = "\xEF\xBB\xBF";
    {
        VORLA_TRY(auto guard, db.conn());
        VORLA_TRY(auto report, store::stats::query(guard.get(), granularity));
        content += stats_csv_text(report);
    }  // the connection is released before the file is written
    auto st = util::write_file_atomic(save_path, content);
    if (!st.ok()) return err("写报表文件失败: " + st.error());
    return save_path;
}

}  // namespace telka_desktop_lib::commands
