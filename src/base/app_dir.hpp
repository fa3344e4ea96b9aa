// The program's identity and its data folder (the user's roaming application
// data: $XDG_DATA_HOME here).
#pragma once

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

// $XDG_DATA_HOME (else ~/.local/share) joined with the identifier, created when missing.
Result<std::filesystem::path> app_data_dir();

}  // namespace telka_desktop_lib::store
