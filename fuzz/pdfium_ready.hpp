// PDFium for the fuzz targets that read through it: loaded once from the
// program's resources folder (scripts/fetch-pdfium.sh puts it there); without
// it the target says so once and reads nothing.
#pragma once

#include <cstdio>

#include "store/reading/pdfium.hpp"

namespace vorla_fuzz {

inline bool pdfium_ready() {
    namespace pdfium = telka_desktop_lib::store::pdfium;
    static const bool ready = [] {
        if (auto dir = pdfium::bundled_resource_dir()) pdfium::set_resource_dir(*dir);
        bool bound = pdfium::ensure_bound() == pdfium::PdfiumStatus::Bound;
        if (!bound) std::fprintf(stderr, "PDFium is not available: inputs are not read\n");
        return bound;
    }();
    return ready;
}

}  // namespace vorla_fuzz
