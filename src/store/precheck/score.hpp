// A rough score of a bid: every scoring item gets a share of its maximum by
// how far it is answered, reduced for suspect facts and copied paragraphs;
// a score set by hand replaces the estimate of its item.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class Conn;
}
namespace telka_desktop_lib::store::coverage {
struct CoverageItem;
}
namespace telka_desktop_lib::store::factcheck {
struct FactCheckReport;
}
namespace telka_desktop_lib::store::dedup {
struct DupReport;
}

namespace telka_desktop_lib::store::precheck {

struct ScoreEstimateItem {
    std::int64_t scoring_id = 0;
    std::string title;
    double max_score = 0;
    std::string state;
    double auto_score = 0;
    std::optional<double> manual_score;
    double score = 0;
    std::string reason;
};
VORLA_JSON_DECLARE_WRITE(ScoreEstimateItem)

struct ScoreEstimate {
    bool has_scoring = false;
    double total_max = 0, total_auto = 0, total = 0;
    std::int64_t percent = 0;
    std::uint64_t unscored = 0;
    double suspect_discount = 1, dup_discount = 1;
    bool invalid_risk = false;
    std::string formula, unit_warning;
    std::vector<ScoreEstimateItem> items;
};
VORLA_JSON_DECLARE_WRITE(ScoreEstimate)

Result<ScoreEstimate> score_estimate(Conn& c, std::int64_t project_id, const std::vector<coverage::CoverageItem>& items,
                                     const factcheck::FactCheckReport& facts, const dedup::DupReport& dups,
                                     bool invalid_risk);

// A stored hand-set score as a number: finite decimals only.
std::optional<double> read_manual_score(std::string_view text);

// Stores (or with no score clears) the hand-set score of one scoring item of
// the project.
Status set_manual_score(Conn& c, std::int64_t project_id, std::int64_t scoring_id, std::optional<double> score);

}  // namespace telka_desktop_lib::store::precheck
