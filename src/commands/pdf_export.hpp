// The PDF and OFD exports of a bid document: the conversion step of the PDF
// export (with its copy-proof showcase variant) used by the handlers.
#pragma once

#include <filesystem>

#include "store/pdfconv/pdfconv.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// The PDF of `docx` at `target`. The conversion writes `intermediate` (inside
// the caller's temporary folder) first; the finished file is moved onto the
// target only after every check, so a refused or failed export leaves an
// earlier target as it was. `raster` turns every page into an image. A
// showcase laid out by the built-in typesetter without its watermark is refused.
Result<store::pdfconv::ConversionReport> pdf_export_conversion(const std::filesystem::path& docx,
                                                               const std::filesystem::path& target,
                                                               const std::filesystem::path& intermediate, bool raster,
                                                               bool showcase = false);

}  // namespace telka_desktop_lib::commands
