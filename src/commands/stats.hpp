// The statistics text written by stats_export_csv, and the export itself.
#pragma once

#include <string>

#include "store/database/mod.hpp"
#include "store/records/stats.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// One CSV cell of user text: a leading = + - @ gets a "'" so that a spreadsheet
// does not run it as a formula; a comma, quote or line break quotes the cell
// (quotes doubled).
std::string csv_cell(const std::string& s);

// The report as CSV text (no byte-order mark), lines ended by a line feed.
std::string stats_csv_text(const store::stats::StatsReport& r);

// Checks the target, builds the report and writes BOM + text through a
// temporary sibling renamed into place; answers the save path.
Result<std::string> stats_export_csv(const store::AppDb& db, const std::string& granularity,
                                     const std::string& save_path);

Result<store::stats::StatsReport> stats_query(const store::AppDb& db, const std::string& granularity);

}  // namespace telka_desktop_lib::commands
