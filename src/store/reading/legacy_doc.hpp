// Legacy .doc files on the reading road (converted, then read as .docx) and
// the .docx bytes the source preview shows. A ".doc" that is really a .docx
// package is used as it stands, with no converter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "jobs/job.hpp"
#include "store/reading/extracted_doc.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::extract {

std::string temp_dir_error(const std::string& error);
// What a reading of a .doc tells the user when its conversion ran with fences
// missing (`gaps` from the converter: "本机系统未提供…").
std::string legacy_fence_note(const std::string& gaps);

// "vorla-doc-<32 hex>" under the temp folder, created.
Result<std::filesystem::path> make_conversion_dir();

Result<ExtractedDoc> read_legacy_doc(const std::filesystem::path& path, const job::JobHandle<job::StepProgress>& job);

Result<std::vector<uint8_t>> docx_bytes_for_view(const std::filesystem::path& path);

}  // namespace telka_desktop_lib::store::extract
