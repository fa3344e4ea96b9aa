// How the form records of projects, companies, company records and dictionary
// entries read from command arguments (object form, or an array of the members
// in this order). Declared here, beside the commands that read them, so the
// store headers stay free of the JSON reader.
#pragma once

#include "json/json_read.hpp"
#include "store/records/company.hpp"
#include "store/records/dict.hpp"
#include "store/records/tender.hpp"

namespace telka_desktop_lib::store::tender {
using PI = ProjectInput;
VORLA_JSON_RECORD(ProjectInput, "ProjectInput", json::req("code", &PI::code), json::req("name", &PI::name),
                  json::req("category", &PI::category), json::req("deadline", &PI::deadline),
                  json::req("owner", &PI::owner), json::req("stage", &PI::stage), json::req("status", &PI::status),
                  json::req("budget", &PI::budget), json::req("remark", &PI::remark))
VORLA_JSON_RECORD(ProjectFilter, "ProjectFilter", json::req("keyword", &ProjectFilter::keyword),
                  json::req("owner", &ProjectFilter::owner), json::req("category", &ProjectFilter::category))
}  // namespace telka_desktop_lib::store::tender

namespace telka_desktop_lib::store::company {
VORLA_JSON_RECORD(CompanyInput, "CompanyInput", json::req("name", &CompanyInput::name),
                  json::req("creditCode", &CompanyInput::credit_code),
                  json::req("legalPerson", &CompanyInput::legal_person),
                  json::req("regCapital", &CompanyInput::reg_capital), json::req("address", &CompanyInput::address),
                  json::req("establishedAt", &CompanyInput::established_at),
                  json::req("businessScope", &CompanyInput::business_scope),
                  json::req("licenseImage", &CompanyInput::license_image))
VORLA_JSON_RECORD(CertInput, "CertInput", json::req("name", &CertInput::name), json::req("certNo", &CertInput::cert_no),
                  json::req("issuer", &CertInput::issuer), json::req("issueDate", &CertInput::issue_date),
                  json::req("expireDate", &CertInput::expire_date), json::req("imagePath", &CertInput::image_path))
VORLA_JSON_RECORD(StaffInput, "StaffInput", json::req("name", &StaffInput::name), json::req("title", &StaffInput::title),
                  json::req("idCard", &StaffInput::id_card),
                  json::req("socialSecurity", &StaffInput::social_security),
                  json::req("certInfo", &StaffInput::cert_info),
                  json::req("contractInfo", &StaffInput::contract_info))
VORLA_JSON_RECORD(PerformanceInput, "PerformanceInput", json::req("name", &PerformanceInput::name),
                  json::req("amount", &PerformanceInput::amount),
                  json::def("amountUnit", &PerformanceInput::amount_unit),
                  json::req("perfDate", &PerformanceInput::perf_date),
                  json::req("category", &PerformanceInput::category),
                  json::req("proofPath", &PerformanceInput::proof_path),
                  json::req("remark", &PerformanceInput::remark))
VORLA_JSON_RECORD(FinanceInput, "FinanceInput", json::req("year", &FinanceInput::year),
                  json::req("reportType", &FinanceInput::report_type),
                  json::req("filePath", &FinanceInput::file_path),
                  json::req("summaryJson", &FinanceInput::summary_json))
}  // namespace telka_desktop_lib::store::company

namespace telka_desktop_lib::store::dict {
VORLA_JSON_RECORD(DictInput, "DictInput", json::req("dictType", &DictInput::dict_type),
                  json::req("dictKey", &DictInput::dict_key), json::req("dictValue", &DictInput::dict_value),
                  json::def("sortOrder", &DictInput::sort_order), json::def("enabled", &DictInput::enabled))
}  // namespace telka_desktop_lib::store::dict
