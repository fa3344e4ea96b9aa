// Readiness checks before embedding and vision calls, the local-endpoint test,
// the JSON-mode rule and the plain-text risk of an address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "llm/config.hpp"

namespace telka_desktop_lib::llm {

inline constexpr const char* kNoApiKey =
    "未配置 API Key，请在「系统设置 · AI 模型」填写（指向本机模型服务时可留空）";

// Nothing when a chat call can be made, else the sentence naming the missing setting and where to fill it.
std::optional<std::string> chat_blocker(const LlmConfig& cfg);
// Nothing when ready, else the sentence naming what is missing.
std::optional<std::string> embed_blocker(const LlmConfig& cfg);
bool embed_ready(const LlmConfig& cfg);
std::optional<std::string> vision_blocker(const LlmConfig& cfg);

bool is_local_endpoint(std::string_view address);
bool supports_json_mode(std::string_view model);
bool plaintext_risk(std::string_view address);

// The embedding address: trimmed embedBaseUrl, else trimmed baseUrl.
std::string embed_address(const LlmConfig& cfg);
// The key an embedding call sends: its own key, else the chat key, which is
// borrowed only when the embedding address has the chat address's origin or
// is a local endpoint (a key never travels to a host it was not saved for).
std::string embed_key(const LlmConfig& cfg);

}  // namespace telka_desktop_lib::llm
