// Fuzz target: an OFD file saved as a PDF file (pages drawn as vectors, text
// in embedded font subsets, seals over their pages). Input: an OFD file, or an
// entry list (entries.hpp) written as the OFD package, so that mutations reach
// the XML behind the archive's checksums. A conversion that succeeds leaves one
// PDF file; one that fails leaves the old target as it was and no part file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "entries.hpp"
#include "fuzz_support.hpp"
#include "store/reading/ofd_to_pdf.hpp"

namespace fs = std::filesystem;
namespace to_pdf = telka_desktop_lib::store::ofd::to_pdf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ofd = vorla_fuzz::archive_input("fuzz.ofd", data, size);
    if (ofd.empty()) return 0;
    const fs::path out = vorla_fuzz::private_home() / "ofd-to-pdf";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    const fs::path target = out / "out.pdf";
    {
        FILE* f = std::fopen(target.c_str(), "wb");
        VORLA_FUZZ_EXPECT(f && std::fputs("old", f) >= 0 && std::fclose(f) == 0, "the old target cannot be written");
    }
    auto r = to_pdf::ofd_to_pdf(ofd, target);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(out)) files += e.is_regular_file() ? 1 : 100;
    VORLA_FUZZ_EXPECT(files == 1, "a conversion left files beside its target");
    std::string pdf;
    VORLA_FUZZ_EXPECT(vorla_fuzz::read_file(target, pdf), "the target cannot be read");
    if (!r.ok()) {
        VORLA_FUZZ_EXPECT(!r.error().empty(), "a conversion refused without a message");
        VORLA_FUZZ_EXPECT(pdf == "old", "a failed conversion changed its target");
        return 0;
    }
    VORLA_FUZZ_EXPECT(pdf.starts_with("%PDF-") && pdf.find("%%EOF") != std::string::npos, "the target is no PDF");
    VORLA_FUZZ_EXPECT(r->pages >= 1, "a PDF without pages");
    return 0;
}
