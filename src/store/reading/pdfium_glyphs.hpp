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

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The kept glyphs of one face: an open-addressed table from a 32-bit key (glyph
// index and load-flag variant) to a value kept in insertion order. A hit is one
// multiply and usually one probe: PDFium asks for every character of a page twice.
template <class V>
class GlyphTable {
public:
    size_t size() const { return values_.size(); }

    const V* find(uint32_t key) const {
        if (key == kEmpty || slots_.empty()) return nullptr;
        for (size_t i = home(key, slots_.size());; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.key == key) return &values_[s.at];
            if (s.key == kEmpty) return nullptr;
        }
    }
    // False when the key was there already (or is the one key never kept).
    bool insert(uint32_t key, const V& value) {
        if (key == kEmpty) return false;
        if ((values_.size() + 1) * 2 > slots_.size()) grow();
        size_t i = home(key, slots_.size());
        for (; slots_[i].key != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i].key == key) return false;
        }
        slots_[i] = {key, static_cast<uint32_t>(values_.size())};
        values_.push_back(value);
        return true;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    struct Slot {
        uint32_t key = kEmpty;
        uint32_t at = 0;  // into values_
    };
    static size_t home(uint32_t key, size_t slots) { return static_cast<size_t>((key * 0x9E3779B1u) >> 7) & (slots - 1); }
    void grow() {
        std::vector<Slot> bigger(slots_.empty() ? 64 : slots_.size() * 2);
        for (const auto& s : slots_) {
            if (s.key == kEmpty) continue;
            size_t i = home(s.key, bigger.size());
            while (bigger[i].key != kEmpty) i = (i + 1) & (bigger.size() - 1);
            bigger[i] = s;
        }
        slots_.swap(bigger);
    }
    std::vector<Slot> slots_;  // empty or a power of two long, at most half full
    std::vector<V> values_;
};

}  // namespace telka_desktop_lib::store::pdfium::glyphs
