#include "store/word/export_paths.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "util/utf8.hpp"

extern char** environ;

namespace telka_desktop_lib::store::word {

namespace fs = std::filesystem;

std::string export_folder_name(std::string_view name, std::int64_t project_id) {
    std::string kept;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < name.size() && count < 60) {
        std::size_t start = i;
        char32_t cp = util::utf8_next(name, i);
        if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) continue;
        if (cp < 0x80 && std::strchr("\"*/:<>?\\|", static_cast<char>(cp))) continue;
        kept.append(name.substr(start, i - start));
        ++count;
    }
    std::string out(util::trim_ws(kept));
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    if (out.empty()) return "项目" + std::to_string(project_id);
    return out;
}

std::optional<fs::path> documents_dir() {
    const char* home = std::getenv("HOME");
    fs::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) config = x;
    else if (home && *home) config = fs::path(home) / ".config";
    if (!config.empty()) {
        std::ifstream f(config / "user-dirs.dirs");
        std::string line;
        while (std::getline(f, line)) {
            std::string_view l = util::trim_ascii_ws(line);
            constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
            if (l.substr(0, key.size()) != key) continue;
            std::string v(l.substr(key.size()));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            if (v.rfind("$HOME", 0) == 0) {
                if (!home || !*home) continue;
                v = std::string(home) + v.substr(5);
            }
            // A documents entry equal to the home folder means the user disabled it.
            if (!v.empty() && v.front() == '/' && (!home || fs::path(v) != fs::path(home))) return fs::path(v);
        }
    }
    if (home && *home) return fs::path(home);
    return std::nullopt;
}

Result<fs::path> make_export_dir(std::string_view project_name, std::int64_t project_id) {
    auto base = documents_dir();
    if (!base) return err("找不到「文档」文件夹");
    fs::path dir = *base / "墨衡文枢" / fs::path(export_folder_name(project_name, project_id));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return err("建导出文件夹失败（" + dir.string() + "）: " + (ec ? ec.message() : std::string("不是文件夹")));
    return dir;
}

std::string file_uri(const fs::path& p) {
    std::string out = "file://";
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : p.string()) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("/-._~", c) != nullptr;
        if (plain && c != 0) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::vector<std::string> reveal_argv(const fs::path& file) {
    // The URI holds no quote (all reserved bytes are encoded), so the GVariant
    // text needs no further escaping.
    return {"gdbus",
            "call",
            "--session",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + file_uri(file) + "']",
            ""};
}

Status run_detached_tool(const std::vector<std::string>& argv, unsigned limit_secs) {
    if (argv.empty()) return err("没有要运行的程序");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return err(argv[0] + ": " + std::strerror(rc));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_secs);
    int status = 0;
    while (true) {
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0) return err(argv[0] + ": " + std::strerror(errno));
        if (std::chrono::steady_clock::now() > deadline) {
            // Still running: it has taken over the job (a file manager or viewer);
            // leave it, reaped by a waiter of its own.
            std::thread([pid] {
                int st = 0;
                ::waitpid(pid, &st, 0);
            }).detach();
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status)) return err(argv[0] + " 退出码 " + std::to_string(WEXITSTATUS(status)));
    return err(argv[0] + " 异常结束");
}

}  // namespace telka_desktop_lib::store::word
