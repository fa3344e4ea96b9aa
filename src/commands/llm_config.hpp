// The model configuration as stored by the settings page: building the
// effective configuration of a call, and the two settings commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "llm/config.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// Read fresh for every model call: settings, the three sealed values, the
// proxy setting (applied process-wide), protocol, address and limits.
Result<llm::LlmConfig> load_llm_config(const store::AppDb& db);

// The argument "input" of byok_set_config.
struct LlmConfigInput {
    std::string provider;
    std::string baseUrl;
    std::string model;
    std::string embedModel;
    std::string visionModel;
    std::optional<std::string> apiKey;
    std::string embedBaseUrl;
    std::optional<std::string> embedApiKey;
    std::string proxyMode;
    std::optional<std::string> proxyUrl;
    std::optional<uint32_t> contextWindow;
    std::optional<uint32_t> maxOutput;
    std::string contextWindowSource;
    std::string maxOutputSource;
};

// The stored settings without secrets (flags and the proxy hint only).
Result<store::setting::LlmSettings> byok_get_config(const store::AppDb& db);

// Saves the whole configuration in one transaction (a failure leaves the old
// one whole). Answers the notice to show when a secret had to be sealed with
// the weaker installation-derived key, else nothing.
Result<std::optional<std::string>> byok_set_config(const store::AppDb& db, const LlmConfigInput& in);

// The setting keys that bind a saved key to the origin it was saved for.
inline constexpr const char* kApiKeyOrigin = "llm.apiKeyOrigin";
inline constexpr const char* kEmbedApiKeyOrigin = "llm.embedApiKeyOrigin";

}  // namespace telka_desktop_lib::commands
