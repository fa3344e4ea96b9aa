// The compound-file container of a legacy .xls looked over before FreeXL reads
// it. FreeXL takes a directory entry's name length as it stands and converts
// that many bytes of the entry's 64-byte name field, reading up to 64 KB past
// the sector it holds (the fault behind every overrun a fuzz run of crafted
// workbooks found). The directory FreeXL reads is found here the way it finds
// it (the FAT from the header's 109 entries and the DIFAT chain, then the
// directory chain from its first sector), and a workbook whose directory names
// are longer than their field, or which that walk cannot follow, is refused
// before FreeXL sees it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::materials {

Status check_xls_container(const std::filesystem::path& path);

// The records of a workbook stream, held to what FreeXL takes on trust: no
// record longer than BIFF allows (8,224 bytes), every string of a sheet name,
// number format, label and of the shared-string table within its record (and
// its continuations), and one dimensions record per sheet (a second one
// changed the sheet's size after its cells were made, and FreeXL walked past
// them). The further fault classes a fuzz run found once the first was gone.
Status check_biff_records(std::string_view stream);

// "无法读取 .xls 文件（文件结构损坏：{what}，文件可能已损坏或被刻意构造）".
std::string damaged_text(const std::string& what);

}  // namespace telka_desktop_lib::store::materials
