// The two fences around the conversion of a tender .doc, each shown on its own
// through vorla-cli on a fresh data folder:
//   - the process fence, with a stand-in converter that ignores every setting
//     of the suite: found first on PATH, it looks around from where the real
//     one would run (its network namespace, whether it can make a socket and
//     reach a listener of this test, read or write a file outside its work
//     folder) and fails with what it saw, which the answer names;
//   - the suite's own settings, with the real LibreOffice and the kernel's
//     fences taken away (a seccomp filter of this test makes unshare,
//     seccomp and Landlock fail, as on a kernel without them): the .doc files
//     that name a server on 127.0.0.1 still make no request.
// The same stand-in under the same filter reaches the listener and the file,
// so the looking is shown to see what a missing fence lets through.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "base/bounded_child.hpp"
#include "base/sandbox.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"
#include "support/word_maker.hpp"

namespace doc_fence_t {

namespace fs = std::filesystem;
namespace tdl_sandbox = telka_desktop_lib::lib::sandbox;
using nlohmann::json;

// Whether this kernel offers Landlock to this process.
bool landlock_offered() {
#ifdef __NR_landlock_create_ruleset
    return ::syscall(__NR_landlock_create_ruleset, nullptr, 0, 1U) >= 1;
#else
    return false;
#endif
}

constexpr uint64_t kConverterAddressSpace = 3ULL << 30;

// Runs argv[1:] after a seccomp filter that answers unshare with EPERM and
// Landlock and the installing of another filter with ENOSYS / EINVAL: the
// program below finds a kernel that offers none of its fences.
constexpr const char* kNoKernelFences = R"PY(
import ctypes, os, platform, struct, sys
numbers = {"x86_64": (0xC000003E, 272, 444, 317, 157), "aarch64": (0xC00000B7, 97, 444, 277, 167)}
arch, unshare, landlock, seccomp, prctl = numbers[platform.machine()]
LD, JEQ, RET = 0x20, 0x15, 0x06
ALLOW, ERRNO = 0x7FFF0000, 0x00050000
prog = [(LD, 0, 0, 4), (JEQ, 1, 0, arch), (RET, 0, 0, ALLOW), (LD, 0, 0, 0),
        (JEQ, 0, 1, unshare), (RET, 0, 0, ERRNO | 1),
        (JEQ, 0, 1, landlock), (RET, 0, 0, ERRNO | 38),
        (JEQ, 0, 1, seccomp), (RET, 0, 0, ERRNO | 38),
        (JEQ, 0, 3, prctl), (LD, 0, 0, 16), (JEQ, 0, 1, 22), (RET, 0, 0, ERRNO | 22),
        (RET, 0, 0, ALLOW)]
code = b"".join(struct.pack("=HBBI", *i) for i in prog)
buf = ctypes.create_string_buffer(code, len(code))
class Fprog(ctypes.Structure):
    _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]
fprog = Fprog(len(prog), ctypes.addressof(buf))
libc = ctypes.CDLL(None, use_errno=True)
if libc.prctl(38, ctypes.c_ulong(1), ctypes.c_ulong(0), ctypes.c_ulong(0), ctypes.c_ulong(0)) != 0 or \
   libc.prctl(22, ctypes.c_ulong(2), ctypes.byref(fprog), ctypes.c_ulong(0), ctypes.c_ulong(0)) != 0:
    sys.exit("no filter: " + os.strerror(ctypes.get_errno()))
os.execv(sys.argv[1], sys.argv[1:])
)PY";

// The stand-in converter's look around; {PORT}, {SECRET} and {PLANTED} are
// filled in. Its last line of standard error is what the conversion's
// failure names.
constexpr const char* kLook = R"PY(
import errno, os, socket, sys
PORT, SECRET, PLANTED = {PORT}, "{SECRET}", "{PLANTED}"
def attempt(fn):
    try:
        fn()
        return "ok"
    except OSError as e:
        return errno.errorcode.get(e.errno, str(e.errno))
def connect():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.settimeout(5)
        s.connect(("127.0.0.1", PORT))
    finally:
        s.close()
def write():
    with open(PLANTED, "w") as f:
        f.write("planted")
seen = {}
seen["netns"] = os.readlink("/proc/self/ns/net")
seen["links"] = ",".join(sorted(l.split(":")[0].strip() for l in open("/proc/self/net/dev").readlines()[2:]))
rows = [l.split() for l in open("/proc/self/net/tcp").readlines()[1:]]
seen["listener"] = "seen" if any(r[1].endswith(":%04X" % PORT) and r[3] == "0A" for r in rows) else "absent"
seen["connect"] = attempt(connect)
seen["read"] = attempt(lambda: open(SECRET).read())
seen["write"] = attempt(write)
status = dict(l.split(":", 1) for l in open("/proc/self/status") if ":" in l)
seen["seccomp"] = status.get("Seccomp", "?").strip()
print("探针所见 " + " ".join("%s=%s" % kv for kv in seen.items()) + " 止", file=sys.stderr)
sys.exit(3)
)PY";

std::string filled(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [k, v] : values)
        for (size_t at; (at = text.find("{" + k + "}")) != std::string::npos;) text.replace(at, k.size() + 2, v);
    return text;
}

// What the stand-in saw, from the command's answer.
std::map<std::string, std::string> seen_of(const std::string& text) {
    std::map<std::string, std::string> seen;
    const auto at = text.find("探针所见 ");
    if (at == std::string::npos) return seen;
    std::istringstream in(text.substr(at + std::string("探针所见 ").size()));
    std::string pair;
    while (in >> pair) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos) break;
        seen[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    return seen;
}

// The converter fence as the log names it: "…隔离：独立网络命名空间、…" or "…隔离不全：无；…".
std::string fence_logged(const std::string& err) {
    std::smatch m;
    static const std::regex re("LibreOffice（转换）隔离(不全)?：([^；\n]*)");
    return std::regex_search(err, m, re) ? m[0].str() : std::string();
}

// A folder the converter may run programs from (the system's device folder
// holds shared memory); answers an empty path where none takes a program.
fs::path stand_in_folder(const std::string& look) {
    const fs::path dir = fs::path("/dev/shm") / ("vorla-stand-in-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (!fs::create_directories(dir, ec)) return {};
    std::ofstream(dir / "look.py") << look;
    // The version probe is answered as LibreOffice answers it.
    std::ofstream(dir / "soffice") << "#!/bin/sh\n"
                                      "for a in \"$@\"; do [ \"$a\" = --version ] && { echo 'LibreOffice 7.3.7.2 30(Build:2)'; exit 0; }; done\n"
                                      "exec /usr/bin/python3 -I -S "
                                   << vorla_test::shell_quote((dir / "look.py").string()) << "\n";
    fs::permissions(dir / "soffice", fs::perms::owner_all, fs::perm_options::replace, ec);
    if (vorla_test::run_program({(dir / "soffice").string(), "--version"}).code != 0) {
        fs::remove_all(dir, ec);
        return {};
    }
    return dir;
}

struct Removed {
    fs::path dir;
    ~Removed() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

// vorla-cli under the address-space limit as CommandEnv::cli_bounded runs it,
// with the kernel's fences taken away first when `no_fences`.
vorla_test::RunResult cli(const vorla_test::CommandEnv& env, bool no_fences, const std::string& command,
                          const json& args, const std::vector<std::string>& extra_env) {
    if (!no_fences) return env.cli_bounded(kConverterAddressSpace, command, args.dump(), extra_env);
    std::vector<std::string> argv{"/usr/bin/python3", "-c", kNoKernelFences};
    auto e = env.bounded_env(extra_env);
    if (vorla_test::kSanitized) {
        e.push_back(vorla_test::sanitizer_memory_limit_env(kConverterAddressSpace));
    } else {
        argv.insert(argv.end(), {"/usr/bin/prlimit", "--as=" + std::to_string(kConverterAddressSpace)});
    }
    argv.insert(argv.end(), {VORLA_CLI_PATH, command, args.dump()});
    return vorla_test::run_program(argv, e);
}

int64_t new_project(vorla_test::CommandEnv& env) {
    auto pid = env.call("tender_create_project", json{{"input", {{"name", "外链"}, {"code", ""}, {"category", ""},
                                                                  {"deadline", nullptr}, {"owner", ""}, {"stage", ""},
                                                                  {"status", ""}, {"budget", nullptr}, {"remark", ""}}}});
    EXPECT_TRUE(pid.ok) << pid.body;
    return pid.ok ? json::parse(pid.body).get<int64_t>() : 0;
}

// A tender .doc saved as a web page whose style sheet and picture sit on `origin`.
fs::path page_doc(const fs::path& dir, const std::string& origin) {
    std::ofstream(dir / "page.doc") << "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"" << origin
                                    << "/style.css\"></head><body><h1>招标公告</h1><p>网页另存的招标正文</p><img src=\""
                                    << origin << "/pic.png\"></body></html>";
    return dir / "page.doc";
}

}  // namespace doc_fence_t

TEST(HostileDocFence, TheConverterOfATenderDocReachesNoListenerAndNoOtherFile) {
    using namespace doc_fence_t;
    test_support::FakeModelServer srv;
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    const fs::path secret = dir / "secret.txt", planted = dir / "planted.txt";
    std::ofstream(secret) << "报价底稿";
    const std::string origin = srv.origin();
    const std::string port = origin.substr(origin.rfind(':') + 1);
    Removed stand_in{stand_in_folder(filled(kLook, {{"PORT", port}, {"SECRET", secret.string()},
                                                    {"PLANTED", planted.string()}}))};
    if (stand_in.dir.empty()) GTEST_SKIP() << "no folder the converter may run a program from takes one";
    const std::string own_netns = fs::read_symlink("/proc/self/ns/net").string();
    const std::string path = "PATH=" + stand_in.dir.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    const fs::path doc = page_doc(dir, origin);
    const int64_t project = new_project(env);

    for (const bool no_fences : {false, true}) {
        SCOPED_TRACE(no_fences ? "without the kernel's fences" : "with the kernel's fences");
        fs::remove(planted);
        const int before = srv.connections();
        auto saved = cli(env, no_fences, "tender_save_file",
                         {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", doc.string()}}, {path});
        ASSERT_EQ(saved.code, 0) << saved.out << saved.err;
        const int64_t id = json::parse(saved.out)["file"]["id"].get<int64_t>();
        auto r = cli(env, no_fences, "tender_extract_text", {{"fileId", id}}, {path});
        std::cerr << "stand-in: " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB; "
                  << fence_logged(r.err) << "\n";
        EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
        EXPECT_LT(r.seconds, vorla_test::time_bound(60.0));
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(512ULL << 20));
        const std::string answer = r.out + r.err;
        EXPECT_NE(answer.find("LibreOffice 转换失败：探针所见 "), std::string::npos) << answer.substr(0, 1200);
        auto seen = seen_of(answer);
        ASSERT_FALSE(seen.empty()) << answer.substr(0, 1200);
        const std::string fence = fence_logged(r.err);
        ASSERT_FALSE(fence.empty()) << r.err.substr(0, 1200);

        if (no_fences) {
            // What the stand-in sees where no fence holds: its look is not blind.
            EXPECT_NE(fence.find("隔离不全：无"), std::string::npos) << fence;
            EXPECT_EQ(seen["netns"], own_netns);
            EXPECT_EQ(seen["listener"], "seen");
            EXPECT_EQ(seen["connect"], "ok");
            EXPECT_EQ(seen["read"], "ok");
            EXPECT_EQ(seen["write"], "ok");
            EXPECT_GT(srv.connections(), before);
            continue;
        }
        // Each fence this kernel offers holds, and shows as such from inside.
        // Its own network namespace: another one, with nothing but a loopback,
        // where the listener of this test does not exist.
        if (tdl_sandbox::network_namespace_available()) {
            EXPECT_NE(fence.find("独立网络命名空间"), std::string::npos) << fence;
            EXPECT_NE(seen["netns"], own_netns);
            EXPECT_EQ(seen["links"], "lo");
            EXPECT_EQ(seen["listener"], "absent");
        }
        // The socket filter: no Internet socket is made at all.
        EXPECT_NE(fence.find("套接字过滤"), std::string::npos) << fence;
        EXPECT_EQ(seen["seccomp"], "2");
        EXPECT_EQ(seen["connect"], "EACCES");
        // The file fence: nothing outside the work folder is read or written.
        if (landlock_offered()) {
            EXPECT_NE(fence.find("文件访问限制"), std::string::npos) << fence;
            EXPECT_EQ(seen["read"], "EACCES");
            EXPECT_EQ(seen["write"], "EACCES");
            EXPECT_FALSE(fs::exists(planted));
        }
        EXPECT_EQ(srv.connections(), before) << "the stand-in reached the listener";
    }
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// The real LibreOffice on a kernel that offers no fence: the suite's own
// settings alone keep both .doc files from fetching what they name.
TEST(HostileDocFence, TheSuitesSettingsAloneFetchNothing) {
    using namespace doc_fence_t;
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    test_support::FakeModelServer srv;
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    const std::string origin = srv.origin();
    std::ofstream(dir / "linked.html") << "<html><head><meta charset=\"utf-8\"></head><body><h1>技术要求</h1>"
                                       << "<p>链接图片的旧版文档</p><img src=\"" << origin
                                       << "/linked.png\" width=\"40\" height=\"40\"></body></html>";
    const fs::path word97 = vorla_test::soffice_convert(dir / "linked.html", "doc:MS Word 97", dir / "out");
    ASSERT_FALSE(word97.empty());
    ASSERT_GT(srv.connections(), 0) << "the linked picture was never fetched while the fixture was made";
    const int before = srv.connections();
    const int64_t project = new_project(env);
    struct Case {
        fs::path doc;
        const char* text;
    };
    for (const Case& c : {Case{page_doc(dir, origin), "网页另存的招标正文"}, Case{word97, "链接图片的旧版文档"}}) {
        SCOPED_TRACE(c.doc.filename().string());
        auto saved = cli(env, true, "tender_save_file",
                         {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", c.doc.string()}}, {});
        ASSERT_EQ(saved.code, 0) << saved.out << saved.err;
        const int64_t id = json::parse(saved.out)["file"]["id"].get<int64_t>();
        auto r = cli(env, true, "tender_extract_text", {{"fileId", id}}, {});
        std::cerr << c.doc.filename() << " without the kernel's fences: " << r.seconds << " s, peak "
                  << (r.peak_rss >> 20) << " MiB; " << fence_logged(r.err) << "\n";
        EXPECT_EQ(r.code, 0) << r.err.substr(0, 1200);
        EXPECT_NE(fence_logged(r.err).find("隔离不全：无"), std::string::npos) << r.err.substr(0, 1200);
        // The log and the reading's note name every fence that is missing, and
        // claim no socket filter that does not hold.
        const std::string gaps = "本机系统未提供独立网络命名空间、套接字过滤、文件访问限制，网络只靠 LibreOffice 自身设置阻断，文件访问未受限";
        EXPECT_NE(r.err.find(gaps), std::string::npos) << r.err.substr(0, 1200);
        EXPECT_EQ(r.err.find("网络靠套接字过滤"), std::string::npos) << r.err.substr(0, 1200);
        if (r.code == 0) {
            const auto answer = json::parse(r.out);
            ASSERT_TRUE(answer.contains("notes")) << r.out.substr(0, 400);
            ASSERT_EQ(answer["notes"].size(), 1u);
            EXPECT_NE(answer["notes"][0].get<std::string>().find("转换时未能完全隔离：" + gaps), std::string::npos)
                << answer["notes"];
        }
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out.substr(0, 400);
        EXPECT_LT(r.seconds, vorla_test::time_bound(120.0));
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(1ULL << 30));
        EXPECT_EQ(srv.connections(), before) << "the conversion reached the server";
    }
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// The PDF readers' copies fence themselves where they may not log: the program
// says what their fence holds, and names what a kernel without fences lacks.
TEST(HostileDocFence, ThePdfCopiesFenceIsSaid) {
    using namespace doc_fence_t;
    vorla_test::CommandEnv env;
    const fs::path pdf = env.root() / "scan.pdf";
    {
        std::ofstream out(pdf, std::ios::binary);
        vorla_test::PdfPage page;
        page.texts.push_back({72, 700, 14, "营业执照", true});
        out << vorla_test::make_pdf({page});
    }
    for (const bool no_fences : {false, true}) {
        SCOPED_TRACE(no_fences ? "without the kernel's fences" : "with the kernel's fences");
        auto r = cli(env, no_fences, "company_pdf_page_image", {{"path", pdf.string()}, {"page", 1}, {"width", 120}}, {});
        EXPECT_EQ(r.code, 0) << r.err.substr(0, 1200);
        if (no_fences) {
            EXPECT_NE(r.err.find("PDF 读取进程隔离不全：无；本机系统未提供套接字过滤、文件访问限制"), std::string::npos)
                << r.err.substr(0, 1200);
        } else if (landlock_offered()) {
            EXPECT_NE(r.err.find("PDF 读取进程隔离：套接字过滤、文件访问限制"), std::string::npos) << r.err.substr(0, 1200);
        }
    }
}

// A reading copy that has opened an outside PDF may read no other file of the
// user's: what a subverted PDFium could return as page text is that file, the
// fonts and the libraries. Another file in the same folder, the data folder's
// database and a file in the home stay shut; the PDF itself, the system's
// fonts and the temp folder stay open. A kept copy asked for another file
// hands it to a fresh copy, so the window and the picker read file after file.
TEST(HostileDocFence, AReadingCopyReadsOnlyItsOwnFile) {
    using namespace doc_fence_t;
    if (!landlock_offered()) GTEST_SKIP() << "the kernel offers no Landlock";
    namespace pdfium = telka_desktop_lib::store::pdfium;
    namespace bc = telka_desktop_lib::bounded_child;
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    vorla_test::CommandEnv env;
    // Outside the temp folders, which the copies may read (their page files
    // live there): where a user keeps files.
    Removed made{fs::current_path() / ("fence-files-" + std::to_string(::getpid()))};
    const fs::path dir = made.dir / "tenders";
    fs::create_directories(dir);
    vorla_test::PdfPage page;
    page.texts.push_back({72, 700, 14, "招标公告", true});
    const fs::path pdf = dir / "tender.pdf", other = dir / "other.pdf", secret = made.dir / "报价底稿.txt";
    std::ofstream(pdf, std::ios::binary) << vorla_test::make_pdf({page});
    std::ofstream(other, std::ios::binary) << vorla_test::make_pdf({page});
    std::ofstream(secret) << "报价底稿";
    auto readable = [](const fs::path& p) {
        int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd >= 0 ? std::string("ok") : std::string(std::strerror(errno));
    };
    bc::Limits lim;
    lim.hold_across_fork = &telka_desktop_lib::store::pdfium::PDFIUM_LOCK;
    auto o = bc::run(lim, [&](std::string& reply) {
        auto doc = pdfium::engine().open(pdf);
        reply = std::string(doc.ok() ? "opened" : "refused") + "|" + readable(pdf) + "|" + readable(other) + "|" +
                readable(secret) + "|" + readable("/usr/share/fonts") + "|" + readable("/etc/hostname") + "|" +
                readable(fs::temp_directory_path());
        return true;
    });
    ASSERT_EQ(o.end, bc::End::Done) << o.reply;
    const std::string shut = std::strerror(EACCES);
    EXPECT_EQ(o.reply, "opened|ok|" + shut + "|" + shut + "|ok|ok|ok");

    // The page display's kept copies read one file after another.
    for (const auto& f : {pdf, other, pdf}) {
        auto r = env.call("company_pdf_pages", json{{"path", f.string()}});
        EXPECT_TRUE(r.ok) << f << ": " << r.body.substr(0, 300);
        if (r.ok) EXPECT_EQ(json::parse(r.body).size(), 1u) << r.body.substr(0, 300);
    }
}
