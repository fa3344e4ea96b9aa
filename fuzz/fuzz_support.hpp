// Shared bits of the fuzz targets: a finding is reported on standard error and
// aborts, so libFuzzer and the seed replay both see it; scratch files and a
// private home for readers that take a path or read the configuration.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#define VORLA_FUZZ_EXPECT(cond, what)                                        \
    do {                                                                     \
        if (!(cond)) {                                                       \
            std::fprintf(stderr, "fuzz finding: %s (%s)\n", what, #cond);    \
            std::abort();                                                    \
        }                                                                    \
    } while (0)

namespace vorla_fuzz {

// A folder of this process under the temporary folder, made on first use and
// set as the configuration and data home, so a target never reads or writes
// the user's own settings, keys or data. It comes from mkdtemp, not from the
// process id: a replay run that ended in a finding leaves its home behind, and
// a later target given the same id would find that one's files and count them
// as its own strays. A run that ends normally removes it; a finding keeps it
// for whoever looks into the finding.
inline const std::filesystem::path& private_home() {
    // Never destroyed, so the removal at exit still has the path.
    static const pid_t owner = ::getpid();
    static const std::filesystem::path* dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorla-fuzz-home-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        auto* d = new std::filesystem::path(tmpl);
        ::setenv("XDG_CONFIG_HOME", d->c_str(), 1);
        ::setenv("XDG_DATA_HOME", d->c_str(), 1);
        ::setenv("VORLA_CREDENTIAL_STORE", "none", 1);
        std::atexit([] {
            if (::getpid() != owner) return;  // a forked child that ran exit()
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}

// Writes the input to this process's scratch file `name` (kept for the next
// input) for readers that open a path; empty when it cannot be written.
inline std::filesystem::path input_file(const char* name, const uint8_t* data, size_t size) {
    auto path = private_home() / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    return ok ? path : std::filesystem::path();
}

// The whole file, false when it cannot be read.
inline bool read_file(const std::filesystem::path& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace vorla_fuzz
