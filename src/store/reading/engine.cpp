#include "store/reading/engine.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::reading {

const Engine& pdf_engine() {
    if (pdfium::ensure_bound() == pdfium::PdfiumStatus::Bound) return pdfium::engine();
    return pdf_fallback::engine();
}

uint32_t pages_per_open() {
    // Reopening costs about as much as a few pages (the fonts are loaded again);
    // 250 pages of PDFium's kept objects are about 1.5 MiB.
    if (const char* v = std::getenv("VORLA_PDF_PAGES_PER_OPEN"); v && *v) {
        char* end = nullptr;
        unsigned long k = std::strtoul(v, &end, 10);
        if (end != v && *end == '\0') return static_cast<uint32_t>(std::min<unsigned long>(k, UINT32_MAX));
    }
    return 250;
}

std::string missing_page(uint32_t page_no) { return "第 " + std::to_string(page_no) + " 页不存在"; }

}  // namespace telka_desktop_lib::store::reading
