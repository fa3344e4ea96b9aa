// A small ZIP writer for packages we produce: Deflate entries in the order
// given, the DOS date 1980-01-01 00:00, written through an 8 KiB buffer to an
// already open file descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd {

// One entry of an existing archive, as its central directory describes it.
struct StoredEntry {
    std::string name;  // raw stored name
    uint16_t made_by = 20, needed = 20, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc = 0;
    uint64_t csize = 0, usize = 0;
    std::string central_extra, local_extra, comment;
    uint16_t internal_attrs = 0;
    uint32_t external_attrs = 0;
    uint64_t data_offset = 0;  // start of the compressed data in the file
};

// The entries of a ZIP file (no ZIP64, no spanning), in directory order;
// every field is checked against the file's size.
Result<std::vector<StoredEntry>> read_zip_directory(int fd, uint64_t file_size, size_t max_entries);

// An entry's bytes deflated, with their checksum and size: made apart from the
// writer (on any thread) and added in order with ZipWriter::add_packed.
struct PackedEntry {
    std::string packed;
    uint32_t crc = 0;
    uint64_t usize = 0;
};
// Bytes compressed already (JPEG and PNG pictures) are deflated with run
// lengths only: on a bid's scans a third of the default's time for a smaller
// result (0.908 of the bytes against 0.919), where the default's search for
// repeats finds none.
Result<PackedEntry> pack_entry(std::string_view bytes, bool compressed_already = false);

class ZipWriter {
public:
    explicit ZipWriter(int fd) : fd_(fd) {}
    // Adds one entry (the name as UTF-8); failures name the cause.
    Status add(std::string_view name, std::string_view bytes, bool compressed_already = false);
    Status add_packed(std::string_view name, const PackedEntry& p);
    // Adds an entry exactly as stored in another archive, its compressed data
    // read from `src_fd`.
    Status add_copied(const StoredEntry& e, int src_fd);
    // Writes the central directory and flushes the buffer.
    Status finish();

private:
    struct Entry {
        StoredEntry meta;
        uint64_t offset = 0;
    };
    Status put(std::string_view b);
    Status local_header(const StoredEntry& e);
    Status flush();

    int fd_;
    std::string buf_;
    uint64_t written_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace telka_desktop_lib::store::ofd
