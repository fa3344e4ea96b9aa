// Embeddings through the configured embedding service (always the
// OpenAI-compatible "embeddings" protocol).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "llm/config.hpp"
#include "llm/context.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

// One vector per item of the reply's "data", in reply order; all texts go out
// in one request. No texts: an empty result without a request.
Result<std::vector<std::vector<float>>> embed(const CallCtx& ctx, const LlmConfig& cfg,
                                               const std::vector<std::string>& texts);

nlohmann::json json_string_array(const std::vector<std::string>& texts);

// The llm_embed answer: one array per vector, each number in the shortest
// decimal that reads back as the same 32-bit float, non-finite as null.
std::string vectors_json(const std::vector<std::vector<float>>& vectors);

}  // namespace telka_desktop_lib::llm
