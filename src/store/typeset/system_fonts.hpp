// The installed fonts the front end measures its page preview with: which of
// the common Office fonts are installed and where, and their file bytes (only
// from inside the system font folders).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::typeset {

namespace fs = std::filesystem;

struct FoundFont {
    std::string name;
    std::string path;
    std::vector<std::string> aliases;
    std::string fallback;  // "latin" or "cjk"
    // The face inside a collection file; set only when it is not the first.
    uint32_t faceIndex = 0;
};
// "faceIndex" is written only when it is not 0.
VORLA_JSON_DECLARE_WRITE(FoundFont)

struct SystemFonts {
    std::vector<FoundFont> fonts;
    std::vector<std::string> dirs;
    std::vector<std::string> missing;
    bool hasCjk = false;
};
VORLA_JSON_DECLARE_WRITE(SystemFonts)

// The system font folders, canonical, existing ones only.
std::vector<fs::path> system_font_dirs();

// Browser tests of the real window: these folders stand in for the system's
// (an empty list of existing folders means "no fonts"); nullopt restores them.
void set_font_dirs_override(std::optional<std::vector<fs::path>> dirs);
// Under automation: VORLA_TEST_FONT_DIRS (folders separated by ':'), when set.
void font_dirs_from_test_env();

SystemFonts list_system_fonts();
// Over given folders (tests); `alias_faces` also lets a row without its own
// file take the installed face its alias group leads to.
SystemFonts list_fonts_in(const std::vector<fs::path>& dirs, bool alias_faces);

Result<std::string> read_font_bytes(const std::string& path);
Result<std::string> read_font_bytes_in(const std::string& path, const std::vector<fs::path>& dirs);

}  // namespace telka_desktop_lib::store::typeset
