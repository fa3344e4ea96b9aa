// Small page images of a PDF for page pickers. A scanned page (one JPEG drawn
// over the whole page, as scanners and img2pdf write them) is shrunk straight
// from its JPEG, outside the PDF engine's one lock, so several pages are made
// at once; any other page is drawn by the engine at the asked width.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_thumb {

namespace fs = std::filesystem;

inline constexpr uint32_t kMinThumbWidth = 64;
inline constexpr uint32_t kMaxThumbWidth = 600;
inline constexpr int kThumbQuality = 80;

// Page `n` (from 1) as a JPEG `width` pixels wide (clamped to the bounds above),
// its height following the page's shape.
Result<std::vector<uint8_t>> page_thumbnail_jpeg(const fs::path& path, uint32_t n, uint32_t width);

struct PageScan {
    std::string jpeg;
    float widthPt = 0;
    float heightPt = 0;
};

// The stored JPEG of page `n` (and the page's size) when the page is exactly one
// upright DCT image in grey or RGB covering the page (within a point), else none.
std::optional<PageScan> full_page_jpeg(const fs::path& path, uint32_t n);

// RGBA pixels shrunk to `w` × `h` by averaging the source pixels each target
// pixel covers (a box filter; the target is not larger than the source).
std::vector<uint8_t> shrink_rgba(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t w, uint32_t h);

}  // namespace telka_desktop_lib::store::pdf_thumb
