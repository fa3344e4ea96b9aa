// The updater's package check and download as one command each, for
// bench/update_bench.sh to time beside minisign and curl:
//   update_bench verify FILE SIGFILE PUBKEY_FILE   (exit 0 when the signature holds)
//   update_bench download URL FOLDER               (into an unnamed file in FOLDER, as the updater does;
//                                                   prints the number of progress messages)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app_update/commands.hpp"
#include "app_update/fetch.hpp"
#include "app_update/minisign.hpp"
#include "app_update/updater.hpp"

using namespace telka_desktop_lib;

namespace {

std::string slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "verify" && argc == 5) {
        auto key = app_update::parse_public_key(slurp(argv[4]));
        auto sig = app_update::parse_signature(slurp(argv[3]));
        if (!key.ok() || !sig.ok()) {
            std::fprintf(stderr, "bad key or signature\n");
            return 2;
        }
        int fd = ::open(argv[2], O_RDONLY);
        if (fd < 0) return 2;
        Status st;
        if (sig->prehashed) {
            // As during a download: the hash runs over the pieces as they come.
            app_update::Blake2b512 h;
            std::string buf(1 << 20, '\0');
            for (;;) {
                ssize_t n = ::read(fd, buf.data(), buf.size());
                if (n <= 0) break;
                h.update(std::string_view(buf.data(), size_t(n)));
            }
            std::array<uint8_t, 64> digest{};
            st = h.finish(digest) ? app_update::verify_digest(*key, *sig, digest) : Status(err("hash failed"));
        } else {
            struct stat stt {};
            if (::fstat(fd, &stt) != 0) return 2;
            void* map = ::mmap(nullptr, size_t(stt.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map == MAP_FAILED) return 2;
            st = app_update::verify(*key, *sig, std::string_view(static_cast<const char*>(map), size_t(stt.st_size)));
        }
        if (!st.ok()) std::fprintf(stderr, "%s\n", st.error().c_str());
        return st.ok() ? 0 : 1;
    }
    if (mode == "download" && argc == 4) {
        // As the updater downloads: into an unnamed file (here in the folder given), with the speed floor.
        size_t messages = 0;
        app_update::ProgressCounter counter([&](const app_update::DownloadEvent&) { ++messages; });
        auto file = app_update::PackageFile::create(argv[3]);
        if (!file.ok()) {
            std::fprintf(stderr, "%s\n", file.error().c_str());
            return 1;
        }
        app_update::FetchOptions opt;
        opt.whole_request = false;
        opt.min_speed = app_update::kMinDownloadSpeed;
        opt.cap = app_update::kPackageCap;
        opt.too_large_text = "too large";
        opt.keep_body = false;
        opt.on_data = [&](std::string_view piece) { return file->append(piece); };
        opt.on_chunk = [&](size_t n, std::optional<uint64_t> total) { counter.on_chunk(n, total); };
        auto body = app_update::fetch(argv[2], opt);
        if (!body.ok()) {
            std::fprintf(stderr, "%s\n", body.error().c_str());
            return 1;
        }
        std::fprintf(stderr, "%llu bytes, %zu progress messages\n", static_cast<unsigned long long>(file->size()), messages);
        return 0;
    }
    std::fprintf(stderr, "usage: update_bench verify FILE SIG PUBKEY | update_bench download URL FOLDER\n");
    return 2;
}
