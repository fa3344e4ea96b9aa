// Embeddings through the configured embedding service (always the
// OpenAI-compatible "embeddings" protocol).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "llm/config.hpp"
#include "llm/context.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

// Numbers per vector a reply may carry (real services answer at most 8,192).
inline constexpr size_t kMaxEmbeddingDims = 8192;

// One vector per item of the reply's "data", in reply order; all texts go out
// in one request. No texts: an empty result without a request. A vector longer
// than kMaxEmbeddingDims, or of another length than the reply's first, fails
// the call with a message naming the service.
Result<std::vector<std::vector<float>>> embed(const CallCtx& ctx, const LlmConfig& cfg,
                                               const std::vector<std::string>& texts);

// The embedding service as its refusals name it: 嵌入服务（address，模型 m）.
std::string embed_service_name(const LlmConfig& cfg);

struct TokenUsage;
// The vectors of an embeddings reply body, with the usage it reports, read
// without building the reply as a document; `service` names the service in the
// refusals above and in that of more vectors than `max_vectors` (0: any number).
Result<std::vector<std::vector<float>>> read_embedding_reply(std::string_view body, TokenUsage& usage,
                                                             const std::string& service, size_t max_vectors = 0);

nlohmann::json json_string_array(const std::vector<std::string>& texts);

// The llm_embed answer: one array per vector, each number in the shortest
// decimal that reads back as the same 32-bit float, non-finite as null.
std::string vectors_json(const std::vector<std::vector<float>>& vectors);

}  // namespace telka_desktop_lib::llm
