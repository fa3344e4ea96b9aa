// The two package exports: one tender project, or the whole company library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "store/database/sqlite.hpp"
#include "store/pkg/package.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg::export_ {

// `passphrase` is already trimmed; empty = unsealed.
Result<ExportResult> export_project(Conn& c, int64_t project_id, const std::string& save_path,
                                    std::string_view passphrase);
// `passphrase` is used as given; empty = unsealed.
Result<ExportResult> export_assets(Conn& c, const std::string& save_path, std::string_view passphrase);

}  // namespace telka_desktop_lib::store::pkg::export_
