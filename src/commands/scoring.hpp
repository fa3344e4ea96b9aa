// The scoring points of a project in the compact form prompt builders and
// planners quote: title, content, score text and the item's id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

struct ScoringItem {
    std::string title, content, score;
    std::int64_t id = 0;
};

// Every parse result of category "scoring" (exact), ascending id, whatever its
// state or override mark. The caller holds the connection.
Result<std::vector<ScoringItem>> scoring_items(store::Conn& c, std::int64_t project_id);

}  // namespace telka_desktop_lib::commands
