// Fuzz target: unpacking an update package (a .tar.gz, or a plain tar, held in
// memory) into an empty folder, under small bounds. Whatever the archive holds
// (links, devices, "../", absolute names, names outside the top folder,
// entries that repeat, lying sizes), nothing is written outside the folder,
// nothing inside it is a link or writable by others, and a refusal has its
// message. The signature check in front of this step has its own target (update).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app_update/install.hpp"
#include "folder_input.hpp"
#include "fuzz_support.hpp"

namespace fs = std::filesystem;
namespace up = telka_desktop_lib::app_update;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path home = vorla_fuzz::private_home();
    const fs::path work = vorla_fuzz::fresh_work("update-unpack");
    const fs::path dest = work / "partial";
    std::error_code ec;
    fs::create_directories(dest);
    up::ExtractLimits limits;
    limits.max_entries = 200;
    limits.max_bytes = 8ULL << 20;
    auto st = up::extract_package(vorla_fuzz::as_text(data, size), dest, "vorla-9.9.9", limits);
    if (!st.ok()) VORLA_FUZZ_EXPECT(!st.error().empty(), "a package refused without a message");

    uint64_t bytes = 0;
    for (fs::recursive_directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat sb {};
        VORLA_FUZZ_EXPECT(::lstat(it->path().c_str(), &sb) == 0, "an unpacked entry vanished");
        VORLA_FUZZ_EXPECT(S_ISREG(sb.st_mode) || S_ISDIR(sb.st_mode), "an unpacked entry is a link or special file");
        VORLA_FUZZ_EXPECT((sb.st_mode & S_IWOTH) == 0, "an unpacked entry is writable by others");
        if (S_ISREG(sb.st_mode)) bytes += static_cast<uint64_t>(sb.st_size);
    }
    VORLA_FUZZ_EXPECT(bytes <= limits.max_bytes, "more unpacked than the bound");
    auto left = vorla_fuzz::strays(home, {dest});
    for (const auto& p : left) std::fprintf(stderr, "written outside: %s\n", p.c_str());
    VORLA_FUZZ_EXPECT(left.empty(), "the unpacking wrote outside its folder");
    return 0;
}
