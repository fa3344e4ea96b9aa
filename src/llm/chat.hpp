// Non-streaming chat on the two wire protocols (OpenAI-compatible and
// Anthropic), with the request fall-backs, plus the helpers the streaming and
// vision calls reuse.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/config.hpp"
#include "llm/context.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

struct ChatMessage {
    std::string role;
    std::string content;
};

struct ChatRequest {
    std::optional<std::string> model;
    std::optional<float> temperature;
    std::optional<uint32_t> max_tokens;
    bool json_mode = false;
};

struct TokenUsage {
    uint32_t prompt_tokens = 0;
    uint32_t completion_tokens = 0;
    uint32_t total_tokens = 0;
};

struct ChatReply {
    std::string content;
    std::string finish_reason;
    TokenUsage usage;
};

inline constexpr const char* kNoModel = "未配置模型名";
inline constexpr const char* kNoBaseUrl = "未配置模型服务地址(base_url)";

Result<ChatReply> chat(const CallCtx& ctx, const LlmConfig& cfg, const std::vector<ChatMessage>& messages,
                       const ChatRequest& req);
// As chat, but a reply cut at the output limit is an error.
Result<ChatReply> chat_untruncated(const CallCtx& ctx, const LlmConfig& cfg, const std::vector<ChatMessage>& messages,
                                   const ChatRequest& req);

// The model of a call: the request's non-blank model, else the configured one.
Result<std::string> chosen_model(const LlmConfig& cfg, const ChatRequest& req);
nlohmann::ordered_json openai_body(const std::string& model, const std::vector<ChatMessage>& messages,
                                   const ChatRequest& req, bool stream);
nlohmann::ordered_json anthropic_body(const std::string& model, const std::vector<ChatMessage>& messages,
                                      const ChatRequest& req, bool stream);
Result<nlohmann::ordered_json> anthropic_vision_body(const std::string& model, std::string_view system,
                                                     std::string_view prompt, std::string_view image);
// 1.0 for the fixed-temperature model families, else t as its shortest decimal.
double request_temperature(std::string_view model, float t);
// 180 s, or max_tokens × 180 / 8000 s from 8000 tokens on, at most 600 s.
std::chrono::milliseconds request_timeout(const nlohmann::ordered_json& body);

Result<ChatReply> read_openai_reply(const CallCtx& ctx, nlohmann::ordered_json body, const std::string& url,
                                    LlmProtocol protocol, std::string_view key);
Result<ChatReply> read_anthropic_reply(const CallCtx& ctx, const nlohmann::ordered_json& body, const std::string& url,
                                       LlmProtocol protocol, std::string_view key);
TokenUsage openai_usage(const nlohmann::json& reply);
std::string map_stop_reason(std::string_view stop_reason);

// Characters of all message contents (roles not counted).
uint64_t message_chars(const std::vector<ChatMessage>& messages);

}  // namespace telka_desktop_lib::llm
