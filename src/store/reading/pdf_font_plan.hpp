// Which pages of a PDF share embedded fonts, and what those fonts cost a
// reader. PDFium keeps every font it loaded until the document is closed and
// copies a font program for every font dictionary that names it, so a tender
// bound together page by page from separately exported parts (every page
// another part's fonts) made each reader load fonts on every page. The pages'
// font programs are read from the page resources (through QPDF) before any page
// is read: pages are then read group by group (pages that share a font program
// are one group), and the number of readers and their memory shares follow
// what the groups' fonts cost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::pdf_font_plan {

struct Plan {
    // Page indexes (from 0) in the order to read them: each group's pages
    // together, groups by their first page, pages of a group in document order.
    std::vector<uint32_t> order;
    // The group of each position of `order`, and what each group's fonts cost
    // a reader that reads all its pages (bytes, estimated from the programs'
    // lengths: one copy per font dictionary, one more per program).
    std::vector<uint32_t> group_at;
    std::vector<uint64_t> group_cost;
    uint64_t largest_group = 0;
    uint64_t largest_page = 0;  // the most one page's fonts cost on their own
};

// Whether a look is worth its cost: the bytes name many embedded font programs
// (font descriptors outside object streams; a Word or LibreOffice export names
// a handful, shared by all its pages). The file form also passes small files by.
bool worth_planning(std::string_view bytes);
bool worth_planning_file(const std::filesystem::path& path);

// The plan of a document of `pages` pages; none when the file cannot be read,
// its page tree does not give `pages` pages, or every page shares one group
// and no font costs much. Runs in a reading copy (QPDF must have been opened
// before the fork).
std::optional<Plan> plan_file(const std::filesystem::path& path, uint32_t pages);
std::optional<Plan> plan_bytes(std::string_view bytes, uint32_t pages);

}  // namespace telka_desktop_lib::store::pdf_font_plan
