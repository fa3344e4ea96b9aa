// The one-shot writing tasks of the editor and the pre-submission page
// (shrink, rewrite, dedup, compliance advice): one non-streaming model call each.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "llm/config.hpp"
#include "llm/context.hpp"
#include "llm/prompts.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm::tasks {

using prompts::ChatTask;

// Loads the effective model configuration (the command passes the settings loader).
using ConfigLoader = std::function<Result<LlmConfig>()>;

inline constexpr const char* kNothingToProcess = "没有可处理的内容";

// Runs one task on the text; the model's reply text or one error message.
Result<std::string> llm_chat(const CallCtx& ctx, const ConfigLoader& load, ChatTask task, std::string_view text);

}  // namespace telka_desktop_lib::llm::tasks
