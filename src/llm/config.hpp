// The effective model configuration of one call, and the model limits.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telka_desktop_lib::llm {

enum class LlmProtocol { OpenAiCompatible, Anthropic };

// "openai_compatible" / "anthropic".
const char* protocol_text(LlmProtocol p);

enum class LimitSource { User, Endpoint, Preset };

// "user" / "endpoint" / "preset".
const char* limit_source_text(LimitSource s);

struct ModelLimits {
    std::optional<uint32_t> contextWindow;
    std::optional<uint32_t> maxOutput;
    LimitSource source = LimitSource::User;
    std::optional<LimitSource> contextWindowSource;
    std::optional<LimitSource> maxOutputSource;

    // The five members, always written, absent values as null.
    nlohmann::ordered_json to_json() const;
    bool operator==(const ModelLimits&) const = default;
};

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

// Protocol of a provider id and stored base address.
LlmProtocol provider_protocol(std::string_view provider, std::string_view base_url);
// Effective base address: the stored one trimmed, else the catalogue default.
std::string effective_base_url(std::string_view provider, std::string_view base_url);

// The stored values that the limits resolution reads.
struct StoredLimits {
    std::optional<uint32_t> contextWindow;
    std::optional<uint32_t> maxOutput;
    std::string contextWindowSource;
    std::string maxOutputSource;
};
// User values first, preset values of the guessed preset's model entry after.
ModelLimits resolve_limits(const StoredLimits& stored, std::string_view effective_base, LlmProtocol protocol,
                           std::string_view model);

// Input tokens one request may carry, 4000 to 120000.
uint32_t input_budget(const ModelLimits& l);

// Unicode trimming (white space incl. U+3000 and U+00A0) and ASCII lower-casing.
std::string trim(std::string_view s);
std::string ascii_lower(std::string_view s);
// Number of Unicode scalar values of UTF-8 text (invalid bytes count one each).
uint64_t char_count(std::string_view s);
// The first n Unicode characters.
std::string first_chars(std::string_view s, size_t n);

}  // namespace telka_desktop_lib::llm
