// Values for fill-in placeholders taken from what the workstation already
// holds: certificates and contracts named in the same table row, the bidder's
// registration facts, and the persons of the saved project team. The records
// are read once (`team_role_candidates`); the matching runs in memory.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/writing/fillq.hpp"

namespace telka_desktop_lib::store::fillsrc {

struct PerfSource {
    std::string name;
    std::optional<std::string> amount, date, plan;
};

struct CertSource {
    std::string name, cert_no;
    std::optional<std::string> expire_date;
};

struct TeamCandidate {
    std::string title;
    std::vector<std::string> aliases;
    std::optional<std::string> person;
};

struct FillSources {
    std::vector<PerfSource> performances;
    std::vector<CertSource> certificates;
    std::string credit_code, reg_capital, legal_person;
    std::optional<std::vector<TeamCandidate>> team;  // absent: the team was never saved
    std::map<std::string, std::string> post_certs;
};

// A placeholder's `before` text read as "表头：a | b；本行：c | d".
struct TableRow {
    std::vector<std::string> headers, cells;
    std::size_t column = 0;  // cells − 1
};

// Reads the records for one request; never fails (a failing read gives empty data).
FillSources team_role_candidates(Conn& c, std::int64_t project_id);

// Answers what the records can; the rest of the items, in order, go on.
std::pair<std::vector<fillq::FillQuestion>, std::vector<fillq::FillItem>> suggest_values(
    const FillSources& sources, std::vector<fillq::FillItem> items);

// The role suggestions of the model named with the persons of the saved team.
void role_source_label(const FillSources& sources, std::vector<fillq::FillQuestion>& questions);

// The next piece of a role suggestion named with its team person ("post person"),
// or unchanged; `pos` moves behind the piece. Nothing at the end.
std::optional<std::string> team_candidate_next(const std::vector<std::string>& pieces,
                                               const std::vector<TeamCandidate>& team, std::size_t& pos);

// Without any white space, with "(" and ")" in their full-width form.
std::string strip_whitespace(std::string_view text);
// Whether a record name (at least 4 characters once stripped) and a key hold one another.
bool record_matches(const std::vector<std::string>& keys, std::string_view name);
std::optional<TableRow> table_row(std::string_view before);

}  // namespace telka_desktop_lib::store::fillsrc
