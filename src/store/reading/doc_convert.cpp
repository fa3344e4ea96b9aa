#include "store/reading/doc_convert.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/app_dir.hpp"
#include "base/sandbox.hpp"
#include "base/work_dirs.hpp"
#include "util/utf8.hpp"
#include "json/json_write.hpp"
#include "util/uuid.hpp"

extern char** environ;

namespace telka_desktop_lib::store::pdfconv {

namespace {

constexpr const char* kNotWord = "不是有效的 Word 文档（.doc 文件头既不是 Word 97-2003 格式，也不是 RTF / 网页）";
// The conversion runs headless in a profile of its own, where no dialog can
// wait for a click: what overruns the limit is a file too large or too complex.
constexpr const char* kTimeoutTail =
    "秒）。已终止转换进程：文件过大或结构过于复杂，转换没能在时限内完成。可以在 Word / WPS 里另存为 .docx 再上传";
const std::string kOfdNone = std::string(kNoOffice) +
                             "：OFD 将由本软件内置排版生成，个别页的分页可能与用 Word 打开时略有出入。要让页数、页码与 Word 完全一致，" +
                             kOfficeInstall + "，再重启本软件导出。";
const std::string kHintLine1 = std::string(kNoOffice) +
                               "：PDF 将由本软件内置排版生成，个别页的分页可能与用 Word 打开时略有出入。"
                               "要让 PDF 与递交的 Word 页数、页码完全一致，需由本机办公软件渲染同一份 Word。";
const std::string kHintLine2 =
    std::string(kOfficeInstall) + "，再重启本软件重试；若确已安装，请先手动打开一次该软件完成初始化，再回来重试。";

std::string sys_err(int e) { return std::strerror(e); }

std::string display_name(const std::string& prog_id) {
    if (prog_id == "Word.Application") return "Microsoft Word";
    if (prog_id == "KWPS.Application") return "WPS 文字";
    if (prog_id == kSofficeProgram) return kSofficeName;
    return "";
}

std::optional<fs::path> find_on_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return fs::path(program);
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        if (dir.empty()) continue;
        fs::path p = fs::path(dir) / program;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// file:// URL of a local folder, reserved bytes percent-encoded.
std::string file_url(const fs::path& p) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : p.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// A settings file whole (a kept profile's runs to some hundred kilobytes).
std::string read_small_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_small(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() > 65536) s.resize(65536);
    return s;
}

// The last non-blank line of a child's output, as the reason of a failure.
std::string last_line(const std::string& text) {
    std::string best;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line)) {
        auto t = util::trim_ws(line);
        if (!t.empty()) best = std::string(t);
    }
    return best;
}

struct WorkDirRemover {
    fs::path dir;
    ~WorkDirRemover() { lib::remove_owned_temp_dir(dir); }
};

// Starts the converter under a small watcher of our own, forked from this
// process, and answers the watcher's pid (-1 with errno on failure). The
// watcher leads a process group of its own that holds the converter and every
// helper it starts (LibreOffice forks its real program). It passes the
// converter's exit status on as its own; when this process dies, even by
// SIGKILL, the kernel tells the watcher (parent-death signal) and it kills
// the whole group, so no converter outlives the program without a time limit.
// Between fork and exec only async-signal-safe calls are made.
pid_t spawn_watched(const char* exe, char* const* argv, char* const* envp, int in_fd, int out_fd, int err_fd,
                    const lib::sandbox::Fence* fence, int report_fd) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);  // the watcher starts with every signal held
    const pid_t parent = ::getpid();
    pid_t watcher = ::fork();
    if (watcher != 0) {
        int e = errno;
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        errno = e;
        return watcher;
    }
    // The watcher.
    ::setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &dfl, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGUSR1);
    if (::getppid() != parent) ::_exit(126);  // the program died before the signal was armed
    pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (fence) {
            unsigned held = fence->apply();
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // armed again in the namespaces made
            if (report_fd >= 0) (void)!::write(report_fd, &held, sizeof held);
        }
        ::execve(exe, argv, envp);
        ::_exit(127);
    }
    if (child < 0) ::_exit(127);
    if (report_fd >= 0) ::close(report_fd);
    sigset_t wait_for;
    sigemptyset(&wait_for);
    sigaddset(&wait_for, SIGCHLD);
    sigaddset(&wait_for, SIGUSR1);
    for (;;) {
        int status = 0;
        pid_t w = ::waitpid(child, &status, WNOHANG);
        if (w == child) {
            if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
            ::kill(::getpid(), SIGKILL);  // the caller reads a signal ending as such
        }
        int sig = ::sigwaitinfo(&wait_for, nullptr);
        if (sig == SIGUSR1) {
            ::kill(0, SIGKILL);  // the whole group, the watcher with it
            ::_exit(137);
        }
    }
}

// The fences a converter run should have held and did not, in words; empty
// when all held. An outside file is to be read with no network (a namespace of
// its own, else the socket filter) and no file beyond its work folder; our own
// files need only the network kept out.
std::string fence_gaps(unsigned held, bool outside_file) {
    using namespace lib::sandbox;
    std::string missing;
    auto add = [&](const char* what) {
        if (!missing.empty()) missing += "、";
        missing += what;
    };
    if (!(held & kNetNamespace)) add("独立网络命名空间");
    if (!(held & kSocketFilter)) add("套接字过滤");
    if (outside_file && !(held & kFileFence)) add("文件访问限制");
    const bool network_kept_out = (held & (kNetNamespace | kSocketFilter)) != 0;
    if (network_kept_out && (held & kNetNamespace) && (!outside_file || (held & kFileFence))) return {};
    std::string net = (held & kNetNamespace) ? "网络已隔离"
                      : (held & kSocketFilter) ? "网络靠套接字过滤与 LibreOffice 自身设置阻断"
                                               : "网络只靠 LibreOffice 自身设置阻断";
    std::string files = !outside_file ? "" : (held & kFileFence) ? "，文件访问已受限" : "，文件访问未受限";
    return "本机系统未提供" + missing + "，" + net + files;
}

// What the fence of a converter run held, in the log once per kind of fence
// while it stays the same: a machine without unprivileged namespaces is told
// once, not at every conversion.
void log_fence(const std::string& label, unsigned held, bool outside_file) {
    using namespace lib::sandbox;
    static std::mutex mu;
    static unsigned logged[2] = {~0U, ~0U};
    std::lock_guard lk(mu);
    if (logged[outside_file] == held) return;
    logged[outside_file] = held;
    const std::string gaps = fence_gaps(held, outside_file);
    if (gaps.empty()) spdlog::info("LibreOffice（{}）隔离：{}", label, describe(held));
    else spdlog::warn("LibreOffice（{}）隔离不全：{}；{}", label, describe(held), gaps);
}

// Runs the child and answers its exit status (-1 when ended by a signal);
// `held` learns what its fence held.
Result<int> spawn_and_wait(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                           const fs::path& work_dir, uint64_t limit_secs, const std::string& label,
                           const lib::sandbox::Fence* fence = nullptr, bool outside_file = false,
                           unsigned* held_out = nullptr) {
    std::string program = argv.empty() ? std::string() : argv[0];
    auto exe = find_on_path(program);
    if (!exe) return err("无法启动 " + program + "（" + label + "）：" + sys_err(ENOENT));

    std::vector<std::string> env_store;
    for (char** e = environ; e && *e; ++e) {
        std::string_view kv(*e);
        bool replaced = false;
        for (const auto& [k, v] : env) {
            if (kv.substr(0, k.size() + 1) == k + "=") replaced = true;
        }
        if (!replaced) env_store.emplace_back(kv);
    }
    for (const auto& [k, v] : env) env_store.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_store) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& s : args) argp.push_back(s.data());
    argp.push_back(nullptr);

    fs::path out = work_dir / "stdout.txt", errp = work_dir / "stderr.txt";
    int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err_fd = out_fd < 0 ? -1 : ::open(errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int null_fd = err_fd < 0 ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd < 0) {
        int e = errno;
        for (int fd : {out_fd, err_fd})
            if (fd >= 0) ::close(fd);
        return err("创建日志失败: " + sys_err(e));
    }
    // The converter tells over this pipe what its fence held, just before it starts.
    int report[2] = {-1, -1};
    if (fence && ::pipe2(report, O_CLOEXEC) != 0) report[0] = report[1] = -1;
    pid_t pid = spawn_watched(exe->c_str(), argp.data(), envp.data(), null_fd, out_fd, err_fd, fence, report[1]);
    int rc = pid < 0 ? errno : 0;
    for (int fd : {out_fd, err_fd, null_fd, report[1]})
        if (fd >= 0) ::close(fd);
    if (report[0] >= 0) {
        unsigned held = 0;
        ssize_t n;
        do {
            n = ::read(report[0], &held, sizeof held);
        } while (n < 0 && errno == EINTR);
        ::close(report[0]);
        if (rc == 0 && n == static_cast<ssize_t>(sizeof held)) {
            log_fence(label, held, outside_file);
            if (held_out) *held_out = held;
        }
    }
    if (rc != 0) return err("无法启动 " + program + "（" + label + "）：" + sys_err(rc));

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_secs);
    for (;;) {
        int status = 0;
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            ::kill(-pid, SIGKILL);  // stragglers of the group
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (w < 0 && errno != EINTR) {
            int e = errno;
            ::kill(-pid, SIGKILL);
            return err("等待转换子进程失败（" + label + "）：" + sys_err(e));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return err("转换超时（" + label + "，已等待 " + std::to_string(limit_secs) + " " + kTimeoutTail);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
}

std::vector<std::string> soffice_base_args(const fs::path& work_dir) {
    return {kSofficeProgram, "--headless", "--invisible", "--nologo", "--norestore", "--nolockcheck", "--nodefault",
            "-env:UserInstallation=" + file_url(work_dir / "profile")};
}

ConverterCandidate probe_soffice(const fs::path& work_dir, Status& runner) {
    ConverterCandidate row;
    row.prog_id = kSofficeProgram;
    row.prog_id_resolved = find_on_path(kSofficeProgram).has_value();
    if (!row.prog_id_resolved) return row;
    auto t0 = std::chrono::steady_clock::now();
    auto args = soffice_base_args(work_dir);
    args.push_back("--version");
    const auto fence = lib::sandbox::Fence::network_only();
    auto rc = spawn_and_wait(args, {}, work_dir, kProbeSeconds, "检测", &fence);
    row.elapsed_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    if (!rc.ok()) {
        runner = err(rc.error());
        return row;
    }
    std::string out = read_small(work_dir / "stdout.txt");
    std::stringstream ss(out);
    std::string product, version;
    ss >> product >> version;
    if (rc.value() == 0 && product == kSofficeName && !version.empty()) {
        row.instantiable = true;
        row.version = version;
    } else {
        std::string why = last_line(read_small(work_dir / "stderr.txt"));
        row.error = "exit-" + std::to_string(rc.value()) + (why.empty() ? "" : " " + why);
    }
    return row;
}

std::mutex g_probe_mu;  // guards g_probe
std::optional<ConverterProbe> g_probe;
std::mutex g_probe_run_mu;  // held while a probe runs

}  // namespace

Status sniff_doc_header(const fs::path& doc) {
    int fd = ::open(doc.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err("打不开 .doc 文件: " + sys_err(errno));
    unsigned char buf[512];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    int e = errno;
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (n < 0) return err("打不开 .doc 文件: " + sys_err(e));
    static const unsigned char cfb[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (n >= 8 && std::memcmp(buf, cfb, 8) == 0) return {};
    std::string_view raw(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    std::string text;
    size_t i = 0;
    bool leading_bom = true, leading_ws = true;
    while (i < raw.size()) {
        char32_t cp = util::utf8_next(raw, i);
        if (leading_bom && cp == 0xFEFF) continue;
        leading_bom = false;
        if (leading_ws && util::is_white_space(cp)) continue;
        leading_ws = false;
        if (cp >= 'A' && cp <= 'Z') cp = cp - 'A' + 'a';
        util::utf8_append(text, cp);
    }
    for (const char* start : {"<html", "<!doctype html", "mime-version"}) {
        if (text.rfind(start, 0) != 0) continue;
        // A web page saved as .doc: LibreOffice reads HTML slowly (some five
        // seconds a megabyte here, minutes on a busy machine), so past the cap
        // the page is refused at once with its cause rather than after the
        // whole time limit.
        if (sized && static_cast<uint64_t>(st.st_size) > kMaxWebDocBytes) {
            char mb[32];
            std::snprintf(mb, sizeof mb, "%.1f", static_cast<double>(st.st_size) / (1 << 20));
            return err(std::string("这份 .doc 实为网页文件（HTML，") + mb + " MB），超过可转换网页的上限 " +
                       std::to_string(kMaxWebDocBytes >> 20) + " MB（" + kSofficeName +
                       " 转换这样大的网页要几分钟）。请在 Word / WPS 里打开后另存为 .docx 再上传");
        }
        return {};
    }
    for (const char* start : {"<?xml", "{\\rtf"}) {
        if (text.rfind(start, 0) == 0) return {};
    }
    return err(kNotWord);
}

Status check_docx(const fs::path& docx) {
    int fd = ::open(docx.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err("打不开要转换的 Word 文件: " + sys_err(errno));
    int code = 0;
    zip_t* z = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!z) {
        ::close(fd);
        return err("不是有效的 Word 文档（.docx 应当是一个 ZIP 包）");
    }
    zip_file_t* f = zip_fopen(z, "word/document.xml", 0);
    bool ok = f != nullptr;
    if (f) zip_fclose(f);
    zip_discard(z);
    if (!ok) return err("不是有效的 Word 文档（缺少 word/document.xml）");
    return {};
}

uint64_t job_timeout_secs() {
    const char* v = std::getenv("VORLA_PDF_TIMEOUT_SEC");
    if (!v || !util::utf8_valid(v)) return 180;
    std::string_view t = util::trim_ws(v);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return 180;
    uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 180;
        uint64_t d = static_cast<uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10) return 180;
        n = n * 10 + d;
    }
    return std::clamp<uint64_t>(n, 10, 1800);
}

Result<fs::path> make_work_dir() { return lib::make_owned_temp_dir("vorla-pdfconv-"); }

std::optional<fs::path> kept_office_profile_dir() {
    auto exe = find_on_path(kSofficeProgram);
    if (!exe) return std::nullopt;
    std::error_code ec;
    fs::path real = fs::canonical(*exe, ec);
    if (ec) return std::nullopt;
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0) return std::nullopt;
    auto base = app_cache_dir();
    if (!base) return std::nullopt;
    return *base / ("office-profile-" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtime));
}

std::optional<fs::path> app_cache_dir() {
    fs::path base;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return std::nullopt;
        base = fs::path(home) / ".cache";
    }
    return base / app_identifier();
}

namespace {

// Copies a profile tree, leaving out the suite's lock files and anything not
// a plain file or folder.
bool copy_profile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return false;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        auto st = it->symlink_status(ec);
        if (ec) return false;
        fs::path rel = it->path().lexically_relative(from);
        if (fs::is_directory(st)) {
            fs::create_directories(to / rel, ec);
        } else if (fs::is_regular_file(st) && it->path().filename() != ".lock") {
            fs::copy_file(it->path(), to / rel, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) return false;
    }
    return !ec;
}

}  // namespace

void fence_office_settings(const fs::path& profile) {
    // The suite's own switches, a second fence behind the process's: pictures
    // and links from places it does not trust stay unloaded, linked content is
    // never updated on loading, and whatever it still asks of the network goes
    // to a proxy on this machine's discard port, in a namespace where even that
    // is down.
    static const char* kItems[][3] = {
        {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "true"},
        {"/org.openoffice.Office.Writer/Content/Update", "Link", "0"},
        {"/org.openoffice.Office.Calc/Content/Update", "Link", "1"},
        {"/org.openoffice.Inet/Settings", "ooInetProxyType", "1"},
        {"/org.openoffice.Inet/Settings", "ooInetNoProxy", ""},
        {"/org.openoffice.Inet/Settings", "ooInetHTTPProxyName", "127.0.0.1"},
        {"/org.openoffice.Inet/Settings", "ooInetHTTPProxyPort", "9"},
        {"/org.openoffice.Inet/Settings", "ooInetHTTPSProxyName", "127.0.0.1"},
        {"/org.openoffice.Inet/Settings", "ooInetHTTPSProxyPort", "9"},
        {"/org.openoffice.Inet/Settings", "ooInetFTPProxyName", "127.0.0.1"},
        {"/org.openoffice.Inet/Settings", "ooInetFTPProxyPort", "9"},
    };
    std::string items;
    for (const auto& it : kItems)
        items += std::string("<item oor:path=\"") + it[0] + "\"><prop oor:name=\"" + it[1] +
                 "\" oor:op=\"fuse\"><value>" + it[2] + "</value></prop></item>\n";
    const fs::path file = profile / "user" / "registrymodifications.xcu";
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string text = read_small_whole(file);
    const std::string close = "</oor:items>";
    size_t at = text.rfind(close);
    if (at == std::string::npos) {
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
               items + close + "\n";
    } else {
        text.insert(at, items);  // later items win over the kept profile's
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

void seed_office_profile(const fs::path& work) {
    auto kept = kept_office_profile_dir();
    std::error_code ec;
    if (!kept || !fs::is_directory(*kept / "user", ec)) return;
    if (!copy_profile(*kept, work / "profile")) fs::remove_all(work / "profile", ec);
}

void keep_office_profile(const fs::path& work) {
    auto kept = kept_office_profile_dir();
    std::error_code ec;
    if (!kept || fs::exists(*kept, ec) || !fs::is_directory(work / "profile" / "user", ec)) return;
    fs::create_directories(kept->parent_path(), ec);
    if (ec) return;
    fs::permissions(kept->parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    fs::path tmp = kept->string() + ".tmp-" + util::uuid_v7();
    if (copy_profile(work / "profile", tmp)) fs::rename(tmp, *kept, ec);
    fs::remove_all(tmp, ec);
}

ConverterProbe probe_failure(const std::string& message) {
    ConverterProbe p;
    p.hint = std::string("无法检测本机的 ") + kSofficeName + "：" + message;
    p.ofd_hint = p.hint;
    p.builtin = true;
    return p;
}

ConverterProbe probe_from_candidates(std::vector<ConverterCandidate> rows) {
    ConverterProbe p;
    for (auto& r : rows) r.name = display_name(r.prog_id);
    p.candidates = std::move(rows);
    const ConverterCandidate* first = nullptr;
    const ConverterCandidate* wps = nullptr;
    for (const auto& r : p.candidates) {
        if (!r.instantiable) continue;
        if (!first) first = &r;
        if (!wps && r.prog_id == "KWPS.Application") wps = &r;
    }
    if (wps) p.ofd_prog_id = wps->prog_id;
    p.ofd_available = first != nullptr;
    if (!first) p.ofd_hint = kOfdNone;
    if (first) {
        p.prog_id = first->prog_id;
        p.name = first->name;
        p.available = true;
        p.builtin = false;
        return p;
    }
    p.available = false;
    p.builtin = true;
    std::string details;
    for (const auto& r : p.candidates) {
        std::string note;
        if (!r.prog_id_resolved) {
            note = "未安装";
        } else {
            std::stringstream ss(r.error);
            std::string word;
            note = (ss >> word) ? word : "不可用";
        }
        if (!details.empty()) details += "；";
        details += r.name + "（" + r.prog_id + "：" + note + "）";
    }
    p.hint = kHintLine1 + "\n" + kHintLine2 + "\n检测明细：" + details;
    return p;
}

std::optional<ConverterProbe> cached_probe() {
    std::lock_guard lk(g_probe_mu);
    return g_probe;
}

bool office_program_on_path() { return find_on_path(kSofficeProgram).has_value(); }

ConverterProbe probe_converters(bool refresh) {
    if (!refresh) {
        if (auto cached = cached_probe()) return *cached;
    }
    std::lock_guard run(g_probe_run_mu);
    if (!refresh) {
        if (auto cached = cached_probe()) return *cached;  // made while this caller waited
    }
    ConverterProbe result;
    auto wd = make_work_dir();
    if (!wd.ok()) {
        result = probe_failure(wd.error());
    } else {
        WorkDirRemover rm{wd.value()};
        Status runner;
        auto row = probe_soffice(wd.value(), runner);
        result = runner.ok() ? probe_from_candidates({row}) : probe_failure(runner.error());
    }
    std::lock_guard lk(g_probe_mu);
    g_probe = result;
    return result;
}

Status run_process(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                   const fs::path& work_dir, uint64_t limit_secs, const std::string& label) {
    // Our own files (exports, contents refresh): no network; the files as they
    // are, since the suite reads the user's fonts wherever they are installed.
    const auto fence = lib::sandbox::Fence::network_only();
    VORLA_TRY(int rc, spawn_and_wait(argv, env, work_dir, limit_secs, label, &fence));
    (void)rc;
    return {};
}

Result<ConvOutcome> run_job(ConvMode mode, const fs::path& source, const fs::path& target, uint64_t limit_secs) {
    ConverterProbe probe = probe_converters(false);
    if (!probe.prog_id || !probe.name) return err(probe.hint);
    ConvOutcome outcome{*probe.name, *probe.prog_id};
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return err("找不到要转换的 Word 文件");
    if (mode == ConvMode::DocToDocx) VORLA_CHECK(sniff_doc_header(source));
    else VORLA_CHECK(check_docx(source));
    if (fs::exists(fs::symlink_status(target, ec))) {
        fs::remove(target, ec);
        if (ec) return err("目标文件已存在且无法覆盖: " + ec.message());
    }
    VORLA_TRY(fs::path work, make_work_dir());
    WorkDirRemover rm{work};
    // The converter sees a copy under a fixed plain name: no outside file name
    // reaches its command line, where a leading '-' would read as an option.
    const char* in_name = mode == ConvMode::DocToDocx ? "source.doc" : "source.docx";
    fs::create_directories(work / "in", ec);
    if (!ec) fs::copy_file(source, work / "in" / in_name, fs::copy_options::overwrite_existing, ec);
    if (ec) return err("写转换作业失败: " + ec.message());
    fs::create_directories(work / "out", ec);
    if (ec) return err("写转换作业失败: " + ec.message());

    seed_office_profile(work);
    const bool outside = mode == ConvMode::DocToDocx;
    if (outside) fence_office_settings(work / "profile");
    fs::create_directories(work / "tmp", ec);
    auto args = soffice_base_args(work);
    args.push_back("--convert-to");
    args.push_back(mode == ConvMode::DocToDocx ? "docx:MS Word 2007 XML" : "pdf:writer_pdf_Export");
    args.push_back("--outdir");
    args.push_back((work / "out").string());
    args.push_back((work / "in" / in_name).string());
    // An outside file is read with no network and nothing of the file system
    // but the suite's own folders and this work folder; our own .docx (the PDF
    // export) with no network.
    const auto fence = outside ? lib::sandbox::Fence::converter({work}) : lib::sandbox::Fence::network_only();
    unsigned held = 0;
    VORLA_TRY(int rc, spawn_and_wait(args, {{"TMPDIR", (work / "tmp").string()}}, work, limit_secs, "转换", &fence,
                                     outside, &held));
    if (outside) outcome.fence_note = fence_gaps(held, true);
    fs::path produced = work / "out" / (mode == ConvMode::DocToDocx ? "source.docx" : "source.pdf");
    if (!fs::is_regular_file(produced, ec)) {
        std::string why = last_line(read_small(work / "stderr.txt"));
        if (why.empty()) why = last_line(read_small(work / "stdout.txt"));
        if (why.empty()) why = rc == 0 ? "未知错误" : "exit " + std::to_string(rc);
        return err(outcome.name + " 转换失败：" + why);
    }
    keep_office_profile(work);
    fs::rename(produced, target, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(produced, target, fs::copy_options::overwrite_existing, ec);
        if (ec) return err(outcome.name + " 转换失败：" + ec.message());
    }
    return outcome;
}

namespace {

// A relationship to outside the package, which a reader of the converted file
// would fetch: every one but a web or mail hyperlink (followed only when the
// reader clicks it).
bool fetched_outside(std::string_view rel) {
    if (rel.find("TargetMode=\"External\"") == std::string_view::npos) return false;
    if (rel.find("/relationships/hyperlink\"") == std::string_view::npos) return true;
    for (const char* scheme : {"Target=\"http://", "Target=\"https://", "Target=\"mailto:"})
        if (rel.find(scheme) != std::string_view::npos) return false;
    return true;
}

// The relationship list without those relationships; nullopt when it has none.
std::optional<std::string> without_outside_links(const std::string& rels) {
    std::string out;
    bool dropped = false;
    size_t at = 0;
    for (;;) {
        size_t start = rels.find("<Relationship ", at);
        if (start == std::string::npos) break;
        size_t close = rels.find('>', start);
        if (close == std::string::npos) break;
        // A relationship dropped goes with everything up to its end tag; one kept keeps
        // its content only when no other relationship starts inside it, so that none
        // is kept unseen inside another.
        const bool fetched = fetched_outside(std::string_view(rels).substr(start, close - start));
        size_t end = close + 1;
        if (rels[close - 1] != '/') {
            size_t tail = rels.find("</Relationship>", close);
            if (tail != std::string::npos && (fetched || tail < rels.find("<Relationship ", close)))
                end = tail + std::strlen("</Relationship>");
        }
        out.append(rels, at, start - at);
        if (fetched) dropped = true;
        else out.append(rels, start, end - start);
        at = end;
    }
    if (!dropped) return std::nullopt;
    out.append(rels, at, std::string::npos);
    return out;
}

}  // namespace

Status drop_outside_links(const fs::path& docx) {
    int code = 0;
    zip_t* z = zip_open(docx.c_str(), 0, &code);
    if (!z) return err("不是有效的 Word 文档（.docx 应当是一个 ZIP 包）");
    const zip_int64_t n = zip_get_num_entries(z, 0);
    bool changed = false;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        std::string_view nm(name);
        if (nm.size() < 5 || nm.substr(nm.size() - 5) != ".rels") continue;
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.size > (16u << 20)) continue;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        std::string text(static_cast<size_t>(st.size), '\0');
        zip_int64_t got = zip_fread(f, text.data(), st.size);
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(st.size)) continue;
        auto kept = without_outside_links(text);
        if (!kept) continue;
        void* copy = std::malloc(kept->size());
        if (!copy) continue;
        std::memcpy(copy, kept->data(), kept->size());
        zip_source_t* src = zip_source_buffer(z, copy, kept->size(), 1);
        if (!src) {
            std::free(copy);
            continue;
        }
        if (zip_file_replace(z, static_cast<zip_uint64_t>(i), src, 0) != 0) {
            zip_source_free(src);
            zip_discard(z);
            return err("改写转换结果失败");
        }
        changed = true;
    }
    if (!changed) {
        zip_discard(z);
        return {};
    }
    if (zip_close(z) != 0) {
        std::string e = zip_strerror(z);
        zip_discard(z);
        return err("改写转换结果失败: " + e);
    }
    return {};
}

Status convert_doc_to_docx(const fs::path& doc, const fs::path& docx, std::string* fence_note) {
    uint64_t secs = job_timeout_secs();
    VORLA_TRY(auto outcome, run_job(ConvMode::DocToDocx, doc, docx, secs));
    if (fence_note) *fence_note = outcome.fence_note;
    auto check = check_docx(docx);
    if (!check.ok()) return err(outcome.name + " 转出的 .docx 不可用：" + check.error());
    // Pictures and other parts the .doc linked to (http://, file://) would be
    // fetched by whatever opens the converted file next.
    if (auto dropped = drop_outside_links(docx); !dropped.ok())
        return err(outcome.name + " 转出的 .docx 不可用：" + dropped.error());
    return {};
}

VORLA_JSON_DEFINE_WRITE(ConverterCandidate, "ConverterCandidate",
                        json::req("progId", &ConverterCandidate::prog_id),
                        json::req("name", &ConverterCandidate::name),
                        json::req("progIdResolved", &ConverterCandidate::prog_id_resolved),
                        json::req("instantiable", &ConverterCandidate::instantiable),
                        json::req("version", &ConverterCandidate::version),
                        json::req("error", &ConverterCandidate::error),
                        json::req("elapsedMs", &ConverterCandidate::elapsed_ms))

VORLA_JSON_DEFINE_WRITE(ConverterProbe, "ConverterProbe",
                        json::req("available", &ConverterProbe::available),
                        json::req("progId", &ConverterProbe::prog_id),
                        json::req("name", &ConverterProbe::name),
                        json::req("candidates", &ConverterProbe::candidates),
                        json::req("hint", &ConverterProbe::hint),
                        json::req("ofdProgId", &ConverterProbe::ofd_prog_id),
                        json::req("ofdAvailable", &ConverterProbe::ofd_available),
                        json::req("ofdHint", &ConverterProbe::ofd_hint),
                        json::req("builtin", &ConverterProbe::builtin))

}  // namespace telka_desktop_lib::store::pdfconv
