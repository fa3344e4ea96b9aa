// The fact check: statements in a bid's text (amounts, qualifications,
// certificate numbers, labelled facts) confirmed against the bidding
// company's records, each verified or a suspect.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class Conn;
}

namespace telka_desktop_lib::store::factcheck {

enum class AmountKind { PerformanceAmount, CapitalAmount, UncheckedAmount };

struct AmountClaim {
    std::string claim;
    std::int64_t yuan = 0;
    AmountKind kind = AmountKind::UncheckedAmount;
};

struct QualificationClaim {
    std::string claim, key;
};

struct CertNoClaim {
    std::string claim, number;
};

enum class FieldValueKind { Text, Date, Code, PersonName };

struct FactCheckField {
    FieldValueKind type;
    std::size_t limit;
    const char* key;
    std::vector<const char*> labels;
    const char* display;
    bool name_like;
};
// The seven labelled facts, in their fixed order.
const std::vector<FactCheckField>& fact_fields();

struct FieldClaim {
    std::string key, claim, value;
};

std::vector<AmountClaim> find_amounts(std::string_view text);
// Characters from the first occurrence of `keyword` in `window` to its end.
std::optional<std::size_t> keyword_distance(std::u32string_view window, std::u32string_view keyword);
std::vector<QualificationClaim> find_qualifications(std::string_view text);
std::string name_key(std::string_view text);
std::vector<CertNoClaim> find_cert_numbers(std::string_view text);
std::vector<FieldClaim> find_field_claims(std::string_view text, const std::set<std::string>& keys);
// A written date as YYYY-MM-DD, or none.
std::optional<std::string> norm_date(std::string_view text);

// Record values by field key: (normalised, stored) in the order added.
class KnownValues {
public:
    void add(const std::string& key, std::string_view raw, bool name_like);
    const std::vector<std::pair<std::string, std::string>>* find(const std::string& key) const;
    std::set<std::string> keys() const;
    bool has_assets() const;

private:
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> by_key_;
};

struct FactCheckItem {
    std::string kind, claim, value;
    std::optional<std::string> matched;
    bool verified = false;
};
VORLA_JSON_DECLARE_WRITE(FactCheckItem)

struct FactCheckReport {
    std::uint64_t total = 0, verified = 0, suspect = 0;
    bool has_bid = false, has_company_assets = false;
    std::vector<FactCheckItem> items;
};
VORLA_JSON_DECLARE_WRITE(FactCheckReport)

Result<FactCheckReport> check_text(Conn& c, std::int64_t project_id, std::string_view text);
Result<FactCheckReport> check_project(Conn& c, std::int64_t project_id);

}  // namespace telka_desktop_lib::store::factcheck
