/*
 * Turns laid-out pages measured in points into an OFD file measured in millimetres. paint_document
 * runs one Painter over the pages in order and, for each page, draws the watermark, header, footer
 * and body items, then the table borders it held back. The page number and total must be set
 * before a header or footer is measured, because their digit counts decide its line breaks. Header
 * lines and converted images are cached in the Painter for the whole document, while borders are
 * collected and emptied page by page. The outline and the font files go to the writer after the
 * last page, just before it is moved into the final write.
 */
#include "store/typeset/paint.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "store/typeset/font.hpp"
#include "store/word/image.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset {

namespace ow = ofd::write;
using linebreak::TsLine;

namespace {

// Millimetres per point: 72 pt become 25.4 mm, so a 12 pt size is written as about 4.23.
constexpr double kK = 25.4 / 72;
// Bounds the recursion of build_outline. Headings nested deeper than this are still listed, as
// siblings at the deepest level reached.
constexpr uint32_t kMaxOutlineDepth = 16;

// Text without a colour of its own is painted black.
ow::Rgb to_rgb(const std::optional<docx_in::Rgb>& c) {
    if (!c) return {0, 0, 0};
    return {c->r, c->g, c->b};
}

// Zero counts as one digit, so the result is at least 1; 99 gives 2 and 100 gives 3.
uint32_t digits_of(uint64_t n) { return static_cast<uint32_t>(std::to_string(n).size()); }

// Neighbouring glyphs of one style and face, gathered so that they become a single text object.
// chars and pos grow together, one position per character. Units differ: pos is already in
// millimetres, while x_start and x_end stay in points until flush_run converts them.
struct PendingRun {
    std::vector<char32_t> chars;
    std::vector<std::pair<double, double>> pos;
    linebreak::StylePtr style;
    size_t face = 0;
    double x_start = 0, x_end = 0;
};

// A page's table borders, drawn over everything else on the page as one path
// per stroke (colour and width): adjacent cells name their shared edge twice
// and a long table gives thousands of two-point paths, each of which every
// reader of the file would otherwise parse and stroke on its own.
class PageBorders {
public:
    void add(const paginate::TsSegment& s) {
        // Very thin borders are raised to 0.05 mm before grouping: 0.1 pt would be about 0.035 mm,
        // so it shares a group with every other width below the limit.
        double w = std::max(s.width * kK, 0.05);
        Group* g = nullptr;
        for (auto& e : groups_)
            if (e.color == s.color && e.width == w) g = &e;
        // g points into groups_, and emplace_back may move the groups, so the pointer must not be
        // kept beyond this call.
        if (!g) g = &groups_.emplace_back(Group{s.color, w, {}});
        // The same edge in either direction is drawn once; ends are put on a
        // 1e-4 pt grid so that sums of column widths taken in another order meet.
        auto q = [](double v) { return std::round(v * 1e4) / 1e4; };
        // Puts the smaller end point first, so a line from (100, 20) to (50, 20) is stored as (50,
        // 20, 100, 20) and equals the same edge named from the other side.
        std::array<double, 4> k{q(s.x1), q(s.y1), q(s.x2), q(s.y2)};
        if (std::tie(k[2], k[3]) < std::tie(k[0], k[1])) k = {k[2], k[3], k[0], k[1]};
        g->segments.push_back(k);
    }

    void paint(ow::OfdWriter& w) {
        for (auto& g : groups_) {
            // unique drops equal neighbours only, so the sort has to come first for shared edges
            // to collapse into one.
            std::sort(g.segments.begin(), g.segments.end());
            g.segments.erase(std::unique(g.segments.begin(), g.segments.end()), g.segments.end());
            ow::PathDraw d;
            d.stroke = std::make_pair(ow::Rgb{g.color.r, g.color.g, g.color.b}, g.width);
            d.cap = 2;
            d.elements.reserve(2 * g.segments.size());
            for (const auto& s : g.segments) {
                d.elements.push_back(ow::MoveTo{s[0] * kK, s[1] * kK});
                d.elements.push_back(ow::LineTo{s[2] * kK, s[3] * kK});
            }
            ow::add_path(w, d);
        }
        // One PageBorders serves all pages; without this, the borders of one page would be drawn
        // again on the next.
        groups_.clear();
    }

private:
    // The width is in millimetres, ready for the writer, but the segments are in points and are
    // converted in paint.
    struct Group {
        docx_in::Rgb color;
        double width = 0;
        std::vector<std::array<double, 4>> segments;
    };
    std::vector<Group> groups_;
};

// Draws onto the current page of its writer. It keeps references to the model and the fonts, and
// its header cache uses paragraph addresses as keys, so both must outlive it and the model's
// paragraphs must not move meanwhile.
class Painter {
public:
    Painter(const docx_in::DocModel& m, font::TsFonts& f) : m_(m), fonts_(f), w_(ow::new_writer("墨衡文枢（内置排版）")) {
        w_.embed_fonts_enabled = true;
        w_.font_index = f.source.index;
    }

    ow::OfdWriter& writer() { return w_; }
    // Counts occurrences, not distinct characters: a missing glyph in a header adds one for each
    // page that shows it.
    uint64_t missing = 0;
    // The number as printed, which differs from the page index when numbering doesn't start at 0.
    uint64_t page_number = 0;
    uint64_t total = 0;

    // Walks the items from left to right and collects glyphs in a run until something breaks it:
    // another style or face, a missing glyph, a tab, an image or a field. Each of these flushes
    // first, so items are drawn in line order. x and y are the line's top left corner in points.
    void paint_line(double x, double y, const TsLine& line, const std::vector<linebreak::TsImage>* images) {
        double baseline = y + line.baseline;
        std::optional<PendingRun> run;
        auto flush = [&] {
            if (run) flush_run(*run, y, baseline, line.height);
            run.reset();
        };
        for (const auto& item : line.items) {
            if (auto* g = std::get_if<linebreak::PlacedGlyph>(&item)) {
                // A missing glyph also ends the run, so an underline or link region doesn't
                // stretch across the gap it leaves.
                if (!g->found) {
                    if (missing < UINT64_MAX) ++missing;
                    flush();
                    continue;
                }
                // Styles are compared by pointer first and by value second, so two separate but
                // equal style objects still share a run.
                bool same = run && run->face == g->face &&
                            (run->style == g->style || (run->style && g->style && *run->style == *g->style));
                if (!same) {
                    flush();
                    run = PendingRun{};
                    run->style = g->style;
                    run->face = g->face;
                    run->x_start = run->x_end = x + g->x;
                }
                run->chars.push_back(g->ch);
                run->pos.emplace_back((x + g->x) * kK, baseline * kK);
                // The right edge of the latest glyph, which sets the length of underlines and the
                // width of link regions in flush_run.
                run->x_end = x + g->x + g->width;
            } else if (auto* t = std::get_if<linebreak::PlacedTab>(&item)) {
                flush();
                if (line.dot_leaders) leader(x + t->x, t->width, baseline, *t->style);
            } else if (auto* im = std::get_if<linebreak::PlacedImage>(&item)) {
                flush();
                // Images are held as indexes into the paragraph's own list, so the list passed in
                // must belong to this line. Without a list, or with an index past its end, nothing
                // is drawn.
                if (images && im->image < images->size()) image((*images)[im->image], x + im->x, baseline, im->width, im->height);
            } else if (auto* fd = std::get_if<linebreak::PlacedField>(&item)) {
                flush();
                field(x + fd->x, baseline, *fd->style, fd->is_count ? total : page_number);
            }
        }
        flush();
    }

    // Returns the y just below the paragraph and its space after, which the caller passes in as
    // the top of the next one.
    double paint_hf_paragraph(const docx_in::DocParagraph& p, double x, double y, double width) {
        const auto& lines = hf_lines(p, width);
        y += p.props.space_before;
        for (const auto& l : lines.lines) {
            paint_line(x, y, l, &lines.images);
            y += l.height;
        }
        return y + p.props.space_after;
    }

    // Adds up the same line heights and spaces that paint_hf_paragraph moves through, from the
    // same cached lines. The two must stay in step, or the footer would end at the wrong height.
    // Blocks that aren't paragraphs count for nothing here and are skipped when painting too.
    double hf_height(const std::vector<docx_in::DocBlock>& blocks, double width) {
        double h = 0;
        for (const auto& b : blocks) {
            if (auto* p = std::get_if<docx_in::DocParagraph>(&b.v)) {
                for (const auto& l : hf_lines(*p, width).lines) h += l.height;
                h += p->props.space_before + p->props.space_after;
            }
        }
        return h;
    }

    // Header and footer numbers are measured as they are printed on this page;
    // the lines only change with the digits of the two numbers, so each
    // paragraph is broken once per digit count rather than once per page (the
    // numbers themselves are drawn at paint time).
    const linebreak::TsParaLines& hf_lines(const docx_in::DocParagraph& p, double width) {
        linebreak::FieldDigits d{digits_of(page_number), digits_of(total)};
        // With a total of 12, pages 1 to 9 share one entry and page 10 adds a second. The
        // reference handed out stays valid as entries are added, since a std::map doesn't move its
        // elements.
        auto key = std::make_tuple(static_cast<const void*>(&p), width, d.page, d.count);
        auto it = hf_cache_.find(key);
        if (it == hf_cache_.end())
            it = hf_cache_.emplace(key, linebreak::break_paragraph(p, width, m_.default_tab, fonts_, d)).first;
        return it->second;
    }

    // The outline of a watermark, built once and reused on every page.
    std::optional<std::vector<ow::PathElement>> watermark_path(const docx_in::DocWatermark& wm) {
        std::u32string text;
        size_t i = 0;
        while (i < wm.text.size()) {
            char32_t c = util::utf8_next(wm.text, i);
            // Control characters are dropped, and a text made of nothing else counts as no
            // watermark.
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
            text.push_back(c);
        }
        if (text.empty()) return std::nullopt;
        // Text length in ems by a simple rule: half an em for ASCII, a full em for the rest, so
        // two letters and one Chinese character give 2.
        double N = 0;
        for (char32_t c : text) N += c < 0x80 ? 0.5 : 1.0;
        // The sign is turned and the angle brought into 0 to 360. fmod keeps the sign of its
        // input, hence the correction: a rotation of 315 gives -315 and then 45.
        double rot = std::fmod(-wm.rotation, 360.0);
        if (rot < 0) rot += 360;
        double th = rot * M_PI / 180, s = std::sin(th), c = std::cos(th);
        auto face = font::load_family(fonts_, wm.font, false, false);
        if (!face) face = font::load_family(fonts_, "宋体", false, false);
        if (!face) return std::nullopt;
        const auto& tf = *fonts_.faces[*face];
        // The largest size that fits the box both ways. In a box 400 wide and 100 high, 4 ems give
        // 100, while 8 ems are limited by the width to 50.
        double size = std::min(wm.height, wm.width / std::max(N, 0.5));
        if (!std::isfinite(size) || size <= 0) return std::nullopt;
        double L = std::max(N, 0.5) * size;
        const auto& pg = m_.page;
        // The watermark is centred on the area within the margins, not on the sheet.
        double cx = pg.margin_left + (pg.width - pg.margin_left - pg.margin_right) / 2;
        double cy = pg.margin_top + (pg.height - pg.margin_top - pg.margin_bottom) / 2;
        // Start of the baseline: half the text length back from the centre, then 0.35 of the size
        // to the side so that the middle of the glyphs, not their feet, lies on the centre.
        // Unrotated, that is cx - L / 2 and cy + 0.35 * size. y grows downwards.
        double x0 = cx - c * L / 2 + s * size * 0.35, y0 = cy + s * L / 2 + c * size * 0.35;
        std::vector<ow::PathElement> els;
        double a = 0;
        for (char32_t ch : text) {
            GlyphOutlineBuilder b;
            b.elements = &els;
            b.scale = size / (tf.units_per_em > 0 ? tf.units_per_em : 1);
            b.origin_x = x0 + a * c;
            // y falls as the pen moves on, so for angles between 0 and 180 the text climbs along
            // its direction.
            b.origin_y = y0 - a * s;
            b.a = c;
            b.c = s;
            b.b = -s;
            b.d = c;
            walk_char_outline(*tf.bytes, tf.face_index, ch, b);
            // The pen moves by the same rule that gave N, not by the font's own advances;
            // otherwise the text would no longer be L long and would drift off centre.
            a += size * (ch < 0x80 ? 0.5 : 1.0);
        }
        // Text that yields no outline at all is reported as undrawn rather than painted as an
        // empty path.
        if (els.empty()) return std::nullopt;
        return els;
    }

    void watermark(const std::vector<ow::PathElement>& els, const docx_in::DocWatermark& wm) {
        ow::PathDraw d;
        d.elements = els;
        d.fill = true;
        d.fill_color = {wm.color.r, wm.color.g, wm.color.b};
        long al = std::lround(wm.opacity * 255);
        // An opacity of 0.5 gives 128. The lower limit of 1 means an opacity of 0 still paints a
        // barely visible mark.
        d.alpha = static_cast<uint8_t>(std::clamp<long>(al, 1, 255));
        ow::add_path(w_, d);
    }

private:
    // Writes the run's text, then its underline and strike lines as separate paths, then its link
    // region. Runs without characters or style draw nothing.
    void flush_run(const PendingRun& r, double line_top, double baseline, double line_height) {
        if (r.chars.empty() || !r.style) return;
        const auto& st = *r.style;
        ow::TextRun t;
        t.family = fonts_.faces[r.face]->family;
        t.bold = st.bold;
        t.italic = st.italic;
        t.size = st.size * kK;
        t.chars = r.chars;
        t.positions = r.pos;
        t.color = to_rgb(st.color);
        ow::add_text(w_, t);
        auto line_at = [&](double yy) {
            ow::PathDraw d;
            // The stroke is a twentieth of the font size, at least 0.05 mm: 12 pt text gets 0.6
            // pt, about 0.21 mm.
            d.stroke = std::make_pair(to_rgb(st.color), std::max(st.size * 0.05 * kK, 0.05));
            d.elements = {ow::MoveTo{r.x_start * kK, yy * kK}, ow::LineTo{r.x_end * kK, yy * kK}};
            d.cap = 0;
            ow::add_path(w_, d);
        };
        if (st.underline) line_at(baseline + 0.12 * st.size);
        if (st.strike) line_at(baseline - 0.3 * st.size);
        if (st.link && linkable_target(*st.link) && w_.current) {
            // The region covers the full line height, not just the ink. A link whose text changes
            // style midway gets one region per run, all with the same target.
            double x0 = r.x_start * kK, y0 = line_top * kK, x1 = r.x_end * kK, y1 = (line_top + line_height) * kK;
            // Regions that aren't finite or measure less than 0.01 mm either way are left out; the
            // text itself is already drawn.
            if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1) && x1 - x0 >= 0.01 &&
                y1 - y0 >= 0.01)
                w_.current->links.push_back({x0, y0, x1, y1, ow::UriTarget{std::string(util::trim_ws(*st.link))}});
        }
    }

    void leader(double x, double width, double baseline, const docx_in::RunProps& st) {
        auto g = font::pick_glyph(fonts_, U'.', st.size, st.font_latin, st.font_east_asia, st.bold, st.italic);
        double d = g.advance;
        // Written as a negated comparison so that a NaN advance is refused as well as zero or a
        // negative one.
        if (!(d > 0) || !g.found) return;
        // Whole dots that fit after keeping at least half a dot free on the left. A tab 30 wide
        // with dots of 3 gives floor(28.5 / 3) = 9 dots.
        double n = std::max(std::floor((width - d / 2) / d), 0.0);
        // The limit comes before the cast to int and the loop, so an absurd tab width can't
        // produce a huge run.
        if (n <= 0 || n > 100000) return;
        ow::TextRun t;
        t.family = fonts_.faces[g.face]->family;
        t.bold = st.bold;
        t.italic = st.italic;
        t.size = st.size * kK;
        t.color = to_rgb(st.color);
        // Dots are set flush with the tab's right end: in the example above they begin 3 after x.
        // Leaders that end at the same stop therefore line up from line to line.
        double start = x + width - n * d;
        for (int i = 0; i < static_cast<int>(n); ++i) {
            t.chars.push_back(U'.');
            t.positions.emplace_back((start + i * d) * kK, baseline * kK);
        }
        ow::add_text(w_, t);
    }

    // Draws the number from its value at paint time, each digit placed by its own advance. The
    // whole number is one text object, so it takes the family of the first digit that was found;
    // if none was, nothing is drawn.
    void field(double x, double baseline, const docx_in::RunProps& st, uint64_t value) {
        std::string digits = std::to_string(value);
        ow::TextRun t;
        std::optional<size_t> face;
        double cx = x;
        for (char ch : digits) {
            auto g = font::pick_glyph(fonts_, static_cast<char32_t>(ch), st.size, st.font_latin, st.font_east_asia,
                                      st.bold, st.italic);
            if (g.found && !face) face = g.face;
            t.chars.push_back(static_cast<char32_t>(ch));
            t.positions.emplace_back(cx * kK, baseline * kK);
            cx += g.advance;
        }
        if (!face) return;
        t.family = fonts_.faces[*face]->family;
        t.bold = st.bold;
        t.italic = st.italic;
        t.size = st.size * kK;
        t.color = to_rgb(st.color);
        ow::add_text(w_, t);
    }

    void image(const linebreak::TsImage& img, double x, double baseline, double width, double height) {
        if (!img.bytes) return;
        std::string ext;
        const std::string* bytes = img.bytes.get();
        // JPEG and PNG bytes go in unchanged. Any other extension, including one in capitals, is
        // converted through normalize_image.
        if (img.ext == "jpeg" || img.ext == "jpg") ext = "jpg";
        else if (img.ext == "png") ext = "png";
        else {
            auto it = converted_.find(img.bytes.get());
            if (it == converted_.end()) {
                auto n = word::normalize_image(*img.bytes);
                std::optional<std::pair<std::string, std::string>> v;
                if (n) v = std::make_pair(n->mime == "image/png" ? std::string("png") : std::string("jpg"), std::move(n->bytes));
                // Failed conversions are stored too, as an empty value, so an unusable picture
                // isn't tried again each time it appears.
                it = converted_.emplace(img.bytes.get(), std::move(v)).first;
            }
            if (!it->second) return;
            ext = it->second->first;
            bytes = &it->second->second;
        }
        ow::ImageDraw d;
        d.bytes = *bytes;
        d.ext = ext;
        // Scales a unit square to the image size and puts its top at baseline - height, so the
        // picture stands on the baseline like a letter.
        d.matrix = {width * kK, 0, 0, height * kK, x * kK, (baseline - height) * kK};
        ow::add_image(w_, d);
    }

    const docx_in::DocModel& m_;
    font::TsFonts& fonts_;
    ow::OfdWriter w_;
    std::map<const std::string*, std::optional<std::pair<std::string, std::string>>> converted_;
    std::map<std::tuple<const void*, double, uint32_t, uint32_t>, linebreak::TsParaLines> hf_cache_;
};

}  // namespace

// Case and surrounding blanks don't matter, but the scheme must be written out: an address
// starting with www is refused. Text of a refused link is still painted, without a region.
bool linkable_target(std::string_view link) {
    std::string l = util::lower_ascii(util::trim_ws(link));
    return l.rfind("http://", 0) == 0 || l.rfind("https://", 0) == 0 || l.rfind("mailto:", 0) == 0;
}

// Turns the flat heading list into a tree. pos is shared by all levels of the recursion, so each
// heading is consumed once: levels 0, 1, 1, 0 give two top entries, the first with two children.
std::vector<ow::OutlineEntry> build_outline(const std::vector<paginate::TsHeading>& headings, size_t& pos, uint8_t level,
                                            uint32_t depth) {
    std::vector<ow::OutlineEntry> out;
    while (pos < headings.size()) {
        const auto& h = headings[pos];
        // A shallower heading belongs to a caller, so it is left unconsumed at pos.
        if (h.level < level) return out;
        if (h.level > level && depth < kMaxOutlineDepth) {
            // Recursing at the heading's own level lets skipped levels nest directly, 0 then 2 for
            // example. The inner call takes at least that heading, so the loop always moves on.
            // With no entry yet to hang them on, the results join this level.
            auto sub = build_outline(headings, pos, h.level, depth + 1);
            auto& target = out.empty() ? out : out.back().children;
            for (auto& e : sub) target.push_back(std::move(e));
            continue;
        }
        ow::OutlineEntry e;
        e.title = h.text;
        e.target = ow::PageTarget{h.page, 0, h.y * kK};
        out.push_back(std::move(e));
        ++pos;
    }
    return out;
}

Result<PaintOutcome> paint_document(const docx_in::DocModel& m, const std::vector<paginate::TsPage>& pages,
                                    const std::vector<paginate::TsHeading>& headings, font::TsFonts& fonts,
                                    const std::filesystem::path& out) {
    Painter p(m, fonts);
    PaintOutcome res;
    uint64_t n = pages.size();
    // The number printed on the last page when numbering starts at 1 or later: ten pages starting
    // at 5 give 14. A start of 0 uses the plain page count.
    p.total = m.page_number_start == 0 ? n : n + m.page_number_start - 1;
    // The outer optional tells whether the outline was tried, the inner one whether it could be
    // built, so a failure isn't repeated on every page.
    std::optional<std::optional<std::vector<ow::PathElement>>> wm_default, wm_first;
    const auto& pg = m.page;
    double width = pg.width - pg.margin_left - pg.margin_right;
    PageBorders borders;
    for (uint64_t i = 0; i < n; ++i) {
        ow::begin_page(p.writer(), pg.width * kK, pg.height * kK);
        p.page_number = m.page_number_start + i;
        // A title page uses its own watermark, header and footer even when they are empty; it
        // doesn't fall back to the default ones.
        bool first = i == 0 && m.title_page;
        const auto& wm = first ? m.watermark_first : m.watermark_default;
        const auto& header = first ? m.header_first : m.header_default;
        const auto& footer = first ? m.footer_first : m.footer_default;
        if (wm) {
            auto& cache = first ? wm_first : wm_default;
            if (!cache) cache = p.watermark_path(*wm);
            if (*cache) p.watermark(**cache, *wm);
            else res.watermark_undrawn = true;
        }
        double y = pg.header_distance;
        for (const auto& b : header)
            if (auto* para = std::get_if<docx_in::DocParagraph>(&b.v)) y = p.paint_hf_paragraph(*para, pg.margin_left, y, width);
        // The footer is placed from its bottom edge, so its height is needed first: on a page 842
        // high, with a distance of 42 and a height of 20, it starts at 780.
        y = pg.height - pg.footer_distance - p.hf_height(footer, width);
        for (const auto& b : footer)
            if (auto* para = std::get_if<docx_in::DocParagraph>(&b.v)) y = p.paint_hf_paragraph(*para, pg.margin_left, y, width);
        for (const auto& item : pages[i].items) {
            if (auto* l = std::get_if<paginate::TsPlacedLine>(&item)) {
                p.paint_line(l->x, l->y, l->line, l->images.get());
            } else if (auto* f = std::get_if<paginate::TsFill>(&item)) {
                ow::PathDraw d;
                d.elements = {ow::MoveTo{f->x * kK, f->y * kK}, ow::LineTo{(f->x + f->width) * kK, f->y * kK},
                              ow::LineTo{(f->x + f->width) * kK, (f->y + f->height) * kK},
                              ow::LineTo{f->x * kK, (f->y + f->height) * kK}, ow::Close{}};
                d.fill = true;
                d.fill_color = {f->color.r, f->color.g, f->color.b};
                ow::add_path(p.writer(), d);
            } else if (auto* s = std::get_if<paginate::TsSegment>(&item)) {
                // Held back until the page's other items are drawn, so that cell shading can't
                // cover a border.
                borders.add(*s);
            }
        }
        borders.paint(p.writer());
    }
    if (!headings.empty()) {
        // The shallowest level present becomes the root, so a document with only levels 2 and 3
        // still gets top entries. Starting deeper would make build_outline return early and lose
        // headings.
        uint8_t level = 255;
        for (const auto& h : headings) level = std::min(level, h.level);
        size_t pos = 0;
        p.writer().outline = build_outline(headings, pos, level);
    }
    res.missing_glyphs = p.missing;
    // The faces measured are the faces embedded: their files are read once.
    p.writer().font_files = fonts.file_cache;
    auto rep = ow::finish(std::move(p.writer()), out);
    if (!rep) return rep.take_err();
    res.report = std::move(*rep);
    return res;
}

}  // namespace telka_desktop_lib::store::typeset
