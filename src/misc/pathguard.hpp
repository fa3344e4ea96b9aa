// The guard every user-chosen path passes before the workstation reads or
// writes it: canonical path, ordinary file, allowed type, and nothing inside
// the system's or the user's secret folders. Messages begin with the caller's
// label so the user sees which action refused which file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::misc::pathguard {

namespace fs = std::filesystem;

using Extensions = std::vector<std::string>;  // lower case, without the dot, in message order

// Canonical path of an ordinary file of an allowed type outside the protected roots.
Result<fs::path> guard_read_file(const fs::path& path, const Extensions& allowed, std::string_view label);

// The target need not exist. When it does, it must be an ordinary file and not a
// symbolic link. Callers write a temporary sibling and rename it into place
// (util::write_file_atomic / util::AtomicFile).
Status guard_write_target(const fs::path& path, const Extensions& allowed, std::string_view label);

Status check_extension(const fs::path& path, const Extensions& allowed, std::string_view label);

// The protected roots, worked out afresh (environment and folders as they are now).
std::vector<fs::path> protected_roots();
// True when the canonical path equals or lies under a protected root.
bool is_sensitive_path(const fs::path& canonical);
// The path as text for messages, without the Windows long-path prefix.
std::string display_path(const fs::path& path);
// The first candidate that can be made canonical, as its canonical path.
std::optional<fs::path> next_canonical_root(const std::vector<fs::path>& candidates);

// Opens a path that guard_read_file answered, read-only, refusing symbolic links
// anywhere in it (so a component swapped for a link after the check is not
// followed) and anything but an ordinary file. Answers the file descriptor,
// which the caller closes.
Result<int> open_checked_read(const fs::path& canonical, std::string_view label);

// The whole read road for one user-picked file: guard_read_file, then the
// checked open, then the file-size cap (message labelled `size_label`, e.g.
// "招标文件") and the bytes.
struct GuardedFile {
    fs::path canonical;
    std::vector<uint8_t> bytes;
};
Result<GuardedFile> read_guarded(const fs::path& path, const Extensions& allowed, std::string_view label,
                                 std::string_view size_label);

}  // namespace telka_desktop_lib::misc::pathguard
