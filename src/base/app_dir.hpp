// The program's identity and its data folder (the user's roaming application
// data: $XDG_DATA_HOME here).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace telka_desktop_lib {

inline constexpr const char* kIdentifier = "com.pelvanor.vorla";
inline constexpr const char* kDevIdentifier = "com.pelvanor.vorla.dev";
inline constexpr const char* kAppVersion = "0.2.8";
inline constexpr int kSchemaVersion = 26;

// The running identifier; set once at start-up, production identifier before that.
std::string app_identifier();
void set_app_identifier(const std::string& configured);  // ".dev" rule applied here

}  // namespace telka_desktop_lib

namespace telka_desktop_lib::store {

// $XDG_DATA_HOME (else ~/.local/share) joined with the identifier, created when
// missing; the folder itself is made owner-only (0700) whatever it was.
Result<std::filesystem::path> app_data_dir();

// Everything under the data folder owner-only, whatever an older build or the
// umask of the time left: folders lose their group and others' rights (and get
// the owner's 0700), files theirs (keeping the owner's). Symbolic links are
// neither followed nor changed. Answers how many entries were changed.
std::size_t repair_data_dir_rights(const std::filesystem::path& dir);

// The process's umask with group and others' rights masked (077 added to it):
// every file and folder the program (and a program it starts) makes is the
// user's alone, whatever umask it was started with. Called first in main,
// before any thread or file exists.
void keep_new_files_private();

}  // namespace telka_desktop_lib::store
