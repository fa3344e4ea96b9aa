// The model vocabulary shared by the model client, the preset catalogue and the
// model-access layer: protocols, model limits and one call's configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json_read.hpp"

namespace telka_desktop_lib::llm {

enum class LlmProtocol { OpenAiCompatible, Anthropic };

// "openai_compatible" / "anthropic".
const char* protocol_text(LlmProtocol p);

enum class LimitSource { User, Endpoint, Preset };
VORLA_JSON_ENUM(LimitSource, W{"user", LimitSource::User}, W{"endpoint", LimitSource::Endpoint},
                W{"preset", LimitSource::Preset})

// "user" / "endpoint" / "preset".
const char* limit_source_text(LimitSource s);

struct ModelLimits {
    std::optional<uint32_t> contextWindow;
    std::optional<uint32_t> maxOutput;
    LimitSource source = LimitSource::User;
    std::optional<LimitSource> contextWindowSource;
    std::optional<LimitSource> maxOutputSource;

    bool operator==(const ModelLimits&) const = default;
};

// Written with the five members always present, absent values as null.
VORLA_JSON_DECLARE_WRITE(ModelLimits)

struct LlmConfig {
    std::string baseUrl;
    std::string model;
    std::string embedModel;
    std::string visionModel;
    std::string apiKey;
    std::string embedBaseUrl;
    std::string embedApiKey;
    ModelLimits limits;
    LlmProtocol protocol = LlmProtocol::OpenAiCompatible;
};

// Input tokens one request may carry, 4000 to 120000.
uint32_t input_budget(const ModelLimits& l);

}  // namespace telka_desktop_lib::llm
