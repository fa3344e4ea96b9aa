#include "misc/pathguard.hpp"

#include "base/limits.hpp"
#include "util/utf8.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace telka_desktop_lib::misc::pathguard {

namespace {

std::string sys_error(int e) { return std::system_category().message(e); }

bool valid_utf8(std::string_view s) { return util::utf8_valid(s); }

// Splits a path text the way the platform's path type sees components: empty
// pieces and "." pieces (other than a leading one) carry no name.
struct Split {
    std::string parent;                 // text before the last component ("" when none)
    std::optional<std::string> last;    // the last named component
};

Split split_last(std::string_view s) {
    // Trailing separators and "." components do not form a last component.
    while (true) {
        while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
        if (s.size() >= 2 && s.substr(s.size() - 2) == "/.") {
            s.remove_suffix(2);
            continue;
        }
        break;
    }
    Split out;
    if (s.empty() || s == "/" || s == ".") return out;
    size_t slash = s.rfind('/');
    std::string_view name = slash == std::string_view::npos ? s : s.substr(slash + 1);
    if (slash != std::string_view::npos) out.parent.assign(slash == 0 ? s.substr(0, 1) : s.substr(0, slash));
    if (name == "..") {
        // ".." is no file name; its parent is the path itself.
        out.parent.assign(s);
        return out;
    }
    out.last = std::string(name);
    return out;
}

std::optional<std::string> extension_of(const fs::path& path) {
    Split sp = split_last(path.string());
    if (!sp.last) return std::nullopt;
    const std::string& name = *sp.last;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string ext = name.substr(dot + 1);
    if (ext.empty() || !valid_utf8(ext)) return std::nullopt;
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

std::optional<fs::path> env_dir(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v || !valid_utf8(v)) return std::nullopt;
    return fs::path(v);
}

std::optional<fs::path> home_dir() {
    if (auto h = env_dir("HOME"); h && h->is_absolute()) return h;
    struct passwd pw{};
    struct passwd* res = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir && *res->pw_dir)
        return fs::path(res->pw_dir);
    return std::nullopt;
}

std::optional<fs::path> canonical_of(const fs::path& p) {
    std::error_code ec;
    auto c = fs::canonical(p, ec);
    if (ec) return std::nullopt;
    return c;
}

bool starts_with_components(const fs::path& path, const fs::path& root) {
    auto pi = path.begin();
    for (auto ri = root.begin(); ri != root.end(); ++ri, ++pi) {
        if (ri->empty()) continue;  // a trailing separator of the root
        if (pi == path.end() || *pi != *ri) return false;
    }
    return true;
}

}  // namespace

std::vector<fs::path> protected_roots() {
    std::vector<fs::path> candidates;
    // The Windows system and program folders, where their variables are set.
    for (const char* v : {"SystemRoot", "ProgramFiles", "ProgramFiles(x86)", "ProgramData"})
        if (auto d = env_dir(v)) candidates.push_back(*d);
    // The system's own folders.
    for (const char* d : {"/etc", "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/boot", "/proc", "/sys",
                          "/dev", "/var/lib"})
        candidates.emplace_back(d);
    // The operating system vendor's application data (Windows variables only).
    for (const char* v : {"APPDATA", "LOCALAPPDATA"})
        if (auto d = env_dir(v)) candidates.push_back(*d / "Microsoft");
    // The user's credential folders.
    if (auto home = home_dir()) {
        for (const char* d : {".ssh", ".aws", ".gnupg", ".docker", ".kube"}) candidates.push_back(*home / d);
        fs::path data_home = *home / ".local" / "share";
        if (auto x = env_dir("XDG_DATA_HOME"); x && x->is_absolute()) data_home = *x;
        candidates.push_back(data_home / "keyrings");
        if (data_home != *home / ".local" / "share") candidates.push_back(*home / ".local" / "share" / "keyrings");
    }
    std::vector<fs::path> roots;
    for (const auto& c : candidates)
        if (auto r = canonical_of(c)) roots.push_back(*r);
    return roots;
}

bool is_sensitive_path(const fs::path& canonical) {
    for (const auto& root : protected_roots())
        if (starts_with_components(canonical, root)) return true;
    return false;
}

std::string display_path(const fs::path& path) {
    std::string s = path.string();
    const std::string prefix = "\\\\?\\";
    for (size_t pos = s.find(prefix); pos != std::string::npos; pos = s.find(prefix, pos)) s.erase(pos, prefix.size());
    return s;
}

std::optional<fs::path> next_canonical_root(const std::vector<fs::path>& candidates) {
    for (const auto& c : candidates)
        if (auto r = canonical_of(c)) return r;
    return std::nullopt;
}

Status check_extension(const fs::path& path, const Extensions& allowed, std::string_view label) {
    auto ext = extension_of(path);
    if (ext) {
        for (const auto& a : allowed)
            if (a == *ext) return {};
    }
    std::string msg(label);
    msg += "只接受 ";
    for (size_t i = 0; i < allowed.size(); ++i) {
        if (i) msg += " / ";
        msg += "." + allowed[i];
    }
    msg += " 类型的文件，当前是「";
    msg += ext ? "." + *ext : std::string("无扩展名");
    msg += "」，已拒绝";
    return err(std::move(msg));
}

Result<fs::path> guard_read_file(const fs::path& path, const Extensions& allowed, std::string_view label) {
    std::error_code ec;
    fs::path canon = fs::canonical(path, ec);
    if (ec) return err(std::string(label) + "无法访问该文件: " + ec.message());
    auto st = fs::status(canon, ec);
    if (ec || !fs::is_regular_file(st)) return err(std::string(label) + "只接受普通文件（目录 / 设备 / 管道一律拒绝）");
    VORLA_CHECK(check_extension(canon, allowed, label));
    if (is_sensitive_path(canon))
        return err(std::string(label) + "拒绝读取系统或密钥目录下的文件：" + display_path(canon));
    return canon;
}

Status guard_write_target(const fs::path& path, const Extensions& allowed, std::string_view label) {
    VORLA_CHECK(check_extension(path, allowed, label));
    Split sp = split_last(path.string());
    if (sp.parent.empty()) return err(std::string(label) + "的目标路径缺少目录，已拒绝");
    std::error_code ec;
    fs::path parent = fs::canonical(sp.parent, ec);
    if (ec) return err(std::string(label) + "的目标目录不可用: " + ec.message());
    if (is_sensitive_path(parent))
        return err(std::string(label) + "拒绝写入系统或密钥目录：" + display_path(parent));
    // An existing target is replaced by rename; a link there could lead the
    // write elsewhere in other writers, and a folder or device is never a target.
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return err(std::string(label) + "拒绝写入符号链接：" + display_path(path));
        if (!S_ISREG(st.st_mode)) return err(std::string(label) + "只接受普通文件（目录 / 设备 / 管道一律拒绝）");
    } else if (errno != ENOENT) {
        return err(std::string(label) + "的目标目录不可用: " + sys_error(errno));
    }
    return {};
}

Result<int> open_checked_read(const fs::path& canonical, std::string_view label) {
    int fd = -1;
#ifdef SYS_openat2
    struct open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, canonical.c_str(), &how, sizeof how));
    if (fd < 0 && errno != ENOSYS && errno != EPERM && errno != EINVAL) {
        return err(std::string(label) + "无法访问该文件: " + sys_error(errno));
    }
#endif
    if (fd < 0) {
        fd = ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return err(std::string(label) + "无法访问该文件: " + sys_error(errno));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return err(std::string(label) + "只接受普通文件（目录 / 设备 / 管道一律拒绝）");
    }
    // Ordinary blocking reads from here on.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Result<GuardedFile> read_guarded(const fs::path& path, const Extensions& allowed, std::string_view label,
                                 std::string_view size_label) {
    VORLA_TRY(fs::path canon, guard_read_file(path, allowed, label));
    VORLA_TRY(int fd, open_checked_read(canon, label));
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return err("读取" + std::string(size_label) + "信息失败: " + sys_error(e));
    }
    auto size = static_cast<uint64_t>(st.st_size);
    if (size > store::limits::kMaxFileBytes) {
        ::close(fd);
        return err(std::string(size_label) + " 大小 " + store::limits::format_bytes_beside(size, store::limits::kMaxFileBytes) +
                   " 超过解析上限 300.0 MB，已拒绝（避免解析器把内存吃光）");
    }
    // The cap also holds if the file grows while it is read.
    auto bytes = store::limits::read_capped_fd(fd, store::limits::kMaxFileBytes, size_label);
    ::close(fd);
    if (!bytes) return bytes.take_err();
    return GuardedFile{std::move(canon), std::move(bytes).value()};
}

}  // namespace telka_desktop_lib::misc::pathguard
