#include "app_update/package_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace telka_desktop_lib::app_update {

namespace {

std::string sys_text(const std::string& what) { return what + "：" + std::strerror(errno); }

}  // namespace

MappedPackage::~MappedPackage() {
    if (data_ && size_) ::munmap(const_cast<void*>(data_), size_);
}

Result<PackageFile> PackageFile::create(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a private name, removed at once.
        std::string tmpl = (dir / ".update-download-XXXXXX").string();
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(tmpl.c_str());
    }
    if (fd < 0) return err(sys_text("无法建立下载文件"));
    return PackageFile(fd);
}

PackageFile& PackageFile::operator=(PackageFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        size_ = o.size_;
        o.fd_ = -1;
        o.size_ = 0;
    }
    return *this;
}

PackageFile::~PackageFile() {
    if (fd_ >= 0) ::close(fd_);
}

Status PackageFile::append(std::string_view piece) {
    while (!piece.empty()) {
        ssize_t w = ::write(fd_, piece.data(), piece.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return err(sys_text("无法写入下载文件"));
        piece.remove_prefix(size_t(w));
        size_ += uint64_t(w);
    }
    return {};
}

Result<MappedPackage> PackageFile::map() const {
    if (size_ == 0) return MappedPackage{};
    void* p = ::mmap(nullptr, size_t(size_), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (p == MAP_FAILED) return err(sys_text("无法读取下载文件"));
    ::madvise(p, size_t(size_), MADV_SEQUENTIAL);
    return MappedPackage(p, size_t(size_));
}

}  // namespace telka_desktop_lib::app_update
