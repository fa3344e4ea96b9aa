/*
 * Recovers planned start and completion dates from a remark. contract_plan_dates isolates the
 * segment behind the first marker, and labelled_date then looks in it for each label with a date
 * directly behind.
 */
#include "store/writing/ocrfill.hpp"

namespace telka_desktop_lib::store::ocrfill {

namespace ocrfill_detail {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "\d{4}-\d{2}-\d{2}" at the start of s (ASCII digits).
bool date_at(std::string_view s) {
    // Guards the indexing below; only the shape is tested, so "2024-99-99" passes.
    if (s.size() < 10) return false;
    for (std::size_t i = 0; i < 10; ++i) {
        bool dash = i == 4 || i == 7;
        if (dash ? s[i] != '-' : !is_digit(s[i])) return false;
    }
    return true;
}
}  // namespace ocrfill_detail

std::optional<std::string> labelled_date(std::string_view text, std::string_view label) {
    if (label.empty()) return std::nullopt;
    // A label without a date behind it does not end the search: in "计划开工—，计划开工2024-03-01" the
    // first hit fails and the second gives the date.
    for (std::size_t at = text.find(label); at != std::string_view::npos; at = text.find(label, at + 1)) {
        std::string_view rest = text.substr(at + label.size());
        if (ocrfill_detail::date_at(rest)) return std::string(rest.substr(0, 10));
    }
    return std::nullopt;
}

std::pair<std::optional<std::string>, std::optional<std::string>> contract_plan_dates(std::string_view remark) {
    std::size_t at = remark.find(kContractNoteMarker);
    if (at == std::string_view::npos) return {};
    std::string_view part = remark.substr(at + kContractNoteMarker.size());
    // Stopping at the next marker keeps a second note's dates out of the first one's result.
    if (std::size_t next = part.find(kContractNoteMarker); next != std::string_view::npos) part = part.substr(0, next);
    return {labelled_date(part, "计划开工"), labelled_date(part, "计划竣工")};
}

}  // namespace telka_desktop_lib::store::ocrfill
