// The tender parse job: the command's outcome record and the job around the
// pipeline (src/tender_parse/pipeline.hpp), which this layer feeds with the
// model settings and the cached text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jobs/job.hpp"
#include "llm/chat.hpp"
#include "store/database/mod.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "store/records/tender.hpp"
#include "tender_parse/pipeline.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// The pipeline and the chunk steps live in src/tender_parse/; their names are
// used here as the handlers always have.
using tender_parse::account_error_excerpt;
using tender_parse::chat_with_cancel;
using tender_parse::ChunkExtraction;
using tender_parse::ChunkItems;
using tender_parse::ChunkSettings;
using tender_parse::chunk_anchor_label;
using tender_parse::CostConfirmNeeded;
using tender_parse::dump_raw_reply;
using tender_parse::extract_chunk;
using tender_parse::failure_class;
using tender_parse::llm_progress_percent;
using tender_parse::parse_chat_request;
using tender_parse::ParseFinished;
using tender_parse::ParseHooks;
using tender_parse::ParseJob;
using tender_parse::PipelineResult;
using tender_parse::ScanConfirmNeeded;

// The pipeline over this build's model settings and cached text.
Result<PipelineResult> parse_tender_file(const store::AppDb& db, std::int64_t file_id, bool confirm_scanned,
                                         bool confirm_cost, const ParseJob& job, const ParseHooks& hooks = {});

// ---- the job -------------------------------------------------------------------

struct ParseOutcome {
    bool cancelled = false, needs_scan_confirm = false, needs_cost_confirm = false;
    store::chunk::ParseEstimate estimate;
    store::tender::ScanSummary scan;
    std::vector<store::parse::ParseResult> items;
    std::vector<std::string> warnings;
    store::chunk::Coverage coverage;
    store::rules::SectionScan sections;
    store::rules::KeyFacts facts;
};
std::string parse_outcome_json(const ParseOutcome& o);

Result<ParseOutcome> run_tender_parse_job(const store::AppDb& db, store::job::ParseJobs& jobs, std::int64_t file_id,
                                          bool confirm_scanned, bool confirm_cost,
                                          std::shared_ptr<std::function<void(store::job::StepProgress)>> sink,
                                          const ParseHooks& hooks = {});

// Files left "parsing" by a crash or a lost race (no running job): back to
// their stored state. Answers how many were reset.
std::uint64_t reset_stale_parsing(const store::AppDb& db, store::job::ParseJobs& jobs);

}  // namespace telka_desktop_lib::commands
