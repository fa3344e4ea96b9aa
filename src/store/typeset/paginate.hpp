// Pagination: laid-out paragraphs and tables placed onto pages, with page
// breaks, keep-with-next, keep-lines-together, widow and orphan control, and
// tables split by lines under repeated header rows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "store/typeset/linebreak.hpp"
#include "store/typeset/model.hpp"

namespace telka_desktop_lib::store::typeset::paginate {

using docx_in::DocPageSetup;
using docx_in::Rgb;
using linebreak::TsImage;
using linebreak::TsLine;
using ImageList = std::shared_ptr<const std::vector<TsImage>>;

struct TsBlock {
    std::vector<TsLine> lines;
    std::string text;
    std::string heading_font;
    ImageList images;
    double space_before = 0, space_after = 0;
    std::optional<uint8_t> outline_level;
    bool keep_next = false, keep_lines = false, widow_control = true, page_break_before = false;
    double height() const;  // lines + space before + space after
};

struct TsHeading {
    std::string text;
    std::string font;
    uint32_t page = 0;
    double y = 0;
    uint8_t level = 0;
};

struct TsPlacedLine {
    TsLine line;
    ImageList images;
    double x = 0, y = 0;
};
struct TsFill {
    double x = 0, y = 0, width = 0, height = 0;
    Rgb color;
};
struct TsSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0;
    Rgb color;
};
using TsPageItem = std::variant<TsPlacedLine, TsFill, TsSegment>;

struct TsPage {
    std::vector<TsPageItem> items;
};

struct PageSetupEx {
    DocPageSetup page;
    double default_tab = 21;
    uint32_t page_number_start = 1;
    bool title_page = false;
    linebreak::FieldDigits digits;
};

// Line breaks of a paragraph depend only on the paragraph and the width, so
// they are kept across layout passes.
using LineCache = std::map<std::pair<const void*, double>, std::shared_ptr<const linebreak::TsParaLines>>;

struct TsPaginator {
    std::vector<TsPage> pages;
    std::vector<TsHeading> headings;
    PageSetupEx setup;
    font::TsFonts* fonts = nullptr;
    LineCache* cache = nullptr;
    double left = 0, top = 0, bottom = 0, content_width = 0;
    double y = 0;
    double pending_after = 0;
    bool page_empty = true;
    bool continued = false;
    uint64_t forced_progress = 0;  // rows pushed on by at least 1 pt (looping shapes)

    void new_page(bool is_continued);
    void push_item(TsPageItem item);
};

TsPaginator new_paginator(font::TsFonts& fonts, const PageSetupEx& setup, double header_height, double footer_height);
// `cacheable` when `p` outlives the layout run (document paragraphs, not built ones).
TsBlock layout_paragraph(double tab_interval, font::TsFonts& fonts, const docx_in::DocParagraph& p, double width,
                         linebreak::FieldDigits digits = {}, LineCache* cache = nullptr);
void place_paragraph(TsPaginator& pg, const TsBlock& b, double keep_height);

// --- tables ---------------------------------------------------------------------

struct TsCellLine {
    double y = 0;
    TsLine line;
    ImageList images;
};
struct TsCellLayout {
    std::vector<TsCellLine> lines;
    double height = 0;
};

std::vector<double> column_widths(const docx_in::DocTable& t, double available);
TsCellLayout layout_cell(TsPaginator& pg, const docx_in::DocCell& cell, double width);
// Height of the first row (at least 1), for keep-with-next chains.
double first_row_height(TsPaginator& pg, const docx_in::DocTable& t);
void place_table(TsPaginator& pg, const docx_in::DocTable& t);

}  // namespace telka_desktop_lib::store::typeset::paginate
