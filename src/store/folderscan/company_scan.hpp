// A company's paperwork folder: the proposal of where each file goes in the
// company records (licence, certificate, performance, finance, a staff
// member's document), made by fixed keyword rules on the file's relative path,
// and the import of the files the user confirmed: a copy in the data folder
// and one row each, then the staff notes filled in from what came in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "store/records/company_paths.hpp"
#include "store/records/folder_intake.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::folderscan {

struct CompanyScanItem {
    std::string rel, abs;
    std::string target = "unknown";
    std::string title, person, role, year, report_type;
    bool checked = false;
    std::string note;
};
VORLA_JSON_DECLARE_WRITE(CompanyScanItem)

inline constexpr const char* kNoteNotImage = "不是图片或 PDF，排不进标书";
inline constexpr const char* kNoteNoRole = "岗位没认出来，可在确认时填写";
inline constexpr const char* kNoteUnknown = "认不出是什么资料，请手动选择类别";

// The name without extension and trailing copy markers ("(1)", "_副本2", "_3").
std::string clean_name(std::string_view text);
// A name of 2 to 4 ideographs once post and document words are taken out.
std::optional<std::string> guess_person(std::string_view text);
// The first "20" + two digits, or empty.
std::string find_year(std::string_view text);
// (folder part of rel, cleaned name) of every PDF.
std::vector<std::pair<std::string, std::string>> pdf_names(const std::vector<ScannedFile>& files);
// The kind of a staff document by its file name (身份证, 毕业证, …, 其他证件).
std::string staff_doc_kind(std::string_view file_name);
// One proposal per file, in scan order.
CompanyScanItem classify_company_file(const ScannedFile& f,
                                      const std::vector<std::pair<std::string, std::string>>& pdfs);
std::vector<CompanyScanItem> classify_company_files(const std::vector<ScannedFile>& files);

// ---- import -------------------------------------------------------------------

enum class PickTarget { License, Cert, Perf, Finance, Staff, Unknown };

struct CompanyPick {
    std::string rel;
    PickTarget target = PickTarget::Unknown;
    std::string title, role, report_type, person, year;
};
VORLA_JSON_DECLARE(CompanyPick)

struct CompanyImportResult {
    bool license = false;
    std::uint64_t certs = 0, perfs = 0, finance = 0, staff_new = 0, staff_files = 0;
    std::vector<std::string> failed;
};
VORLA_JSON_DECLARE_WRITE(CompanyImportResult)

inline constexpr const char* kPerfImportRemark = "文件夹导入：金额、时间请核对后补上";
inline constexpr const char* kSocialProvided = "已提供本单位社保缴纳证明";

// `dir` is the company's own folder under `company-files`.
Result<CompanyImportResult> import_company_files(Conn& c, std::int64_t company_id,
                                                 const std::vector<ScannedFile>& files,
                                                 const std::vector<CompanyPick>& picks,
                                                 const std::filesystem::path& dir);

// "{uuid}_{name}" with the uuid as 32 hexadecimal digits; "file" for a name
// that is missing or not valid Unicode.
std::string stored_copy_name(const std::filesystem::path& src);
// The 32-digit form of a new time-ordered uuid.
std::string compact_uuid();

}  // namespace telka_desktop_lib::store::folderscan

namespace telka_desktop_lib::commands {

// Keeps a recognised page image as a company document in `company-scans`;
// every call makes a new file, named with `ext` (a lower-case image extension).
// Answers its absolute path.
Result<std::string> save_company_scan(std::string_view prefix, const std::vector<std::uint8_t>& bytes,
                                      std::string_view ext = "jpg");
Result<std::string> save_company_scan_into(const std::filesystem::path& data_dir, std::string_view prefix,
                                           const std::vector<std::uint8_t>& bytes, std::string_view ext = "jpg");

// The path a company record keeps for a file the user picked: empty stays
// empty, a file already in the store is kept where it is, and one from
// anywhere else is read through the read guard and kept as a copy in
// `company-scans` (`prefix`-uuid.ext), as licence pictures are, so the record
// still has its scan when the original is moved.
Result<std::string> adopt_record_file(std::string_view path, const store::company::RecordFileKind& kind,
                                      std::string_view prefix);
Result<std::string> adopt_record_file_into(const std::filesystem::path& data_dir, std::string_view path,
                                           const store::company::RecordFileKind& kind, std::string_view prefix);

}  // namespace telka_desktop_lib::commands
