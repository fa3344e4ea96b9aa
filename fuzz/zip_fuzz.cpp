// Fuzz target: the ZIP listing of the tender-file folder scan, over any bytes
// taken as an archive file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/records/folderscan.hpp"

namespace scan = telka_desktop_lib::store::folderscan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vorla-zip-fuzz-" + std::to_string(::getpid()) + ".zip");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto listed = scan::list_zip_entries(path);
    (void)listed;
    return 0;
}
