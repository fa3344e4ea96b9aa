// Bidder companies (one of them the default, 本单位), the bidder of a project,
// and the records that hang off a company: certificates, staff with their
// attachments, performance records and finances.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::company {

// ---- companies --------------------------------------------------------------

struct CompanyProfile {
    std::int64_t id = 0;
    std::string name, credit_code, legal_person, reg_capital, address;
    std::optional<std::string> established_at;
    std::string business_scope, license_image;
    std::int64_t is_default = 0;
    std::string created_at, updated_at;
};

struct CompanyInput {
    std::string name, credit_code, legal_person, reg_capital, address;
    std::optional<std::string> established_at;
    std::string business_scope, license_image;
};

Result<CompanyProfile> map_company_row(const Stmt& st);
VORLA_JSON_DECLARE_WRITE(CompanyProfile)

Result<std::optional<CompanyProfile>> get_company(Conn& c, std::int64_t id);
// The row marked default, else the lowest id; none when the table is empty.
Result<std::optional<CompanyProfile>> default_company(Conn& c);
// The bidder of a project: its bound company, else the default company.
Result<std::optional<CompanyProfile>> project_company(Conn& c, std::int64_t project_id);
// Default first, then by id.
Result<std::vector<CompanyProfile>> list_companies(Conn& c);
// Trims name and credit code, refuses empties and duplicates; the first
// company becomes the default.
Result<std::int64_t> create_company(Conn& c, const CompanyInput& in);
// With an id: updates that row, which must exist. Without: updates the default
// company, or creates it when there is none.
Result<std::int64_t> save_profile(Conn& c, std::optional<std::int64_t> id, const CompanyInput& in);
// Pins projects that follow the old default to it, then moves the mark.
Status set_default(Conn& c, std::int64_t id);
// Refused for the default and while projects, knowledge documents or materials
// point to it.
Status delete_company(Conn& c, std::int64_t id);

// ---- records ----------------------------------------------------------------

struct Cert {
    std::int64_t id = 0, company_id = 0;
    std::string name, cert_no, issuer;
    std::optional<std::string> issue_date, expire_date;
    std::string image_path, created_at;
};

struct CertInput {
    std::string name, cert_no, issuer;
    std::optional<std::string> issue_date, expire_date;
    std::string image_path;
};

struct Staff {
    std::int64_t id = 0, company_id = 0;
    std::string name, title;
    std::string id_card;          // opened number, or empty
    bool id_card_locked = false;  // a number is stored but cannot be opened on this machine
    std::string social_security, cert_info, contract_info, created_at;
};

struct StaffInput {
    std::string name, title, id_card, social_security, cert_info, contract_info;
};

struct StaffAttachment {
    std::int64_t id = 0, staff_id = 0;
    std::string kind, file_path, created_at;
};

struct Performance {
    std::int64_t id = 0, company_id = 0;
    std::string name;
    std::optional<double> amount;
    std::string amount_unit;
    std::optional<std::string> perf_date;
    std::string category, proof_path, remark, created_at;
};

struct PerformanceInput {
    std::string name;
    std::optional<double> amount;
    std::string amount_unit;
    std::optional<std::string> perf_date;
    std::string category, proof_path, remark;
};

struct Finance {
    std::int64_t id = 0, company_id = 0;
    std::string year, report_type, file_path, summary_json, created_at;
};

struct FinanceInput {
    std::string year, report_type, file_path, summary_json;
};

Result<std::vector<Cert>> list_certs(Conn& c, std::int64_t company_id);
Result<std::int64_t> insert_cert(Conn& c, std::int64_t company_id, const CertInput& in);
Status update_cert(Conn& c, std::int64_t id, const CertInput& in);
Status delete_cert(Conn& c, std::int64_t id);
// Certificates of every company expiring on or before today (local date) plus
// `days` (negative counts as 0).
Result<std::vector<Cert>> expiring_certs(Conn& c, std::int64_t days);
// The cut-off date text for `days` ahead of `today` ("%Y-%m-%d"), clamped to
// the year 9999.
std::string cutoff_date(const std::string& today, std::int64_t days);

Result<std::vector<Staff>> list_staff(Conn& c, std::int64_t company_id);
Result<std::int64_t> insert_staff(Conn& c, std::int64_t company_id, const StaffInput& in);
Status update_staff(Conn& c, std::int64_t id, const StaffInput& in);
Status delete_staff(Conn& c, std::int64_t id);
Result<std::vector<StaffAttachment>> list_staff_attachments(Conn& c, std::int64_t staff_id);
Status delete_staff_attachment(Conn& c, std::int64_t id);

Result<std::vector<Performance>> list_performances(Conn& c, std::int64_t company_id);
Result<std::int64_t> insert_performance(Conn& c, std::int64_t company_id, const PerformanceInput& in);
Status update_performance(Conn& c, std::int64_t id, const PerformanceInput& in);
Status delete_performance(Conn& c, std::int64_t id);
// 'yuan' when the trimmed text equals "yuan" ignoring ASCII case, else 'wan'.
std::string normalize_amount_unit(std::string_view unit);

Result<std::vector<Finance>> list_finances(Conn& c, std::int64_t company_id);
Result<std::int64_t> insert_finance(Conn& c, std::int64_t company_id, const FinanceInput& in);
Status update_finance(Conn& c, std::int64_t id, const FinanceInput& in);
Status delete_finance(Conn& c, std::int64_t id);

std::string report_type_label(std::string_view code);
// Distinct terms (CJK bigrams, lower-cased ASCII words of 2+), by UTF-8 bytes.
std::vector<std::string> term_set(std::string_view text);

// Answer records (a non-finite amount as null).
VORLA_JSON_DECLARE_WRITE(Cert)
VORLA_JSON_DECLARE_WRITE(Staff)
VORLA_JSON_DECLARE_WRITE(StaffAttachment)
VORLA_JSON_DECLARE_WRITE(Performance)
VORLA_JSON_DECLARE_WRITE(Finance)


}  // namespace telka_desktop_lib::store::company
