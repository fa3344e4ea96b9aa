#include "base/app_dir.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace telka_desktop_lib {

namespace {
std::mutex g_ident_mu;
std::optional<std::string> g_ident;
}  // namespace

std::string app_identifier() {
    std::lock_guard lk(g_ident_mu);
    return g_ident.value_or(kIdentifier);
}

void set_app_identifier(const std::string& configured) {
    bool dev = configured.size() >= 4 && configured.compare(configured.size() - 4, 4, ".dev") == 0;
    std::lock_guard lk(g_ident_mu);
    if (!g_ident) g_ident = dev ? kDevIdentifier : kIdentifier;
}

}  // namespace telka_desktop_lib

namespace telka_desktop_lib::store {

namespace fs = std::filesystem;

Result<fs::path> app_data_dir() {
    fs::path base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return err("无法定位用户数据目录");
        base = fs::path(home) / ".local" / "share";
    }
    fs::path dir = base / app_identifier();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return err("创建数据目录失败: " + ec.message());
    }
    // The folder holds tender files, the database and keys' sealed values:
    // owner only, also when it was there before with wider rights.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0777) != 0700)
        (void)::chmod(dir.c_str(), 0700);
    return dir;
}

std::size_t repair_data_dir_rights(const fs::path& dir) {
    std::size_t changed = 0;
    auto tighten = [&](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return;
        mode_t want = 0;
        if (S_ISDIR(st.st_mode)) want = (st.st_mode & 07700) | 0700;
        else if (S_ISREG(st.st_mode)) want = st.st_mode & 07700;
        else return;  // links, pipes and sockets keep theirs
        if ((st.st_mode & 07777) == want) return;
        if (::chmod(p.c_str(), want) == 0) ++changed;
    };
    tighten(dir);
    std::error_code ec;
    // Not following links: a link inside leads outside the folder.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        tighten(it->path());
    return changed;
}

void keep_new_files_private() {
    const mode_t old = ::umask(077);
    ::umask(old | 077);
}

}  // namespace telka_desktop_lib::store
