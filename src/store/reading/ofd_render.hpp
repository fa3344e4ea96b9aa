// OFD pages drawn to pixels: the page's templates, layers, annotations and
// their graphic objects (paths with their drawing parameters and clips, images
// from the package, text with the package's own fonts or installed ones) into
// an RGBA image on opaque white. Everything read from the file is bounded: the
// page's pixel count, the elements of one path, the pixels of one image and of
// all images of a page, the glyphs of a page, nesting depth, and a deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/reading/engine.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_page.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::render {

// One element of an outline, in the units of the text it was read from.
struct PathOp {
    enum Kind { Move, Line, Cubic, Close } kind = Move;
    double v[6] = {0, 0, 0, 0, 0, 0};
};

inline constexpr size_t kMaxPathElements = 400000;

// The outline text of a path or clipping area ("M 0 0 L 10 0 …"): moves, lines,
// quadratic and cubic curves, elliptical arcs (as cubic curves) and closes.
// Never fails; what cannot be read only shortens the result.
std::vector<PathOp> parse_abbreviated_path(std::string_view text);

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

// The effective stroke and fill parameters of one graphic object.
struct DrawState {
    double line_width = 0.353;
    std::optional<std::string> cap;
    std::optional<std::string> join;
    std::optional<double> miter_limit;
    std::vector<double> dash;
    double dash_offset = 0;
    std::optional<Rgba> fill;
    std::optional<Rgba> stroke;
};

// Parameters of `element`, after the DrawParam a layer hands down (`inherited`),
// the element's own DrawParam (each with its Relative chain) and its own attributes.
DrawState resolve_draw_state(const doc::OfdDoc& d, const pkg::XmlElement& element,
                             const std::optional<std::string>& inherited);
// One colour element (FillColor, StrokeColor, a shading segment's Color).
std::optional<Rgba> resolve_color(const doc::OfdDoc& d, const pkg::XmlElement* color, int depth = 0);

struct RenderLimits {
    uint64_t max_pixels = 40000000;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::atomic<bool>* cancel = nullptr;
    // A page's drawing stops once its content would pass this size.
    uint64_t max_content_bytes = uint64_t{256} << 20;
};

// What a page render drew and what it left out.
struct RenderStats {
    size_t paths = 0;
    size_t images = 0;
    size_t glyphs = 0;
    size_t failed_images = 0;   // image resources that could not be found, read or decoded
    size_t budget_images = 0;   // of those, the ones left unread as the package's read budget ran out
    std::string budget_error;   // the first such refusal's text
    size_t missing_chars = 0;   // characters that no font could draw
    size_t skipped = 0;         // objects left out by a cap (path size, image pixels, glyph count)
    std::set<char32_t> missing_set;  // the characters themselves (the first few thousand)
};

class FontBook;

// The page drawn at `scale` pixels per point. The pixel count is checked against
// the limit before anything is drawn; `page_no` (from 1) names the page in messages.
// `fonts` keeps the faces of a document between its pages (one is made when null).
Result<reading::Image> render_page(doc::OfdDoc& d, const doc::OfdPage& page, uint32_t page_no, double scale,
                                   const RenderLimits& limits, RenderStats* stats = nullptr,
                                   FontBook* fonts = nullptr);

// What drawing a whole document into a PDF did.
struct PdfPagesReport {
    RenderStats stats;
    uint64_t pages = 0;
    uint64_t seals = 0;
    std::vector<std::string> notes;  // seal notes, page by page
    std::vector<std::string> fonts;  // the faces the text is set in, in first-use order
    uint32_t painters = 1;           // the threads whose shares were joined
};

// Every page of `d` written as a vector PDF page to `sink` (text set in the
// faces that draw it, which the PDF embeds as subsets); the seals of the
// document's signatures are drawn over their pages. `sink` gets the bytes in
// order and answers false to stop the write.
using PdfSink = bool (*)(void* closure, const unsigned char* data, size_t size);
Result<PdfPagesReport> write_pdf_pages(doc::OfdDoc& d, PdfSink sink, void* closure, const RenderLimits& limits);

// Painting a long document on several threads: each paints a share of the
// pages into a PDF of its own (the file at `path` read again for it), behind a
// first page setting every glyph the document uses, so that all shares make the
// same font subsets; the shares are then joined into one PDF that keeps one copy
// of each subset. A join that fails falls back to write_pdf_pages.
inline constexpr size_t kParallelPdfFromPages = 48;
inline constexpr size_t kMinPdfPagesPerPainter = 24;
// Each painter holds about 40 MiB of its own (the font subsets it makes of
// every glyph, its faces' tables): 500 pages took 413 MiB with 8 painters and
// 227 MiB with 4, and 8 were no faster than 4 (0.69 s against 0.64 s).
inline constexpr uint32_t kMaxPdfPainters = 4;
// How many painters for `pages` pages: VORLA_OFD_PDF_PAINTERS when set, else one
// per processor (up to kMaxPdfPainters, at least kMinPdfPagesPerPainter pages each).
uint32_t pdf_painters_for(size_t pages);
Result<PdfPagesReport> write_pdf_pages_parallel(const std::filesystem::path& path, doc::OfdDoc& d, PdfSink sink,
                                                void* closure, const RenderLimits& limits, uint32_t painters);

}  // namespace telka_desktop_lib::store::ofd::render
