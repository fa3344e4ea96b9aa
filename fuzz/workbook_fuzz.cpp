// Fuzz target: the workbook reader of the materials digest (.xlsx packages and
// legacy .xls), over any bytes taken as a workbook file, then the bill digest.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/materials/digest.hpp"

namespace mat = telka_desktop_lib::store::materials;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vorla-workbook-fuzz-" + std::to_string(::getpid()) + ".xlsx");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto sheets = mat::read_sheets(path);
    if (sheets) (void)mat::workbook_digest(*sheets);
    return 0;
}
