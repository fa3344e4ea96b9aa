// Anonymous technical bids (暗标): whether the tender demands one, and where a
// bid's plain text names its bidder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"

namespace telka_desktop_lib::store::anonbid {

// Mentions of 暗标 that these cancel, when found near the mention.
const std::vector<std::string_view>& blind_bid_negations();
inline constexpr const char* kCompanyFormSuffixes[] = {"股份有限公司", "有限责任公司", "有限公司", "集团公司", "公司"};

// Whether the joined tender text demands an anonymous technical bid (white
// space already removed or not: it is removed here).
bool text_demands_blind_bid(std::string_view tender_text);

// True only for the document type "technical" of a tender that demands an
// anonymous technical bid; a tender that cannot be read counts as no demand.
bool detect_blind_bid(Conn& c, std::int64_t project_id, std::string_view doc_type);

// The bidder names to look for: the trimmed name, then its stem without the
// company-form ending when that stem has at least 4 characters.
std::vector<std::string> bidder_names(std::string_view company_name);

// "「name」×count：…excerpt…" per name found, full name before stem; places of
// the full name do not count for the stem.
std::vector<std::string> name_leaks(std::string_view text, std::string_view company_name);
// The same scan for a given list of names; `where` stands right after the
// count ("（页脚）" for a page footer, empty for the body).
std::vector<std::string> names_leaks(std::string_view text, const std::vector<std::string>& names,
                                     std::string_view where);

}  // namespace telka_desktop_lib::store::anonbid
