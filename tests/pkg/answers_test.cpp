// The exact bytes of the package manifest (stored inside every package file)
// and of the package commands' answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "store/pkg/import.hpp"
#include "store/pkg/package.hpp"

namespace tdl = telka_desktop_lib;
namespace pkg_answer_tests {

using tdl::store::pkg::Manifest;

Manifest project_manifest() {
    Manifest m;
    m.pkg_type = "project";
    m.app_version = "0.2.8";
    m.exported_at = "2026-01-02T03:04:05+08:00";
    m.source_device = "工作站-1";
    m.entity_counts = {{"tenderFile", 2}, {"bidDocument", 1}, {"project", 1}};
    m.asset_count = 3;
    return m;
}

struct ManifestCase {
    const char* name;
    Manifest manifest;
    const char* bytes;
};

TEST(PackageManifest, BytesAndKeyOrderAreFixed) {
    Manifest empty_counts = project_manifest();
    empty_counts.pkg_type = "assets";
    empty_counts.entity_counts.clear();
    empty_counts.asset_count = 0;
    empty_counts.encryption = "passphrase";

    Manifest odd_text = project_manifest();
    odd_text.source_device = "host \"A\"\\\n\t\x01/\x7f";
    odd_text.schema_version = -1;
    odd_text.entity_counts = {{"x", UINT64_MAX}};

    const ManifestCase cases[] = {
        {"counts sorted by name, nested two deep", project_manifest(),
         "{\n"
         "  \"format\": \"vorla-pkg\",\n"
         "  \"pkgType\": \"project\",\n"
         "  \"schemaVersion\": 5,\n"
         "  \"appVersion\": \"0.2.8\",\n"
         "  \"exportedAt\": \"2026-01-02T03:04:05+08:00\",\n"
         "  \"sourceDevice\": \"工作站-1\",\n"
         "  \"encryption\": \"none\",\n"
         "  \"entityCounts\": {\n"
         "    \"bidDocument\": 1,\n"
         "    \"project\": 1,\n"
         "    \"tenderFile\": 2\n"
         "  },\n"
         "  \"assetCount\": 3\n"
         "}"},
        {"no counts", empty_counts,
         "{\n"
         "  \"format\": \"vorla-pkg\",\n"
         "  \"pkgType\": \"assets\",\n"
         "  \"schemaVersion\": 5,\n"
         "  \"appVersion\": \"0.2.8\",\n"
         "  \"exportedAt\": \"2026-01-02T03:04:05+08:00\",\n"
         "  \"sourceDevice\": \"工作站-1\",\n"
         "  \"encryption\": \"passphrase\",\n"
         "  \"entityCounts\": {},\n"
         "  \"assetCount\": 0\n"
         "}"},
        {"escapes and extreme numbers", odd_text,
         "{\n"
         "  \"format\": \"vorla-pkg\",\n"
         "  \"pkgType\": \"project\",\n"
         "  \"schemaVersion\": -1,\n"
         "  \"appVersion\": \"0.2.8\",\n"
         "  \"exportedAt\": \"2026-01-02T03:04:05+08:00\",\n"
         "  \"sourceDevice\": \"host \\\"A\\\"\\\\\\n\\t\\u0001/\x7f\",\n"
         "  \"encryption\": \"none\",\n"
         "  \"entityCounts\": {\n"
         "    \"x\": 18446744073709551615\n"
         "  },\n"
         "  \"assetCount\": 3\n"
         "}"},
    };
    for (const auto& c : cases) EXPECT_EQ(tdl::store::pkg::manifest_json(c.manifest), c.bytes) << c.name;
}

TEST(PackageAnswers, ExportAndImportAnswersKeepTheirBytes) {
    namespace imp = tdl::store::pkg::import;
    tdl::store::pkg::ExportResult ex{"/tmp/包 \"1\".vorlapkg", "project", 7, 2, 4096};
    EXPECT_EQ(tdl::store::pkg::export_result_json(ex),
              "{\"path\":\"/tmp/包 \\\"1\\\".vorlapkg\",\"pkgType\":\"project\",\"entityTotal\":7,"
              "\"assetCount\":2,\"bytes\":4096}");

    imp::InspectReport full;
    full.pkg_type = "project";
    full.schema_version = 5;
    full.app_version = "0.2.8";
    full.source_device = "dev";
    full.exported_at = "2026-01-02";
    full.encryption = "passphrase";
    full.asset_count = 1;
    full.project_name = "项目\n甲";
    full.project_uuid = "pj-1";
    full.conflict = true;
    imp::InspectReport bare;
    bare.pkg_type = "assets";
    bare.needs_passphrase = true;

    imp::ProjectImportResult pr{"duplicate", "pj-2", "项目 甲 (2)", 12, 3};
    imp::AssetImportResult ar{5, 1, 0, true};

    const struct {
        const char* name;
        std::string got;
        const char* bytes;
    } cases[] = {
        {"inspect, project known", imp::inspect_report_json(full),
         "{\"pkgType\":\"project\",\"schemaVersion\":5,\"appVersion\":\"0.2.8\",\"sourceDevice\":\"dev\","
         "\"exportedAt\":\"2026-01-02\",\"encryption\":\"passphrase\",\"assetCount\":1,\"projectName\":\"项目\\n甲\","
         "\"projectUuid\":\"pj-1\",\"conflict\":true,\"needsPassphrase\":false}"},
        {"inspect, nothing read", imp::inspect_report_json(bare),
         "{\"pkgType\":\"assets\",\"schemaVersion\":0,\"appVersion\":\"\",\"sourceDevice\":\"\",\"exportedAt\":\"\","
         "\"encryption\":\"\",\"assetCount\":0,\"projectName\":null,\"projectUuid\":null,\"conflict\":false,"
         "\"needsPassphrase\":true}"},
        {"project import", imp::project_import_json(pr),
         "{\"action\":\"duplicate\",\"projectUuid\":\"pj-2\",\"projectName\":\"项目 甲 (2)\",\"insertedEntities\":12,"
         "\"assetsWritten\":3}"},
        {"asset import", imp::asset_import_json(ar),
         "{\"insertedEntities\":5,\"skippedEntities\":1,\"assetsWritten\":0,\"encrypted\":true}"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.bytes) << c.name;
}

}  // namespace pkg_answer_tests
