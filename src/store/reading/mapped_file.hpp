// A file mapped read-only for the PDF looks that parse it with QPDF (the
// nested-form look, the font plan): QPDF reading through its own file source
// seeks and reads for every object (a file of 10,000 objects in object streams
// cost about 31,500 reads and 26,000 seeks). Only a bounded copy maps an
// outside file: a file cut short under the mapping ends the copy, not the program.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace telka_desktop_lib::store::reading {

class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                addr_ = p;
                len_ = static_cast<size_t>(st.st_size);
            }
        }
        ::close(fd);
    }
    ~MappedFile() {
        if (addr_) ::munmap(addr_, len_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    std::string_view bytes() const { return {static_cast<const char*>(addr_), len_}; }
    bool ok() const { return addr_ != nullptr; }

private:
    void* addr_ = nullptr;
    size_t len_ = 0;
};

}  // namespace telka_desktop_lib::store::reading
