#include "app_update/install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "base/app_dir.hpp"

extern char** environ;

namespace telka_desktop_lib::app_update {

namespace fs = std::filesystem;

namespace {

std::mutex g_hook_mu;
std::function<void()> g_exit_hook;

std::string sys_error(const std::string& what) { return what + "：" + std::strerror(errno); }

Status fsync_path(const fs::path& p, bool dir) {
    int fd = ::open(p.c_str(), (dir ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return err(sys_error("无法打开 " + p.string()));
    int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) return err(sys_error("无法写入磁盘 " + p.string()));
    return {};
}

// A relative name inside the package: parts without "", ".", "..".
bool safe_relative(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    std::stringstream ss(name);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == "." || part == "..") return false;
    }
    return name.back() != '/';
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

fs::path home_dir() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::path();
}

fs::path self_exe() {
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

// Makes a private folder `prefix` + random suffix inside `parent`.
Result<fs::path> private_dir(const fs::path& parent, const std::string& prefix) {
    std::string tmpl = (parent / (prefix + "XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) return err(sys_error("无法建立临时目录"));
    return fs::path(buf.data());
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
}

// Replaces `link` by a symbolic link to `target` with one rename.
Status replace_link(const fs::path& link, const fs::path& target) {
    fs::path tmp = link;
    tmp += ".new";
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) return err(sys_error("无法建立链接 " + tmp.string()));
    if (::rename(tmp.c_str(), link.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return err(sys_error("无法切换链接 " + link.string()));
    }
    return fsync_path(link.parent_path(), true);
}

// Waits until process `pid` has ended (at most `limit`); used by the detached
// starter before it runs the new program.
void wait_for_exit(pid_t pid, int limit_ms) {
    int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        struct pollfd p = {fd, POLLIN, 0};
        ::poll(&p, 1, limit_ms);
        ::close(fd);
        return;
    }
    for (int waited = 0; waited < limit_ms && ::kill(pid, 0) == 0; waited += 50) ::usleep(50 * 1000);
}

// Starts `program` in a new session once this process has ended; its standard
// streams go to /dev/null so that nobody waits on ours.
Status start_detached(const fs::path& program) {
    pid_t me = ::getpid();
    std::string prog = program.string();
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) return err(sys_error("无法打开 /dev/null"));
    pid_t child = ::fork();
    if (child < 0) {
        ::close(devnull);
        return err(sys_error("无法启动新版本"));
    }
    if (child == 0) {
        ::setsid();
        pid_t grand = ::fork();
        if (grand != 0) ::_exit(grand < 0 ? 1 : 0);
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
            for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        wait_for_exit(me, 60000);
        char* argv[] = {const_cast<char*>(prog.c_str()), nullptr};
        ::execve(prog.c_str(), argv, environ);
        ::_exit(127);
    }
    ::close(devnull);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return err("无法启动新版本");
    return {};
}

void end_process() {
    std::function<void()> hook;
    {
        std::lock_guard lk(g_hook_mu);
        hook = g_exit_hook;
    }
    std::fflush(nullptr);
    if (hook) hook();
    std::_Exit(0);
}

// Removes versions that are neither the new one nor `keep`, and leftovers of
// interrupted installs.
void prune_versions(const InstallLayout& l, const std::string& fresh, const std::string& keep) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(l.versions, ec)) {
        std::string name = e.path().filename().string();
        if (name == fresh || name == keep) continue;
        if (e.is_symlink(ec)) continue;
        remove_quietly(e.path());
    }
}

}  // namespace

InstallLayout layout_for_home(const fs::path& home) {
    InstallLayout l;
    l.root = home / ".local" / "opt" / "vorla";
    l.versions = l.root / "versions";
    l.current = l.root / "current";
    return l;
}

std::optional<InstallLayout> running_install() {
    fs::path home = home_dir();
    fs::path exe = self_exe();
    if (home.empty() || exe.empty()) return std::nullopt;
    InstallLayout l = layout_for_home(home);
    std::error_code ec;
    fs::path versions = fs::weakly_canonical(l.versions, ec);
    if (ec) return std::nullopt;
    // <root>/versions/<v>/bin/<program>
    fs::path vdir = exe.parent_path().parent_path();
    if (exe.parent_path().filename() != "bin" || vdir.parent_path() != versions) return std::nullopt;
    if (!fs::is_symlink(l.current, ec)) return std::nullopt;
    return l;
}

bool self_update_possible() { return running_install().has_value(); }

namespace {

// libarchive's account of the last failure; it has none for some (an empty
// buffer), and a null text must not reach a string.
std::string archive_why(archive* a) {
    const char* why = archive_error_string(a);
    return why && *why ? why : "无法识别的格式";
}

}  // namespace

Status extract_package(std::string_view bytes, const fs::path& dest, const std::string& top,
                       const ExtractLimits& limits) {
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
    if (!a) return err("无法读取更新包");
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return err(std::string("更新包无法打开：") + archive_why(a.get()));
    uint64_t entries = 0, total = 0;
    std::vector<fs::path> dirs{dest};
    std::vector<char> buf(1 << 16);
    archive_entry* e = nullptr;
    bool saw_program = false;
    for (;;) {
        int rc = archive_read_next_header(a.get(), &e);
        if (rc == ARCHIVE_EOF) break;
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
            return err(std::string("更新包已损坏：") + archive_why(a.get()));
        if (++entries > limits.max_entries) return err("更新包条目过多");
        std::string name = archive_entry_pathname(e) ? archive_entry_pathname(e) : "";
        while (name.rfind("./", 0) == 0) name.erase(0, 2);
        mode_t type = archive_entry_filetype(e);
        if (type == AE_IFDIR && !name.empty() && name.back() == '/') name.pop_back();
        if (!safe_relative(name)) return err("更新包含不安全的路径：" + name);
        if (archive_entry_hardlink(e) || type == AE_IFLNK) return err("更新包含链接：" + name);
        if (type != AE_IFREG && type != AE_IFDIR) return err("更新包含特殊文件：" + name);
        if (name == top) {
            if (type != AE_IFDIR) return err("更新包结构不对：" + name);
            continue;
        }
        if (name.rfind(top + "/", 0) != 0) return err("更新包含顶层目录以外的文件：" + name);
        fs::path out = dest / name.substr(top.size() + 1);
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (ec) return err("无法建立目录 " + out.parent_path().string() + "：" + ec.message());
        if (type == AE_IFDIR) {
            if (::mkdir(out.c_str(), 0755) != 0 && errno != EEXIST) return err(sys_error("无法建立目录 " + out.string()));
            dirs.push_back(out);
            continue;
        }
        if (name == top + "/bin/vorla") saw_program = true;
        mode_t mode = (archive_entry_perm(e) & 0100) ? 0755 : 0644;
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return err(sys_error("无法写入 " + out.string()));
        for (;;) {
            la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
            if (n == 0) break;
            if (n < 0) {
                ::close(fd);
                return err(std::string("更新包已损坏：") + archive_why(a.get()));
            }
            total += uint64_t(n);
            if (total > limits.max_bytes) {
                ::close(fd);
                return err("更新包解开后过大");
            }
            for (la_ssize_t off = 0; off < n;) {
                ssize_t w = ::write(fd, buf.data() + off, size_t(n - off));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    int saved = errno;
                    ::close(fd);
                    errno = saved;
                    return err(sys_error("无法写入 " + out.string()));
                }
                off += w;
            }
        }
        ::fchmod(fd, mode);
        if (::fsync(fd) != 0 || ::close(fd) != 0) return err(sys_error("无法写入 " + out.string()));
        dirs.push_back(out.parent_path());
    }
    if (!saw_program) return err("更新包中没有 bin/vorla");
    for (auto& d : dirs) VORLA_CHECK(fsync_path(d, true));
    return {};
}

Result<std::string> program_version(const fs::path& program) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return err(sys_error("无法运行新版本"));
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string prog = program.string();
    char flag[] = "--version";
    char* argv[] = {prog.data(), flag, nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return err(std::string("新版本无法运行：") + std::strerror(rc));
    }
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buf[256];
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0) break;
        struct pollfd p = {fds[0], POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) break;
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        if (out.size() < 4096) out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    // The output ended; the program gets the rest of the time to exit.
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return err("新版本没有及时答复版本号");
        }
        ::usleep(5000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return err("新版本无法运行（--version 失败）");
    size_t nl = out.find('\n');
    if (nl != std::string::npos) out.resize(nl);
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

Status commit_version(const InstallLayout& l, const fs::path& partial, const std::string& version) {
    fs::path target = l.versions / version;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) {
        // A complete copy of this version is already there (an earlier attempt):
        // swap it out in one step, so `current` never points at a half folder.
        if (::syscall(SYS_renameat2, AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), 2 /*RENAME_EXCHANGE*/) != 0)
            return err(sys_error("无法放置新版本"));
        remove_quietly(partial);
    } else if (::rename(partial.c_str(), target.c_str()) != 0) {
        return err(sys_error("无法放置新版本"));
    }
    VORLA_CHECK(fsync_path(l.versions, true));
    return replace_link(l.current, fs::path("versions") / version);
}

Status install_package(const std::string& version, std::string_view bytes) {
    auto layout = running_install();
    if (!layout) return err(kNotUpdatable);
    fs::path running_dir = self_exe().parent_path().parent_path();
    VORLA_TRY(fs::path partial, private_dir(layout->versions, ".partial-"));
    auto fail = [&](std::string msg) -> Status {
        remove_quietly(partial);
        return err(std::move(msg));
    };
    if (auto st = extract_package(bytes, partial, "vorla-" + version); !st.ok()) return fail(st.error());
    ::chmod(partial.c_str(), 0755);
    auto answered = program_version(partial / "bin" / "vorla");
    if (!answered.ok()) return fail(answered.error());
    if (*answered != version) return fail("新版本答复的版本号是“" + *answered + "”，应为 " + version);
    if (auto st = commit_version(*layout, partial, version); !st.ok()) return fail(st.error());
    prune_versions(*layout, version, running_dir.filename().string());
    VORLA_CHECK(start_detached(layout->current / "bin" / "vorla"));
    end_process();
    return {};
}

void set_exit_hook(std::function<void()> hook) {
    std::lock_guard lk(g_hook_mu);
    g_exit_hook = std::move(hook);
}

namespace {

// Copies the unpacked release (regular files and folders only) into `dest`.
Status copy_release(const fs::path& src, const fs::path& dest) {
    std::error_code ec;
    std::vector<fs::path> dirs{dest};
    for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        auto st = it->symlink_status(ec);
        fs::path out = dest / fs::relative(it->path(), src, ec);
        if (fs::is_symlink(st)) return err("安装包含链接：" + it->path().string());
        if (fs::is_directory(st)) {
            fs::create_directories(out, ec);
            dirs.push_back(out);
        } else if (fs::is_regular_file(st)) {
            fs::copy_file(it->path(), out, fs::copy_options::overwrite_existing, ec);
            if (ec) return err("无法复制 " + it->path().string() + "：" + ec.message());
            VORLA_CHECK(fsync_path(out, false));
        } else {
            return err("安装包含特殊文件：" + it->path().string());
        }
    }
    if (ec) return err("无法读取安装目录：" + ec.message());
    for (auto& d : dirs) VORLA_CHECK(fsync_path(d, true));
    return {};
}

Status write_desktop_entry(const InstallLayout& l, const fs::path& home) {
    fs::path apps = home / ".local" / "share" / "applications";
    std::error_code ec;
    fs::create_directories(apps, ec);
    if (ec) return err("无法建立 " + apps.string() + "：" + ec.message());
    std::string text = "[Desktop Entry]\nType=Application\nName=墨衡文枢\nComment=标书写作工作台\nExec=" +
                       (l.current / "bin" / "vorla").string() + "\nIcon=" +
                       (l.current / "icons" / "vorla.png").string() +
                       "\nTerminal=false\nCategories=Office;\nStartupWMClass=vorla\n";
    fs::path tmp = apps / "vorla.desktop.new";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f) return err("无法写入桌面入口");
    }
    fs::rename(tmp, apps / "vorla.desktop", ec);
    if (ec) return err("无法写入桌面入口：" + ec.message());
    return {};
}

}  // namespace

int first_install() {
    fs::path home = home_dir();
    if (home.empty()) {
        std::fprintf(stderr, "安装失败：未设置 HOME\n");
        return 1;
    }
    fs::path release = self_exe().parent_path().parent_path();
    std::string version = kAppVersion;
    InstallLayout l = layout_for_home(home);
    std::error_code ec;
    fs::create_directories(l.versions, ec);
    if (ec) {
        std::fprintf(stderr, "安装失败：无法建立 %s：%s\n", l.versions.c_str(), ec.message().c_str());
        return 1;
    }
    auto run = [&]() -> Status {
        if (fs::weakly_canonical(release, ec) == fs::weakly_canonical(l.versions / version, ec)) {
            return replace_link(l.current, fs::path("versions") / version);
        }
        VORLA_TRY(fs::path partial, private_dir(l.versions, ".partial-"));
        if (auto st = copy_release(release, partial); !st.ok()) {
            remove_quietly(partial);
            return st;
        }
        ::chmod(partial.c_str(), 0755);
        if (auto st = commit_version(l, partial, version); !st.ok()) {
            remove_quietly(partial);
            return st;
        }
        return {};
    };
    Status st = run();
    if (st.ok()) {
        fs::path bin = home / ".local" / "bin";
        fs::create_directories(bin, ec);
        st = replace_link(bin / "vorla", l.current / "bin" / "vorla");
    }
    if (st.ok()) st = write_desktop_entry(l, home);
    if (!st.ok()) {
        std::fprintf(stderr, "安装失败：%s\n", st.error().c_str());
        return 1;
    }
    std::printf("已安装 墨衡文枢 %s 到 %s\n", version.c_str(), (l.versions / version).c_str());
    return 0;
}

}  // namespace telka_desktop_lib::app_update
