// The PDF object reader used when PDFium is missing or fails: QPDF loads the
// document, and our own content-stream walk turns each page's text operators
// into text through the fonts' ToUnicode maps, simple encodings with
// Differences, and the predefined Unicode and GBK-style CMaps (via ICU).
// A font it cannot map gives no text, so such a page ends up needing OCR.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/engine.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::pdf_fallback {

namespace fs = std::filesystem;

// Caps that bound one page's work whatever the file claims.
inline constexpr uint64_t kMaxContentBytes = 64ULL * 1024 * 1024;  // decoded content of one page
inline constexpr uint64_t kMaxCMapBytes = 4ULL * 1024 * 1024;      // one ToUnicode stream
inline constexpr size_t kMaxPageChars = 1000000;                   // text kept per page
inline constexpr int kMaxFormDepth = 8;                            // nested form XObjects

// What the content walk may spend. A page past its share, or any page once the
// document's share is gone, stops there and counts as a page without usable text
// (a few nested forms drawing each other many times multiply without bound).
struct Limits {
    uint64_t page_ops = 2000000;    // content operators of one page, its forms included
    uint64_t page_forms = 20000;    // form XObjects drawn for one page
    uint64_t doc_ops = 100000000;   // the same for the whole document
    uint64_t doc_forms = 1000000;
};

// Why a walk ended early.
enum class Stop { None, Budget, Cancelled, Deadline };
// Which budget a walk that stopped at Stop::Budget had spent.
enum class Spent { None, PageOperators, PageForms, PageDecoded, DocumentOperators, DocumentForms, DecodeParameters };

struct PageRead {
    std::string text;                      // lines separated by "\n"
    std::vector<reading::PageChar> chars;  // when asked: shown characters with estimated boxes, and
                                           // glyphs without any Unicode mapping (unmapped, U+FFFD, no box)
    Stop stop = Stop::None;
    Spent spent = Spent::None;
};

// "内容过于复杂（…），按无文字层处理": the page's note for the budget it spent,
// naming that budget (operators, forms, decoded bytes, decode parameters).
std::string budget_note(Spent spent, const Limits& limits);

// Opens QPDF and the ICU converters the reader uses, once, before a copy of
// the process is forked to read (a copy must not be the first to open a library).
void warm_up();

class Reader {
public:
    // Reads the whole file into memory and loads it.
    static Result<std::unique_ptr<Reader>> open(const fs::path& path);
    static Result<std::unique_ptr<Reader>> from_bytes(std::string bytes, const std::string& name);
    ~Reader();
    uint64_t page_count() const;
    void set_limits(const Limits& limits);
    const Limits& limits() const;
    // A cancel flag (kept by the caller for the reader's life) and a deadline,
    // both checked inside every walk, forms included.
    void watch(const std::atomic<bool>* cancel, std::optional<std::chrono::steady_clock::time_point> deadline);
    // One walk of page `index` (0-based).
    Result<PageRead> read_page(size_t index, bool want_chars);
    // Text of one page (0-based), lines separated by "\n".
    Result<std::string> page_text(size_t index);
    // The same walk, also giving each shown character with a box estimated from
    // the glyph advances (no outlines are read); the text is answered as by page_text.
    Result<std::string> page_chars(size_t index, std::vector<reading::PageChar>& chars);
    // The shown size: the crop box within the media box, sides swapped by /Rotate.
    reading::PageSize page_size(size_t index);

private:
    Reader();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The reading engine over Reader: text, characters and sizes; it cannot draw pages.
const reading::Engine& engine();

}  // namespace telka_desktop_lib::store::pdf_fallback
