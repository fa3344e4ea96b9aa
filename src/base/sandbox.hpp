// Fences for processes that run outside code on outside bytes: the office
// converter reading a tender's .doc, and the bounded copies in which PDFium and
// FreeXL read outside files. A fence takes away the network and the file system
// beyond what the work needs; it is applied in the forked child itself, before
// it executes the converter or starts the work, using system calls only (safe
// between fork and exec).
//
// On Linux the fences are, each where the kernel allows it:
//   - a network namespace of its own (no interface but a loopback that is down),
//     made as root or through an unprivileged user namespace;
//   - a seccomp filter: no Internet or packet sockets (copies: no sockets at
//     all), no io_uring, no tracing or reading another process's memory;
//   - Landlock: files may be written only below the work folders (and, for the
//     converter, read only there and in the system's program folders); TCP bind
//     and connect refused; no signals or abstract sockets outside the fence.
// A kernel without one of them leaves that one out (and the caller logs what
// held); none is a reason to refuse the work, since the others and the
// converter's own settings still stand. Elsewhere apply() holds nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace telka_desktop_lib::lib::sandbox {

namespace fs = std::filesystem;

// What a fence achieved in the child, as bits.
enum Held : unsigned {
    kNetNamespace = 1,   // a network namespace of its own
    kSocketFilter = 2,   // seccomp: no Internet sockets (and the other calls above)
    kFileFence = 4,      // Landlock on the file system
    kTcpFence = 8,       // Landlock on TCP bind and connect
};

// Prepared in the parent (it opens the folders the rules name); apply() in the
// forked child. Folders that do not exist are left out.
class Fence {
public:
    // A converter of outside files: no network, reads only below `readable`
    // (and the system's program folders), reads and writes only below `writable`.
    static Fence converter(const std::vector<fs::path>& writable, const std::vector<fs::path>& readable = {});
    // A converter of our own files (exports): no network; files as they are, since
    // it reads the user's fonts wherever they are installed.
    static Fence network_only();
    // A bounded copy of this program: no sockets, writes only below `writable`.
    static Fence copy(const std::vector<fs::path>& writable);

    Fence(Fence&&) noexcept;
    Fence& operator=(Fence&&) = delete;
    Fence(const Fence&) = delete;
    ~Fence();

    // In the child: system calls only. Answers the Held bits.
    unsigned apply() const noexcept;

private:
    enum class Kind { Converter, NetworkOnly, Copy };
    explicit Fence(Kind kind) : kind_(kind) {}
    struct Rule {
        int fd;
        uint64_t access;
    };
    void add(const fs::path& p, uint64_t access);
    Kind kind_;
    std::vector<Rule> rules_;
};

// In a bounded copy that reads one outside file: from now on it may read only
// that file, the system's program and font folders, the user's own font
// folders, `also` (folders or files) and the temp folders (its page files).
// A later call narrows further (Landlock adds layers, never widens). Answers
// whether the kernel took it. System calls and allocation only.
bool fence_reads(const fs::path& file, const std::vector<fs::path>& also = {});

// "网络隔离、套接字过滤、文件隔离" and the like, for the log.
std::string describe(unsigned held);
// Whether the kernel lets this process make a network namespace (probed once
// in a child); for the log and the tests.
bool network_namespace_available();
// What Fence::copy holds on this kernel (probed once in a child), so that the
// program can say it: the copies fence themselves where nothing may log.
unsigned copy_fence_held();

}  // namespace telka_desktop_lib::lib::sandbox
