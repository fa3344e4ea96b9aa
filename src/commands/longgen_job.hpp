// Long-form generation: the tender brief, the plan commands (save, draft), the
// job that writes the units with 1 to 8 workers over one first-in first-out
// queue, the unit worker and chapter assembly.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/longgen.hpp"
#include "commands/scoring.hpp"
#include "jobs/job.hpp"
#include "llm/chat.hpp"
#include "store/database/mod.hpp"
#include "store/longgen/outline_reply.hpp"
#include "store/longgen/plan.hpp"
#include "store/rules/tender_lines.hpp"
#include "store/skills/skills.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::longgen {

using store::longgen::LongGenPlan;
using store::longgen::LongGenStatus;
using store::longgen::LongGenUnitSpec;
using store::longgen::OutlineNode;

struct LongGenBrief {
    std::string doc_type;
    std::string basics_block;
    std::string red_line_block;
    std::vector<commands::ScoringItem> scoring_items;
    std::vector<store::clauses::TenderLine> tender_lines;
    std::string materials_digest;
    std::optional<std::string> drawing_text;
    std::string brief_block;
    std::optional<store::skills::Skill> skill;
    bool blind_bid = false;
};

struct StandardChapter {
    const char* name;
    double weight;
    const char* standard;
};
// The nine chapters of the standard technical scoring table, in table order.
const std::vector<StandardChapter>& standard_chapters();

Result<LongGenBrief> tender_brief(store::Conn& c, std::int64_t project_id, std::string_view doc_type);
std::string chapter_scoring_block(const std::vector<commands::ScoringItem>& items, const std::vector<std::int64_t>& ids,
                                  std::string_view chapter_title);
std::string unit_tender_clauses(const LongGenBrief& brief, const std::vector<std::string>& titles, std::size_t budget);
// The refusal text when the tender limits the technical bid below `total_pages`.
Status page_limit_warning(store::Conn& c, std::int64_t project_id, std::uint32_t total_pages, bool ignore);
// Output tokens of one unit call: max(2 × target + 400, 1024) against the model's
// maximum (4096 unknown), held within 1024..8000.
std::uint32_t unit_max_tokens(std::uint32_t target_chars, std::optional<std::uint32_t> max_output);

// Where the shared state of the process lives; both outlive every job.
struct JobEnv {
    const store::AppDb* db = nullptr;
    store::job::GenJobs* jobs = nullptr;
};

Result<LongGenStatus> get_status(const JobEnv& env, std::int64_t project_id, std::string_view doc_type);
// The refusal of a start or an assembly that would replace chapters the body already holds, when the
// caller did not say they may be replaced; the chapters follow the marker.
inline constexpr const char* kReplaceMarker = "[REPLACE_CHAPTERS]";

// Without `replace_existing`, refuses (kReplaceMarker) when the run would write a chapter the body already
// holds with other text.
Result<LongGenStatus> start(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                            std::optional<std::uint64_t> concurrency, bool replace_existing = true);
Result<bool> cancel(const JobEnv& env, std::int64_t project_id, std::string_view doc_type);
Result<std::uint64_t> retry_failed(const JobEnv& env, std::int64_t project_id, std::string_view doc_type);
Result<std::uint64_t> reset_chapter(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                                    std::uint64_t chapter_idx);

Status assemble_chapter(const store::AppDb& db, std::int64_t project_id, std::string_view doc_type,
                        std::int64_t doc_id, const std::vector<LongGenUnitSpec>& specs, std::int64_t chapter_idx);
Result<store::longgen::AssembleAnswer> assemble(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                                                bool include_partial, bool replace_existing = true);

Result<LongGenStatus> save_plan(const JobEnv& env, std::int64_t project_id, std::string_view doc_type,
                                std::vector<OutlineNode> chapters, std::uint32_t total_pages,
                                std::uint32_t chars_per_page, bool ignore_page_limit);

struct DraftArgs {
    std::int64_t project_id = 0;
    std::string doc_type;
    std::int64_t total_pages = 0;
    std::optional<std::int64_t> chars_per_page;
    bool keep_chapters = false;
    std::optional<std::uint64_t> chapter_only;
    bool ignore_page_limit = false;
};

struct DraftResult {
    LongGenPlan plan;
    std::vector<std::string> warnings;
};
VORLA_JSON_DECLARE_WRITE(DraftResult)

using PlanProgress = std::function<void(store::job::GenProgress)>;
Result<DraftResult> draft(const JobEnv& env, const DraftArgs& args, const PlanProgress& progress);

}  // namespace telka_desktop_lib::longgen
