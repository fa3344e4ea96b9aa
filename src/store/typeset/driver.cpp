/*
 * Lays out a Word document as an OFD file by repeated pagination. typeset_with reads the model,
 * then runs whole layout passes, because the numbers in contents entries and the width of page
 * fields depend on pages known only when a pass ends. Each pass feeds its headings and page total
 * into the next, until nothing changes or the pass limit is reached; the last pass is painted and
 * summed up in a report. Passes share line layouts through one cache, which must be cleared when
 * the field width changes.
 */
#include <algorithm>
#include <cmath>

#include "store/typeset/paginate.hpp"
#include "store/typeset/paint.hpp"
#include "store/typeset/docx_in.hpp"
#include "store/typeset/typeset.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset {

using docx_in::DocBlock;
using docx_in::DocParagraph;

namespace {

// Passes need not settle, as a longer contents list can move the very headings it lists, so their
// number is capped.
constexpr uint64_t kMaxPasses = 5;
// How many following blocks a keep-with-next chain may look at; it bounds the work done for each
// paragraph.
constexpr size_t kKeepChain = 16;

uint32_t digit_count(uint64_t n) { return static_cast<uint32_t>(std::to_string(n).size()); }

// Breaks the paragraphs at the content width and sums line heights and spacing; blocks other than
// paragraphs add nothing. No field digits are passed, so fields are measured at the default width.
double hf_height(const std::vector<DocBlock>& blocks, double width, double tab, font::TsFonts& fonts) {
    double h = 0;
    for (const auto& b : blocks) {
        if (auto* p = std::get_if<DocParagraph>(&b.v)) {
            auto lines = linebreak::break_paragraph(*p, width, tab, fonts);
            for (const auto& l : lines.lines) h += l.height;
            h += p->props.space_before + p->props.space_after;
        }
    }
    return h;
}

// Tabs come out as tab characters; images and page fields leave no trace in the text.
std::string line_text(const linebreak::TsLine& l) {
    std::string s;
    for (const auto& it : l.items)
        if (auto* g = std::get_if<linebreak::PlacedGlyph>(&it)) util::utf8_append(s, g->ch);
        else if (std::holds_alternative<linebreak::PlacedTab>(it)) s += '\t';
    return s;
}

// Whether page-number fields stand in the body (their width follows the
// page total's digits, which a pass only learns at its end).
bool has_fields(const std::vector<DocBlock>& blocks, int depth) {
    // Bounds the recursion through nested tables; fields below this depth count as absent.
    if (depth > 32) return false;
    for (const auto& b : blocks) {
        if (auto* p = std::get_if<DocParagraph>(&b.v)) {
            for (const auto& it : p->items)
                if (std::holds_alternative<docx_in::InPageNumber>(it) || std::holds_alternative<docx_in::InPageCount>(it))
                    return true;
        } else if (auto* t = std::get_if<docx_in::DocTable>(&b.v)) {
            for (const auto& r : t->rows)
                for (const auto& c : r.cells)
                    if (has_fields(c.blocks, depth + 1)) return true;
        }
    }
    return false;
}

}  // namespace

// Builds one paragraph of text, tab and page number for each heading in the level range. The
// right_tab flag is what makes break_paragraph push the number to the right edge.
std::vector<DocParagraph> toc_paragraphs(const std::vector<TsHeadingRef>& headings, uint8_t from_level,
                                         uint8_t to_level, const docx_in::RunProps& base,
                                         uint32_t page_number_start) {
    std::vector<DocParagraph> out;
    for (const auto& h : headings) {
        // h.level counts from zero. With from_level 1, a heading of level 2 gets lv 3 and an
        // indent of 21 points.
        int lv = int{h.level} + 1;
        if (lv < from_level || lv > to_level) continue;
        DocParagraph p;
        p.props.indent_left = (lv - int{from_level}) * 10.5;
        p.props.space_after = 5.0;
        p.props.widow_control = true;
        p.props.right_tab = true;
        docx_in::RunProps rp = base;
        if (!h.font.empty()) rp.font_east_asia = h.font;
        p.mark = rp;
        p.items.push_back(docx_in::InText{h.text, rp});
        p.items.push_back(docx_in::InTab{rp});
        // A heading on page 0 with a start of 1 prints 1. The sum is taken in 64 bits, so a large
        // start does not wrap.
        p.items.push_back(docx_in::InText{std::to_string(uint64_t{h.page} + page_number_start), rp});
        out.push_back(std::move(p));
    }
    return out;
}

Result<TypesetReport> typeset_with(std::string_view docx, const std::filesystem::path& out_ofd, font::TsFonts& fonts,
                                   std::vector<LineDump>* dump) {
    VORLA_TRY(docx_in::DocModel m, docx_in::read_docx(std::string(docx)));
    const auto& pg = m.page;
    double w = pg.width - pg.margin_left - pg.margin_right;
    // Only the default header and footer are measured; the first-page variants do not enter these
    // heights.
    double hh = hf_height(m.header_default, w, m.default_tab, fonts);
    double fh = hf_height(m.footer_default, w, m.default_tab, fonts);

    std::optional<docx_in::TocRequest> toc;
    for (const auto& b : m.body)
        if (auto* t = std::get_if<docx_in::TocRequest>(&b.v)) {
            // The first request sets the level range; further requests in the body print the same
            // entries.
            toc = *t;
            break;
        }

    const bool body_fields = has_fields(m.body, 0);
    paginate::LineCache cache;
    std::vector<DocParagraph> entries;
    // A first guess for the width of page fields, corrected from the page total at the end of a
    // pass.
    uint32_t digits = 2;
    uint64_t pass = 0;
    paginate::TsPaginator pgn;
    while (true) {
        paginate::PageSetupEx setup{pg, m.default_tab, m.page_number_start, m.title_page, {digits, digits}};
        // Line breaks of document paragraphs depend on the field width too.
        if (pass > 0 && setup.digits.page != pgn.setup.digits.page) cache.clear();
        pgn = paginate::new_paginator(fonts, setup, hh, fh);
        pgn.cache = &cache;
        const double cw = pgn.content_width;
        // Contents entries are replaced between passes, so only document paragraphs go through the
        // cache.
        auto layout = [&](const DocParagraph& p, bool cacheable) {
            return paginate::layout_paragraph(m.default_tab, fonts, p, cw, setup.digits, cacheable ? &cache : nullptr);
        };
        for (size_t i = 0; i < m.body.size(); ++i) {
            const auto& blk = m.body[i];
            if (auto* p = std::get_if<DocParagraph>(&blk.v)) {
                auto b = layout(*p, true);
                double keep = 0;
                if (b.keep_next) {
                    // keep is the height that has to fit together: this paragraph, each keep-next
                    // paragraph after it, and the start of the block that ends the chain. A
                    // heading of 30 followed by a paragraph with 6 before it and two lines of 20
                    // asks for 76.
                    keep = b.height();
                    for (size_t j = i + 1; j < m.body.size() && j <= i + kKeepChain; ++j) {
                        const auto& nb = m.body[j];
                        if (auto* np = std::get_if<DocParagraph>(&nb.v)) {
                            auto n = layout(*np, true);
                            if (n.keep_next) {
                                keep += n.height();
                                continue;
                            }
                            // Widow control does not leave a first line alone at the foot of a
                            // page, so two lines must fit.
                            size_t take = n.widow_control ? 2 : 1;
                            keep += n.space_before;
                            for (size_t k = 0; k < take && k < n.lines.size(); ++k) keep += n.lines[k].height;
                            break;
                        }
                        if (auto* nt = std::get_if<docx_in::DocTable>(&nb.v)) keep += paginate::first_row_height(pgn, *nt);
                        break;
                    }
                }
                paginate::place_paragraph(pgn, b, keep);
            } else if (auto* t = std::get_if<docx_in::DocTable>(&blk.v)) {
                paginate::place_table(pgn, *t);
            } else {
                // On the first pass entries is empty, so the contents take no room until the
                // second.
                for (const auto& e : entries) paginate::place_paragraph(pgn, layout(e, false), 0);
            }
        }
        // This is the last printed number: 10 pages starting at 95 end at 104, which needs three
        // digits. A start of 0 takes the plain page count instead.
        uint64_t total = m.page_number_start == 0 ? pgn.pages.size() : pgn.pages.size() + m.page_number_start - 1;
        uint32_t want_digits = std::max<uint32_t>(digit_count(total), 1);
        // Without fields in the body, a wrong digit guess changes none of its line breaks and is
        // no reason for another pass.
        bool digits_stable = want_digits == digits || !body_fields;
        bool toc_stable = true;
        if (toc) {
            std::vector<TsHeadingRef> hs;
            for (const auto& h : pgn.headings) hs.push_back({h.text, h.font, h.page, h.level});
            auto fresh = toc_paragraphs(hs, toc->from_level, toc->to_level, m.base_run, m.page_number_start);
            // entries is what this pass was laid out with, so equality means the printed numbers
            // agree with the pages just made.
            toc_stable = fresh == entries;
            // On the last allowed pass entries stay as they were laid out, in step with the pages
            // about to be painted.
            if (!toc_stable && pass + 1 < kMaxPasses) entries = std::move(fresh);
        }
        if ((toc_stable && digits_stable) || pass + 1 >= kMaxPasses) break;
        digits = want_digits;
        ++pass;
    }

    if (dump) {
        for (size_t i = 0; i < pgn.pages.size(); ++i)
            for (const auto& it : pgn.pages[i].items)
                if (auto* l = std::get_if<paginate::TsPlacedLine>(&it))
                    dump->push_back({static_cast<uint32_t>(i), l->x, l->y, line_text(l->line)});
    }

    VORLA_TRY(PaintOutcome painted, paint_document(m, pgn.pages, pgn.headings, fonts, out_ofd));
    TypesetReport r;
    r.notes = m.notes;
    r.unembedded = painted.report.fonts;
    // The painter's list covers embedded fonts too; only the others are wanted for the notes.
    r.unembedded.erase(std::remove_if(r.unembedded.begin(), r.unembedded.end(), [](const auto& f) { return f.embedded; }),
                       r.unembedded.end());
    r.pages = pgn.pages.size();
    r.passes = pass + 1;
    r.missing_glyphs = painted.missing_glyphs;
    r.watermark_undrawn = painted.watermark_undrawn;
    if (painted.watermark_undrawn) r.notes.push_back("水印没有画出来（本机没有能画它的字体）：1 处");
    return r;
}

// Puts the missing glyphs first, then the notes gathered while reading and painting, then the
// fonts that were not embedded.
std::vector<std::string> typeset_notes(const TypesetReport& report) {
    std::vector<std::string> out;
    if (report.missing_glyphs > 0)
        out.push_back("内置排版：本机没有字体能显示其中 " + std::to_string(report.missing_glyphs) +
                      " 个字，这些字没有画出来");
    out.insert(out.end(), report.notes.begin(), report.notes.end());
    for (auto& n : ofd::fontembed::unembedded_notes(report.unembedded)) out.push_back(std::move(n));
    return out;
}

// Uses a fresh font store for each call; typeset_with lets a caller share one and collect a line
// dump.
Result<TypesetReport> typeset_docx(std::string_view docx, const std::filesystem::path& out_ofd) {
    font::TsFonts fonts;
    return typeset_with(docx, out_ofd, fonts);
}

}  // namespace telka_desktop_lib::store::typeset
