// Bodies of the model-check, model-profile and one-shot task commands (their
// handlers are registered in llm_tools.cpp).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "llm/config.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class AppDb;
}

namespace telka_desktop_lib::llm::llm_tools {

// The stored chat configuration as a model-profile text, never with a key.
Result<std::string> export_ai_profile(const store::AppDb& db);
// The pasted text read into items completed from the provider catalogue.
nlohmann::ordered_json parse_ai_profile(std::string_view text);

}  // namespace telka_desktop_lib::llm::llm_tools
