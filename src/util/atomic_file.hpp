// Writing a file so that readers see either the old or the complete new content.
// The bytes go to an unnamed file in the target's folder (O_TMPFILE; a hidden
// sibling where the file system lacks it), which is synced and then linked or
// renamed over the target, and the folder is synced. A writer that fails or is
// killed before commit() leaves the earlier file untouched and nothing new.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::util {

// Errors are the system's own texts; callers prefix them with their step.
class AtomicFile {
public:
    // `mode` is applied as given (0 = the usual 0666 less the umask).
    static Result<AtomicFile> create(const std::filesystem::path& target, mode_t mode = 0);
    AtomicFile(AtomicFile&& o) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    ~AtomicFile();  // drops the unfinished file unless committed

    Status write(std::string_view bytes);
    // Writes at an absolute offset without moving the write position.
    Status pwrite(std::string_view bytes, uint64_t offset);
    uint64_t written() const { return pos_; }
    int fd() const { return fd_; }
    // Syncs, puts the file in place of the target and syncs the folder.
    Status commit();

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path tmp, int fd)
        : target_(std::move(target)), tmp_(std::move(tmp)), fd_(fd) {}
    std::filesystem::path target_;
    std::filesystem::path tmp_;  // empty for an unnamed file
    int fd_ = -1;
    uint64_t pos_ = 0;
    bool done_ = false;
};

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Syncs a folder so that a rename or link inside it survives a crash.
Status fsync_dir(const std::filesystem::path& dir);

}  // namespace telka_desktop_lib::util
