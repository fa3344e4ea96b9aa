// The provider catalogue shown by the settings page, the capability records,
// and the preset extras (thinking-off request fragments) with the memory of
// endpoints that refused them.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/config.hpp"
#include "preset/catalog.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

using preset::catalog::ProviderPreset;

struct ModelOption {
    std::string value;
    std::string label;
};

struct ProviderCaps {
    std::string visionModel;
    std::vector<ModelOption> visionModels;
    std::vector<std::string> textOnlyModels;
    std::string embedModel;
    std::string embedBaseUrl;
    std::vector<ModelOption> embedModels;
    std::string note;
    bool hasEmbeddings = true;
};

// The 24 entries, built once.
const std::vector<ProviderPreset>& provider_catalogue();
const ProviderPreset* catalogue_entry(std::string_view id);
// The twelve records in table order (the vision check scans them in this order).
const std::vector<std::pair<std::string, ProviderCaps>>& caps_table();
// Its record, or the default one (everything empty, hasEmbeddings true).
const ProviderCaps& provider_caps(std::string_view id);
// The matching catalogue entry of a base address, or null.
const ProviderPreset* template_for_base_url(std::string_view base_url);

// Endpoint of a catalogue entry and whether its address is fixed.
struct EntryEndpoint {
    std::optional<std::string> endpoint;
    bool addressLocked = false;
};
EntryEndpoint entry_endpoint(const ProviderPreset& p);

// The answer of list_llm_providers.
Result<nlohmann::ordered_json> providers_json();

// ---- preset extras ----
std::string extras_memory_key(std::string_view base_url, std::string_view model);
// Merges the guessed preset's thinking-off members the body lacks; the names added.
std::vector<std::string> apply_preset_extras(nlohmann::ordered_json& body, const LlmConfig& cfg, std::string_view model);
void remember_rejected_extras(const LlmConfig& cfg, std::string_view model);

}  // namespace telka_desktop_lib::llm
