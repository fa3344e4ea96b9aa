// The tender parse pipeline: from a file's stored text through the rule layer
// and the chunk-by-chunk model extraction to the saved items, with the two
// confirmation stops, cancellation and progress; and the steps around one
// chunk's model calls (the cancel-aware call, the fall-back ladder, the
// diagnostics dump, labels). It sits below the command handlers: what it needs
// from them (the model settings, the cached text) comes in as `PipelineSources`.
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
#include "store/reading/extract.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "store/records/tender.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::tender_parse {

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

// A tender file's row and its text, and whether the text came from the per-file cache.
struct TenderText {
    store::tender::TenderFile file;
    store::extract::ExtractedDoc doc;
    bool from_cache = false;
};

// What the pipeline takes from the layers above it.
struct PipelineSources {
    // The configured model settings.
    std::function<Result<llm::LlmConfig>(const store::AppDb&)> load_llm_config;
    // The file's text through the per-file cache.
    std::function<Result<TenderText>(const store::AppDb&, std::int64_t, const ParseJob&)> load_tender_text;
};

Result<PipelineResult> run_parse_pipeline(const PipelineSources& sources, const store::AppDb& db,
                                          std::int64_t file_id, bool confirm_scanned, bool confirm_cost,
                                          const ParseJob& job, const ParseHooks& hooks = {});
// Posts one progress step of a parse to the job's sink.
void parse_emit(const ParseJob& job, const char* phase, std::uint32_t cur, std::uint32_t total, std::string msg,
                std::uint32_t percent);

// Chat settings of a parse from the model limits.
llm::ChatRequest parse_chat_request(const llm::ModelLimits& limits);
std::uint32_t llm_progress_percent(std::uint32_t index, std::uint32_t count);

}  // namespace telka_desktop_lib::tender_parse
