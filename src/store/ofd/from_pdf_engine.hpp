// The PDF engine side of the PDF to OFD conversion: the text layer and the
// image objects of a loaded page. Called only with the PDFium lock held.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "store/ofd/from_pdf.hpp"
#include "store/reading/pdfium.hpp"

namespace telka_desktop_lib::store::ofd::from_pdf {

// The page's characters grouped by the text object that draws them; empty when
// the text layer cannot be loaded.
TextGroups read_text_layer(pdfium::FPDF_PAGE page, double page_height_pt);

// The object's matrix, or the identity when it cannot be read.
std::array<double, 6> object_matrix(pdfium::FPDF_PAGEOBJECT obj);

// The key of a text object from its matrix and rotated box; nullopt when the box
// (or, with `strict`, the matrix) cannot be read.
std::optional<TextKey> object_text_key(pdfium::FPDF_PAGEOBJECT obj, bool strict);

// An opacity 0–255 from a value in that range, rounded and clamped.
inline uint8_t clamp_alpha(double v) { return static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

// One image object, with its combined matrix (PDF points), as an OFD image draw.
// `masks` (when given) tells the JPEGs known to be opaque, which are not rendered.
ImageOutcome convert_image(pdfium::FPDF_DOCUMENT doc, pdfium::FPDF_PAGE page, pdfium::FPDF_PAGEOBJECT obj,
                           const std::array<double, 6>& m, double page_height_pt, const JpegMasks* masks = nullptr);

}  // namespace telka_desktop_lib::store::ofd::from_pdf
