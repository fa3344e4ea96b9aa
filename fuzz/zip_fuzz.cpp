// Fuzz target: the ZIP listing of the tender-file folder scan, over any bytes
// taken as an archive file.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "store/records/folderscan.hpp"

namespace scan = telka_desktop_lib::store::folderscan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto path = vorla_fuzz::input_file("fuzz.zip", data, size);
    if (path.empty()) return 0;
    auto listed = scan::list_zip_entries(path);
    (void)listed;
    return 0;
}
