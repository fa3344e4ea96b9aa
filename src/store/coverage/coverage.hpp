// Which scoring items of a tender the project's bid answers: each item's title
// and content n-grams looked up in the outline's chapter titles and in the body,
// with the user's marks overriding the computed verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::coverage {

inline constexpr double kTitleMatchRatio = 0.6;
inline constexpr double kTitleNearRatio = 0.34;
inline constexpr double kContentMatchRatio = 0.25;
inline constexpr std::size_t kContentNgramLimit = 200;
inline constexpr std::int64_t kAnsweredMinChars = 120;

// Characters that are not white space.
std::size_t visible_char_count(std::string_view text);

struct CoverageItem {
    std::int64_t scoring_id = 0;
    std::string title;
    std::string score;
    std::optional<std::int64_t> source_page;
    std::string state;  // answered, planned, unanswered, na
    std::optional<std::string> hit_section;
    std::string hit_where;  // section, content, outline, none, manual
    std::int64_t section_chars = 0;
    std::string manual_mark;
};

struct CoverageReport {
    std::int64_t total = 0, answered = 0, planned = 0, unanswered = 0, not_applicable = 0, rate = 0;
    bool has_bid = false;
    std::int64_t body_chars = 0;
    std::int64_t answered_min_chars = kAnsweredMinChars;
    std::vector<CoverageItem> items;
};
VORLA_JSON_DECLARE_WRITE(CoverageItem)
VORLA_JSON_DECLARE_WRITE(CoverageReport)

// One outline chapter as located in the body.
struct OutlineSection {
    std::string title;
    std::string canonical;
    std::int64_t chars = 0;
    bool found = false;
};

// The pure part: scoring items (id, title, content, score text, page), the
// outline titles, the body text and the marks by item id.
struct ScoringInput {
    std::int64_t id = 0;
    std::string title, content, score;
    std::optional<std::int64_t> source_page;
};
struct Mark {
    std::int64_t scoring_id = 0;
    std::string mark;
};
CoverageReport coverage_of(const std::vector<ScoringInput>& items, const std::vector<std::string>& outline_titles,
                           std::string_view body_text, const std::vector<Mark>& marks);
// Chapters of the outline located in the body text, in outline order.
std::vector<OutlineSection> locate_sections(const std::vector<std::string>& titles, std::string_view body_text);

Result<CoverageReport> compute_coverage(Conn& c, std::int64_t project_id);

// "", "answered" or "na" for a scoring item of the project.
Status set_mark(Conn& c, std::int64_t project_id, std::int64_t scoring_id, std::string_view mark);

}  // namespace telka_desktop_lib::store::coverage
