// Reading packages and importing them: opening and vetting the archive, capped
// entry reads, unsealing, the manifest, the project import (staged attachments
// moved in after the commit) and the company-asset import (adds only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.hpp"
#include "store/database/sqlite.hpp"
#include "store/pkg/package.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg::import {

namespace fs = std::filesystem;

struct OpenedPackage {
    struct Archive;
    std::shared_ptr<Archive> archive;
    uint64_t packed = 0;
    uint64_t asset_entries = 0;  // entries "assets/<name>"
};

Result<OpenedPackage> open_package(const fs::path& path);
Result<std::string> read_entry(const OpenedPackage& pkg, const std::string& name, uint64_t cap,
                               limits::UnpackBudget& budget);
// `must_be_sealed`: the manifest says "passphrase", so plain content is refused.
Result<std::string> unseal_entry(std::string content, std::string_view passphrase, std::string_view label,
                                 bool must_be_sealed = false);
Result<Manifest> read_manifest(const OpenedPackage& pkg, limits::UnpackBudget& budget);
Status check_project_manifest(const Manifest& m);

enum class ImportConflictPolicy { KeepMine, UseTheirs, Duplicate };
// "keepMine", "useTheirs", "duplicate"; anything else is refused naming the three.
Result<ImportConflictPolicy> import_policy_variant(std::string_view s);

struct InspectReport {
    std::string pkg_type;
    int64_t schema_version = 0;
    std::string app_version, source_device, exported_at, encryption;
    uint64_t asset_count = 0;
    std::optional<std::string> project_name, project_uuid;
    bool conflict = false;
    bool needs_passphrase = false;
};
VORLA_JSON_DECLARE_WRITE(InspectReport)
std::string inspect_report_json(const InspectReport& r);
Result<InspectReport> inspect(Conn& c, const fs::path& pkg_path, std::string_view passphrase);

struct ProjectImportResult {
    std::string action, project_uuid, project_name;
    uint64_t inserted_entities = 0;
    uint64_t assets_written = 0;
};
VORLA_JSON_DECLARE_WRITE(ProjectImportResult)
std::string project_import_json(const ProjectImportResult& r);
Result<ProjectImportResult> import_project(Conn& c, const fs::path& data_dir, const fs::path& pkg_path,
                                           ImportConflictPolicy policy, std::string_view passphrase);

struct AssetImportResult {
    uint64_t inserted_entities = 0, skipped_entities = 0, assets_written = 0;
    bool encrypted = false;
};
VORLA_JSON_DECLARE_WRITE(AssetImportResult)
std::string asset_import_json(const AssetImportResult& r);
Result<AssetImportResult> import_assets(Conn& c, const fs::path& data_dir, const fs::path& pkg_path,
                                        std::string_view passphrase);

Status check_fingerprint(std::string_view name, std::string_view content);

// Start-up: finishes the moves of committed imports and removes staging
// folders no committed import names. Answers lines for the start-up log.
std::vector<std::string> recover_staging(Conn& c, const fs::path& data_dir);

}  // namespace telka_desktop_lib::store::pkg::import
