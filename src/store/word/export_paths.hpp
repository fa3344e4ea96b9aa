// Where exports go and how an export is shown: the per-project folder under
// the user's documents folder, and opening a written file or its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::word {

// The project's folder name: control characters and "*/:<>?\| dropped, at
// most 60 characters kept, blanks trimmed and trailing "." and " " removed;
// "项目{id}" when nothing is left.
std::string export_folder_name(std::string_view project_name, std::int64_t project_id);

// The user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs), else the
// home folder; none when neither is known.
std::optional<std::filesystem::path> documents_dir();

// "{documents}/墨衡文枢/{folder}", created with its parents.
Result<std::filesystem::path> make_export_dir(std::string_view project_name, std::int64_t project_id);

// The file manager's ShowItems call for one file, as a gdbus argument vector.
std::vector<std::string> reveal_argv(const std::filesystem::path& file);
// "file://" URI of an absolute path, reserved bytes percent-encoded.
std::string file_uri(const std::filesystem::path& p);

// Runs argv (argv[0] searched on PATH) with stdin/stdout on /dev/null and
// waits up to `limit_secs`; a non-zero exit or a failed start is an error text.
Status run_detached_tool(const std::vector<std::string>& argv, unsigned limit_secs);

}  // namespace telka_desktop_lib::store::word
