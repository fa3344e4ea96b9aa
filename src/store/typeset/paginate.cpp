/*
 * Fills pages from top to bottom with positioned lines, fills and border segments. A paragraph is
 * first measured into a TsBlock and then placed in chunks of lines; a table is laid out row by row
 * and placed in slices cut between lines. Both work on one TsPaginator, whose y is the next free
 * position on its last page, and whose page_empty and continued flags decide about spacing and
 * whether moving on to another page can help. Every loop that opens pages relies on page_empty to
 * force something out on an empty page, which is what makes it end.
 */
#include "store/typeset/paginate.hpp"

#include <algorithm>
#include <cmath>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset::paginate {

namespace {

// Slack in points, so that rounding in summed heights does not push out a line that fills the page
// exactly.
constexpr double kFit = 1e-6;

double lines_height(const std::vector<TsLine>& lines) {
    double h = 0;
    for (const auto& l : lines) h += l.height;
    return h;
}

// The key is the paragraph's address and the width only. One cache must therefore serve a single
// tab interval, digit setting and font set, or it returns lines broken for another. With no cache
// the lines are broken afresh on each call.
std::shared_ptr<const linebreak::TsParaLines> broken_lines(font::TsFonts& fonts, const docx_in::DocParagraph& p,
                                                           double width, double tab, linebreak::FieldDigits digits,
                                                           LineCache* cache) {
    if (cache) {
        auto key = std::make_pair(static_cast<const void*>(&p), width);
        if (auto it = cache->find(key); it != cache->end()) return it->second;
        auto v = std::make_shared<const linebreak::TsParaLines>(linebreak::break_paragraph(p, width, tab, fonts, digits));
        cache->emplace(key, v);
        return v;
    }
    return std::make_shared<const linebreak::TsParaLines>(linebreak::break_paragraph(p, width, tab, fonts, digits));
}

}  // namespace

// Counts both spacings in full, although place_paragraph may drop or reduce the space before.
double TsBlock::height() const { return lines_height(lines) + space_before + space_after; }

// With is_continued set, place_paragraph drops the space before of a paragraph starting the page;
// after an explicit break it is kept.
void TsPaginator::new_page(bool is_continued) {
    pages.emplace_back();
    y = top;
    pending_after = 0;
    page_empty = true;
    continued = is_continued;
}

// Needs at least one page, which new_paginator creates. Fills and borders also end the page's
// empty state, not just text.
void TsPaginator::push_item(TsPageItem item) {
    pages.back().items.push_back(std::move(item));
    page_empty = false;
}

TsPaginator new_paginator(font::TsFonts& fonts, const PageSetupEx& setup, double header_height, double footer_height) {
    TsPaginator p;
    p.setup = setup;
    // Kept as a plain pointer, so the fonts must outlive the paginator.
    p.fonts = &fonts;
    const auto& s = setup.page;
    // A tall header pushes the body down: distance 36 plus height 50 gives 86, which wins over a
    // margin of 72. The footer raises the bottom in the same way.
    p.top = std::max(s.header_distance + header_height, s.margin_top);
    p.bottom = std::min(s.height - s.margin_bottom, s.height - s.footer_distance - footer_height);
    // The floor keeps a positive width for line breaking when the margins use up the page.
    p.content_width = std::max(s.width - s.margin_left - s.margin_right, 10.0);
    p.left = s.margin_left;
    p.pages.emplace_back();
    p.y = p.top;
    return p;
}

TsBlock layout_paragraph(double tab_interval, font::TsFonts& fonts, const docx_in::DocParagraph& p, double width,
                         linebreak::FieldDigits digits, LineCache* cache) {
    auto broken = broken_lines(fonts, p, width, tab_interval, digits, cache);
    TsBlock b;
    // Copied, because the broken paragraph may be shared through the cache and must stay as it is.
    b.lines = broken->lines;
    b.images = std::make_shared<const std::vector<TsImage>>(broken->images);
    std::string text;
    // This text is what a heading entry shows: label and text runs only, with the outer whitespace
    // trimmed. Tabs, breaks and fields add nothing to it.
    if (p.label) text = p.label->text + " ";
    for (const auto& it : p.items) {
        if (auto* t = std::get_if<docx_in::InText>(&it)) {
            text += t->text;
            // The first run that is not blank decides the font, so leading spaces in another font
            // have no say.
            if (b.heading_font.empty() && !util::is_blank(t->text)) b.heading_font = t->props.font_east_asia;
        }
    }
    b.text = util::trim_ws_copy(text);
    b.space_before = p.props.space_before;
    b.space_after = p.props.space_after;
    b.outline_level = p.props.outline_level;
    b.keep_next = p.props.keep_next;
    b.keep_lines = p.props.keep_lines;
    b.widow_control = p.props.widow_control;
    b.page_break_before = p.props.page_break_before;
    return b;
}

// A positive keep_height is the height that must fit from this paragraph's top for it to start on
// the current page; zero turns the check off.
void place_paragraph(TsPaginator& pg, const TsBlock& b, double keep_height) {
    double d = 0;
    bool at_top = false;
    if (b.page_break_before && !pg.page_empty) {
        pg.new_page(false);
        at_top = true;
        d = b.space_before;
    } else if (pg.page_empty && pg.continued) {
        at_top = true;
        d = 0;
    } else if (pg.page_empty) {
        at_top = true;
        d = b.space_before;
    } else {
        // y already includes the previous space after, so only the excess is added and the gap is
        // the larger of the two: 10 after and 12 before add 2, while 10 and 6 add nothing.
        d = std::max(b.space_before - pg.pending_after, 0.0);
    }
    double H = lines_height(b.lines);
    // Moves on only if the height fits a whole page body; otherwise a new page would leave a gap
    // and still not hold it. At the top of a page there is nothing to gain.
    if (keep_height > 0 && !at_top && keep_height + d > pg.bottom - pg.y + kFit && keep_height <= pg.bottom - pg.top) {
        pg.new_page(true);
        at_top = true;
        d = 0;
    }
    if (b.keep_lines && !at_top && d + H > pg.bottom - pg.y + kFit && H <= pg.bottom - pg.top) {
        pg.new_page(true);
        at_top = true;
        d = 0;
    }
    pg.y += d;

    size_t placed = 0;
    const size_t L = b.lines.size();
    bool first_chunk = true;
    // Starts out true for a paragraph without an outline level, so the optional is read below only
    // when it holds a value.
    bool heading_made = !b.outline_level.has_value();
    while (placed < L) {
        size_t r = L - placed;
        size_t w = 0;
        double h = 0;
        for (size_t k = placed; k < L; ++k) {
            const auto& ln = b.lines[k];
            // The line's extra may hang over the bottom edge, though y still advances by the full
            // height. With bottom 770, a line at 750 of height 24 and extra 6 ends at 768 and
            // fits.
            if (pg.y + h + ln.height - ln.extra <= pg.bottom + kFit) {
                h += ln.height;
                ++w;
                // Nothing after a page break may join this chunk, even if there is room.
                if (ln.page_break_after) break;
            } else {
                break;
            }
        }
        if (b.widow_control && r >= 2 && w < r) {
            // A lone first line at the foot of a page moves on with the rest. The new page is
            // empty, so this cannot repeat.
            if (first_chunk && w == 1 && !pg.page_empty) {
                pg.new_page(true);
                continue;
            }
            // Avoids a single last line on the next page: with 5 lines left and room for 4, 3 are
            // placed and 2 carried over.
            if (w >= 2 && w == r - 1) w = r - 2;
        }
        if (w == 0) {
            if (pg.page_empty) {
                // A line taller than the page body is placed anyway, since no later page would
                // offer more room.
                w = 1;
            } else {
                pg.new_page(true);
                continue;
            }
        }
        bool last_break = false;
        for (size_t k = placed; k < placed + w; ++k) {
            const auto& ln = b.lines[k];
            // Recorded here, after the page moves above, so the zero-based page index and y are
            // those of the first line itself.
            if (!heading_made) {
                pg.headings.push_back({b.text, b.heading_font, static_cast<uint32_t>(pg.pages.size() - 1), pg.y,
                                       *b.outline_level});
                heading_made = true;
            }
            pg.push_item(TsPlacedLine{ln, b.images, pg.left, pg.y});
            pg.y += ln.height;
            last_break = ln.page_break_after;
            // Opened as not continued, so a following paragraph keeps its space before. last_break
            // then stops the end of the loop from adding a second page.
            if (ln.page_break_after) pg.new_page(false);
        }
        placed += w;
        first_chunk = false;
        if (placed < L && !last_break) pg.new_page(true);
    }
    pg.y += b.space_after;
    // Remembered so the next paragraph can set its space before against it; new_page clears it.
    pg.pending_after = b.space_after;
}

// --- tables -----------------------------------------------------------------------

std::vector<double> column_widths(const docx_in::DocTable& t, double available) {
    // Negative, zero, infinite and NaN columns count as nothing, both in the sum and in the
    // scaling below.
    double sum = 0;
    for (double g : t.grid) sum += std::isfinite(g) && g > 0 ? g : 0;
    double target = available;
    switch (t.width.mode) {
        case docx_in::WidthMode::Auto: target = std::min(available, sum > 0 ? sum : available); break;
        case docx_in::WidthMode::Fixed: target = t.width.value; break;
        case docx_in::WidthMode::Percent: target = available * t.width.value; break;
    }
    if (!std::isfinite(target) || target < 0) target = available;
    std::vector<double> out;
    if (!t.grid.empty() && sum > 0) {
        // Scaled to fill the target: a grid of 100 and 300 with target 200 gives 50 and 150.
        for (double g : t.grid) out.push_back((std::isfinite(g) && g > 0 ? g : 0) * target / sum);
        return out;
    }
    // Without a usable grid the widest row, counted in spans, sets the number of equal columns.
    // The 64-bit sum keeps large 32-bit spans from wrapping.
    uint64_t n = 0;
    for (const auto& r : t.rows) {
        uint64_t s = 0;
        for (const auto& c : r.cells) s += c.grid_span;
        n = std::max(n, s);
    }
    // The upper limit bounds the allocation for absurd spans, and the lower one avoids dividing by
    // zero.
    n = std::max<uint64_t>(std::min<uint64_t>(n, 1000), 1);
    out.assign(n, target / static_cast<double>(n));
    return out;
}

namespace {

// A span running past the last column is cut off there.
double spanned(const std::vector<double>& widths, size_t first, uint32_t span) {
    double w = 0;
    for (size_t k = first; k < first + span && k < widths.size(); ++k) w += widths[k];
    return w;
}

// Declared ahead because it and layout_cell call each other.
double nested_table_height(TsPaginator& pg, const docx_in::DocTable& t, double width);

}  // namespace

// Line positions count from the top of the content, without border or margin; callers add those.
// Spacing between paragraphs adds up here, unlike in place_paragraph.
TsCellLayout layout_cell(TsPaginator& pg, const docx_in::DocCell& cell, double width) {
    TsCellLayout out;
    for (const auto& blk : cell.blocks) {
        if (auto* p = std::get_if<docx_in::DocParagraph>(&blk.v)) {
            TsBlock b = layout_paragraph(pg.setup.default_tab, *pg.fonts, *p, width, pg.setup.digits, pg.cache);
            out.height += b.space_before;
            for (auto& l : b.lines) {
                // Read before the line is moved into the result.
                double lh = l.height;
                out.lines.push_back({out.height, std::move(l), b.images});
                out.height += lh;
            }
            out.height += b.space_after;
        } else if (auto* t = std::get_if<docx_in::DocTable>(&blk.v)) {
            out.height += nested_table_height(pg, *t, width);
        }
    }
    return out;
}

namespace {

double nested_table_height(TsPaginator& pg, const docx_in::DocTable& t, double width) {
    auto widths = column_widths(t, width);
    double total = 0;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const auto& row = t.rows[i];
        double h = row.height;
        const auto& border = i == 0 ? t.borders.top : t.borders.inside_h;
        double b = border ? border->width : 0;
        size_t col = 0;
        for (const auto& c : row.cells) {
            double cw = spanned(widths, col, c.grid_span);
            // Must come before the skip, since a merged cell still occupies its columns.
            col += c.grid_span;
            if (c.v_merge == docx_in::VMerge::Continue) continue;
            auto lay = layout_cell(pg, c, std::max(cw - 2 * t.cell_margin_left, 1.0));
            h = std::max(h, lay.height + b + 2 * t.cell_margin_top);
        }
        total += std::max(h, 1.0);
    }
    return total;
}

struct RowCell {
    TsCellLayout layout;
    const docx_in::DocCell* cell = nullptr;
    double x = 0, width = 0;
    double content_height = 0;
    double consumed = 0;  // row offset where this cell's next slice starts
};

struct RowLayout {
    std::vector<RowCell> cells;
    double b = 0;  // top border width of the row
    double height = 0;
};

RowLayout layout_row(TsPaginator& pg, const docx_in::DocTable& t, size_t i, double table_x,
                     const std::vector<double>& widths) {
    RowLayout r;
    const auto& row = t.rows[i];
    size_t col = 0;
    for (const auto& c : row.cells) {
        RowCell rc;
        rc.cell = &c;
        double before = 0;
        for (size_t k = 0; k < col && k < widths.size(); ++k) before += widths[k];
        rc.x = table_x + before;
        rc.width = spanned(widths, col, c.grid_span);
        col += c.grid_span;
        // A continued merge keeps its position and width, so its fill and borders are still drawn,
        // but its empty layout adds no height.
        if (c.v_merge != docx_in::VMerge::Continue)
            rc.layout = layout_cell(pg, c, std::max(rc.width - 2 * t.cell_margin_left, 1.0));
        rc.content_height = rc.layout.height;
        r.cells.push_back(std::move(rc));
    }
    const auto& border = i == 0 ? t.borders.top : t.borders.inside_h;
    r.b = border ? border->width : 0;
    // A declared row height beyond one page's body is not real; it would only
    // push empty slices onto page after page.
    r.height = std::min(row.height, std::max(pg.bottom - pg.top, 1.0));
    for (const auto& c : r.cells) r.height = std::max(r.height, c.content_height + r.b + 2 * t.cell_margin_top);
    return r;
}

// Draws one slice of a row: for each cell the lines from where it stopped that
// fit in `H`; a line crossing the slice's end waits for the next slice.
void place_row_slice(TsPaginator& pg, const docx_in::DocTable& t, RowLayout& r, double H, bool first_slice,
                     size_t row_index, int advance_cells) {
    // y is left alone here; the callers advance it by the slice height.
    double T = pg.y;
    bool last_row = row_index + 1 == t.rows.size();
    const auto& bottom_border = last_row ? t.borders.bottom : t.borders.inside_h;
    const auto& top_border = row_index == 0 ? t.borders.top : t.borders.inside_h;
    double first_x = r.cells.empty() ? 0 : r.cells.front().x;
    double last_right = r.cells.empty() ? 0 : r.cells.back().x + r.cells.back().width;
    for (auto& c : r.cells) {
        const auto& cell = *c.cell;
        if (cell.shading) pg.push_item(TsFill{c.x, T, c.width, H, *cell.shading});
        double offset = 0;
        if (first_slice) {
            // With H 40, content 20, border 1 and margins 2, 15 points are free: Bottom shifts the
            // lines by 15, Center by 7.5. Later slices always start at their top.
            double free = std::max(H - c.content_height - (r.b + t.cell_margin_top) - t.cell_margin_top, 0.0);
            if (cell.v_align == docx_in::VAlign::Bottom) offset = free;
            else if (cell.v_align == docx_in::VAlign::Center) offset = free / 2;
        }
        std::optional<double> next_start;
        for (const auto& cl : c.layout.lines) {
            double rt = cl.y + r.b + t.cell_margin_top;  // row offset of the line's top
            // Lines above the stopping point were drawn in an earlier slice or given up.
            if (rt < c.consumed - kFit) continue;
            double tt = rt - c.consumed;
            if (tt + cl.line.height <= H + kFit) {
                pg.push_item(TsPlacedLine{cl.line, cl.images, c.x + t.cell_margin_left, T + tt + offset});
            } else if (!next_start) {
                next_start = rt;
            }
        }
        // Mode 0, used for repeated headers, leaves consumed untouched.
        if (advance_cells == 2) c.consumed += H;  // forced on: lines taller than a page are given up
        else if (advance_cells == 1) c.consumed = next_start ? *next_start : c.consumed + H;
        auto side = [&](const std::optional<docx_in::Border>& own, const std::optional<docx_in::Border>& table) {
            return own ? own : table;
        };
        auto top = side(cell.borders.top, top_border);
        auto bottom = side(cell.borders.bottom, bottom_border);
        // Outer edges are found by comparing with the row's own first and last cell, so a row
        // shorter than the grid still gets the table's outer border.
        auto left = side(cell.borders.left, std::fabs(c.x - first_x) <= kFit ? t.borders.left : t.borders.inside_v);
        auto right = side(cell.borders.right,
                          std::fabs(c.x + c.width - last_right) <= kFit ? t.borders.right : t.borders.inside_v);
        if (top) pg.push_item(TsSegment{c.x, T, c.x + c.width, T, top->width, top->color});
        if (bottom) pg.push_item(TsSegment{c.x, T + H, c.x + c.width, T + H, bottom->width, bottom->color});
        if (left) pg.push_item(TsSegment{c.x, T, c.x, T + H, left->width, left->color});
        if (right) pg.push_item(TsSegment{c.x + c.width, T, c.x + c.width, T + H, right->width, right->color});
    }
}

// What a row still needs: the rest of its own height, or the rest of its
// tallest cell counted from where that cell stopped.
double remaining(const RowLayout& r, const docx_in::DocTable& t, double done) {
    double rem = r.height - done;
    for (const auto& c : r.cells) {
        if (c.layout.lines.empty()) continue;
        // Can exceed the row's own rest. A row of 41 cut after 25 has 16 left, but a cell whose
        // next line starts at 21 still needs 20.
        rem = std::max(rem, r.b + t.cell_margin_top + c.content_height + t.cell_margin_top - c.consumed);
    }
    return std::max(rem, 0.0);
}

}  // namespace

double first_row_height(TsPaginator& pg, const docx_in::DocTable& t) {
    // An empty table and a row of no height both report 1, so the result is always positive.
    if (t.rows.empty()) return 1;
    auto widths = column_widths(t, pg.content_width);
    return std::max(layout_row(pg, t, 0, 0, widths).height, 1.0);
}

void place_table(TsPaginator& pg, const docx_in::DocTable& t) {
    auto widths = column_widths(t, pg.content_width);
    double W = 0;
    for (double w : widths) W += w;
    double tx = pg.left + t.indent;
    if (t.align == docx_in::TableAlign::Center) tx = pg.left + (pg.content_width - W) / 2;
    else if (t.align == docx_in::TableAlign::Right) tx = pg.left + pg.content_width - W;
    // Only the unbroken run of header rows at the start counts; a header row further down is not
    // repeated.
    size_t headers = 0;
    while (headers < t.rows.size() && t.rows[headers].header) ++headers;

    // A page that holds only repeated header rows counts as empty for the rows
    // that follow, so a row that never fits beside them cannot loop.
    bool only_headers = false;
    auto repeat_headers = [&](size_t current, double needed) {
        only_headers = false;
        // A header row that itself spills onto a new page gets no headers above it.
        if (headers == 0 || current < headers) return;
        std::vector<RowLayout> rows;
        double total = 0;
        for (size_t k = 0; k < headers; ++k) {
            rows.push_back(layout_row(pg, t, k, tx, widths));
            total += rows.back().height;
        }
        // Headers that leave less than a line below them are not repeated.
        if (total + needed > pg.bottom - pg.top + kFit) return;
        for (size_t k = 0; k < headers; ++k) {
            // These layouts are made afresh for each page and placed whole.
            place_row_slice(pg, t, rows[k], rows[k].height, true, k, 0);
            pg.y += rows[k].height;
        }
        only_headers = true;
    };
    auto next_page = [&](size_t current, double needed) {
        pg.new_page(true);
        repeat_headers(current, needed);
    };

    for (size_t i = 0; i < t.rows.size(); ++i) {
        const auto& row = t.rows[i];
        RowLayout r = layout_row(pg, t, i, tx, widths);
        // The smallest room in which something of this row can show.
        double needed = 1;
        {
            // Negative means no line found yet. The smallest first-line bottom among the cells
            // becomes needed, which repeat_headers must leave free below the headers.
            double m = -1;
            for (const auto& c : r.cells)
                if (!c.layout.lines.empty()) {
                    double v = r.b + t.cell_margin_top + c.layout.lines.front().y + c.layout.lines.front().line.height;
                    m = m < 0 ? v : std::min(m, v);
                }
            if (m > 0) needed = m;
        }
        // Room for the first line of every cell: a row whose first slice would
        // leave some cell without its first line (a row number alone at the foot
        // of a page, its text on the next) starts on the next page instead.
        double all_first = 0;
        for (const auto& c : r.cells)
            if (!c.layout.lines.empty())
                all_first = std::max(all_first, r.b + t.cell_margin_top + c.layout.lines.front().y +
                                                    c.layout.lines.front().line.height);
        double done = 0;
        bool first_slice = true;
        uint32_t guard = 0;
        while (true) {
            double free = pg.bottom - pg.y;
            bool empty = pg.page_empty || only_headers;
            double rem = remaining(r, t, done);
            if (rem <= free + kFit) {
                place_row_slice(pg, t, r, rem, first_slice, i, 1);
                pg.y += rem;
                break;
            }
            // Tried once: guard is above zero afterwards, so a row still too tall for the new page
            // goes on to be split.
            if (!empty && (row.cant_split || row.header) && guard == 0) {
                next_page(i, needed);
                ++guard;
                continue;
            }
            // The slice ends at the lowest line bottom that still fits, not at the page's edge, so
            // no line is cut through.
            double s = 0;
            for (const auto& c : r.cells) {
                for (const auto& cl : c.layout.lines) {
                    double rt = cl.y + r.b + t.cell_margin_top;
                    if (rt < c.consumed - kFit) continue;
                    double v = rt - c.consumed + cl.line.height;
                    if (v <= free + kFit) s = std::max(s, v);
                }
            }
            // If first lines end at 15 and 30 and only 20 is free, s is 15 and the whole row moves
            // on. On an empty page it is split regardless, as waiting would not help.
            if (s > 0 && first_slice && !empty && s + kFit < all_first) s = 0;
            if (s > 0) {
                place_row_slice(pg, t, r, s, first_slice, i, 1);
                first_slice = false;
                done += s;
                next_page(i, needed);
            } else if (empty) {
                // Not even an empty page holds the next line, so the slice takes all the room and
                // skips past it. At least 1 point is used up each time, which lets the loop
                // finish.
                double h = std::max(free, 1.0);
                place_row_slice(pg, t, r, h, first_slice, i, 2);
                first_slice = false;
                done += h;
                ++pg.forced_progress;
                next_page(i, needed);
            } else {
                // Nothing is consumed, but the retry meets an empty page or one with headers only,
                // so it places something.
                next_page(i, needed);
            }
            ++guard;
        }
        // The page now holds a body or header row of its own, so a later row may move on to a
        // fresh page.
        only_headers = false;
    }
}

}  // namespace telka_desktop_lib::store::typeset::paginate
