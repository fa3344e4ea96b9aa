#include "base/app_dir.hpp"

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
    // The folder holds the database and keys' sealed values: owner only when we make it.
    if (fs::create_directories(dir, ec) && !ec)
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec || !fs::is_directory(dir)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return err("创建数据目录失败: " + ec.message());
    }
    return dir;
}

}  // namespace telka_desktop_lib::store
