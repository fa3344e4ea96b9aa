// Model helpers of long-form writing and the fill-in question body: a chat call
// raced against a cancel flag, and the questions for the placeholders of a bid.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "llm/chat.hpp"
#include "store/database/mod.hpp"
#include "store/writing/fillfact.hpp"
#include "store/writing/fillq.hpp"
#include "store/writing/longgen_text.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::longgen {

// The log target of fill-in questions and the long-generation job.
inline constexpr const char* kLogTarget = "telka_desktop_lib::longgen";

using store::longgen::append_block;

// One chat call that a set flag ends with the job-cancel marker: streamed (the
// transfer is dropped at once when the flag rises), or, when the service does not
// stream, one plain call whose transfer the flag aborts the same way.
Result<llm::ChatReply> chat_cancellable(const llm::CallCtx& ctx, const llm::LlmConfig& cfg,
                                        const std::vector<llm::ChatMessage>& messages, const llm::ChatRequest& req,
                                        const std::atomic<bool>& cancel);

// Output tokens of the fill-in calls: the model's maximum (4096 unknown), 1024..6000.
std::uint32_t fill_max_tokens(const llm::ModelLimits& limits);

// The next fact request among the questions from `pos` on: a project question
// without suggestion whose first id names an item and which has material.
std::optional<store::fillfact::FactRequest> fact_suggestions(
    const std::vector<store::fillq::FillQuestion>& questions, std::size_t& pos, std::string_view drawing_text,
    std::string_view tender_text, const std::map<std::uint32_t, store::fillq::FillItem>& items);

// The body of bid_fill_questions: library answers, model questions in batches,
// cleaned suggestions, team persons, quoted project facts; ordered.
Result<std::vector<store::fillq::FillQuestion>> fill_questions(const store::AppDb& db, std::int64_t project_id,
                                                               std::vector<store::fillq::FillItem> items);

}  // namespace telka_desktop_lib::longgen
