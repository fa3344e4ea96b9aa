// Fuzz target: drawing a scanned page for text recognition: the size plan of a
// page of any claimed size (NaN, negative, vast), and the page image made from
// a PDF (through PDFium, in the page display's bounded copies) or an OFD (its
// largest picture decoded and scaled). Input: a kind byte (even: PDF, odd:
// OFD; the next bits pick the page), then the file; an OFD may come as an
// entry list (entries.hpp) written as its package. A picture comes back as a
// JPEG within the recognition's side and pixel bounds, or a message.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "entries.hpp"
#include "folder_input.hpp"
#include "fuzz_support.hpp"
#include "pdfium_ready.hpp"
#include "store/ocr/ocr.hpp"

namespace fs = std::filesystem;
namespace ocr = telka_desktop_lib::store::ocr;

namespace {

float float_at(const uint8_t* data, size_t size, size_t at) {
    float v = 0;
    if (at + 4 <= size) std::memcpy(&v, data + at, 4);
    return v;
}

void check_plan(float w, float h) {
    auto plan = ocr::render_plan(w, h);
    VORLA_FUZZ_EXPECT(plan.width >= 1 && plan.height >= 1 && std::isfinite(plan.scale) && plan.scale > 0,
                      "a page planned at no size");
    // What the page is drawn at: about the recognition's side at most.
    const float longer = std::max(w, h);
    if (std::isfinite(longer) && longer > 1 && longer < 1e6f)
        VORLA_FUZZ_EXPECT(longer * plan.scale <= ocr::kMaxSide + 2, "a page drawn past the recognition's side");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    check_plan(float_at(data, size, 1), float_at(data, size, 5));
    check_plan(595.0f, 842.0f);
    const bool ofd = data[0] & 1;
    const uint32_t page = 1 + ((data[0] >> 1) & 3);
    const auto body = vorla_fuzz::as_text(data + 1, size - 1);
    const fs::path home = vorla_fuzz::private_home();
    const fs::path file = home / (ofd ? "scan.ofd" : "scan.pdf");
    std::error_code ec;
    fs::remove(file, ec);
    if (ofd && vorla_fuzz::is_entry_list(body)) {
        if (!vorla_fuzz::write_zip(file, vorla_fuzz::split_entries(body))) return 0;
    } else if (!vorla_fuzz::write_bytes(file, body)) {
        return 0;
    }
    if (!ofd && !vorla_fuzz::pdfium_ready()) return 0;
    auto img = ocr::page_image(file, page);
    if (!img.ok()) {
        VORLA_FUZZ_EXPECT(!img.error().empty(), "a page refused without a message");
        return 0;
    }
    VORLA_FUZZ_EXPECT(!img->jpeg.empty(), "a page image without bytes");
    VORLA_FUZZ_EXPECT(img->jpeg.size() > 3 && img->jpeg[0] == 0xFF && img->jpeg[1] == 0xD8, "a page image that is no JPEG");
    VORLA_FUZZ_EXPECT(img->width >= 1 && img->height >= 1, "a page image of no size");
    VORLA_FUZZ_EXPECT(std::max(img->width, img->height) <= ocr::kMaxSide + 1, "a page image past the recognition's side");
    return 0;
}
