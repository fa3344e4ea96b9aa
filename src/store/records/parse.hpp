// Parse results: the requirements taken from a project's tender files, one
// row of `parse_result` each, with their review state, origin and anchor; the
// save of one file's extraction; and the pure steps between a chunk of tender
// text and the saved items (prompt, reply reading, quote location, score
// texts, rule items). Database operations run on the connection the caller
// holds locked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/reading/extracted_doc.hpp"
#include "store/rules/rules.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::parse {

// ---- vocabularies -------------------------------------------------------------

struct Category {
    const char* key;
    const char* label;
};
// The six categories in their fixed order.
const std::array<Category, 6>& categories();
bool is_category(std::string_view key);

// ---- score texts --------------------------------------------------------------

struct ScoreRange {
    std::optional<double> min, max;
    std::string unit;
    std::string display;
    std::string raw;
    bool needs_review = false;
};

std::string extra_score(std::string_view extra_json);
std::vector<double> find_numbers(std::string_view text);
// A number as users see it: whole numbers without a point, others in their
// shortest round-trip form without exponent.
std::string number_display(double v);
std::string score_display(double v, std::string_view unit);
ScoreRange parse_score_text(std::string_view text);
inline ScoreRange score_norm_of(std::string_view extra_json) { return parse_score_text(extra_score(extra_json)); }

// ---- the record ---------------------------------------------------------------

struct ParseResult {
    std::int64_t id = 0;
    std::int64_t project_id = 0;
    std::optional<std::int64_t> file_id;
    std::string category, title, content, extra_json;
    std::optional<std::int64_t> source_page;
    std::string confirm_status, source, source_quote, conflict_note, created_at, updated_at;
    std::optional<std::int64_t> superseded_by;
    std::string superseded_note;
    std::string anchor_kind = "page";
    ScoreRange score_norm;
    std::string anchor_label;
};

std::string match_key(std::string_view text);
std::string anchor_kind(std::string_view file_name, std::string_view text_kind);
std::string anchor_label(std::string_view kind, std::optional<std::int64_t> page);
std::string status_label(std::string_view status, std::string_view source);
struct ParseResult;
// The label of an item in the parse report: its review state and who read it.
// Items the rule layer read from the text itself name it ("规则识别", with what
// the model said of a key fact); the others are the status label.
std::string review_label(const ParseResult& r);

// The columns map_row reads, by position in this order: every SELECT whose
// rows it maps lists them so (a store's own column order may differ, a
// restored or imported one's too).
inline constexpr const char* kResultColumns =
    "id, project_id, file_id, category, title, content, extra_json, source_page, confirm_status, source, "
    "source_quote, conflict_note, created_at, updated_at";
Result<ParseResult> map_row(const Stmt& st);
Result<std::vector<ParseResult>> list_results(Conn& c, std::int64_t project_id);
Result<ParseResult> get_item(Conn& c, std::int64_t id);
Result<std::vector<ParseResult>> list_with_supersede(Conn& c, std::int64_t project_id);

// JSON form of one item, and of a list as an array.
std::string serialize_result(const ParseResult& r);
std::string serialize_results(const std::vector<ParseResult>& list);
// The project's items as serialize_results(list_with_supersede(...)) writes
// them, written straight from the rows in one read (no record per row; the
// override marks go in afterwards when a file of the project can override).
Result<std::string> list_json(Conn& c, std::int64_t project_id);

// ---- saving a file's extraction ----------------------------------------------

struct ExtractedItem {
    std::string category, title, content, extra_json;
    std::optional<std::int64_t> source_page;
    std::string source_quote;
    bool from_ocr = false;
};

struct SaveOutcome {
    std::uint64_t inserted = 0, replaced = 0, kept = 0, conflicts = 0, removed = 0;
};

inline constexpr const char* kFileDeletedDuringParse = "这份招标文件在解析期间已被删除，解析结果没有保存";

std::string conflict_note(std::string_view new_content, bool content_differs, const ScoreRange* new_score,
                          const ScoreRange* old_score);
Result<SaveOutcome> save_file_results(Conn& c, std::int64_t project_id, std::int64_t file_id,
                                      const std::vector<ExtractedItem>& items);

// ---- item commands --------------------------------------------------------------

struct ParseItemInput {
    std::optional<std::int64_t> id;
    std::int64_t project_id = 0;
    std::optional<std::int64_t> file_id;
    std::string category, title, content;
    std::optional<std::int64_t> source_page;
    std::string source_quote, weight, score;
};

// The extras a user's score and weight make: "" or a compact JSON object.
std::string item_extras(std::string_view score, std::string_view weight);
Result<ParseResult> upsert_item(Conn& c, const ParseItemInput& in);
Status delete_item(Conn& c, std::int64_t id);

// ---- extraction prompt ----------------------------------------------------------

struct PromptMessage {
    std::string role, content;
};

const std::array<const char*, 11>& basic_field_titles();
std::string extraction_system_prompt(const std::vector<std::string>& only);
std::vector<PromptMessage> extraction_prompt(std::string_view text,
                                             std::optional<std::pair<std::uint32_t, std::uint32_t>> part,
                                             const std::vector<std::string>& only);
std::string render_pages_text(const extract::ExtractedDoc& doc, std::size_t limit);

// ---- source quotes ---------------------------------------------------------------

struct AnchoredText {
    std::u32string chars;
    std::vector<std::optional<std::uint32_t>> pages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bytes;  // where each character stands in the chunk text
};
// The chunk's own text at a quote found at `at` (its first piece, `length`
// characters long, page marks and the page's end not crossed): what the page
// says, blanks and full-width forms as written.
std::string verbatim_at(std::string_view chunk_text, const AnchoredText& a, std::size_t at, std::size_t length);
std::u32string halfwidth(std::string_view text);
// The chunk's characters with the page each stands on: a mark "[第N页]" / "[第N段]"
// on a line of its own starts page N (1..max_page; any N when max_page is 0).
AnchoredText anchor_text(std::string_view chunk_text, std::uint32_t max_page = 0);

// The pieces of a quote split at "…" ("..." counts as one), normalised,
// empty pieces left out.
class QuotePieces {
public:
    explicit QuotePieces(std::string_view quote);
    std::optional<std::u32string> next();

private:
    std::vector<std::string> parts_;
    std::size_t i_ = 0;
};
inline std::optional<std::u32string> next_quote_piece(QuotePieces& q) { return q.next(); }
std::vector<std::size_t> find_quote_positions(const std::u32string& text, std::string_view quote);

// ---- reading the model's reply ------------------------------------------------

struct ParsedReply {
    std::vector<ExtractedItem> items;
    std::vector<std::string> notes;
    std::uint64_t verified = 0, dropped = 0, paged = 0;
};
Result<ParsedReply> parse_reply(std::string_view reply, std::uint32_t max_page, std::string_view chunk_text);

// ---- rule items, OCR marks, re-parse note ------------------------------------------

std::vector<ExtractedItem> invalid_clause_items(const std::vector<rules::InvalidClause>& clauses);
std::vector<ExtractedItem> basic_fact_items(const std::vector<rules::Fact>& facts,
                                            const std::vector<ExtractedItem>& model_basic);
std::size_t mark_ocr_items(std::vector<ExtractedItem>& items, const std::vector<std::uint32_t>& ocr_pages);
std::optional<std::string> reparse_note(const SaveOutcome& o);

}  // namespace telka_desktop_lib::store::parse
