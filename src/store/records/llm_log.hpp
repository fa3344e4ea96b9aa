// The model call log: the entry every model call leaves, and the retention prune.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::llm_log {

// What one finished model call reports; the sink stamps the time itself.
struct LlmCallLogEntry {
    std::string scene;
    std::string kind;  // "chat", "chat_stream", "embed" or "vision"
    std::string model;
    std::optional<int64_t> project;
    uint64_t duration_ms = 0;
    uint32_t prompt_tokens = 0;
    uint32_t completion_tokens = 0;
    uint32_t total_tokens = 0;
    uint64_t input_chars = 0;
    bool ok = true;
    std::string error;  // empty on success
};

inline constexpr size_t kErrorMaxChars = 300;
inline constexpr int64_t kStartupPruneDays = 90;
inline constexpr int64_t kStartupPruneRows = 20000;

// Removes rows older than `days` (skipped below 1) and then all but the newest
// `max_rows` (skipped at 0 or below). The number of rows removed, or the failure.
Result<int64_t> prune(Conn& c, int64_t days, int64_t max_rows);

// Writes one entry as a row stamped `at` (RFC 3339 UTC).
Status insert(Conn& c, const LlmCallLogEntry& e, const std::string& at);

// The first `n` Unicode code points of a UTF-8 text.
std::string cut_chars(const std::string& s, size_t n);

}  // namespace telka_desktop_lib::store::llm_log
