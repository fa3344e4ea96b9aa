// The seven formal conditions checked before a bid is handed in: three judged
// from the company record, its certificates and the deviation table, four
// confirmed by hand (kept in precheck_mark, kind "compliance").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::precheck {

struct ComplianceRule {
    const char* key;
    const char* item;
    const char* basis;
    bool manual;
};
const std::vector<ComplianceRule>& compliance_rules();

struct ComplianceItem {
    std::string key, item, basis;
    bool manual = false;
    std::string status;  // pass, fail, warn, todo, manual, acked
    std::string detail;
    std::optional<std::string> acked_at;
};

struct ComplianceChecklist {
    std::vector<ComplianceItem> items;
    std::int64_t passed = 0, risk = 0, todo = 0, manual_pending = 0;
};
VORLA_JSON_DECLARE_WRITE(ComplianceItem)
VORLA_JSON_DECLARE_WRITE(ComplianceChecklist)

// `today` as "%Y-%m-%d"; the commands pass the local date.
Result<ComplianceChecklist> compliance_checklist(Conn& c, std::int64_t project_id, std::string_view today);
Result<ComplianceChecklist> compliance_checklist(Conn& c, std::int64_t project_id);
// Confirms or withdraws one of the manual items.
Status compliance_ack(Conn& c, std::int64_t project_id, std::string_view key, bool checked);

}  // namespace telka_desktop_lib::store::precheck
