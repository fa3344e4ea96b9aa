// What both package kinds share: the manifest, rows as JSON, the attachment
// map and the writer of the container.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg {

inline constexpr const char* kFormat = "vorla-pkg";
inline constexpr int64_t kSchemaVersion = 5;
inline constexpr uint64_t kMaxEntries = 5000;
inline constexpr uint64_t kMaxNameBytes = 1024;
inline constexpr uint64_t kEntryCap = 209715200;        // 200 MiB
inline constexpr uint64_t kPackageBudget = 1073741824;  // 1 GiB
inline constexpr uint64_t kDataCap = 134217728;         // 128 MiB
inline constexpr uint64_t kManifestCap = 1048576;       // 1 MiB

struct Manifest {
    std::string format = kFormat;
    std::string pkg_type;
    int64_t schema_version = kSchemaVersion;
    std::string app_version;
    std::string exported_at;
    std::string source_device;
    std::string encryption = "none";
    std::map<std::string, uint64_t> entity_counts;
    uint64_t asset_count = 0;
};
VORLA_JSON_DECLARE_WRITE(Manifest)

// Two-space indentation, fields in their fixed order, no final line break.
std::string manifest_json(const Manifest& m);

// The result of both package exports.
struct ExportResult {
    std::string path;
    std::string pkg_type;
    uint64_t entity_total = 0;
    uint64_t asset_count = 0;
    uint64_t bytes = 0;
};
VORLA_JSON_DECLARE_WRITE(ExportResult)
std::string export_result_json(const ExportResult& r);

// One attachment: bytes in memory, or a file read while the package is written
// (its content must still hash to `sha256`).
struct Attachment {
    std::string bytes;
    std::filesystem::path file;
    bool from_file = false;
    uint64_t size = 0;
    std::string sha256;
};
using AttachmentMap = std::map<std::string, Attachment>;

// Adds a file under "<sha256>[.ext]"; the name, or empty when the file cannot be read.
std::string add_file_attachment(AttachmentMap& map, const std::string& path_text);

}  // namespace telka_desktop_lib::store::pkg

// `export` is a keyword, hence the trailing underscore.
namespace telka_desktop_lib::store::pkg::export_ {

std::string source_device();

// Writes the package; answers the size of the written file.
Result<uint64_t> write_package(const std::filesystem::path& target, const Manifest& manifest, std::string_view data,
                               const AttachmentMap& attachments, std::string_view passphrase);

}  // namespace telka_desktop_lib::store::pkg::export_
