// Field readers over recognised boxes: labelled values by row geometry, the
// certificate and business-licence fields, the credit-code check and dates.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/localocr/post.hpp"

namespace telka_desktop_lib::store::localocr::fields {

struct LabelKey {
    std::string key;
    std::vector<std::string> labels;
    bool multiline = false;
};
using LabelTable = std::vector<LabelKey>;

const LabelTable& cert_keys();
const LabelTable& license_keys();
const std::vector<std::string>& org_suffixes();
const std::vector<std::string>& issuer_suffixes();

struct CertFields {
    std::string name, certNo, company, issuer, issueDate, expireDate, grade, major;
};

struct LicenseFields {
    std::string name, creditCode, legalPerson, regCapital, address, establishedAt, businessScope;
    // Fields left empty because what was read there cannot be the value (the
    // pieces of neighbouring labels: "经经"), each said in a line for the user.
    std::vector<std::string> notes;
};

// Every valid date of a text as "YYYY-MM-DD", in order of appearance.
std::vector<std::string> find_dates(std::string_view text);

std::string clean_value(std::string_view text);
std::map<std::string, std::string> label_values(const std::vector<OcrItem>& items, const LabelTable& table);
std::string inline_value(const std::vector<OcrItem>& items, const std::vector<std::string>& labels, size_t max_chars);
std::string cut_after_suffix(std::string_view text, const std::vector<std::string>& suffixes);

CertFields cert_fields(const std::vector<OcrItem>& items);
LicenseFields license_fields(const std::vector<OcrItem>& items);
bool valid_credit_code(std::string_view code);

}  // namespace telka_desktop_lib::store::localocr::fields
