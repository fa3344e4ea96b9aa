// Folder intake of tender material: the walk of a chosen folder with its caps,
// ZIP archives unpacked once into a content-addressed cache (published whole
// by a rename, so a half-written tree is never taken as done), the proposed
// kind of each file, and the import of the chosen files with the drawing index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::folderscan {

namespace fs = std::filesystem;

inline constexpr size_t kMaxWalkFiles = 3000;
inline constexpr int kMaxWalkDepth = 8;
inline constexpr uint64_t kMaxArchiveBytes = 1073741824;      // 1 GiB per archive
inline constexpr uint64_t kMaxScanUnpackBytes = 2147483648;   // 2 GiB per scan, all archives
inline constexpr int64_t kCacheMaxAgeSecs = 86400;
inline constexpr size_t kMaxIndexChars = 4000;

struct ScannedFile {
    std::string rel;
    std::string abs;
    std::string ext;
    uint64_t size = 0;
};

struct FolderScan {
    std::vector<ScannedFile> files;
    std::string note;
};

struct WalkResult {
    std::vector<ScannedFile> files;
    bool capped = false;
};

WalkResult walk_folder(const fs::path& dir);

struct Expanded {
    std::vector<ScannedFile> files;
    bool capped = false;
    std::vector<std::string> notes;
};
Expanded expand_archives(const fs::path& dir, const fs::path& cache);

// Scans with the cache under the data folder ("folder-import-cache").
Result<FolderScan> scan_folder(const fs::path& dir);
Result<FolderScan> scan_folder_with_cache(const fs::path& dir, const fs::path& cache);

// tender, addendum, boq, drawing, archive or skip.
std::string classify_tender_item(const ScannedFile& f);

std::string drawing_index(const std::vector<std::string>& rels);

struct FolderImportResult {
    uint64_t saved = 0;
    uint64_t deduped = 0;
    uint64_t drawings = 0;
    std::optional<int64_t> main_file_id;
    std::vector<std::string> failed;
};
VORLA_JSON_DECLARE_WRITE(FolderImportResult)

Result<FolderImportResult> import_tender_files(Conn& c, int64_t project_id, const std::vector<ScannedFile>& files,
                                               const std::set<std::string>& chosen);

}  // namespace telka_desktop_lib::store::folderscan

namespace telka_desktop_lib::folder_cmd {

// The canonical folder, or the refusal (missing, not a folder, protected).
Result<std::filesystem::path> resolve_import_dir(const std::string& dir);
std::set<std::string> string_set(const std::vector<std::string>& items);

}  // namespace telka_desktop_lib::folder_cmd
