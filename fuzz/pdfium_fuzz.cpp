// Fuzz target: PDF pages through PDFium, the way the readers use them: the
// document opened from memory, then for the first pages the size, the text,
// the characters with their boxes, the drawn paths and a small drawing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "pdfium_ready.hpp"
#include "store/reading/pdfium.hpp"

namespace tdl = telka_desktop_lib;
namespace pdfium = tdl::store::pdfium;
namespace reading = tdl::store::reading;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorla_fuzz::pdfium_ready()) return 0;
    auto doc = pdfium::engine().open_bytes(std::string(vorla_fuzz::as_text(data, size)), "fuzz.pdf");
    if (!doc.ok()) {
        VORLA_FUZZ_EXPECT(!doc.error().empty(), "a PDF refused without a message");
        return 0;
    }
    (*doc)->watch(nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    uint32_t pages = (*doc)->page_count();
    for (uint32_t i = 0; i < pages && i < 4; ++i) {
        auto page = (*doc)->page(i);
        if (!page.ok()) continue;
        auto& p = **page;
        (void)p.size();
        (void)p.text();
        unsigned parts = p.char_parts();
        size_t chars = 0;
        p.each_char(parts, [&](const reading::PageChar&) { return ++chars < 20000; });
        size_t paths = 0;
        p.each_path([&](const reading::PathBox&) { return ++paths < 20000; });
        auto img = p.render(0.2, 250000);
        if (img.ok()) VORLA_FUZZ_EXPECT(uint64_t(img->width) * img->height <= 250000, "a drawing above its pixel cap");
        (void)p.unreadable_note();
    }
    return 0;
}
