// Filling the contents field of an exported .docx with the local office
// suite's page numbers: LibreOffice opens a copy, updates its index (again
// only while the contents still move the body) and reports the entries; the
// entries, their page numbers and links to bookmarked headings are then
// written into the export's own document part. The suite never saves the
// document, so the export keeps its own package, properties and markup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfconv {

struct TocRefresh {
    std::string converter;
    std::int64_t tocUpdated = 0;
    std::int64_t wordPages = 0;
    std::uint64_t elapsedMs = 0;
    // Index updates the suite ran: a second one only when the first moved the body.
    std::int64_t passes = 0;
};

Result<TocRefresh> refresh_toc(const std::filesystem::path& docx);

// One line of the contents as the suite laid it out.
struct ContentsEntry {
    unsigned level = 1;   // 1 for "Contents 1"
    std::string text;     // the entry's text without the page number
    std::string page;     // the page number as shown; empty when the entry has none
};

// Replaces the empty contents field paragraph of a document part written by
// the Word builder with one paragraph per entry (the field's begin in the
// first, its end in the last), each linked to a bookmark put on the heading
// it names; entries whose heading is not found keep their text and number
// without a link. `text_width` is the tab stop of the page numbers in twips.
Result<std::string> fill_contents(std::string_view document_xml, const std::vector<ContentsEntry>& entries,
                                  long text_width);

// A fontconfig file that maps the Chinese Windows families to the installed
// faces of the shared alias table, for every LibreOffice run.
std::string alias_fontconfig();

}  // namespace telka_desktop_lib::store::pdfconv
