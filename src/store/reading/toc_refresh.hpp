// Filling the contents field of an exported .docx with the local office
// suite's page numbers: LibreOffice opens a copy, updates its index (again
// only while the contents still move the body) and reports the entries; the
// entries, their page numbers and links to bookmarked headings are then
// written into the export's own document part. The suite never saves the
// document, so the export keeps its own package, properties and markup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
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

// The same refresh with the suite started before the export is written: the
// probe, the suite's start and its connection (over a second of a bid's
// export) run beside the build, and the suite waits for the file. A run that
// is never handed a file stops the suite when it goes.
class TocRefreshRun {
public:
    TocRefreshRun();
    ~TocRefreshRun();
    TocRefreshRun(const TocRefreshRun&) = delete;
    TocRefreshRun& operator=(const TocRefreshRun&) = delete;
    // Whether a usable office program was found (waits for the probe).
    bool available();
    // Hands the written export over and waits for its refresh; once only.
    Result<TocRefresh> finish(const std::filesystem::path& docx);

private:
    struct State;
    std::unique_ptr<State> state_;
};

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
