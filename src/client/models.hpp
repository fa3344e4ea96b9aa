// Reading a model service's model list: ids, stated limits, chat-model test.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vocab/llm.hpp"

namespace telka_desktop_lib::client {

// Model ids in list order, unchanged; a body that is not JSON gives none.
std::vector<std::string> model_ids(std::string_view body);
// (id, limits) for each object entry that states at least one limit (written as
// an array of [id, limits] pairs).
std::vector<std::pair<std::string, llm::ModelLimits>> model_limits_list(std::string_view body);
std::optional<llm::ModelLimits> entry_limits(const nlohmann::json& entry);
// A positive whole number below 2^32, as a JSON number or decimal text.
std::optional<uint32_t> limit_value(const nlohmann::json* v);
bool is_chat_model(std::string_view id);

}  // namespace telka_desktop_lib::client
