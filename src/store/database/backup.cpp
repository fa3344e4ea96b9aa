#include "store/database/backup.hpp"

#include <algorithm>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/time.hpp"

namespace telka_desktop_lib::store::backup {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

bool is_premigrate_name(const std::string& db_file_name, const std::string& name) {
    const std::string prefix = db_file_name + ".premigrate-v";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    std::string_view rest(name);
    rest.remove_prefix(prefix.size());
    auto dash = rest.find('-');
    if (dash == std::string_view::npos) return false;
    return all_digits(rest.substr(0, dash)) && rest.size() - dash - 1 == 14 && all_digits(rest.substr(dash + 1));
}

bool next_premigrate_entry(const fs::directory_entry& e, const std::string& db_file_name) {
    std::error_code ec;
    if (!e.is_regular_file(ec) || ec) return false;
    std::string name = e.path().filename().string();
    if (!valid_utf8(name)) return false;
    return is_premigrate_name(db_file_name, name);
}

uint64_t premigrate_stamp(const fs::path& p) {
    std::string name = p.filename().string();
    auto dash = name.rfind('-');
    std::string_view tail = dash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dash + 1);
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), v);
    if (ec != std::errc() || ptr != tail.data() + tail.size()) return 0;
    return v;
}

std::vector<fs::path> list_premigrate_backups(const fs::path& db) {
    std::vector<fs::path> out;
    if (!db.has_filename() || !db.has_parent_path()) return out;
    std::string file_name = db.filename().string();
    if (!valid_utf8(file_name)) return out;
    std::error_code ec;
    fs::directory_iterator it(db.parent_path(), ec), end;
    if (ec) return out;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        if (next_premigrate_entry(*it, file_name)) out.push_back(it->path());
    }
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        auto sa = premigrate_stamp(a), sb = premigrate_stamp(b);
        if (sa != sb) return sa < sb;
        return a < b;
    });
    return out;
}

Result<fs::path> premigrate_backup(Conn& c, const fs::path& db, int64_t version) {
    fs::path target = db;
    target += ".premigrate-v" + std::to_string(version) + "-" + util::utc_stamp_now();

    // Copy under a working name first, so a full disk never leaves a truncated
    // file that looks like a finished copy.
    // The working name is this process's own: two starts upgrading the same
    // file at once must not rename each other's copy away.
    fs::path part = target;
    part += "." + std::to_string(::getpid()) + ".part";
    std::error_code ec;
    fs::remove(part, ec);
    // SQLite writes the copy through this connection (it reads the log too).
    // Never a copy of the file by a descriptor of our own: closing it would
    // drop every lock this process holds on the database (POSIX record locks
    // are the process's), and another process could then take the store for
    // unused and remove the log our later commits go to. The empty file made
    // first gives the copy the store's private mode.
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::string failure;
    if (fd < 0) {
        failure = std::strerror(errno);
    } else {
        ::close(fd);
        auto st = c.prepare("VACUUM INTO ?");
        if (!st.ok()) failure = st.error();
        else if (auto s = st->bind(1, part.string()).run(); !s.ok()) failure = s.error();
    }
    if (failure.empty()) fs::rename(part, target, ec);
    if (failure.empty() && ec) failure = ec.message();
    if (!failure.empty()) {
        std::error_code ignore;
        fs::remove(part, ignore);
        return err("迁移前自动备份失败: " + failure +
                   "。已中止升级以免数据受损 ——              "
                   "请确认数据目录所在磁盘有足够剩余空间（约需与数据库等大），或先把数据库文件手动拷贝到别处再重试");
    }

    auto copies = list_premigrate_backups(db);
    std::reverse(copies.begin(), copies.end());
    for (size_t i = kPremigrateKeep; i < copies.size(); ++i) {
        std::error_code ignore;
        fs::remove(copies[i], ignore);
    }
    return target;
}

}  // namespace telka_desktop_lib::store::backup
