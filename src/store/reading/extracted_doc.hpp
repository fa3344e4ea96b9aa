// The extracted text of one document as reading produces it and as the
// per-file text cache stores and restores it, with the report of what the
// layout rebuild did. Plain values, shared by reading, the cache and parsing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/json_read.hpp"

namespace telka_desktop_lib::store::layout {

// What the layout rebuild did while a PDF's or OFD's text was read.
struct LayoutReport {
    bool enabled = false;
    std::uint32_t multi_column_pages = 0;           // "multiColumnPages"
    std::uint32_t tables = 0;                       // "tables"
    std::vector<std::string> dropped_header_footer; // "droppedHeaderFooter", at most 20 samples
    std::uint32_t dropped_count = 0;                // "droppedCount"

    bool operator==(const LayoutReport&) const = default;
};
VORLA_JSON_DECLARE_WRITE(LayoutReport)

}  // namespace telka_desktop_lib::store::layout

namespace telka_desktop_lib::store::extract {

// One page (PDF, OFD) or paragraph block (Word) of a document.
struct ExtractedPage {
    std::uint32_t page = 0;      // PDF/OFD page number from 1; Word: first paragraph's number
    std::string text;
    std::uint64_t char_count = 0;
    // One mark per line of `text` where the reader measured the lines against their text block's right
    // margin: '1' a line whose last glyph reaches it (the layout broke it), '0' one that ends short of it,
    // '?' one not measured. Empty when the reader had no glyph positions (plain text, OCR, old caches).
    // A Word page has marks only where a line break was typed inside a paragraph: 'b' on the line the
    // paragraph goes on from, '?' on every other line.
    std::string wraps;

    bool operator==(const ExtractedPage&) const = default;
};
VORLA_JSON_DECLARE_WRITE(ExtractedPage)

struct ExtractedDoc {
    std::string kind;                    // "pdf", "ofd", "docx", ...
    std::vector<ExtractedPage> pages;    // ascending by page
    std::uint32_t page_count = 0;
    std::uint64_t char_count = 0;
    std::vector<std::uint32_t> ocr_pages;      // pages without a usable text layer
    std::vector<std::uint32_t> ocr_recovered;  // pages whose text came from OCR
    layout::LayoutReport layout;
    // The OCR pages that do carry a text layer, one that cannot be used (mojibake,
    // private-use or unmapped glyphs): the user is told the layer is unusable,
    // not that it is missing. Always a subset of `ocr_pages`, ascending.
    std::vector<std::uint32_t> garbled_pages;
    // What this reading tells the user besides the text (a conversion that ran
    // without its fences); said when the file is read, never cached with it.
    std::vector<std::string> notes;

    bool operator==(const ExtractedDoc&) const = default;
};
// {"kind","pageCount","charCount","pages":[{"page","text","charCount"}],"ocrPages","ocrRecoveredPages","layout",
//  "garbledPages"}
VORLA_JSON_DECLARE_WRITE(ExtractedDoc)

// The garbled pages that are still OCR pages (OCR may have recovered some since), ascending.
std::vector<std::uint32_t> unusable_layer_pages(const ExtractedDoc& doc);

}  // namespace telka_desktop_lib::store::extract
