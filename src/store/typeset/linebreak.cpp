/*
 * Breaks one paragraph into placed lines. break_paragraph flattens label, text, tabs, fields and
 * images into a single list of items with widths, adjusts the spacing around CJK text, then fills
 * lines greedily; each line is measured once to find its end and again to place its items.
 * push_text_items picks the glyphs, break_allowed decides where a line may end, and line_metrics
 * gives height and baseline. Positions are in points from the left edge of the content area,
 * before indents.
 */
#include "store/typeset/linebreak.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::typeset::linebreak {

namespace {

// Tolerance for rounding, so that text filling a line exactly still fits.
constexpr double kFit = 1e-6;

bool in_string(char32_t c, std::u32string_view s) { return s.find(c) != std::u32string_view::npos; }

// This block lies outside both is_cjk and is_wide, so callers that want it test for it separately.
bool cjk_punct(char32_t c) { return c >= 0x3000 && c <= 0x303F; }

bool alnum_unicode(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    // Letters and digits beyond ASCII: Latin, Greek, Cyrillic and the CJK ideographs.
    return (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x370 && c <= 0x52F) || is_cjk(c) ||
           (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
}

// Decides which neighbours of a CJK character get the quarter-size gap. Greek and Cyrillic are not
// included, unlike in alnum_unicode.
bool latinish(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0x24F);
}

struct Metrics {
    double ascent = 0, descent = 0, natural = 0;
};

Metrics metrics_for(font::TsFonts& fonts, const RunProps& st, bool cjk_family) {
    const std::string& fam = cjk_family ? st.font_east_asia : st.font_latin;
    double size = st.size;
    Metrics m;
    std::optional<size_t> face;
    // A family that half_width_ranges recognises is not loaded and takes the fixed proportions
    // below, as does one that yields no face. At 12 points these give ascent 10.3125, descent
    // 1.6875 and natural height 15.582.
    if (!font::half_width_ranges(fam)) face = font::load_family(fonts, fam, st.bold, false);
    if (!face) {
        m.ascent = 0.859375 * size;
        m.descent = 0.140625 * size;
        m.natural = 1.2985 * (m.ascent + m.descent);
        return m;
    }
    const auto& f = *fonts.faces[*face];
    m.ascent = size * f.ascent;
    m.descent = size * f.descent;
    // A face that covers CJK gets the same factor as the fallback; others use the line spacing
    // stored in the font.
    m.natural = f.covers_cjk ? 1.2985 * (m.ascent + m.descent) : size * (f.hhea_ascent + f.hhea_descent + f.line_gap);
    return m;
}

struct LineMetrics {
    double height = 0, baseline = 0, extra = 0;
};

// The largest ascent, descent and natural height are found separately, so they may come from
// different runs. Tabs do not count, and images enter only by their height.
LineMetrics line_metrics(const DocParagraph& p, font::TsFonts& fonts, const std::vector<const TsItem*>& kept) {
    double asc = 0, desc = 0, nat = 0;
    bool any = false;
    double img = 0;
    // Items of one run share their style: its metrics are looked up once per stretch.
    const RunProps* last_style = nullptr;
    bool last_cjk = false;
    Metrics m;
    for (const TsItem* it : kept) {
        if (it->kind == TsItemKind::Image) img = std::max(img, it->image_height);
        if (it->kind != TsItemKind::Glyph && it->kind != TsItemKind::Space && it->kind != TsItemKind::Field) continue;
        if (it->style.get() != last_style || it->used_cjk_family != last_cjk) {
            m = metrics_for(fonts, *it->style, it->used_cjk_family);
            last_style = it->style.get();
            last_cjk = it->used_cjk_family;
        }
        // The first item replaces the initial zeros instead of being compared with them.
        asc = any ? std::max(asc, m.ascent) : m.ascent;
        desc = any ? std::max(desc, m.descent) : m.descent;
        nat = any ? std::max(nat, m.natural) : m.natural;
        any = true;
    }
    // A line without text, such as a blank one, takes its height from the paragraph mark.
    if (!any) {
        m = metrics_for(fonts, p.mark, false);
        asc = m.ascent;
        desc = m.descent;
        nat = m.natural;
    }
    double A = asc + desc;
    LineMetrics lm;
    const auto& pp = p.props;
    // This is a length in points for AtLeast and Exact but a multiplier for Auto.
    double line = std::isfinite(pp.line) ? pp.line : 1.0;
    switch (pp.line_rule) {
        case docx_in::LineRule::AtLeast:
            lm.height = std::max(line, A);
            // An image stands on the baseline. One taller than the ascent raises the height to at
            // least image plus descent, and the baseline then sits just the descent above the
            // bottom.
            if (img > asc) {
                lm.height = std::max(lm.height, img + desc);
                lm.baseline = lm.height - desc;
            } else {
                // Spare height is split evenly above and below the text: a line of 20 with
                // 12-point fallback metrics puts the baseline at 4 + 10.3125.
                lm.baseline = std::max((lm.height - A) / 2, 0.0) + asc;
            }
            break;
        case docx_in::LineRule::Exact:
            lm.height = line;
            // Text too tall for an exact line keeps its proportions: a line of 10 with ascent
            // 10.3125 out of 12 has its baseline at about 8.59. The height never grows here, not
            // even for an image.
            if (A > line) lm.baseline = line * asc / std::max(A, 1e-6);
            else lm.baseline = std::max((line - A) / 2, 0.0) + asc;
            break;
        case docx_in::LineRule::Auto: {
            double n = std::max(nat, A);
            lm.height = std::max(line * n, 0.0);
            if (img > asc) {
                lm.height = std::max(lm.height, img + desc);
                lm.baseline = lm.height - desc;
            } else {
                lm.baseline = std::max((n - A) / 2, 0.0) + asc;
            }
            if (line > 1 && img <= asc) lm.extra = n * (line - 1);
            break;
        }
    }
    return lm;
}

// Tells whether a line may end between two neighbours. The forbidden lists are asked before the
// width tests, so a full stop after an ideograph stays on its line. Two letters of a Latin word
// match no rule and stay together, while a hyphen allows a break before a letter or digit.
bool break_allowed(const TsItem& a, const TsItem& b) {
    if (a.kind != TsItemKind::Glyph || b.kind != TsItemKind::Glyph) return true;
    char32_t x = a.ch, y = b.ch;
    if (line_start_forbidden(y)) return false;
    if (line_end_forbidden(x)) return false;
    if (x == y && (x == 0x2014 || x == 0x2026)) return false;
    if (is_wide(x) || cjk_punct(x)) return true;
    if (is_wide(y) || cjk_punct(y)) return true;
    if (x == '-' && alnum_unicode(y)) return true;
    return false;
}

}  // namespace

// Ideographs, kana, bopomofo and hangul. The punctuation block at 0x3000 and the full-width forms
// are left out, so they do not trigger the spacing changes in break_paragraph.
bool is_cjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2FA1F) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3100 && c <= 0x312F);
}

bool is_wide(char32_t c) { return is_cjk(c) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x2E80 && c <= 0x2FDF); }

// Asked for every pair of neighbouring characters: the ideographs and letters
// that make up nearly all text are in neither list and answered at once.
bool line_start_forbidden(char32_t c) {
    if (is_cjk(c) || (c < 0x80 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))))
        return false;
    return in_string(c, U"!%),.:;?]}¢°·’”†‡›℃∶、。〃〆〉》」』】〕〗〞﹚﹜！＂％＇），．：；？］｝～…‰′″—");
}

bool line_end_forbidden(char32_t c) {
    if (is_cjk(c) || (c < 0x80 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))))
        return false;
    return in_string(c, U"$(£¥‘“〈《「『【〔〖〝﹙﹛＄（［｛￡￥");
}

// Appends items that all share one style pointer, which line_metrics compares to skip repeated
// font lookups.
void push_text_items(std::vector<TsItem>& items, std::string_view text, const StylePtr& style, font::TsFonts& fonts,
                     bool is_label) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = util::utf8_next(text, i);
        TsItem it;
        it.style = style;
        it.is_label = is_label;
        it.ch = c;
        // A tab's width depends on where it lands, so it is worked out later, by advance in
        // break_paragraph.
        if (c == U'\t') {
            it.kind = TsItemKind::Tab;
        } else if (c == 0x20 || c == 0xA0) {
            it.kind = TsItemKind::Space;
            auto g = font::pick_glyph(fonts, U' ', style->size, style->font_latin, style->font_east_asia, style->bold,
                                      style->italic);
            it.found = g.found;
            it.face = g.face;
            it.width = g.advance;
            it.used_cjk_family = g.is_cjk;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // Control characters, line feeds included, produce no item.
            continue;
        } else {
            it.kind = TsItemKind::Glyph;
            auto g = font::pick_glyph(fonts, c, style->size, style->font_latin, style->font_east_asia, style->bold,
                                      style->italic);
            it.found = g.found;
            it.face = g.face;
            it.width = g.advance;
            it.used_cjk_family = g.is_cjk;
        }
        items.push_back(std::move(it));
    }
}

// Passing no items makes line_metrics fall back on the paragraph mark.
TsLine empty_line(const DocParagraph& p, font::TsFonts& fonts) {
    TsLine l;
    auto m = line_metrics(p, fonts, {});
    l.height = m.height;
    l.baseline = m.baseline;
    l.extra = m.extra;
    return l;
}

TsParaLines break_paragraph(const DocParagraph& p, double width, double tab_interval, font::TsFonts& fonts,
                            FieldDigits digits) {
    TsParaLines out;
    std::vector<TsItem> items;
    size_t bytes = p.label ? p.label->text.size() + 1 : 0;
    for (const auto& in : p.items)
        if (auto* t = std::get_if<docx_in::InText>(&in)) bytes += t->text.size();
        else ++bytes;
    items.reserve(bytes / 2 + 4);  // UTF-8 Chinese takes three bytes a character, ASCII one
    auto mark = std::make_shared<const RunProps>(p.mark);
    if (p.label) {
        auto ls = std::make_shared<const RunProps>(p.label->props);
        push_text_items(items, p.label->text, ls, fonts, true);
        if (p.label->suffix == docx_in::NumSuffix::Tab) {
            TsItem t;
            // Kept apart from an ordinary tab because it may stop at the hanging indent.
            t.kind = TsItemKind::LabelTab;
            t.style = ls;
            t.is_label = true;
            items.push_back(std::move(t));
        } else if (p.label->suffix == docx_in::NumSuffix::Space) {
            push_text_items(items, " ", ls, fonts, true);
        }
    }
    // Reserves room for n zeros, as the real number is not known while lines are being broken:
    // three digits of 6 points take 18.
    auto field_width = [&](const StylePtr& st, uint32_t n) {
        auto g = font::pick_glyph(fonts, U'0', st->size, st->font_latin, st->font_east_asia, st->bold, st->italic);
        return g.advance * std::max<uint32_t>(n, 1);
    };
    for (const auto& in : p.items) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                TsItem it;
                if constexpr (std::is_same_v<T, docx_in::InText>) {
                    push_text_items(items, v.text, std::make_shared<const RunProps>(v.props), fonts, false);
                    return;
                } else if constexpr (std::is_same_v<T, docx_in::InTab>) {
                    it.kind = TsItemKind::Tab;
                    it.style = std::make_shared<const RunProps>(v.props);
                } else if constexpr (std::is_same_v<T, docx_in::InLineBreak>) {
                    it.kind = TsItemKind::LineBreak;
                    it.style = std::make_shared<const RunProps>(v.props);
                } else if constexpr (std::is_same_v<T, docx_in::InPageBreak>) {
                    it.kind = TsItemKind::PageBreak;
                    it.style = mark;
                } else if constexpr (std::is_same_v<T, docx_in::InPageNumber>) {
                    it.kind = TsItemKind::Field;
                    it.style = std::make_shared<const RunProps>(v.props);
                    it.width = field_width(it.style, digits.page);
                } else if constexpr (std::is_same_v<T, docx_in::InPageCount>) {
                    it.kind = TsItemKind::Field;
                    it.is_count = true;
                    it.style = std::make_shared<const RunProps>(v.props);
                    it.width = field_width(it.style, digits.count);
                } else if constexpr (std::is_same_v<T, docx_in::InImage>) {
                    it.kind = TsItemKind::Image;
                    it.style = mark;
                    it.width = v.width;
                    it.image_height = v.height;
                    // The index has to be taken before the push below, or it would name the next
                    // image.
                    it.image = out.images.size();
                    out.images.push_back({v.bytes, v.ext});
                }
                items.push_back(std::move(it));
            },
            in);
    }
    const size_t n = items.size();

    // Spaces beside CJK take half the size.
    for (size_t i = 0; i < n;) {
        if (items[i].kind != TsItemKind::Space) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && items[j].kind == TsItemKind::Space) ++j;
        // A whole run of spaces is judged by the glyphs at its two ends, so one CJK neighbour sets
        // the width of each space in it: 6 points at size 12.
        bool beside = (i > 0 && items[i - 1].kind == TsItemKind::Glyph && is_cjk(items[i - 1].ch)) ||
                      (j < n && items[j].kind == TsItemKind::Glyph && is_cjk(items[j].ch));
        if (beside)
            for (size_t k = i; k < j; ++k) items[k].width = 0.5 * items[k].style->size;
        i = j;
    }
    // The gap between CJK and Latin letters or digits.
    for (size_t i = 0; i + 1 < n; ++i) {
        // Only directly adjacent glyphs count; where a space stands between them, the rule above
        // applies instead.
        auto& a = items[i];
        auto& b = items[i + 1];
        if (a.kind != TsItemKind::Glyph || b.kind != TsItemKind::Glyph) continue;
        bool ac = is_cjk(a.ch), bc = is_cjk(b.ch);
        if (ac == bc) continue;
        char32_t other = ac ? b.ch : a.ch;
        if (!latinish(other)) continue;
        // A quarter of the CJK side's size, 3 points at size 12. It widens the left item and is
        // also stored as its gap, so that it can be taken off again when the line ends after that
        // item.
        double g = 0.25 * (ac ? a.style->size : b.style->size);
        a.width += g;
        a.gap = g;
    }

    const auto& pp = p.props;
    double right = width - pp.indent_right;
    // Leaves one point of width when the indents meet or cross; the negated test also catches NaN.
    if (!(right >= pp.indent_left + 1)) right = pp.indent_left + 1;
    double T = std::max(tab_interval, 1.0);
    // NaN passes through the std::max above, so it is caught here together with infinity.
    if (!std::isfinite(T)) T = 21;
    double limit = right + kFit;

    bool all_breaks = std::all_of(items.begin(), items.end(), [](const TsItem& i) { return i.kind == TsItemKind::PageBreak; });
    // A paragraph with nothing to draw still yields one line, to give it height and to carry the
    // page break.
    if (items.empty() || all_breaks) {
        TsLine l = empty_line(p, fonts);
        l.page_break_after = !items.empty();
        out.lines.push_back(std::move(l));
        out.images.clear();
        return out;
    }

    // Distance to the next multiple of T. With T 21, x 30 gives 12, while x 42 is already on a
    // stop and gives a full 21.
    auto next_stop = [&](double x) {
        double s = (std::floor(x / T) + 1) * T - x;
        return std::isfinite(s) && s > 0 ? s : T;
    };
    // For a right-aligned tab: whether another tab follows in [from, to), and the
    // widths after it up to a line or page break.
    auto right_tab_advance = [&](size_t i, size_t to, double x, bool clamp) -> std::optional<double> {
        if (!pp.right_tab) return std::nullopt;
        for (size_t k = i + 1; k < to; ++k)
            if (items[k].kind == TsItemKind::Tab) return std::nullopt;
        double w = 0;
        for (size_t k = i + 1; k < to; ++k) {
            if (items[k].kind == TsItemKind::LineBreak || items[k].kind == TsItemKind::PageBreak) break;
            w += items[k].width;
        }
        // With right 400, x 120 and 12 points of text after the tab, the tab spans 268. Unclamped,
        // a negative result makes that text end exactly at right, so it causes no break during the
        // search; clamped, placing never moves backwards.
        double a = right - w - x;
        return clamp ? std::max(a, 0.0) : a;
    };
    // The room item i takes when it starts at x. The search for a break passes the end of the
    // paragraph and no clamp; placing passes the end of the line and the clamp.
    auto advance = [&](size_t i, double x, size_t to, bool clamp) -> double {
        const auto& it = items[i];
        switch (it.kind) {
            case TsItemKind::Tab:
                if (auto a = right_tab_advance(i, to, x, clamp)) return *a;
                return next_stop(x);
            case TsItemKind::LabelTab:
                // With a hanging indent, the tab after a label leads to where the later lines
                // start: indent 21, first line -21 and a label 10.5 wide give 10.5. A label that
                // already reaches the indent goes on to the next stop.
                if (pp.first_line < 0 && x < pp.indent_left - 0.01) return pp.indent_left - x;
                return next_stop(x);
            case TsItemKind::LineBreak:
            case TsItemKind::PageBreak: return 0;
            default: return it.width;
        }
    };

    size_t s = 0;
    bool first = true;
    while (s < n) {
        double x0 = first ? pp.indent_left + pp.first_line : pp.indent_left;
        double x = x0;
        // The last item after which this line may end; empty until one is found.
        std::optional<size_t> opp;
        size_t e = n - 1;
        bool forced = false;
        for (size_t i = s; i < n; ++i) {
            const auto& it = items[i];
            if (it.kind == TsItemKind::LineBreak || it.kind == TsItemKind::PageBreak) {
                // The break item belongs to the line it ends, which is how the flags further down
                // recognise it.
                e = i;
                forced = true;
                break;
            }
            x += advance(i, x, n, false);
            // Spaces may hang past the edge, and the gap after an item is not held against it.
            // Requiring i > s puts at least one item on each line, so the outer loop always moves
            // forward.
            if (x - it.gap > limit && i > s && it.kind != TsItemKind::Space) {
                // Without an opportunity, as in a word longer than the line, the split falls just
                // before the item that did not fit.
                e = opp ? *opp : i - 1;
                break;
            }
            // Recorded after the overflow test, so opp only names items that passed it. A break
            // before a space is skipped, which keeps spaces at the end of the line they follow.
            if (i + 1 < n && items[i + 1].kind != TsItemKind::Space && break_allowed(it, items[i + 1])) opp = i;
            e = i;
        }
        (void)forced;

        // Build the line s..e.
        size_t kept_end = e + 1;  // exclusive
        // This may leave nothing when the line holds only spaces or a break; line_metrics then
        // uses the paragraph mark.
        while (kept_end > s) {
            auto k = items[kept_end - 1].kind;
            if (k == TsItemKind::Space || k == TsItemKind::LineBreak || k == TsItemKind::PageBreak) --kept_end;
            else break;
        }
        bool ended_by_break = items[e].kind == TsItemKind::LineBreak || items[e].kind == TsItemKind::PageBreak;
        bool last_line = e + 1 >= n;
        std::vector<double> pos;
        pos.reserve(kept_end - s);
        double cx = x0;
        for (size_t i = s; i < kept_end; ++i) {
            // Positions are computed afresh because a right-aligned tab now depends on this line's
            // items alone, not on the rest of the paragraph.
            pos.push_back(cx);
            cx += advance(i, cx, kept_end, true);
        }
        double line_end = kept_end > s ? cx - items[kept_end - 1].gap : x0;
        // An overfull line gets zero slack, so centring or right alignment does not shift it to
        // the left.
        double slack = std::max(right - line_end, 0.0);
        double offset = 0;
        std::vector<double> jgap(kept_end - s, 0.0);
        switch (pp.align) {
            case docx_in::ParaAlign::Center: offset = slack / 2; break;
            case docx_in::ParaAlign::Right: offset = slack; break;
            case docx_in::ParaAlign::Justify: {
                // The last line and lines ended by a break keep their natural spacing, and a
                // single item has nothing to spread.
                if (ended_by_break || last_line || kept_end - s < 2) break;
                size_t last_tab = s;
                bool has_tab = false;
                // Text up to the last tab keeps its place so that the tab stops hold; only what
                // follows it is stretched.
                for (size_t i = s; i < kept_end; ++i)
                    if (items[i].kind == TsItemKind::Tab || items[i].kind == TsItemKind::LabelTab) {
                        last_tab = i;
                        has_tab = true;
                    }
                size_t count = 0;
                for (size_t k = s; k + 1 < kept_end; ++k) {
                    const auto& a = items[k];
                    const auto& b = items[k + 1];
                    if (a.is_label) continue;
                    if (has_tab && k <= last_tab) continue;
                    bool wide_a = a.kind == TsItemKind::Glyph && (is_wide(a.ch) || cjk_punct(a.ch));
                    bool wide_b = b.kind == TsItemKind::Glyph && (is_wide(b.ch) || cjk_punct(b.ch));
                    // Room opens after a space and on either side of a wide character, never
                    // inside a Latin word.
                    if (a.kind == TsItemKind::Space || wide_a || wide_b) {
                        jgap[k - s] = 1;
                        ++count;
                    }
                }
                if (count == 0) break;
                // The marks of 1 become equal shares: slack 12 over 4 places gives 3 each.
                for (auto& g : jgap) g *= slack / static_cast<double>(count);
                break;
            }
            default: break;
        }
        TsLine line;
        std::vector<const TsItem*> kept;
        std::vector<double> finalx(kept_end - s);
        double acc = 0;
        for (size_t i = s; i < kept_end; ++i) {
            // acc holds the shares of the items before this one; an item's own share moves only
            // those after it.
            finalx[i - s] = pos[i - s] + offset + acc;
            acc += jgap[i - s];
        }
        for (size_t i = s; i < kept_end; ++i) {
            const auto& it = items[i];
            // These point into items, which no longer changes once lines are being built.
            kept.push_back(&it);
            double fx = finalx[i - s];
            switch (it.kind) {
                case TsItemKind::Glyph: line.items.push_back(PlacedGlyph{fx, it.found, it.face, it.style, it.width, it.ch}); break;
                case TsItemKind::Tab: {
                    // The tab reaches to the final start of the next item, justification included,
                    // or to the right edge when it comes last.
                    double next = i + 1 < kept_end ? finalx[i + 1 - s] : right;
                    line.items.push_back(PlacedTab{fx, it.style, std::max(next - fx, 0.0)});
                    break;
                }
                case TsItemKind::Image: line.items.push_back(PlacedImage{fx, it.image, it.width, it.image_height}); break;
                case TsItemKind::Field: line.items.push_back(PlacedField{fx, it.style, it.is_count}); break;
                // Spaces and label tabs place nothing; their width is already contained in the
                // positions of the items after them.
                default: break;
            }
        }
        auto lm = line_metrics(p, fonts, kept);
        line.height = lm.height;
        line.baseline = lm.baseline;
        line.extra = lm.extra;
        line.page_break_after = items[e].kind == TsItemKind::PageBreak;
        line.dot_leaders = pp.right_tab;
        out.lines.push_back(std::move(line));
        // The break item is used up with its line, so a break at the very end of a paragraph adds
        // no blank line.
        s = e + 1;
        first = false;
    }
    return out;
}

}  // namespace telka_desktop_lib::store::typeset::linebreak
