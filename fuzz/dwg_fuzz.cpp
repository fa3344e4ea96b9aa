// Fuzz target: DWG drawings (the R2004 container: scrambled header, system
// pages, page and section maps, page decompression, the object section's text
// harvest), then the project-overview lines of what was found.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "store/reading/dwgtext.hpp"

namespace dwg = telka_desktop_lib::store::dwgtext;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dwg::Bytes file(data, data + size);
    auto r = dwg::read_dwg_bytes(file);
    if (!r.ok()) {
        VORLA_FUZZ_EXPECT(!r.error().empty(), "a drawing refused without a message");
        return 0;
    }
    VORLA_FUZZ_EXPECT(r->size() <= dwg::kMaxStrings, "more strings than the cap");
    (void)dwg::overview_lines(*r);
    return 0;
}
