// Fuzz target: the workbook reader of the materials digest (.xlsx packages and
// legacy .xls), over any bytes taken as a workbook file, then the bill digest.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "store/materials/digest.hpp"

namespace mat = telka_desktop_lib::store::materials;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto path = vorla_fuzz::input_file("fuzz.xlsx", data, size);
    if (path.empty()) return 0;
    auto sheets = mat::read_sheets(path);
    if (sheets) (void)mat::workbook_digest(*sheets);
    return 0;
}
