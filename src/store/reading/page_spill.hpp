// Pages as read, kept out of memory until they are assembled. A long tender's
// page layouts (every line's pieces and their positions) would otherwise all be
// held until the last page is read, since running headers and footers are found
// across pages: each page's record goes to an unnamed temporary file instead,
// and only what assembly needs across pages (`PageMeta`) stays in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/extract.hpp"

namespace telka_desktop_lib::store::extract {

// What assembly needs of a page before any page's text is written.
struct PageMeta {
    uint32_t page = 0;
    bool ocr = false;      // listed among the pages without a text layer
    bool garbled = false;  // ... because the layer it has cannot be used
    bool has_layout = false;
    bool multi_column = false;
    std::vector<std::string> hf_keys;  // its layout's running header/footer keys, each once
};
PageMeta page_meta(const RawPage& raw, const layout::PageLayout* layout, const layout::LayoutOptions& sw);

// Gives page i (from 0): its layout, or null and its raw text moved into `text`;
// what it points to stays valid until the next call. False when it cannot.
using PageFetch = std::function<bool(size_t i, std::string& text, const layout::PageLayout*& layout)>;
// Page assembly (running header/footer removal across pages, tables, OCR pages,
// the layout report) over pages given one at a time.
// With a sink, each page goes to it once written (see `PageSink`).
Result<ExtractedDoc> assemble_pages_from(const std::string& kind, uint32_t page_count, const std::vector<PageMeta>& metas,
                                         const layout::LayoutOptions& sw, const PageFetch& fetch,
                                         const PageSink* sink = nullptr);

class PageSpill {
public:
    explicit PageSpill(uint32_t pages);
    ~PageSpill();
    PageSpill(const PageSpill&) = delete;
    PageSpill& operator=(const PageSpill&) = delete;

    // Keeps page `po.raw.page` (1..pages; its warnings are not kept). False when
    // the page number is out of range or the page was kept already.
    bool put(PageOutcome&& po, const layout::LayoutOptions& sw);
    bool has(uint32_t page) const;
    const std::vector<PageMeta>& metas() const { return metas_; }
    // Page i (from 0) as it was kept; false when it cannot be read back.
    bool get(size_t i, PageOutcome& out);
    // True when the records went to memory (no temporary file could be made).
    bool in_memory() const { return file_ == nullptr; }

private:
    std::FILE* file_ = nullptr;
    uint64_t end_ = 0;
    std::vector<PageMeta> metas_;
    std::vector<uint64_t> offset_;
    std::vector<uint32_t> length_;
    std::vector<std::string> memory_;  // when there is no file
    std::string buf_;
};

// Assembled pages (text and the page's JSON form) kept until the text cache and
// the answer are written from them, so that a long document's text is never held
// whole: in memory up to `in_memory_bytes` of records (a short document costs no
// file), then in an unnamed temporary file; in memory again when no file can be
// made or written.
class AssembledPages {
public:
    explicit AssembledPages(size_t in_memory_bytes = size_t{1} << 20);
    ~AssembledPages();
    AssembledPages(const AssembledPages&) = delete;
    AssembledPages& operator=(const AssembledPages&) = delete;

    Status put(const ExtractedPage& page);
    // Forgets every page kept so far.
    void clear();
    size_t size() const { return offset_.size(); }
    // The JSON forms of all pages together, in bytes.
    uint64_t json_bytes() const { return json_bytes_; }
    // Page i (from 0) and its JSON form; false when it cannot be read back.
    bool get(size_t i, ExtractedPage& page, std::string& json);

private:
    // Moves the records from memory to a new temporary file; false (and nothing moved) when it cannot.
    bool to_file();
    // Moves the records from the file back to memory; false when they cannot be read.
    bool to_memory();

    size_t in_memory_bytes_;
    std::FILE* file_ = nullptr;
    bool no_file_ = false;  // a file could not be made or written: memory from then on
    uint64_t end_ = 0;      // records lie end to end from 0 in whichever place holds them
    uint64_t json_bytes_ = 0;
    std::vector<uint64_t> offset_;
    std::vector<uint64_t> length_;
    std::string memory_;
    std::string buf_;
};

// Assembles the pages kept in `spill` (every page 1..page_count must be there).
Result<ExtractedDoc> assemble_spilled(const std::string& kind, uint32_t page_count, PageSpill& spill,
                                      const layout::LayoutOptions& sw, const PageSink* sink = nullptr);

}  // namespace telka_desktop_lib::store::extract
