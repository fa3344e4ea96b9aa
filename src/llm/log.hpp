// Warning lines of the model access layer, under the target
// "telka_desktop_lib::llm". Callers pass texts already cleared of secrets
// (redact_secrets); prompts, replies, keys and request headers are never logged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::llm {

inline constexpr const char* kLogTarget = "telka_desktop_lib::llm";

void warn(std::string_view msg);

// Removes secrets from a text before it reaches a log file or the call log:
// each of the given keys (when at least 4 characters), "Bearer <token>",
// key-like tokens (sk-…, gsk_…, xai-…, AIza…, and long mixed letter-and-digit
// runs), and the user information of URLs ("scheme://user:pass@host" keeps
// "scheme://***@host").
std::string redact_secrets(std::string_view text, const std::vector<std::string>& keys = {});

}  // namespace telka_desktop_lib::llm
