#include "base/work_dirs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

#include "util/uuid.hpp"

namespace telka_desktop_lib::lib {

namespace {

// Inside a locked folder: says that the folder's lock is meaningful (a folder
// without it was made before folders carried locks, or in the moment between
// mkdir and lock).
constexpr const char* kOwnerMark = ".vorla-owner";

std::mutex g_mu;
std::map<std::string, int>& held() {
    static std::map<std::string, int> m;
    return m;
}

std::string sys_text(int e) { return std::strerror(e); }

fs::path temp_base(std::error_code& ec) { return fs::temp_directory_path(ec); }

bool has_work_prefix(std::string_view name) {
    for (const auto& p : work_dir_prefixes())
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& work_dir_prefixes() {
    static const std::vector<std::string> prefixes{"vorla-pdfconv-", "vorla-typeset-", "vorla-doc-",
                                                    "vorla-pdf-", "vorla-ofd-"};
    return prefixes;
}

Result<fs::path> make_owned_temp_dir(const std::string& prefix) {
    std::error_code ec;
    fs::path base = temp_base(ec);
    if (ec) return err("创建临时目录失败: " + ec.message());
    fs::create_directories(base, ec);
    if (ec) return err("创建临时目录失败: " + ec.message());
    fs::path dir = base / (prefix + util::uuid_v7());
    if (::mkdir(dir.c_str(), 0700) != 0) return err("创建临时目录失败: " + sys_text(errno));
    // Close-on-exec: a converter program must not keep the folder alive; a
    // forked watcher (no exec) keeps it, which is right while it runs.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        if (fd >= 0) ::close(fd);
        fs::remove_all(dir, ec);
        return err("创建临时目录失败: " + sys_text(e));
    }
    int mark = ::open((dir / kOwnerMark).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (mark >= 0) ::close(mark);
    std::lock_guard lk(g_mu);
    held()[dir.string()] = fd;
    return dir;
}

void remove_owned_temp_dir(const fs::path& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::lock_guard lk(g_mu);
    auto it = held().find(dir.string());
    if (it == held().end()) return;
    ::close(it->second);
    held().erase(it);
}

void each_name_in(const fs::path& dir, const std::function<void(std::string_view)>& fn) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        fn(name);
    }
    ::closedir(d);
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    each_name_in(dir, [&](std::string_view name) { out.emplace_back(name); });
    return out;
}

std::size_t sweep_stale_work_dirs(const fs::path& temp, const std::vector<std::string>* listed) {
    std::error_code ec;
    fs::path base = temp.empty() ? temp_base(ec) : temp;
    if (ec) return 0;
    std::vector<fs::path> candidates;
    auto consider = [&](std::string_view name) {
        if (has_work_prefix(name)) candidates.push_back(base / name);
    };
    if (listed) {
        for (const auto& name : *listed) consider(name);
    } else {
        each_name_in(base, consider);
    }
    std::size_t removed = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& path : candidates) {
        struct stat st {};
        // Never follow a link planted under a work folder's name.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        {
            std::lock_guard lk(g_mu);
            if (held().count(path.string())) continue;  // ours, in use
        }
        std::error_code mec;
        bool stale = false;
        if (fs::exists(path / kOwnerMark, mec)) {
            int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0) continue;
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            ::close(fd);
        } else {
            auto touched = fs::last_write_time(path, mec);
            stale = !mec && now - touched > std::chrono::hours(1);
        }
        if (!stale) continue;
        fs::remove_all(path, mec);
        if (!mec) ++removed;
    }
    return removed;
}

}  // namespace telka_desktop_lib::lib
