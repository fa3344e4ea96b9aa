#include "store/pdfconv/pdf_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <spdlog/spdlog.h>

#include "store/pkg/sha256.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/toc_refresh.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

constexpr std::string_view kTmpPrefix = ".tmp-";
// Folders and configuration looked at for the installed fonts, at most this many entries.
constexpr std::size_t kFontEntries = 50000;

std::int64_t mtime_ns(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// What the installed fonts look like from outside: every font folder with its
// change time (adding or removing a font changes its folder's), and every file
// of the fontconfig configuration with its own.
std::string fonts_fingerprint() {
    std::vector<fs::path> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && *data) roots.emplace_back(fs::path(data) / "fonts");
    else if (home && *home) roots.emplace_back(fs::path(home) / ".local/share/fonts");
    if (home && *home) roots.emplace_back(fs::path(home) / ".fonts");
    std::string out;
    std::size_t seen = 0;
    auto note = [&](const fs::path& p) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) return;
        out += p.string() + ":" + std::to_string(mtime_ns(st)) + ":" + std::to_string(st.st_size) + "\n";
    };
    auto walk = [&](const fs::path& root, bool files_too) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) return;
        note(root);
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end && seen < kFontEntries; it.increment(ec), ++seen) {
            std::error_code tec;
            if (files_too || it->is_directory(tec)) note(it->path());
        }
    };
    for (const auto& r : roots) walk(r, false);
    // The system's configuration and the user's, which it includes.
    walk("/etc/fonts", true);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) walk(fs::path(config) / "fontconfig", true);
    else if (home && *home) walk(fs::path(home) / ".config/fontconfig", true);
    return out;
}

// An entry's name: "<key>-p<pages>-t<contents>.pdf".
std::string entry_name(const std::string& key, const CachedPdf& r) {
    return key + "-p" + std::to_string(r.word_pages) + "-t" + std::to_string(r.toc_updated) + ".pdf";
}

std::optional<CachedPdf> parse_entry(std::string_view name, const std::string& key) {
    if (name.size() < key.size() + 8 || name.substr(0, key.size()) != key || name.substr(key.size(), 2) != "-p" ||
        name.substr(name.size() - 4) != ".pdf")
        return std::nullopt;
    std::string rest(name.substr(key.size() + 2, name.size() - key.size() - 6));
    auto t = rest.find("-t");
    if (t == std::string::npos) return std::nullopt;
    char* end = nullptr;
    CachedPdf r;
    r.word_pages = std::strtoll(rest.c_str(), &end, 10);
    if (end != rest.c_str() + t) return std::nullopt;
    r.toc_updated = std::strtoll(rest.c_str() + t + 2, &end, 10);
    if (*end != '\0') return std::nullopt;
    return r;
}

// The cache folder when it is this user's own folder (created 0700 when `make`).
std::optional<fs::path> own_dir(bool make) {
    auto dir = office_pdf_cache_dir();
    if (!dir) return std::nullopt;
    std::error_code ec;
    if (make && !fs::exists(*dir, ec)) {
        fs::create_directories(dir->parent_path(), ec);
        fs::permissions(dir->parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
        if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    }
    struct stat st {};
    if (::lstat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
    if ((st.st_mode & 077) != 0 && ::chmod(dir->c_str(), 0700) != 0) return std::nullopt;
    return dir;
}

bool fresh(const struct stat& st) {
    auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    return age >= -std::chrono::minutes(1) && age < kOfficePdfLifetime;
}

}  // namespace

std::optional<fs::path> office_pdf_cache_dir() {
    auto base = app_cache_dir();
    if (!base) return std::nullopt;
    return *base / "office-pdf";
}

std::optional<std::string> office_pdf_key(const fs::path& docx, std::string_view job) {
    auto program = kept_office_profile_dir();
    if (!program) return std::nullopt;
    std::ifstream f(docx, std::ios::binary);
    if (!f) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return std::nullopt;
    std::string text = "office-pdf 1\n";
    text += "docx " + pkg::sha256_hex(bytes) + "\n";
    text += "job " + pkg::sha256_hex(job) + "\n";
    text += "program " + program->filename().string() + "\n";
    text += "aliases " + pkg::sha256_hex(alias_fontconfig()) + "\n";
    text += "fonts " + pkg::sha256_hex(fonts_fingerprint()) + "\n";
    return pkg::sha256_hex(text);
}

std::optional<CachedPdf> take_office_pdf(const std::string& key, const fs::path& target) {
    sweep_office_pdfs();
    auto dir = own_dir(false);
    if (!dir) return std::nullopt;
    std::error_code ec;
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto report = parse_entry(name, key);
        if (!report) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        bool usable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      (st.st_mode & 077) == 0 && st.st_size > 0 && fresh(st);
        ::close(fd);
        if (!usable) continue;
        std::error_code cec;
        fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, cec);
        if (cec || fs::file_size(target, cec) != static_cast<std::uintmax_t>(st.st_size)) {
            fs::remove(target, cec);
            continue;
        }
        return report;
    }
    return std::nullopt;
}

void keep_office_pdf(const std::string& key, const fs::path& pdf, const CachedPdf& report) {
    auto dir = own_dir(true);
    if (!dir) return;
    fs::path tmp = *dir / (std::string(kTmpPrefix) + util::uuid_v7());
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) return;
    bool ok = true;
    {
        std::ifstream in(pdf, std::ios::binary);
        std::vector<char> buf(1 << 20);
        ok = static_cast<bool>(in);
        while (ok && in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            std::size_t n = static_cast<std::size_t>(in.gcount());
            for (std::size_t done = 0; ok && done < n;) {
                ssize_t w = ::write(out, buf.data() + done, n - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) ok = false;
                else done += static_cast<std::size_t>(w);
            }
        }
        if (in.bad()) ok = false;
    }
    if (::close(out) != 0) ok = false;
    std::error_code ec;
    if (ok) fs::rename(tmp, *dir / entry_name(key, report), ec);
    if (!ok || ec) fs::remove(tmp, ec);
    sweep_office_pdfs();
}

std::size_t sweep_office_pdfs() {
    auto dir = own_dir(false);
    if (!dir) return 0;
    struct Entry {
        fs::path path;
        std::int64_t mtime;
    };
    std::vector<Entry> kept;
    std::size_t removed = 0;
    std::error_code ec;
    auto drop = [&](const fs::path& p) {
        std::error_code rec;
        if (fs::remove(p, rec)) ++removed;
    };
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        std::string name = it->path().filename().string();
        bool tmp = name.rfind(kTmpPrefix, 0) == 0;
        if (!tmp && (name.size() < 4 || name.substr(name.size() - 4) != ".pdf")) continue;
        // A write under way is recent; one older than the lifetime was interrupted.
        if (!S_ISREG(st.st_mode) || !fresh(st)) {
            drop(it->path());
            continue;
        }
        if (!tmp) kept.push_back({it->path(), mtime_ns(st)});
    }
    std::sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) { return a.mtime > b.mtime; });
    for (std::size_t i = kOfficePdfEntries; i < kept.size(); ++i) drop(kept[i].path);
    return removed;
}

}  // namespace telka_desktop_lib::store::pdfconv
