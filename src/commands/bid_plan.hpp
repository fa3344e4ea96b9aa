// A bid document with the generation plan of its outline against the
// project's scoring items, on a connection the caller holds.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/scoring.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/gen.hpp"

namespace telka_desktop_lib::commands {

std::vector<store::gen::PlanItem> plan_items(const std::vector<ScoringItem>& items);
Result<std::pair<store::bid::BidDocument, store::gen::GenPlan>> doc_gen_plan(store::Conn& c, std::int64_t project_id,
                                                                             std::string_view doc_type);

}  // namespace telka_desktop_lib::commands
