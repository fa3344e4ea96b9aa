// The deviation table (偏离表) of a project: business terms, technical
// parameters and disqualification clauses, each answered clause by clause. A
// row nobody answered reads "pending" and prints as 待应答, never as 无偏离.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::deviation {

struct Deviation {
    std::int64_t id = 0;
    std::int64_t project_id = 0;
    std::string deviation_type;
    std::string tender_clause;
    std::string bid_response;
    std::string result;
    std::optional<std::int64_t> material_page;
    std::int64_t is_star = 0;
    std::string created_at;
};
VORLA_JSON_DECLARE_WRITE(Deviation)

// What the row form sends.
struct DeviationInput {
    std::string deviation_type;
    std::string tender_clause;
    std::string bid_response;
    std::string result;
    std::optional<std::int64_t> material_page;
    std::int64_t is_star = 0;
};

// Answered: "positive", "negative" or "none"; anything else is still open.
bool is_answered(std::string_view result);
// The four verdicts, pending included.
bool is_known_verdict(std::string_view result);
// "business", "technical" or "invalid".
bool is_known_type(std::string_view type);

// Rows of a project in creation order; an empty or absent type lists all three lists.
Result<std::vector<Deviation>> list(Conn& c, std::int64_t project_id, std::optional<std::string_view> type);

// The same rows as one JSON array, written as they are read: in pieces to
// `out` when given (the answer is then empty), else as the answer's text.
Result<std::string> list_json(Conn& c, std::int64_t project_id, std::optional<std::string_view> type,
                              const ipc::json::Writer::Sink* out = nullptr);

Result<std::int64_t> create(Conn& c, std::int64_t project_id, const DeviationInput& in);
Status update(Conn& c, std::int64_t id, const DeviationInput& in);
Status remove(Conn& c, std::int64_t id);
// Sets one verdict on many rows in one transaction; "none" also fills a blank
// response with "完全响应". Answers the number of rows whose verdict was set.
Result<std::uint64_t> batch_set(Conn& c, const std::vector<std::int64_t>& ids, std::string_view result);

// Inserts one row with the create statement (new uuid); raw database error on failure.
Result<std::int64_t> insert_row(Conn& c, std::int64_t project_id, const DeviationInput& in, std::string_view created_at);
// A pending row with an empty response and no page.
Result<std::int64_t> insert_pending_row(Conn& c, std::int64_t project_id, std::string_view type,
                                        std::string_view clause, bool star, std::string_view created_at);

// ---- import ----------------------------------------------------------------------

// The clause without a trailing "（招标文件 P.n）" source note.
std::string clause_key(std::string_view clause);
Result<std::set<std::string>> existing_clause_keys(Conn& c, std::int64_t project_id, std::string_view type);

// One disqualification item as read for the import.
struct InvalidItem {
    std::string title;
    std::string content;
    std::optional<std::int64_t> source_page;
    std::string text_kind;
    std::string file_name;
};
// Lower-cased letters and digits of a text, all else dropped.
std::string match_key(std::string_view text);
// Indices of the items that survive the near-duplicate filter, in order.
std::vector<std::size_t> drop_near_duplicates(const std::vector<InvalidItem>& items);
// The row clause of an item, with its source note when it has a page outside a Word file.
std::string invalid_clause(const InvalidItem& item);

// The disqualification clauses of the parse results (★ and veto items) that an import would add to the
// "invalid" list: near-duplicates dropped, clauses already listed (by clause key) left out, in parse order.
Result<std::vector<std::string>> unimported_invalid_clauses(Conn& c, std::int64_t project_id);

// Adds the missing rows of the requested list, the disqualification list and the
// service commitments in one transaction; answers the number added.
Result<std::int64_t> import_from_parse(Conn& c, std::int64_t project_id, std::string_view type);
// Deletes the untouched rows of one list; answers how many.
Result<std::int64_t> delete_untouched(Conn& c, std::int64_t project_id, std::string_view type);
// Untouched rows deleted and a fresh import in one transaction: (added, removed).
Result<std::pair<std::int64_t, std::int64_t>> rebuild(Conn& c, std::int64_t project_id, std::string_view type);
// The warning when the requested section was not found in the tender.
std::vector<std::string> section_notes(Conn& c, std::int64_t project_id, std::string_view type);

// Service-commitment rows (time limits of the tender's tables judged against the
// bid); runs inside the caller's transaction.
Result<std::int64_t> import_commitments(Conn& c, std::int64_t project_id, std::string_view created_at);

// ---- the statement in the bid -------------------------------------------------------

// 待应答 for every value that is not one of the three answered verdicts.
std::string_view verdict_label(std::string_view result);
std::array<std::string, 5> deviation_row_cells(std::size_t index, const Deviation& row);
std::string deviation_row_html(std::size_t index, const Deviation& row);
// The whole statement table, or "" when there are no rows or the document
// already shows every row.
std::string deviation_table_html(std::string_view doc_html, const std::vector<Deviation>& rows);

}  // namespace telka_desktop_lib::store::deviation
