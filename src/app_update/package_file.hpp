// The file a package is downloaded into: it has no name in any folder (made
// with O_TMPFILE, or unlinked at once where the file system lacks it), so it
// is gone with its descriptor whatever ends the process, and the package's
// bytes live on disk rather than in the program's memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

// A read-only mapping of a whole package file; unmapped when destroyed.
class MappedPackage {
public:
    MappedPackage() = default;
    MappedPackage(const void* data, size_t size) : data_(data), size_(size) {}
    MappedPackage(MappedPackage&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
    MappedPackage& operator=(MappedPackage&&) = delete;
    MappedPackage(const MappedPackage&) = delete;
    ~MappedPackage();
    std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

private:
    const void* data_ = nullptr;
    size_t size_ = 0;
};

class PackageFile {
public:
    // A new empty file in `dir` (which must exist), readable by the owner only.
    static Result<PackageFile> create(const std::filesystem::path& dir);
    PackageFile() = default;
    PackageFile(PackageFile&& o) noexcept : fd_(o.fd_), size_(o.size_) { o.fd_ = -1, o.size_ = 0; }
    PackageFile& operator=(PackageFile&& o) noexcept;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;
    ~PackageFile();

    // Writes the piece at the end (interrupted and short writes continued).
    Status append(std::string_view piece);
    uint64_t size() const { return size_; }
    // The whole content, for the signature over the whole file and the unpacking.
    Result<MappedPackage> map() const;

private:
    explicit PackageFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace telka_desktop_lib::app_update
