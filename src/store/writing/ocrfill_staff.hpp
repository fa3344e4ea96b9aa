// A staff member's certificate entries in `cert_info` ("kind（part，part）"
// separated by "；") and their fill from a recognised certificate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "store/localocr/fields.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ocrfill {

struct CertEntry {
    std::string kind, extra, major, number, validUntil;
    bool operator==(const CertEntry&) const = default;
};

// The five attachment kinds that the company fill reads.
bool is_fill_kind(std::string_view kind);

CertEntry parse_cert_entry(std::string_view entry);
// An entry of exactly that kind with a number, and with its unprefixed part
// when the kind names a constructor, a title or a safety certificate.
bool has_complete_entry(std::string_view cert_info, std::string_view kind);
// The entry text in the fixed part order; empty when there is no part.
std::string format_cert_entry(const CertEntry& e);

// Merges the reader's fields into the member's entry of that kind: true when
// `cert_info` was written, false when nothing changed or the member is not the company's.
Result<bool> fill_staff_cert(Conn& c, std::int64_t company_id, std::int64_t staff_id, std::string_view kind,
                             const localocr::fields::CertFields& fields);

}  // namespace telka_desktop_lib::store::ocrfill
