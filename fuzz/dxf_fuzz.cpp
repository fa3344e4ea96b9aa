// Fuzz target: DXF drawings read by their group codes (text, multi-line text
// and attribute entities, GBK and escape decoding), then the overview lines.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "store/reading/dwgtext.hpp"

namespace dwg = telka_desktop_lib::store::dwgtext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dwg::Bytes file(data, data + size);
    auto lines = dwg::read_dxf_text(file);
    (void)dwg::overview_lines(lines);
    return 0;
}
