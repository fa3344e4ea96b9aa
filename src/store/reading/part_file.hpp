// Part files: the temporary sibling a writer fills before renaming it over its
// target, unique per call so that two writers of one target never share one.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "util/result.hpp"

namespace telka_desktop_lib::store::part_file {

// A fresh temporary sibling of the target with the extension `ext` ("x.ofd" →
// "x.ofd.part", then "x.1.ofd.part", …), created exclusively: its path and open
// descriptor.
Result<std::pair<std::filesystem::path, int>> open_part(const std::filesystem::path& target, std::string_view ext);

}  // namespace telka_desktop_lib::store::part_file
