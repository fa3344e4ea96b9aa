/*
 * Reads a project's parse results from the store and copies those of category "scoring" into small
 * value records, keeping the store's order and passing on a read error.
 */
#include "commands/scoring.hpp"

#include "store/records/parse.hpp"

namespace telka_desktop_lib::commands {

Result<std::vector<ScoringItem>> scoring_items(store::Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto rows, store::parse::list_results(c, project_id));
    std::vector<ScoringItem> out;
    for (const auto& r : rows) {
        if (r.category != "scoring") continue;
        out.push_back({r.title, r.content, r.score_norm.display, r.id});
    }
    return out;
}

}  // namespace telka_desktop_lib::commands
