// Database rows as JSON objects for packages (keys in byte order), and the
// reading helpers of package records. Used inside store/pkg only.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg {

using Json = nlohmann::json;

Json row_to_json(const Stmt& st);
// Every row of a statement (bound by the caller) as JSON objects.
Result<std::vector<Json>> collect_rows(Stmt& st);
// Compact text; invalid UTF-8 becomes U+FFFD.
std::string dump_compact(const Json& j);

}  // namespace telka_desktop_lib::store::pkg

namespace telka_desktop_lib::store::pkg::import {

std::string json_text(const Json& rec, std::string_view key);
std::optional<std::string> json_opt_text(const Json& rec, std::string_view key);
int64_t json_int(const Json& rec, std::string_view key);
std::optional<int64_t> json_opt_int(const Json& rec, std::string_view key);
std::optional<double> json_opt_real(const Json& rec, std::string_view key);

}  // namespace telka_desktop_lib::store::pkg::import
