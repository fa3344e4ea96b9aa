// Contract facts read from recognised text (amount, signing date, planned start
// and completion) and the fill of a performance record from them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ocrfill {

struct ContractFields {
    std::optional<double> amount;  // yuan, as written
    std::string signDate, startDate, endDate;  // YYYY-MM-DD or empty
    bool operator==(const ContractFields&) const = default;
};

// The facts of one page's text.
ContractFields contract_fields(std::string_view page_text);
// A field found on an earlier page wins.
void merge_contract_fields(ContractFields& gathered, const ContractFields& later);
// Every field known: no further page needs reading.
bool contract_complete(const ContractFields& f);

// The remark note that carries the planned dates ("—" for a missing one).
std::string contract_note(std::string_view start, std::string_view end);

// Fills the blanks of one performance record: true when written, false when
// nothing changed or the record is not the company's.
Result<bool> fill_performance(Conn& c, std::int64_t company_id, std::int64_t performance_id,
                              const ContractFields& fields);

}  // namespace telka_desktop_lib::store::ocrfill
