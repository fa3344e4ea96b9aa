// Files named by company records (licence and certificate scans, proofs,
// finance documents, staff documents, materials) live in the data folder's
// own store: `company-files`, `company-scans` and `materials`. A path from a
// form is taken only when the read guard passes it and it lies there, and it
// is checked again when the file is read, so a record can never be used to
// read an arbitrary file of the machine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "misc/pathguard.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::company {

// The kinds of record file and the types each accepts.
struct RecordFileKind {
    const char* label;
    misc::pathguard::Extensions extensions;
};
const RecordFileKind& cert_image_kind();
const RecordFileKind& licence_image_kind();
const RecordFileKind& proof_file_kind();
const RecordFileKind& finance_file_kind();
const RecordFileKind& staff_file_kind();
const RecordFileKind& material_file_kind();

// The folders of the store under a data folder.
std::vector<std::filesystem::path> record_store_roots(const std::filesystem::path& data_dir);

// An empty path passes (no file). Otherwise the read guard, then the store check.
Status check_record_path(std::string_view path, const RecordFileKind& kind);
Status check_record_path_in(const std::filesystem::path& data_dir, std::string_view path, const RecordFileKind& kind);

// Reads a record's file after checking it again.
Result<misc::pathguard::GuardedFile> read_record_file(std::string_view path, const RecordFileKind& kind);
Result<misc::pathguard::GuardedFile> read_record_file_in(const std::filesystem::path& data_dir, std::string_view path,
                                                         const RecordFileKind& kind);

}  // namespace telka_desktop_lib::store::company
