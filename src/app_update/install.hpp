// The per-user install: ~/.local/opt/vorla/versions/<v>/ per version, a
// `current` link to the one in use, ~/.local/bin/vorla and the desktop entry
// through `current`. An update unpacks verified bytes into a private folder
// beside the versions, checks the new program answers its version, and
// switches `current` by one rename, so an interrupted install leaves the old
// complete version in use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

inline constexpr const char* kNotUpdatable = "当前安装位置不能自动更新，请到官网下载安装包手动更新";

struct InstallLayout {
    std::filesystem::path root;      // ~/.local/opt/vorla
    std::filesystem::path versions;  // root/versions
    std::filesystem::path current;   // root/current
};

// The per-user install folders under a home folder.
InstallLayout layout_for_home(const std::filesystem::path& home);
// The install this program runs from, or nothing (build tree, system package).
std::optional<InstallLayout> running_install();
// Whether this program can update itself where it runs.
bool self_update_possible();

// Bounds of one package's contents.
struct ExtractLimits {
    uint64_t max_entries = 20000;
    uint64_t max_bytes = uint64_t(2) << 30;
};
// Unpacks a .tar.gz held in memory into `dest` (an existing empty folder):
// only regular files and folders under the one top folder `top`, which is
// stripped; links, devices and names leaving the top folder are refused.
Status extract_package(std::string_view bytes, const std::filesystem::path& dest, const std::string& top,
                       const ExtractLimits& limits = {});
// The first line `program --version` prints (5 s at most).
Result<std::string> program_version(const std::filesystem::path& program);

// Installs `bytes` (a verified package of `version`) over the running install,
// starts the new program once this process has ended, and ends this process
// with exit code 0. Answers only on failure.
Status install_package(const std::string& version, std::string_view bytes);
// Puts a freshly installed version in place in `layout` (unpacked in
// `partial`, a private folder in `layout.versions`) and switches `current`.
Status commit_version(const InstallLayout& layout, const std::filesystem::path& partial, const std::string& version);

// `vorla --install`: copies the unpacked release this program belongs to into
// the per-user install and adds the command link and desktop entry. Exit code.
int first_install();
// How the process ends after a successful install (default: flush, exit 0).
void set_exit_hook(std::function<void()> hook);

}  // namespace telka_desktop_lib::app_update
