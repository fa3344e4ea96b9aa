// The re-check of a Word file that left the workstation and came back edited:
// leftover placeholders, paragraphs shared with a rival bidder's bid for the
// same tender, and facts the company's records do not back. Nothing is stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/dedup/dedup.hpp"
#include "store/factcheck/factcheck.hpp"
#include "store/precheck/placeholders.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::recheck {

struct WordRecheck {
    std::uint64_t paragraphs = 0;
    std::vector<precheck::PlaceholderHit> placeholders;
    std::uint64_t placeholder_count = 0;
    std::vector<dedup::ExternalDup> rivals;
    std::uint64_t fact_total = 0;
    std::vector<factcheck::FactCheckItem> suspects;
    bool has_company_assets = false;
};
VORLA_JSON_DECLARE_WRITE(WordRecheck)

// "<p>" + the line with &, < and > escaped (in that order) + "</p>".
std::string line_to_paragraph(std::string_view line);
// The three checks of a file's text (its blocks joined with line feeds).
Result<WordRecheck> check_word_text(Conn& c, std::int64_t project_id, std::string_view text);

}  // namespace telka_desktop_lib::store::recheck
