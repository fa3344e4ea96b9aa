// Reading engines: what a document reader offers the rest of reading (text
// extraction, the outline, character boxes, page display, the copy-proof
// export). PDFium and the fall-back PDF reader implement it; other document
// readers plug in the same way (docs/pdf-reading.md, "Reading engines").
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::reading {

namespace fs = std::filesystem;

// A box in page space: points, origin at the bottom left, y upwards.
struct Box {
    float left = 0, right = 0, bottom = 0, top = 0;
};

struct PageSize {
    float width = 0;   // points, as the page is shown (sides swapped by a quarter turn)
    float height = 0;
    int rotation = 0;  // quarter turns clockwise, 0..3
};

// One character of a page's text layer, in the engine's order.
struct PageChar {
    uint32_t cp = 0;         // as reported: may be 0 or not a Unicode scalar value
    Box box;                 // only with kCharBox, and only when has_box
    bool has_box = false;
    bool unmapped = false;   // only with kCharUnmapped: the glyph had no Unicode mapping
    // Put in by the engine, not drawn by the page: PDFium's spaces and line breaks where it guessed a gap. Its
    // box is no glyph's (PDFium places such spaces anywhere on the line), so the layout rebuild leaves it out.
    bool generated = false;
};

// The parts of a character a visit asks for; the code point always comes.
enum CharParts : unsigned {
    kCharCode = 0,
    kCharBox = 1,
    kCharUnmapped = 2,
};

// A drawn path (rule, rectangle, line) by its bounds and its number of segments.
struct PathBox {
    Box box;
    int segments = 0;
};

// RGBA pixels, rows packed (width * height * 4).
struct Image {
    std::vector<unsigned char> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
};

inline bool is_scalar_value(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

class Page {
public:
    virtual ~Page() = default;
    virtual PageSize size() const = 0;
    // The page's plain text as the engine reads it, lines separated by "\n".
    virtual std::string text() = 0;
    // The CharParts this engine can report.
    virtual unsigned char_parts() const = 0;
    // Visits the characters in order until `visit` answers false.
    virtual void each_char(unsigned parts, const std::function<bool(const PageChar&)>& visit) = 0;
    // Visits the drawn paths until `visit` answers false (an engine without them visits none).
    virtual void each_path(const std::function<bool(const PathBox&)>& visit) = 0;
    // The page drawn at `scale` pixels per point on opaque white, annotations
    // included; the pixel count is checked against `max_pixels` before drawing.
    // Only for an engine whose can_render() is true.
    virtual Result<Image> render(double scale, uint64_t max_pixels) = 0;
    // The same drawing into `pixels` (RGBA, resized to width × height × 4), keeping
    // its storage: fresh memory for every page costs page faults and, in a process
    // of many threads, cross-core flushes when it is given back, which on a busy
    // machine took many times longer than the drawing. Answers width and height.
    virtual Result<std::pair<uint32_t, uint32_t>> render_into(double scale, uint64_t max_pixels,
                                                              std::vector<unsigned char>& pixels) {
        VORLA_TRY(auto img, render(scale, max_pixels));
        pixels = std::move(img.pixels);
        return std::make_pair(img.width, img.height);
    }
    // Why the page has no usable text although it may have been read (a walk that
    // ran past its budget or was stopped); empty when nothing stands against it.
    virtual std::string unreadable_note() { return {}; }
};

// An open document. Pages are used one at a time and released before the document.
class Document {
public:
    virtual ~Document() = default;
    virtual uint32_t page_count() const = 0;
    // Page `index` from 0: "第 N 页不存在" out of range, "取第 N 页失败: …" when unreadable.
    virtual Result<std::unique_ptr<Page>> page(uint32_t index) = 0;
    // A cancel flag (kept alive by the caller while the document is open) and a
    // deadline for engines that can stop inside a page; others check between pages.
    virtual void watch(const std::atomic<bool>* /*cancel*/, std::chrono::steady_clock::time_point /*deadline*/) {}
    // Lets go of what the engine keeps of the pages read so far (no page may be
    // open then). PDFium keeps every parsed page's objects until its document is
    // closed, so long readings call this every `pages_per_open()` pages to keep
    // their memory flat in the page count. Engines that keep nothing per page do
    // nothing.
    virtual void drop_read_pages() {}
    // The shown size of page `index` from 0 without reading its content (none
    // when the engine cannot tell it that way or the page has no usable box).
    virtual std::optional<PageSize> page_size(uint32_t /*index*/) { return std::nullopt; }
};

// Pages a reader reads between two calls of `Document::drop_read_pages`:
// VORLA_PDF_PAGES_PER_OPEN when set (0 = never), else 250.
uint32_t pages_per_open();

class Engine {
public:
    virtual ~Engine() = default;
    virtual const char* name() const = 0;
    // Whether pages can be drawn.
    virtual bool can_render() const = 0;
    virtual Result<std::unique_ptr<Document>> open(const fs::path& path) const = 0;
    virtual Result<std::unique_ptr<Document>> open_bytes(std::string bytes, const std::string& name) const = 0;
};

// The engine for PDF files: PDFium when its library binds, else the fall-back reader.
const Engine& pdf_engine();

// Texts shared by the engines.
std::string missing_page(uint32_t page_no);  // "第 N 页不存在"

}  // namespace telka_desktop_lib::store::reading
