#include "base/logs.hpp"

#include <cstdio>
#include <fstream>

#include "base/app_dir.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::lib {

Result<fs::path> logs_dir() {
    VORLA_TRY(fs::path data, store::app_data_dir());
    fs::path dir = data / "logs";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return err("创建日志目录失败: " + ec.message());
    }
    return dir;
}

void append_log_line_in(const fs::path& dir, const std::string& file_name, const std::string& line) {
    fs::path target = dir / file_name;
    std::error_code ec;
    auto size = fs::file_size(target, ec);
    if (!ec && size > kLogRotateBytes) {
        fs::path old = dir / (file_name + ".1");
        fs::rename(target, old, ec);  // a failed move leaves the line in the large file
    }
    std::ofstream out(target, std::ios::app | std::ios::binary);
    if (!out) return;
    out << line << '\n';
}

void append_log_line(const std::string& file_name, const std::string& line) {
    auto dir = logs_dir();
    if (!dir.ok()) return;
    append_log_line_in(*dir, file_name, line);
}

void boot_log(const std::string& message) {
    std::fprintf(stderr, "[vorla] %s\n", message.c_str());
    std::fflush(stderr);
    std::string line;
    line.reserve(message.size() + 32);
    line.append("[").append(util::local_timestamp()).append("] ").append(message);
    append_log_line(kBootLog, line);
}

}  // namespace telka_desktop_lib::lib
