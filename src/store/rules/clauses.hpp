// Time-limit and warranty clauses (2小时内响应, 质保期3年) read from tender and
// bid text, the checks of a bid's commitments against them, and the choice of
// the tender lines that matter for a prompt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::clauses {

// One clause: kind is "响应", "到场", "解决", "完成" or "维保期"; task only for
// "完成"; value in minutes, or in months for a warranty term.
struct TimeLimit {
    std::string text;
    std::string context;
    std::string kind;
    std::string task;
    double value = 0;
    bool in_months = false;
    bool star = false;  // the tender's line (its table row) marks the clause ★ / ▲: substantive
};

// The trimmed sentence (line feed, ";", "。", "；" end one) around a byte range.
std::string_view sentence_around(std::string_view text, std::size_t start, std::size_t end);
// That sentence, cut to 80 characters plus "…".
std::string clause_excerpt(std::string_view text, std::size_t start, std::size_t end);
// In strict mode, whether a match belongs to scoring wording (得3分, 二档（5分）).
bool is_scoring_rule(bool strict, std::string_view text, std::size_t start, std::size_t end);
// Time limits first (in match order), then warranty terms.
std::vector<TimeLimit> find_time_limits(std::string_view text, bool strict);
// The tender's requirements, line by line, table rows cell by cell, without repeats.
std::vector<TimeLimit> table_time_limits(const std::vector<TenderLine>& lines);
// The commitments a bid's HTML states, minus sentences that quote the tender.
std::vector<TimeLimit> bid_time_commitments(std::string_view html, const std::vector<TenderLine>& lines);

std::string normalize_commitment(std::string_view text);
bool same_commitment(std::string_view a, std::string_view b);
std::string commitment_label(std::string_view text);

// Bid HTML as plain text: block ends and breaks become line feeds, tags go,
// five entities are decoded.
std::string bid_plain_text(std::string_view html);

// Time figures of a bid that the tender never states.
Result<std::vector<std::string>> check_responses(Conn& c, std::int64_t project_id, std::string_view bid_html);
// Service-commitment responses of the deviation table that are vague, miss a
// rate, answer another requirement or contradict the bid body.
Result<std::vector<std::string>> commitment_conflicts(Conn& c, std::int64_t project_id);

// ---- relevant lines --------------------------------------------------------------

// The comparison form of a query or line: the title form without any ASCII
// character (so no white space, no ASCII, none of the sixteen CJK marks).
std::string comparison_form(std::string_view text);
// Term sets of the query texts (leading chapter numbers cut), as title n-grams
// of their comparison forms; empty sets are skipped.
std::vector<std::vector<std::string>> query_term_sets(const std::vector<std::string>& queries);
// (score, line index) of every line not already chosen whose best share of a
// term set is at least 0.5, in line order.
std::vector<std::pair<double, std::size_t>> scored_candidates(const std::vector<TenderLine>& lines,
                                                              const std::vector<std::vector<std::string>>& sets,
                                                              const std::vector<bool>& chosen);
// Clause lines (up to 1,000 characters), then the best-scoring lines within the
// budget, rendered in text order as "- line" (lines cut to 300 characters + "…").
std::string select_relevant_lines(const std::vector<TenderLine>& lines, const std::vector<std::string>& queries,
                                  std::size_t budget);
// The first tender file and page whose white-space-free text holds the needle.
std::optional<std::pair<std::int64_t, std::uint32_t>> locate_quote(Conn& c, std::int64_t project_id,
                                                                   std::string_view needle);

}  // namespace telka_desktop_lib::store::clauses
