#include "store/bid/rescue.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace telka_desktop_lib::store::rescue {

namespace fs = std::filesystem;

namespace {

std::string stamp(std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Creates the file exclusively with mode 0600 and writes all of it; a partial file is removed.
Status write_new(const fs::path& p, std::string_view bytes) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return err(std::string("无法创建救援文件：") + std::strerror(errno));
    std::size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(p.c_str());
            return err("写救援文件失败：" + why);
        }
        off += static_cast<std::size_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        ::unlink(p.c_str());
        return err("写救援文件失败：磁盘没有确认写入");
    }
    return {};
}

void prune(const fs::path& dir) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        auto name = e.path().filename().string();
        if (e.is_regular_file(ec) && name.rfind("doc-", 0) == 0 && e.path().extension() == ".html") files.push_back(e.path());
    }
    if (files.size() <= kKeepFiles) return;
    // Names start with the document and carry the time; the oldest by modification time go.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        std::error_code e1, e2;
        return fs::last_write_time(a, e1) < fs::last_write_time(b, e2);
    });
    for (std::size_t i = 0; i + kKeepFiles < files.size(); ++i) fs::remove(files[i], ec);
}

}  // namespace

Result<fs::path> write_rescue(const fs::path& data_dir, std::int64_t doc_id, std::string_view html, std::time_t now) {
    if (doc_id <= 0) return err("救援文件需要有效的标书编号");
    if (html.empty()) return err("没有可保存的内容");
    if (html.size() > kMaxRescueBytes) return err("正文超过 64 MB，无法写入救援文件");
    const fs::path dir = data_dir / "rescue";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return err("无法创建救援文件夹：" + ec.message());
    if (fs::is_symlink(fs::symlink_status(dir, ec))) return err("救援文件夹不是普通文件夹");
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    const std::string base = "doc-" + std::to_string(doc_id) + "-" + stamp(now);
    for (int n = 0; n < 1000; ++n) {
        fs::path p = dir / (base + (n == 0 ? std::string() : "-" + std::to_string(n)) + ".html");
        if (fs::exists(fs::symlink_status(p, ec))) continue;
        auto st = write_new(p, html);
        if (!st.ok()) {
            if (fs::exists(fs::symlink_status(p, ec))) continue;  // lost a race for the name
            return st.take_err();
        }
        prune(dir);
        return p;
    }
    return err("救援文件夹里同名文件过多");
}

}  // namespace telka_desktop_lib::store::rescue
