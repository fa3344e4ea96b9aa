#include "store/reading/engine.hpp"

#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::reading {

const Engine& pdf_engine() {
    if (pdfium::ensure_bound() == pdfium::PdfiumStatus::Bound) return pdfium::engine();
    return pdf_fallback::engine();
}

std::string missing_page(uint32_t page_no) { return "第 " + std::to_string(page_no) + " 页不存在"; }

}  // namespace telka_desktop_lib::store::reading
