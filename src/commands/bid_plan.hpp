// A bid document with the generation plan of its outline against the
// project's scoring items, on a connection the caller holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commands/scoring.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/gen.hpp"
#include "store/bid/outline.hpp"

namespace telka_desktop_lib::commands {

std::vector<store::gen::PlanItem> plan_items(const std::vector<ScoringItem>& items);
// The chapter lists the tender's own structure and scoring items suggest
// (what bid_outline_suggest answers); a failure to read the scoring items ends it.
Result<store::outline::Suggestion> outline_suggestion(store::Conn& c, std::int64_t project_id);
Result<std::pair<store::bid::BidDocument, store::gen::GenPlan>> doc_gen_plan(store::Conn& c, std::int64_t project_id,
                                                                             std::string_view doc_type);

// The string member `key` of a JSON object, or the empty text for anything else.
std::string json_string_field(const nlohmann::json& value, std::string_view key);

// The sub-headings a section already has: the second- and third-level titles of
// its chapter in the long-form plan, then the h3/h4 texts of its block in the
// body, consecutive repeats removed. Read failures give fewer entries.
std::vector<std::string> section_subheadings(store::Conn& c, std::int64_t project_id, std::string_view doc_type,
                                             const store::gen::GenSection& section);

}  // namespace telka_desktop_lib::commands
