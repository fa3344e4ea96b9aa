// Bodies of the model-check, model-profile and one-shot task commands (their
// handlers are registered in llm_tools.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "llm/config.hpp"
#include "model_service/profile.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class AppDb;
}

namespace telka_desktop_lib::llm::llm_tools {

// The stored chat configuration as a model-profile text, never with a key.
Result<std::string> export_ai_profile(const store::AppDb& db);
// One imported profile completed from the provider catalogue.
struct ProfileItem {
    std::string name, provider, protocol, rawProvider, baseUrl, apiKey, model;
    bool modelFallback = false;
};
VORLA_JSON_DECLARE_WRITE(ProfileItem)

struct ProfileImportAnswer {
    bool ok = false;
    std::vector<ProfileItem> items;
    std::uint64_t skipped = 0;
    bool bundle = false;
    std::optional<model_service::profile::ProfileParseError> error;
};
VORLA_JSON_DECLARE_WRITE(ProfileImportAnswer)

// The pasted text read into items completed from the provider catalogue.
ProfileImportAnswer parse_ai_profile(std::string_view text);

}  // namespace telka_desktop_lib::llm::llm_tools
