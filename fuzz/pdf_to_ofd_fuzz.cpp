// Fuzz target: a PDF file redrawn as an OFD file (text, paths, images, links
// and bookmarks walked through PDFium, fonts embedded by the writer), written
// in a private folder. PDFium as in pdfium_ready.hpp.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.hpp"
#include "pdfium_ready.hpp"
#include "store/ofd/from_pdf.hpp"

namespace tdl = telka_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorla_fuzz::pdfium_ready()) return 0;
    auto pdf = vorla_fuzz::input_file("fuzz.pdf", data, size);
    if (pdf.empty()) return 0;
    auto r = tdl::store::ofd::from_pdf::pdf_to_ofd(pdf, vorla_fuzz::private_home() / "fuzz-out.ofd");
    if (!r.ok()) VORLA_FUZZ_EXPECT(!r.error().empty(), "a conversion refused without a message");
    return 0;
}
