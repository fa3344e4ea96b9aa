// A project's tender text as lines (page, trimmed non-empty text), taken from
// the text cache of its tender files, and the scans of the technical-bid
// requirements that run on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/reading/extracted_doc.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::clauses {

struct TenderLine {
    std::uint32_t page = 0;
    std::string text;
    std::uint8_t level = 0;  // the Word heading level of its paragraph, 0 for none
    bool paged = false;      // from a PDF or OFD page (laid-out lines), not a Word paragraph
    // Where the PDF reader measured the line against its text block's right margin: 1 its last glyph reaches
    // it (the layout broke the line), 0 it ends short of it, -1 not measured (the text alone decides).
    std::int8_t wrap = -1;
};

// The lines of one document, as below.
std::vector<TenderLine> tender_lines_of(const extract::ExtractedDoc& doc);
// Files of kind "tender" by id, pages by number, lines as they stand, each
// without the heading mark ("# ", "## ") that the Word readers put before a
// heading paragraph: the mark's level goes to `level`.
Result<std::vector<TenderLine>> load_tender_lines(Conn& c, std::int64_t project_id);

}  // namespace telka_desktop_lib::store::clauses

namespace telka_desktop_lib::store::techreq {

struct PageLimit {
    std::uint32_t pages = 0;
    std::string quote;
};
std::optional<PageLimit> page_limit(const std::vector<clauses::TenderLine>& lines);
bool default_chapters(const std::vector<clauses::TenderLine>& lines);
void push_non_space(std::string& out, std::string_view text);

}  // namespace telka_desktop_lib::store::techreq
