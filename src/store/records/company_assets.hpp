// The company data block that generation prompts receive: one line per record
// of the bidder, ranked against the request's texts and fitted into a
// character budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database/sqlite.hpp"

namespace telka_desktop_lib::store::company {

struct CompanyAssets {
    std::string text;
    std::vector<std::int64_t> cert_ids, performance_ids, staff_ids, finance_ids;
};

// Never fails: an unresolvable bidder or nothing that fits gives an empty block.
CompanyAssets company_assets_text(Conn& c, std::optional<std::int64_t> project_id, std::size_t budget,
                                  const std::vector<std::string>& queries);

// Shortest decimal text that reads back as the same double, without exponent.
std::string format_amount(double v);

}  // namespace telka_desktop_lib::store::company
