// Filling the blanks of a tender form line by line: labels followed by empty
// space, bracketed markers inside sentences, letter-spaced dates and table
// rows with an empty cell after a label. Pure functions; nothing fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records/company.hpp"

namespace telka_desktop_lib::store::formtpl {

// A person of the project team named in a form (the authorised agent).
struct FormPerson {
    std::string name;
    std::string title;  // the post in the staff records
};

// What a form is filled with: the project and its bidding company (none when
// the project has no bidder and there is no default company), the parties the
// parsed tender names, and the authorised agent of the project team (none
// when the team names none).
struct FormContext {
    std::string project_name;
    std::string project_code;
    std::optional<company::CompanyProfile> company;
    std::string purchaser;
    std::string agency;
    std::optional<FormPerson> agent;
    std::optional<FormPerson> project_leader;  // the saved team's 项目负责人; none when it designates nobody
    std::string lot;  // the tender's one lot when it names a single one ("KC1", "二标段"); empty otherwise
};

// Where a company value is wanted but the records lack it.
inline constexpr std::string_view kMissingCompanyValue = "（请在企业信息库维护）";

std::optional<std::string> field_value(const FormContext& ctx, std::string_view label);
std::string label_of(std::string_view segment);
std::string fill_line(const FormContext& ctx, std::string_view line);
std::string fill_table_row(const FormContext& ctx, const std::vector<std::string>& cells);
std::string form_cell_html(std::string_view text);

}  // namespace telka_desktop_lib::store::formtpl
