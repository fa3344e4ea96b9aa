// The PDF object reader used when PDFium is missing or fails: QPDF loads the
// document, and our own content-stream walk turns each page's text operators
// into text through the fonts' ToUnicode maps, simple encodings with
// Differences, and the predefined Unicode and GBK-style CMaps (via ICU).
// A font it cannot map gives no text, so such a page ends up needing OCR.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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

class Reader {
public:
    // Reads the whole file into memory and loads it.
    static Result<std::unique_ptr<Reader>> open(const fs::path& path);
    static Result<std::unique_ptr<Reader>> from_bytes(std::string bytes, const std::string& name);
    ~Reader();
    uint64_t page_count() const;
    // Text of one page (0-based), lines separated by "\n".
    Result<std::string> page_text(size_t index);
    // The same walk, also giving each shown character with a box estimated from
    // the glyph advances (no outlines are read); the text is answered as by page_text.
    Result<std::string> page_chars(size_t index, std::vector<reading::PageChar>& chars);
    // The shown size: the crop box within the media box, sides swapped by /Rotate.
    reading::PageSize page_size(size_t index);

private:
    Reader();
    Result<std::string> walk(size_t index, std::vector<reading::PageChar>* chars);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The reading engine over Reader: text, characters and sizes; it cannot draw pages.
const reading::Engine& engine();

}  // namespace telka_desktop_lib::store::pdf_fallback
