// The built-in model provider presets, the preset guess by address and the
// thinking-off check.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vocab/llm.hpp"
#include "util/utf8.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::preset::catalog {

using llm::LlmProtocol;

// Official public API addresses (defaults for entries without their own address).
inline constexpr const char* kOpenAiOfficialBase = "https://api.openai.com/v1";
inline constexpr const char* kAnthropicOfficialBase = "https://api.anthropic.com/v1";
inline constexpr const char* kAnthropicOfficialHost = "api.anthropic.com";
// Qwen (DashScope) OpenAI-compatible address, suggested for embeddings.
inline constexpr const char* kQwenCompatibleBase = "https://dashscope.aliyuncs.com/compatible-mode/v1";
// A local model server (Ollama) address, named in advice texts.
inline constexpr const char* kLocalServerBase = "http://localhost:11434/v1";

struct PresetModel {
    std::string value;
    std::string label;
    std::optional<uint32_t> contextWindow;
    std::optional<uint32_t> maxOutput;
};

struct PresetExtraField {
    std::string key;
    std::string labelKey;
    std::string label;
    std::optional<std::string> placeholder;
    bool required = false;
};

struct ProviderPreset {
    std::string key;
    std::string vendorId;
    std::string kind = "chat";
    std::string groupKey;
    std::string groupLabel;
    std::string labelKey;
    std::string label;
    std::optional<std::string> hintKey;
    std::optional<std::string> hint;
    std::optional<std::string> baseUrl;
    std::string model;
    std::vector<PresetModel> models;
    LlmProtocol protocol = LlmProtocol::OpenAiCompatible;
    std::vector<std::string> matchHosts;
    std::vector<PresetExtraField> extraFields;
    std::vector<std::pair<std::string, std::string>> defaultExtra;
    std::optional<std::string> applyUrl;
    bool isLocal = false;
    std::optional<std::string> verifiedAt;
    std::optional<std::string> thinkingOff;
};

// The 25 built-in presets in stored order.
const std::vector<ProviderPreset>& builtin_presets();
// Exactly that key (case-sensitive) among the 25, or null.
const ProviderPreset* preset_by_id(std::string_view id);
// Never empty: see the rules in catalog.cpp.
std::string guess_preset_id(LlmProtocol protocol, std::optional<std::string_view> base_url);
// Same key: replaced in place; else inserted after the last entry of its group
// (appended when the group is absent).
std::vector<ProviderPreset> merge_presets(std::vector<ProviderPreset> list, const std::vector<ProviderPreset>& further);
// A JSON object, or the refusal text.
Result<nlohmann::ordered_json> parse_thinking_off(std::string_view text);
// Group rank: china 0, international 1, anthropic 2, local 3, other 4.
int group_rank(std::string_view group_key);

}  // namespace telka_desktop_lib::preset::catalog
