// The self-check of one bid document before it is handed in: every check of
// the bid gathered into red and yellow findings, six traffic-light groups, the
// export verdict and a rough score. Computed on demand, never stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/anonbid/export_precheck.hpp"
#include "store/precheck/probes.hpp"
#include "store/precheck/score.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class Conn;
}

namespace telka_desktop_lib::store::precheck {

// Ordered: a higher level is worse.
enum class CheckLevel { Green = 0, Unknown = 1, Yellow = 2, Red = 3 };
std::string_view level_text(CheckLevel l);

struct FindingText {
    std::string_view id;
    CheckLevel level;
    std::string_view section, title, advice;
};
// The fixed level, group, title template and advice of a finding id.
const FindingText& finding_text(std::string_view id);
// All 34 ids.
const std::vector<std::string_view>& finding_ids();

struct SelfCheckFinding {
    std::string id, level, section, title, detail;
    std::vector<std::string> items;
};
VORLA_JSON_DECLARE_WRITE(SelfCheckFinding)

struct SelfCheckGroup {
    std::string key, label, level, summary;
    std::uint64_t red = 0, yellow = 0;
};
VORLA_JSON_DECLARE_WRITE(SelfCheckGroup)

struct SelfCheckReport {
    std::int64_t project_id = 0;
    std::string doc_type, level;
    bool blocking = false;
    std::vector<SelfCheckGroup> sections;
    std::vector<SelfCheckFinding> red, yellow;
    ExportPrecheck export_verdict;
    ScoreEstimate score;
    bool has_bid = false;
    std::uint64_t elapsed_ms = 0;
};
VORLA_JSON_DECLARE_WRITE(SelfCheckReport)

SelfCheckGroup build_group(const std::vector<SelfCheckFinding>& red, const std::vector<SelfCheckFinding>& yellow,
                           std::string_view key, std::string_view label, std::string summary, bool unknown);

// Reads through `c` only, takes no lock; creates an empty document of the
// type when the project has none.
Result<SelfCheckReport> run_self_check(Conn& c, std::int64_t project_id, std::string_view doc_type);

}  // namespace telka_desktop_lib::store::precheck
