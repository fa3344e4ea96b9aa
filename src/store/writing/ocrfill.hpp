// The planned dates that contract recognition leaves in a performance record's
// remark ("合同识别：计划开工YYYY-MM-DD、计划竣工YYYY-MM-DD…"), read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace telka_desktop_lib::store::ocrfill {

inline constexpr std::string_view kContractNoteMarker = "合同识别：";

// The YYYY-MM-DD date written directly after the label, leftmost match.
std::optional<std::string> labelled_date(std::string_view text, std::string_view label);

// (planned start, planned completion) from the part after the first marker,
// up to the next marker; both absent without a marker.
std::pair<std::optional<std::string>, std::optional<std::string>> contract_plan_dates(std::string_view remark);

}  // namespace telka_desktop_lib::store::ocrfill
