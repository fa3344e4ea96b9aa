#include "util/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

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

std::filesystem::path dir_of(const std::filesystem::path& target) {
    auto dir = target.parent_path();
    return dir.empty() ? std::filesystem::path(".") : dir;
}

std::string hidden_name(const std::filesystem::path& target) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
    return (dir_of(target) / ("." + target.filename().string() + ".tmp-" + suffix)).string();
}
}  // namespace

Status fsync_dir(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return err(sys_error(errno));
    int rc = ::fsync(fd);
    int e = errno;
    ::close(fd);
    if (rc != 0 && e != EINVAL) return err(sys_error(e));
    return {};
}

Result<AtomicFile> AtomicFile::create(const std::filesystem::path& target, mode_t mode) {
    auto name = target.filename().string();
    if (name.empty()) return err(sys_error(EISDIR));
    const mode_t perm = mode != 0 ? mode : (static_cast<mode_t>(0666) & ~current_umask());
    std::filesystem::path dir = dir_of(target);
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, perm);
    if (fd >= 0) {
        ::fchmod(fd, perm);
        return AtomicFile(target, {}, fd);
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return err(sys_error(errno));
    std::string tmp = hidden_name(target);
    fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return err(sys_error(errno));
    ::fchmod(fd, perm);
    return AtomicFile(target, tmp, fd);
}

AtomicFile::AtomicFile(AtomicFile&& o) noexcept
    : target_(std::move(o.target_)), tmp_(std::move(o.tmp_)), fd_(o.fd_), pos_(o.pos_), done_(o.done_) {
    o.fd_ = -1;
    o.done_ = true;
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!done_ && !tmp_.empty()) ::unlink(tmp_.c_str());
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
        pos_ += static_cast<uint64_t>(n);
    }
    return {};
}

Status AtomicFile::pwrite(std::string_view bytes, uint64_t offset) {
    if (fd_ < 0) return err(sys_error(EBADF));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(sys_error(errno));
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

Status AtomicFile::commit() {
    if (fd_ < 0) return err(sys_error(EBADF));
    if (::fsync(fd_) != 0) return err(sys_error(errno));
    if (tmp_.empty()) {
        // An unnamed file gets a name by linking it: straight onto the target
        // when there is none, else onto a hidden sibling that is renamed over it.
        std::string proc = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ::close(fd_);
            fd_ = -1;
            done_ = true;
            return fsync_dir(dir_of(target_));
        }
        if (errno != EEXIST) return err(sys_error(errno));
        std::string tmp = hidden_name(target_);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return err(sys_error(errno));
        tmp_ = tmp;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return err(sys_error(errno));
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) return err(sys_error(errno));
    done_ = true;
    return fsync_dir(dir_of(target_));
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
    VORLA_TRY(auto f, AtomicFile::create(target));
    VORLA_CHECK(f.write(bytes));
    return f.commit();
}

}  // namespace telka_desktop_lib::util
