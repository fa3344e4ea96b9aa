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
// its height following the page's shape. Made in a bounded copy of the process
// (pdf_view::thumbnail_jpeg): the file comes from outside.
Result<std::vector<uint8_t>> page_thumbnail_jpeg(const fs::path& path, uint32_t n, uint32_t width);
// The same made in this process: what the bounded copy runs (and tests compare).
Result<std::vector<uint8_t>> page_thumbnail_jpeg_here(const fs::path& path, uint32_t n, uint32_t width);

// How far the pages of a picker are made ahead of its loaders.
inline constexpr uint32_t kAheadPages = 24;
inline constexpr uint32_t kAheadThreads = 3;
inline constexpr size_t kAheadKeptFiles = 4;
inline constexpr size_t kAheadKeptBytes = size_t{32} << 20;

// The same thumbnail, for a page picker that asks the pages of a file in order:
// once page `n` is asked at a width, the pages after it (up to kAheadPages past
// the furthest asked, within the file) are made at that width on up to
// kAheadThreads threads of the blocking pool, so the loaders mostly find their
// page made. A page is handed out once (asked again, it is made again); files
// are told apart by path, inode, size and change time, so a file written again
// is read afresh; what the last kAheadKeptFiles files left unasked is kept, and
// nothing more is made ahead while that holds over kAheadKeptBytes.
Result<std::vector<uint8_t>> thumbnail_read_ahead(const fs::path& path, uint32_t n, uint32_t width);

// The width the company page picker asks its thumbnails at.
inline constexpr uint32_t kPickerWidth = 220;

// Starts making pages 1 … kAheadPages of a file of `pages` pages at `width`, for
// a picker that has just read the page list and is about to ask for them.
void read_ahead_from_start(const fs::path& path, uint32_t width, uint32_t pages);

// Since the process started: pages made ahead, and requests that found their page made or being made.
struct AheadCounts {
    uint64_t made = 0;
    uint64_t found = 0;
};
AheadCounts ahead_counts();

struct PageScan {
    std::string jpeg;
    float widthPt = 0;
    float heightPt = 0;
};

// The stored JPEG of page `n` (and the page's size) when the page is exactly one
// upright DCT image in grey or RGB covering the page (within a point), else none.
// PDFium runs in this process: for the bounded copy and tests.
std::optional<PageScan> full_page_jpeg(const fs::path& path, uint32_t n);

// RGBA pixels shrunk to `w` × `h` by averaging the source pixels each target
// pixel covers (a box filter; the target is not larger than the source).
std::vector<uint8_t> shrink_rgba(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t w, uint32_t h);

}  // namespace telka_desktop_lib::store::pdf_thumb
