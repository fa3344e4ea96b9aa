// The tender parse job: the command's outcome record, the pipeline from a file's
// text to its saved items, and the steps around one chunk's model calls (the
// cancel-aware call, the fall-back ladder, the diagnostics dump, labels).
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
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

using ParseJob = store::job::JobHandle<store::job::StepProgress>;

// ---- one chunk ----------------------------------------------------------------

// The model's reply text, the call's error, or the cancel marker. The call is
// dropped (its connection closed) when the job's flag is raised meanwhile.
Result<std::string> chat_with_cancel(const llm::LlmConfig& cfg, const std::vector<llm::ChatMessage>& messages,
                                     const llm::ChatRequest& req, const ParseJob& job,
                                     std::optional<std::int64_t> project = std::nullopt);

struct ChunkSettings {
    const llm::LlmConfig* cfg = nullptr;
    llm::ChatRequest req;
    std::uint32_t max_page = 0;
    std::string doc_kind;
    std::optional<std::int64_t> project;
    // Replaces the model call (tests and benches); empty: chat_with_cancel.
    std::function<Result<std::string>(const std::vector<llm::ChatMessage>&)> call;
};

struct ChunkItems {
    std::vector<store::parse::ExtractedItem> items;
    std::vector<std::string> notes;
    std::uint64_t verified = 0, dropped = 0, paged = 0;
};

struct ChunkExtraction {
    std::variant<ChunkItems, std::string> result;  // items, or the chunk's failure message
    std::uint32_t calls = 0;                        // model calls the ladder made
    std::uint64_t unsent_chars = 0;                 // tail cut off after a context-window error
    std::vector<std::uint32_t> unsent_pages;        // anchors only in that tail
};

// The chunk's items or failure; an error only for the cancel marker. Notices go
// to `warnings`.
Result<ChunkExtraction> extract_chunk(const store::chunk::TextChunk& chunk, const ChunkSettings& s,
                                      const ParseJob& job, std::vector<std::string>& warnings);

// Writes the diagnostics file; answers its full path or a parenthesised notice.
std::string dump_raw_reply(std::uint32_t index, std::string_view reason, std::string_view raw);
std::string account_error_excerpt(std::string_view text);
std::string chunk_anchor_label(std::string_view doc_kind, const std::vector<std::uint32_t>& anchors);
// "输出被截断" or "返回内容不是合法 JSON" for a failed all-categories attempt.
std::string failure_class(std::string_view last_error, std::string_view last_raw);

// ---- the pipeline -------------------------------------------------------------

struct ParseFinished {
    std::vector<std::string> warnings;
    store::chunk::Coverage coverage;
    store::rules::SectionScan sections;
    store::rules::KeyFacts facts;
    store::tender::ScanSummary scan;
};
struct ScanConfirmNeeded {
    store::tender::ScanSummary scan;
};
struct CostConfirmNeeded {
    store::chunk::ParseEstimate estimate;
    store::tender::ScanSummary scan;
};
using PipelineResult = std::variant<ParseFinished, ScanConfirmNeeded, CostConfirmNeeded>;

struct ParseHooks {
    // Replaces the model call of every chunk (benches); empty: the configured model.
    std::function<Result<std::string>(const std::vector<llm::ChatMessage>&)> call;
};

Result<PipelineResult> parse_tender_file(const store::AppDb& db, std::int64_t file_id, bool confirm_scanned,
                                         bool confirm_cost, const ParseJob& job, const ParseHooks& hooks = {});

// Chat settings of a parse from the model limits.
llm::ChatRequest parse_chat_request(const llm::ModelLimits& limits);
std::uint32_t llm_progress_percent(std::uint32_t index, std::uint32_t count);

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
