// Writing a file so that readers see either the old or the complete new content:
// a temporary sibling is written, flushed and renamed over the target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::util {

// Errors are the system's own texts; callers prefix them with their step.
class AtomicFile {
public:
    static Result<AtomicFile> create(const std::filesystem::path& target);
    AtomicFile(AtomicFile&& o) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    ~AtomicFile();  // removes the temporary file unless committed

    Status write(std::string_view bytes);
    // Flushes, closes and renames the temporary file onto the target.
    Status commit();
    const std::filesystem::path& temp_path() const { return tmp_; }

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path tmp, int fd)
        : target_(std::move(target)), tmp_(std::move(tmp)), fd_(fd) {}
    std::filesystem::path target_;
    std::filesystem::path tmp_;
    int fd_ = -1;
    bool done_ = false;
};

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace telka_desktop_lib::util
