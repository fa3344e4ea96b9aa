#include "base/sandbox.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cstdlib>

#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#endif

namespace telka_desktop_lib::lib::sandbox {

namespace {

// Landlock's interface as the kernel defines it (the system headers of an
// older distribution stop at its second version).
constexpr uint64_t kFsExecute = 1ULL << 0, kFsWriteFile = 1ULL << 1, kFsReadFile = 1ULL << 2,
                   kFsReadDir = 1ULL << 3, kFsRemoveDir = 1ULL << 4, kFsRemoveFile = 1ULL << 5,
                   kFsMakeChar = 1ULL << 6, kFsMakeDir = 1ULL << 7, kFsMakeReg = 1ULL << 8,
                   kFsMakeSock = 1ULL << 9, kFsMakeFifo = 1ULL << 10, kFsMakeBlock = 1ULL << 11,
                   kFsMakeSym = 1ULL << 12, kFsRefer = 1ULL << 13, kFsTruncate = 1ULL << 14;
constexpr uint64_t kNetBindTcp = 1ULL << 0, kNetConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnix = 1ULL << 0, kScopeSignal = 1ULL << 1;
constexpr uint32_t kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

struct RulesetAttr {
    uint64_t handled_access_fs;
    uint64_t handled_access_net;
    uint64_t scoped;
};
struct __attribute__((packed)) PathBeneath {
    uint64_t allowed_access;
    int32_t parent_fd;
};

constexpr uint64_t kRead = kFsExecute | kFsReadFile | kFsReadDir;
constexpr uint64_t kWrite = kFsWriteFile | kFsRemoveDir | kFsRemoveFile | kFsMakeChar | kFsMakeDir | kFsMakeReg |
                            kFsMakeSock | kFsMakeFifo | kFsMakeBlock | kFsMakeSym | kFsRefer | kFsTruncate;
// Rights a rule on a file (not a folder) may carry.
constexpr uint64_t kFileRights = kFsExecute | kFsWriteFile | kFsReadFile | kFsTruncate;

#if defined(__linux__) && defined(__NR_landlock_create_ruleset)
long landlock_abi() { return ::syscall(__NR_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion); }
#else
long landlock_abi() { return -1; }
#endif

// The rights a kernel of Landlock version `abi` knows.
uint64_t known_fs(long abi) {
    uint64_t all = kRead | kWrite;
    if (abi < 2) all &= ~kFsRefer;
    if (abi < 3) all &= ~kFsTruncate;
    return all;
}

// Decimal digits of n into buf (no allocation); answers the length.
size_t put_number(char* buf, unsigned long n) {
    char tmp[24];
    size_t len = 0;
    do {
        tmp[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    for (size_t i = 0; i < len; ++i) buf[i] = tmp[len - 1 - i];
    return len;
}

bool write_proc(const char* path, const char* text, size_t len) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text, len) == static_cast<ssize_t>(len);
    ::close(fd);
    return ok;
}

// "<id> <id> 1\n": the same number inside as outside.
bool map_id(const char* path, unsigned long id) {
    char line[64];
    size_t n = put_number(line, id);
    line[n++] = ' ';
    n += put_number(line + n, id);
    line[n++] = ' ';
    line[n++] = '1';
    line[n++] = '\n';
    return write_proc(path, line, n);
}

// A network namespace of its own: directly where the process may (root), else
// inside a user namespace of its own with the same user and group numbers.
bool enter_network_namespace() {
    if (::unshare(CLONE_NEWNET) == 0) return true;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    // Without the maps the process is "nobody" inside and cannot make files.
    static const char kDeny[] = "deny\n";
    write_proc("/proc/self/setgroups", kDeny, sizeof kDeny - 1);
    return map_id("/proc/self/uid_map", uid) && map_id("/proc/self/gid_map", gid);
}

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#else
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The filter: on another architecture or the x32 numbers, every call fails;
// socket() of an Internet or packet family (of any family when `no_sockets`)
// fails with EACCES; io_uring, tracing and another process's memory or
// descriptors fail with EPERM; everything else is allowed.
bool install_socket_filter(bool no_sockets) {
    constexpr uint32_t kAllow = SECCOMP_RET_ALLOW;
    constexpr uint32_t kRefuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
    constexpr uint32_t kDenied = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
    const int denied_calls[] = {
#ifdef __NR_io_uring_setup
        __NR_io_uring_setup,
#endif
#ifdef __NR_process_vm_writev
        __NR_process_vm_writev,
        __NR_process_vm_readv,
#endif
#ifdef __NR_pidfd_getfd
        __NR_pidfd_getfd,
#endif
        // The sanitizer's leak check stops the world by tracing it.
        kSanitized ? -1 : __NR_ptrace,
    };
    constexpr size_t kDeniedCount = sizeof denied_calls / sizeof denied_calls[0];
    sock_filter prog[32];
    size_t n = 0;
    auto put = [&](sock_filter f) { prog[n++] = f; };
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
    put(BPF_STMT(BPF_RET | BPF_K, kDenied));
    put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
#if defined(__x86_64__)
    put(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000U, 0, 1));  // the x32 numbers
    put(BPF_STMT(BPF_RET | BPF_K, kDenied));
#endif
    for (size_t i = 0; i < kDeniedCount; ++i) {
        if (denied_calls[i] < 0) continue;
        put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(denied_calls[i]), 0, 1));
        put(BPF_STMT(BPF_RET | BPF_K, kDenied));
    }
    put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 1, 0));
    put(BPF_STMT(BPF_RET | BPF_K, kAllow));
    if (no_sockets) {
        put(BPF_STMT(BPF_RET | BPF_K, kRefuse));
    } else {
        // The family is the low half of the first argument.
        put(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
        put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET, 3, 0));
        put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_INET6, 2, 0));
        put(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_PACKET, 1, 0));
        put(BPF_STMT(BPF_RET | BPF_K, kAllow));
        put(BPF_STMT(BPF_RET | BPF_K, kRefuse));
    }
    sock_fprog fprog{static_cast<unsigned short>(n), prog};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog, 0, 0) == 0;
}
#else
bool install_socket_filter(bool) { return false; }
#endif

}  // namespace

Fence::Fence(Fence&& other) noexcept : kind_(other.kind_), rules_(std::move(other.rules_)) { other.rules_.clear(); }

Fence::~Fence() {
    for (const auto& r : rules_) ::close(r.fd);
}

void Fence::add(const fs::path& p, uint64_t access) {
    int fd = ::open(p.c_str(), O_PATH | O_CLOEXEC);
    if (fd >= 0) rules_.push_back({fd, access});
}

Fence Fence::converter(const std::vector<fs::path>& writable, const std::vector<fs::path>& readable) {
    Fence f(Kind::Converter);
    // The programs, their libraries and settings, fonts, and the kernel's own
    // files; never a home folder, the temp folder or a data folder.
    for (const char* sys : {"/usr", "/etc", "/lib", "/lib64", "/lib32", "/bin", "/sbin", "/opt", "/snap", "/proc",
                            "/sys", "/dev", "/var/cache/fontconfig", "/var/lib/libreoffice",
                            "/var/spool/libreoffice", "/var/lib/snapd/desktop"})
        f.add(sys, kRead);
    for (const char* dev : {"/dev/null", "/dev/zero", "/dev/urandom", "/dev/random"})
        f.add(dev, kRead | kFsWriteFile);
    // The suite's single-instance pipe sits in /tmp whatever TMPDIR says (its
    // setting for another place does not reach that pipe): it may make a socket
    // there and remove it again (a fresh profile restarts the suite, which binds
    // the same name), and neither read nor write anything there.
    f.add("/tmp", kFsMakeSock | kFsRemoveFile);
    for (const auto& p : readable) f.add(p, kRead);
    for (const auto& p : writable) f.add(p, kRead | kWrite);
    return f;
}

Fence Fence::network_only() { return Fence(Kind::NetworkOnly); }

Fence Fence::copy(const std::vector<fs::path>& writable) {
    Fence f(Kind::Copy);
    for (const char* dev : {"/dev/null", "/dev/zero"}) f.add(dev, kFsWriteFile);
    for (const auto& p : writable) f.add(p, kWrite);
    return f;
}

unsigned Fence::apply() const noexcept {
    unsigned held = 0;
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // A copy keeps its sockets out by the filter alone: a namespace of its own
    // would cost each short-lived copy the namespace's making and tearing down.
    if (kind_ != Kind::Copy && enter_network_namespace()) held |= kNetNamespace;
    if (install_socket_filter(kind_ == Kind::Copy)) held |= kSocketFilter;

    const long abi = landlock_abi();
    if (abi < 1) return held;
    RulesetAttr attr{};
    size_t attr_size = sizeof attr.handled_access_fs;
    if (kind_ != Kind::NetworkOnly) {
        attr.handled_access_fs = known_fs(abi) & (kind_ == Kind::Converter ? (kRead | kWrite) : kWrite);
    }
    if (abi >= 4) {
        attr.handled_access_net = kNetBindTcp | kNetConnectTcp;
        attr_size = offsetof(RulesetAttr, scoped);
    }
    if (abi >= 6) {
        attr.scoped = kScopeAbstractUnix | kScopeSignal;
        attr_size = sizeof attr;
    }
    if (attr.handled_access_fs == 0 && attr.handled_access_net == 0 && attr.scoped == 0) return held;
#if defined(__NR_landlock_create_ruleset)
    int rs = static_cast<int>(::syscall(__NR_landlock_create_ruleset, &attr, attr_size, 0));
    if (rs < 0) return held;
    bool rules_ok = true;
    if (attr.handled_access_fs != 0) {
        for (const auto& r : rules_) {
            struct stat st {};
            uint64_t access = r.access & attr.handled_access_fs;
            if (::fstat(r.fd, &st) == 0 && !S_ISDIR(st.st_mode)) access &= kFileRights;
            if (access == 0) continue;
            PathBeneath pb{access, r.fd};
            if (::syscall(__NR_landlock_add_rule, rs, kRulePathBeneath, &pb, 0) != 0) rules_ok = false;
        }
    }
    // A rule that did not take would leave that folder shut: better no file
    // fence than a converter that cannot read its own program.
    if (rules_ok && ::syscall(__NR_landlock_restrict_self, rs, 0) == 0) {
        if (attr.handled_access_fs != 0) held |= kFileFence;
        if (attr.handled_access_net != 0) held |= kTcpFence;
    }
    ::close(rs);
#endif
    return held;
}

std::string describe(unsigned held) {
    std::string out;
    auto add = [&](unsigned bit, const char* text) {
        if (!(held & bit)) return;
        if (!out.empty()) out += "、";
        out += text;
    };
    add(kNetNamespace, "独立网络命名空间");
    add(kSocketFilter, "套接字过滤");
    add(kFileFence, "文件访问限制");
    add(kTcpFence, "TCP 连接限制");
    return out.empty() ? "无" : out;
}

bool network_namespace_available() {
    static const bool available = [] {
        pid_t pid = ::fork();
        if (pid == 0) ::_exit(enter_network_namespace() ? 0 : 1);
        if (pid < 0) return false;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }();
    return available;
}

bool fence_reads(const fs::path& file, const std::vector<fs::path>& also) {
#if defined(__NR_landlock_create_ruleset)
    const long abi = landlock_abi();
    if (abi < 1) return false;
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    RulesetAttr attr{};
    attr.handled_access_fs = kRead;
    int rs = static_cast<int>(::syscall(__NR_landlock_create_ruleset, &attr, sizeof attr.handled_access_fs, 0));
    if (rs < 0) return false;
    auto allow = [&](const fs::path& p) {
        int fd = ::open(p.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        uint64_t access = kRead;
        if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode)) access &= kFileRights;
        PathBeneath pb{access, fd};
        (void)::syscall(__NR_landlock_add_rule, rs, kRulePathBeneath, &pb, 0);
        ::close(fd);
    };
    // The libraries, their settings and the system's fonts; the kernel's own
    // files (the processor count, this process's maps); the devices.
    for (const char* sys : {"/usr", "/lib", "/lib64", "/lib32", "/etc", "/opt", "/proc", "/sys", "/dev/null",
                            "/dev/zero", "/dev/urandom", "/var/cache/fontconfig", "/tmp"})
        allow(sys);
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) allow(tmp);
    // The user's own fonts.
    if (const char* home = std::getenv("HOME"); home && *home) {
        allow(fs::path(home) / ".fonts");
        allow(fs::path(home) / ".local/share/fonts");
        allow(fs::path(home) / ".cache/fontconfig");
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) allow(fs::path(data) / "fonts");
    for (const auto& p : also) allow(p);
    allow(file);
    const bool ok = ::syscall(__NR_landlock_restrict_self, rs, 0) == 0;
    ::close(rs);
    return ok;
#else
    (void)file;
    (void)also;
    return false;
#endif
}

unsigned copy_fence_held() {
    static const unsigned held = [] {
        const Fence fence = Fence::copy({"/tmp"});
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0) return 0U;
        pid_t pid = ::fork();
        if (pid == 0) {
            unsigned h = fence.apply();
            (void)!::write(report[1], &h, sizeof h);
            ::_exit(0);
        }
        ::close(report[1]);
        unsigned h = 0;
        ssize_t n = -1;
        if (pid > 0) {
            do {
                n = ::read(report[0], &h, sizeof h);
            } while (n < 0 && errno == EINTR);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        ::close(report[0]);
        return n == static_cast<ssize_t>(sizeof h) ? h : 0U;
    }();
    return held;
}

}  // namespace telka_desktop_lib::lib::sandbox
