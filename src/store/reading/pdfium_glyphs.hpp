// The glyph-metrics cache in front of PDFium's FreeType calls.
//
// PDFium boxes every character it parses by loading the glyph unscaled
// (`FT_Load_Glyph` with `FT_LOAD_NO_SCALE`) and reading the slot's metrics. It
// keeps those boxes only for one-byte codes, so a CID font (two-byte codes, as
// Word and WPS write CJK text) loads the same glyph again for every character,
// once when the page is parsed and again for its text page: half the work of
// reading such a document. libpdfium reaches FreeType through the global symbol
// scope, where this program's own `FT_Load_Glyph` comes first: unscaled loads
// made from PDFium's code are answered from a per-face copy of the metrics of
// the first load; every other call goes straight to FreeType.
#pragma once

#include <cstdint>

namespace telka_desktop_lib::store::pdfium::glyphs {

// Records the PDFium library just loaded (its handle and one of its functions):
// from then on loads called from its code use the cache.
void watch_library(void* handle, const void* function_in_library);

struct Stats {
    uint64_t hits = 0;     // loads answered from the cache
    uint64_t misses = 0;   // loads that went to FreeType and were kept
    uint64_t entries = 0;  // glyphs kept now
};
Stats stats();

// On by default; `VORLA_PDF_GLYPH_CACHE=off` (read once) turns it off, as does
// this switch (tests comparing both ways). Turning it off drops what is kept.
void set_enabled(bool on);
bool enabled();

}  // namespace telka_desktop_lib::store::pdfium::glyphs
