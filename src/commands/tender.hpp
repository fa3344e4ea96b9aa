// Commands of tender projects and their files: what they share with other
// subsystems (the project of a file, the path of its stored copy), the upload,
// the read-only viewing copy and the ZIP intake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/legacy_doc.hpp"
#include "store/records/folderscan.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

namespace fs = std::filesystem;

inline std::string copy_error(const std::string& e) { return "复制原文件失败: " + e; }
inline std::string metadata_error(const std::string& e) { return "读取文件属性失败: " + e; }
inline std::string readonly_error(const std::string& e) { return "设置只读失败: " + e; }
inline std::string open_error(const std::string& e) { return "打开文件失败: " + e; }
using store::extract::temp_dir_error;

// The project of a file; nothing when the row is missing or the store refuses.
// Takes the lock itself: never call while holding it.
std::optional<std::int64_t> project_of_file(const store::AppDb& db, std::int64_t file_id);
// The full path of the file's stored copy. Takes the lock itself.
Result<std::string> tender_file_with_copy(const store::AppDb& db, std::int64_t file_id);

// The private folder of viewing copies: {temp}/vorla-source, mode 0700.
Result<fs::path> source_copies_root();
// Removes the viewing copies left by earlier runs (start-up).
void remove_old_source_copies();
// Copies the stored file into a fresh private folder, makes it read-only and
// hands it to the desktop's default application. Answers the copy's path.
Result<fs::path> open_source(const store::AppDb& db, std::int64_t file_id);

// The upload: guards the chosen path, then saves on a private connection (the
// shared one only for an in-memory store) on the blocking pool.
Result<store::tender::SavedFile> save_upload(const store::AppDb& db, std::int64_t project_id,
                                              const std::string& kind, const std::string& src);

// ZIP intake: the guarded listing, and the import of chosen entries through a
// staging folder that is always removed afterwards.
Result<std::vector<store::folderscan::ZipEntryInfo>> zip_list(const std::string& src);
Result<std::vector<store::tender::SavedFile>> zip_import(const store::AppDb& db, std::int64_t project_id,
                                                          const std::string& src,
                                                          const std::vector<std::uint64_t>& indices);

}  // namespace telka_desktop_lib::commands
