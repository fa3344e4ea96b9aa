// Qualification matching: the small vocabulary that reads Chinese demands and
// company records (grades, numerals, qualification and project classes), the
// body checks of cited projects and staff, the record screens, the matcher of
// one demand, and the report over all qualification demands of a tender.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "store/records/company.hpp"
#include "util/regex.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::qualmatch {

// ---- vocabulary ---------------------------------------------------------------------

struct ProjectClass {
    const char* name;
    std::vector<const char*> keywords;
};
const std::vector<const char*>& qual_classes();
const std::vector<ProjectClass>& project_classes();

// 特 0; 甲/一/壹 1; 乙/二/贰 2; 丙/三/叁 3 — the whole text must be one of them.
std::optional<std::uint8_t> grade_rank(std::string_view text);
// Rank of the first "X级" phrase.
std::optional<std::uint8_t> grade_in_text(std::string_view text);
std::optional<std::uint8_t> grade_by_patterns(const util::Regex& a, const util::Regex& b, std::string_view text);
// Group 1 of the first match: ASCII digits or one Chinese numeral.
std::optional<std::uint32_t> captured_number(std::string_view pattern, std::string_view text);
// "近 N 年" in a demand; group 1 is N.
inline constexpr std::string_view kRecentYears = R"(近\s*(\d+|[一二两三四五六七八九十])\s*年)";
// The demand without its grade phrase and boilerplate words.
std::string requirement_core(std::string_view text);
// A staff member's cert_info split into entries at "；" and ";".
std::vector<std::string> cert_info_entries(std::string_view text);
std::optional<std::string> qualification_class(std::string_view text);
std::vector<std::pair<std::string, std::uint32_t>> project_class_hits(std::string_view text);
// The date text with its year lowered by `years`; never splits a character.
std::string shift_year(std::string_view date, std::int32_t years);
// The deadline's first ten characters when it starts with an ASCII
// YYYY-MM-DD date, else today's local date.
std::string check_date(const std::optional<std::string>& deadline);
std::string check_date(const std::optional<std::string>& deadline, std::string_view today);
// The deadline's first ten characters when they are an ASCII YYYY-MM-DD date.
std::optional<std::string> deadline_date(const std::optional<std::string>& deadline);
// The check date of a project: its own deadline; while it has none, the bid
// deadline its parsed tender files state (the user may never copy it into the
// project, and a certificate valid today may have lapsed by then); else today.
Result<std::string> project_check_date(Conn& c, std::int64_t project_id, const std::optional<std::string>& deadline);

// ---- similar projects, performance window, staff certificates -------------------------

struct SimilarDef {
    std::vector<std::string> classes;
    std::string source;
};
std::optional<SimilarDef> similar_definition(Conn& c, std::int64_t project_id);
// The definition from a project name and tender line texts.
std::optional<SimilarDef> similar_definition_of(std::string_view project_name, const std::vector<std::string>& lines);
std::optional<std::string> similar_record_issue(const SimilarDef& def, const company::Performance& record);
bool performance_order(const std::optional<SimilarDef>& def, const company::Performance& a,
                       const company::Performance& b);
Result<std::vector<std::string>> similar_project_check(Conn& c, std::int64_t project_id, std::string_view bid_text);
Result<std::vector<std::string>> performance_window_check(Conn& c, std::int64_t project_id, std::string_view bid_text);
Result<std::vector<std::string>> staff_cert_validity(Conn& c, std::int64_t project_id, std::string_view bid_text);

// ---- record screens -----------------------------------------------------------------------

struct PersonnelRole {
    const char* label;
    std::vector<const char*> keywords;
};
const std::vector<PersonnelRole>& personnel_roles();

std::vector<std::pair<const company::Cert*, float>> cert_candidates(const std::vector<company::Cert>& certs,
                                                                    const std::vector<std::string>& terms,
                                                                    const std::optional<std::string>& klass);
std::vector<const company::Performance*> window_performances(const std::vector<company::Performance>& records,
                                                             const std::optional<std::string>& window_start,
                                                             std::optional<double> min_yuan,
                                                             std::uint32_t& undated);
bool safety_class_matches(const util::Regex& pattern, std::string_view letter, std::string_view entry);

struct StaffScreen {
    std::vector<const PersonnelRole*> roles;
    std::optional<std::string> safety_class;
    std::string check_date;
    std::optional<std::string> specialty;
    std::optional<std::uint8_t> grade;
};
struct StaffScreenResult {
    std::vector<std::string> evidence;
    std::vector<std::string> expired;
    std::vector<std::string> specialty_notes;
    std::vector<std::string> grade_unknown;
};
StaffScreenResult screen_staff(const std::vector<company::Staff>& staff, const StaffScreen& demand);

// ---- matcher and report ---------------------------------------------------------------------

struct QualContext {
    std::vector<company::Cert> certificates;
    std::vector<company::Performance> performances;
    std::vector<company::Staff> staff;
    std::vector<company::Finance> finances;
    std::string check_date;
    std::optional<company::CompanyProfile> company;
    std::optional<SimilarDef> similar;
};

struct QualFinding {
    std::string evidence;
    std::string note;
    std::vector<std::string> proof_keys;
    std::string status;  // matched, expired, missing, manual
};
QualFinding match_requirement(std::string_view text, const QualContext& ctx);

struct QualRow {
    std::string key, requirement, content;
    std::optional<std::int64_t> source_page;
    std::string status, evidence, note;
    std::vector<std::string> proof_keys;
};
struct QualReport {
    std::vector<QualRow> rows;
    std::uint64_t matched = 0, gaps = 0, manual = 0;
    std::string check_date;
    std::string bidder;
};
VORLA_JSON_DECLARE_WRITE(QualRow)
VORLA_JSON_DECLARE_WRITE(QualReport)

// First 16 hex digits of SHA-256(title "\n" content).
std::string requirement_key(std::string_view title, std::string_view content);
Result<QualReport> qualification_report(Conn& c, std::int64_t project_id);
// Tick or untick one row of the current report.
Status qual_ack(Conn& c, std::int64_t project_id, std::string_view key, bool checked);

}  // namespace telka_desktop_lib::store::qualmatch
