// The effective model configuration of one call, and the model limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vocab/llm.hpp"

namespace telka_desktop_lib::llm {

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

}  // namespace telka_desktop_lib::llm
