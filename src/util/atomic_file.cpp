#include "util/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace telka_desktop_lib::util {

namespace {
std::string sys_error(int e) { return std::system_category().message(e); }

// The process umask without changing it (umask(2) would race with other threads).
mode_t current_umask() {
    FILE* f = std::fopen("/proc/self/status", "re");
    mode_t m = 022;
    if (!f) return m;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            m = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
            break;
        }
    }
    std::fclose(f);
    return m;
}
}  // namespace

Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target) {
    auto name = target.filename().string();
    if (name.empty()) return err(sys_error(EISDIR));
    std::filesystem::path dir = target.parent_path();
    std::string tmpl = (dir.empty() ? std::filesystem::path(".") : dir).string() + "/." + name + ".tmp-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return err(sys_error(errno));
    // mkostemp creates 0600; the finished file gets the usual permissions.
    ::fchmod(fd, static_cast<mode_t>(0666) & ~current_umask());
    return AtomicFile(target, std::filesystem::path(buf.data()), fd);
}

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : target_(std::move(o.target_)), tmp_(std::move(o.tmp_)), fd_(o.fd_), done_(o.done_) {
    o.fd_ = -1;
    o.done_ = true;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_) ::unlink(tmp_.c_str());
}

Status AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) return err(sys_error(EBADF));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(sys_error(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return {};
}

Status AtomicFile::commit() {
    if (fd_ < 0) return err(sys_error(EBADF));
    if (::fsync(fd_) != 0) return err(sys_error(errno));
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return err(sys_error(errno));
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) return err(sys_error(errno));
    done_ = true;
    return {};
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
    VORLA_TRY(auto f, AtomicFile::create(target));
    VORLA_CHECK(f.write(bytes));
    return f.commit();
}

}  // namespace telka_desktop_lib::util
