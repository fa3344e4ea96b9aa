// The package container writer: a ZIP archive written entry by entry into an
// unnamed file that replaces the target only when complete. Every entry is
// Deflate level 6, dated 1980-01-01 00:00, mode 0644, with its CRC and sizes
// in the local header (no data descriptors) and no extra time fields.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/atomic_file.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg {

class ZipWriter {
public:
    static Result<ZipWriter> create(const std::filesystem::path& target);
    ZipWriter(ZipWriter&&) noexcept;
    ~ZipWriter();

    // An entry's content arrives through add_chunk calls between begin and end.
    Status begin_entry(std::string_view name);
    Status add_chunk(std::string_view bytes);
    Status end_entry();
    // Writes the central directory and puts the archive in place.
    Status finish();
    uint64_t size() const;

private:
    struct Impl;
    explicit ZipWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace telka_desktop_lib::store::pkg
