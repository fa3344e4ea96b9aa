// Every model call reports its outcome here once; the process-wide call-log
// sink (installed at start-up) writes the row. Before the sink is installed,
// calls leave no rows.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "llm/chat.hpp"
#include "llm/context.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

// kind: "chat", "chat_stream", "embed" or "vision". `secrets` are removed from
// an error text (with key-like tokens and URL credentials) before it is logged.
void log_call(const CallCtx& ctx, const char* kind, std::string_view model,
              std::chrono::steady_clock::time_point start, uint64_t input_chars, const Result<ChatReply>& outcome,
              const std::vector<std::string>& secrets = {});

}  // namespace telka_desktop_lib::llm
