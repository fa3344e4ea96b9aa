// The long-form plan and its units: one plan row per bid document (the detailed
// outline with its page budget) and one unit row per leaf, so that a cancel, a
// failed call or a closed program loses nothing already written. Every function
// here runs on a connection the caller holds; none opens a transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/bid/outline.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::longgen {

inline constexpr const char* kPending = "pending";
inline constexpr const char* kRunning = "running";
inline constexpr const char* kDone = "done";
inline constexpr const char* kFailed = "failed";

struct LongGenPlan {
    std::int64_t doc_id = 0;
    std::uint32_t total_pages = 0;
    std::uint32_t chars_per_page = 0;
    std::vector<OutlineNode> chapters;
    std::string updated_at;
};

struct LongGenUnit {
    std::int64_t chapter_idx = 0, unit_idx = 0;
    std::string label;
    std::uint32_t target_chars = 0;
    std::string status;
    std::uint32_t chars = 0, attempts = 0;
    std::string error;
};

struct LongGenUnitSpec {
    std::string chapter_title, section_title, leaf_title, number;
    std::int64_t chapter_idx = 0, unit_idx = 0;
    std::uint32_t target_chars = 0;
};

struct LongGenChapterSummary {
    std::int64_t chapter_idx = 0;
    std::string title;
    double pages = 0;
    std::uint64_t total = 0, done = 0, failed = 0, chars = 0;
};

struct LongGenStatus {
    std::optional<LongGenPlan> plan;
    std::vector<LongGenUnit> units;
    std::vector<LongGenChapterSummary> chapters;
    bool running = false;
    std::uint64_t total = 0, done = 0, failed = 0, chars = 0;
    std::uint64_t target_chars = 0;
    double pages_done = 0;
    std::string last_error;
    // Empty while the text keeps to its budget; else what was written against the target pages and the
    // tender's page cap.
    std::string page_budget_note;
};

// What assembling the written chapters into the body gave, and how long the whole text is against its budget.
struct AssembleAnswer {
    std::uint64_t chapters = 0;
    std::uint64_t chars = 0;
    double pages = 0;
    std::uint32_t target_pages = 0;
    std::optional<std::uint32_t> page_cap;
    std::string page_budget_note;
};
VORLA_JSON_DECLARE_WRITE(AssembleAnswer)

// The text written past the target pages (more than a tenth over) or past the tender's page cap, said in one
// sentence with the characters and the pages estimated at chars_per_page; empty otherwise.
std::string page_budget_note(std::uint64_t chars, std::uint32_t chars_per_page, std::uint32_t target_pages,
                             std::optional<std::uint32_t> page_cap);

// Characters per page held within 200 to 3,000, and the sentence that says so when `asked` was outside
// (empty when it was within).
std::uint32_t held_chars_per_page(std::int64_t asked);
std::string chars_per_page_note(std::int64_t asked);

VORLA_JSON_DECLARE_WRITE(LongGenPlan)
VORLA_JSON_DECLARE_WRITE(LongGenUnit)
VORLA_JSON_DECLARE_WRITE(LongGenChapterSummary)
VORLA_JSON_DECLARE_WRITE(LongGenStatus)

// ---- titles, units and pages (pure) ---------------------------------------------

// Chapter designation, then a leading heading number, removed; trimmed.
std::string clean_title(std::string_view title);
std::string unit_key(const LongGenUnitSpec& u);
std::string unit_label(const LongGenUnitSpec& u);
// Leaf, section and (prefix-free) chapter title, trimmed, empty ones left out.
std::vector<std::string> unit_title_path(const LongGenUnitSpec& u);
std::vector<LongGenUnitSpec> plan_units(const LongGenPlan& plan);
// Pages × characters per page (at least 100), halves away from zero, within 600..5000.
std::uint32_t unit_target(double pages, std::uint32_t chars_per_page);
void number_chapters(std::vector<OutlineNode>& chapters);
void distribute_pages(std::vector<OutlineNode>& nodes, double total);
// One decimal place, halves away from zero.
double round1(double v);

// ---- statements -----------------------------------------------------------------

Result<std::optional<LongGenPlan>> load_plan(Conn& c, std::int64_t doc_id);
Result<LongGenPlan> save_plan_row(Conn& c, LongGenPlan plan);
Result<std::size_t> sync_units(Conn& c, std::int64_t doc_id, const std::vector<LongGenUnitSpec>& specs);
Result<std::vector<LongGenUnit>> list_units(Conn& c, std::int64_t doc_id);
Status set_unit_status(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::int64_t unit_idx,
                       std::string_view status, std::string_view error);
Status mark_unit_done(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::int64_t unit_idx,
                      std::string_view html);
Status reset_running(Conn& c, std::int64_t doc_id);
Result<std::uint64_t> retry_failed(Conn& c, std::int64_t doc_id);
Result<std::uint64_t> reset_chapter(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx);
// (unit_idx, html) of the chapter's done units.
Result<std::vector<std::pair<std::int64_t, std::string>>> done_bodies(Conn& c, std::int64_t doc_id,
                                                                       std::int64_t chapter_idx);
// Characters of the plain text that are not white space.
std::uint32_t body_chars(std::string_view html);

// What an assembly last put into the body for a chapter: the SHA-256 of the chapter's plain text as it
// stood in the saved body, kept as the setting "longgen.assembled.{doc id}.{chapter_idx}". A chapter that
// still reads so is the job's own, whatever the units hold since (a chapter reset to be written again, a
// plan edit); one the writer wrote or changed reads otherwise.
Status keep_assembled_text(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::string_view text);
Result<bool> is_assembled_text(Conn& c, std::int64_t doc_id, std::int64_t chapter_idx, std::string_view text);

// ---- in-memory state of the process ---------------------------------------------

// The last message of each document's generation (none removes it).
void set_last_error(std::int64_t doc_id, std::optional<std::string> text);
std::string last_error(std::int64_t doc_id);

// Documents whose plan a draft is reshaping. A draft marks its document before it
// looks at the job registry, and every job start registers before it looks here,
// so a draft and a job of one document never both go on.
bool draft_begin(std::int64_t doc_id);
void draft_end(std::int64_t doc_id);
bool drafting(std::int64_t doc_id);

class DraftMark {
public:
    explicit DraftMark(std::int64_t doc_id) : id_(doc_id) {}
    DraftMark(const DraftMark&) = delete;
    DraftMark& operator=(const DraftMark&) = delete;
    ~DraftMark() { draft_end(id_); }

private:
    std::int64_t id_;
};

inline constexpr const char* kDraftBusyStart = "这份标书正在排细纲：等细纲排好后再开始生成";
inline constexpr const char* kDraftBusySection = "这份标书正在排细纲：等细纲排好后再生成本章";
inline constexpr const char* kDraftBusySave = "这份标书正在排细纲：等这次排完后再改细纲";
inline constexpr const char* kDraftBusyDraft = "这份标书正在排细纲：请等这一次排完";

// Status summary: plan, units, per-chapter counts, the last message.
Result<LongGenStatus> status(Conn& c, std::int64_t doc_id, bool running);

}  // namespace telka_desktop_lib::store::longgen
