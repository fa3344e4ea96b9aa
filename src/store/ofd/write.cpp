// Page content of new OFD documents: the objects each drawing call appends,
// and the number and text formats shared by everything written as OFD.
#include "store/ofd/write.hpp"
#include "util/markup.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::write {

namespace {

std::string colour(const Rgb& c) {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

// The value is written as it is, with no escaping. Callers here pass only numbers and fixed words;
// free text would need util::escape_xml_attr first.
void attr(std::string& o, std::string_view name, std::string_view value) {
    o += ' ';
    o += name;
    o += "=\"";
    o += value;
    o += '"';
}

// Control points of a curve are included because the curve lies within their hull, so a box around
// them holds it. Non-finite coordinates are skipped, and a closing element adds no point.
void points_of(const PathElement& e, std::vector<std::pair<double, double>>& out) {
    auto add = [&](double x, double y) {
        if (std::isfinite(x) && std::isfinite(y)) out.emplace_back(x, y);
    };
    if (auto* m = std::get_if<MoveTo>(&e)) add(m->x, m->y);
    else if (auto* l = std::get_if<LineTo>(&e)) add(l->x, l->y);
    else if (auto* c = std::get_if<CubicTo>(&e)) {
        add(c->x1, c->y1);
        add(c->x2, c->y2);
        add(c->x3, c->y3);
    }
}

// The characters XML 1.0 permits, for code points up to 0x10FFFF. add_text replaces the others,
// since a single one would make the page unreadable to an XML parser.
bool xml_allowed(char32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// b must lie between 1 and 63, because a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

}  // namespace

namespace {

// The text fmt_mm answers, written into `buf` (room for any finite double);
// its length. The long bid's text runs format some 400,000 advances: they are
// compared and joined from here without a string apiece.
constexpr size_t kMmChars = 400;
size_t mm_chars(double x, char* buf) {
    // Anything below half of the last decimal would print as zeros, and NaN or infinity has no
    // form in the output; both are written as 0.
    if (!std::isfinite(x) || std::fabs(x) < 0.00005) {
        buf[0] = '0';
        return 1;
    }
    // The result needs no error check: the longest finite double takes a sign, 309 digits, a point
    // and 4 decimals, 315 characters in all. Trailing zeros go first and then the point, so
    // 12.5000 becomes "12.5" and 100.0000 becomes "100", the point shielding the whole digits.
    auto r = std::to_chars(buf, buf + kMmChars, x, std::chars_format::fixed, 4);
    size_t n = static_cast<size_t>(r.ptr - buf);
    while (n > 0 && buf[n - 1] == '0') --n;
    if (n > 0 && buf[n - 1] == '.') --n;
    // Keeps "-0" out of the output, so equal positions have equal text.
    if (n == 2 && buf[0] == '-' && buf[1] == '0') {
        buf[0] = '0';
        return 1;
    }
    return n;
}

}  // namespace

std::string fmt_mm(double x) {
    char buf[kMmChars];
    return std::string(buf, mm_chars(x, buf));
}

// Negative widths and heights are written as 0; the position may be negative.
std::string fmt_box(double x, double y, double w, double h) {
    return fmt_mm(x) + " " + fmt_mm(y) + " " + fmt_mm(std::max(w, 0.0)) + " " + fmt_mm(std::max(h, 0.0));
}

// Shortens repeats in the OFD manner: {5, 5, 5, 2.5} becomes "g 3 5 2.5", and a value standing
// alone is written plainly. Values are compared as formatted text, so 5 and 5.00001 count as
// equal.
std::string delta_runs(const std::vector<double>& advances) {
    std::string o;
    auto item = [&](const char* t, size_t n) {
        if (!o.empty()) o += ' ';
        o.append(t, n);
    };
    const size_t n = advances.size();
    if (n == 0) return o;
    char cur[kMmChars], next[kMmChars];
    size_t cur_len = mm_chars(advances[0], cur), next_len = 0;
    // At the top of each turn, cur holds the text of advances[i], and j then moves to the first
    // value that differs.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        for (; j < n; ++j) {
            next_len = mm_chars(advances[j], next);
            if (next_len != cur_len || std::memcmp(next, cur, cur_len) != 0) break;
        }
        if (j - i >= 2) {
            item("g", 1);
            const std::string count = std::to_string(j - i);
            item(count.data(), count.size());
        }
        item(cur, cur_len);
        if (j < n) {
            // The text that ended the run starts the next one, so it is carried over and not
            // formatted a second time.
            std::memcpy(cur, next, next_len);
            cur_len = next_len;
        }
        i = j;
    }
    return o;
}

// SipHash-1-3 with both keys zero.
uint64_t siphash13(std::string_view in) {
    uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
             v3 = 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size();
    // Whole 8-byte words go through the loop, the rest into the last word: 11 bytes make one word
    // and 3 left over.
    size_t full = n / 8 * 8;
    for (size_t i = 0; i < full; i += 8) {
        uint64_t m = 0;
        // Reads the word low byte first by shifting, so the hash is the same on any machine and
        // needs no alignment.
        for (int k = 7; k >= 0; --k) m = (m << 8) | p[i + k];
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // The top byte holds the length modulo 256, with up to seven leftover bytes below it. Inputs
    // that differ only by a few zero bytes at the end therefore still give different last words.
    uint64_t last = uint64_t{n & 0xFF} << 56;
    for (size_t k = 0; k < n - full; ++k) last |= uint64_t{p[full + k]} << (8 * k);
    v3 ^= last;
    round();
    v0 ^= last;
    // Marks the end of the input before the three closing rounds.
    v2 ^= 0xFF;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

OfdWriter new_writer(std::string creator) {
    OfdWriter w;
    w.creator = std::move(creator);
    return w;
}

// Closes the open page by moving it to the list, then opens a new one. The last page therefore
// stays in w.current, and whoever reads the pages must take it from there.
void begin_page(OfdWriter& w, double width, double height) {
    if (w.current) w.pages.push_back(std::move(*w.current));
    PageRecord p;
    // Page and layer take two ids in a row from the counter shared with objects, fonts and images:
    // at 5 the page gets 5, the layer 6, and the next object 7.
    p.page_id = w.next_id;
    p.layer_id = w.next_id + 1;
    w.next_id += 2;
    p.width = width;
    p.height = height;
    p.content.reserve(32 * 1024);
    w.current = std::move(p);
}

// Measures the path, drops it if nothing would show, then writes it with coordinates relative to
// its own box, as OFD objects require.
void add_path(OfdWriter& w, const PathDraw& p) {
    std::vector<std::pair<double, double>> pts;
    for (const auto& e : p.elements) points_of(e, pts);
    if (pts.empty() || (!p.stroke && !p.fill)) return;
    double minx = pts[0].first, maxx = minx, miny = pts[0].second, maxy = miny;
    for (auto [x, y] : pts) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    // Half the line width lies outside the path on each side: a width of 0.5 gives a margin of
    // 0.26. The extra 0.01 keeps a straight horizontal or vertical line from having a box without
    // area.
    double m = 0.01 + (p.stroke ? p.stroke->second / 2 : 0.0);
    double bx = minx - m, by = miny - m, bw = maxx - minx + 2 * m, bh = maxy - miny + 2 * m;
    bool write_clip = false;
    if (p.clip) {
        auto [cx0, cy0, cx1, cy1] = *p.clip;
        // A box wholly outside the clip, or merely touching it, is dropped before an id is taken.
        if (bx + bw <= cx0 || by + bh <= cy0 || cx1 <= bx || cy1 <= by) return;
        // The clip is written only where it cuts into the box by more than rounding noise, which
        // keeps most of the markup away from paths that fit inside.
        write_clip = cx0 - 0.000001 > bx || cy0 - 0.000001 > by || bx + bw > cx1 + 0.000001 || by + bh > cy1 + 0.000001;
    }
    uint32_t id = w.next_id++;
    std::string o;
    o.reserve(256);
    o += "<ofd:PathObject";
    attr(o, "ID", std::to_string(id));
    attr(o, "Boundary", fmt_box(bx, by, bw, bh));
    if (p.stroke) {
        // The floor of 0.01 keeps hairlines of width 0 visible.
        attr(o, "LineWidth", fmt_mm(std::max(p.stroke->second, 0.01)));
        if (p.cap == 1) attr(o, "Cap", "Round");
        else if (p.cap == 2) attr(o, "Cap", "Square");
        if (p.join == 1) attr(o, "Join", "Round");
        else if (p.join == 2) attr(o, "Join", "Bevel");
        if (p.dash.size() >= 2) {
            std::string d;
            for (double v : p.dash) {
                if (!d.empty()) d += ' ';
                // The floor survives rounding to four decimals, so no dash or gap is written as 0.
                d += fmt_mm(std::max(v, 0.001));
            }
            attr(o, "DashPattern", d);
        }
    } else {
        // OFD strokes a path and leaves it unfilled unless told otherwise, so the missing stroke
        // and the present fill are the cases spelled out.
        attr(o, "Stroke", "false");
    }
    if (p.fill) {
        attr(o, "Fill", "true");
        if (p.even_odd) attr(o, "Rule", "Even-Odd");
    }
    if (p.alpha != 255) attr(o, "Alpha", std::to_string(p.alpha));
    o += '>';
    if (write_clip) {
        auto [cx0, cy0, cx1, cy1] = *p.clip;
        // The clip moves into the box's coordinates too: a left edge at 12 with the box at 10
        // becomes 2.
        double x0 = cx0 - bx, y0 = cy0 - by, x1 = cx1 - bx, y1 = cy1 - by;
        o += "<ofd:Clips><ofd:Clip><ofd:Area><ofd:Path";
        attr(o, "Boundary", fmt_box(0, 0, bw, bh));
        o += "><ofd:AbbreviatedData>M " + fmt_mm(x0) + " " + fmt_mm(y0) + " L " + fmt_mm(x1) + " " + fmt_mm(y0) +
             " L " + fmt_mm(x1) + " " + fmt_mm(y1) + " L " + fmt_mm(x0) + " " + fmt_mm(y1) + " C";
        o += "</ofd:AbbreviatedData></ofd:Path></ofd:Area></ofd:Clip></ofd:Clips>";
    }
    if (p.stroke) o += "<ofd:StrokeColor Value=\"" + colour(p.stroke->first) + "\"/>";
    if (p.fill) o += "<ofd:FillColor Value=\"" + colour(p.fill_color) + "\"/>";
    o += "<ofd:AbbreviatedData>";
    bool first = true;
    auto item = [&](const std::string& t) {
        if (!first) o += ' ';
        first = false;
        o += t;
    };
    auto xy = [&](double x, double y) {
        item(fmt_mm(x - bx));
        item(fmt_mm(y - by));
    };
    for (const auto& e : p.elements) {
        if (auto* mv = std::get_if<MoveTo>(&e)) {
            item("M");
            xy(mv->x, mv->y);
        } else if (auto* l = std::get_if<LineTo>(&e)) {
            item("L");
            xy(l->x, l->y);
        } else if (auto* c = std::get_if<CubicTo>(&e)) {
            // "B" takes two control points and the end point. Whatever is not a move, line or
            // curve is written as "C", which closes the figure.
            item("B");
            xy(c->x1, c->y1);
            xy(c->x2, c->y2);
            xy(c->x3, c->y3);
        } else {
            item("C");
        }
    }
    o += "</ofd:AbbreviatedData></ofd:PathObject>";
    // Without an open page the object is discarded, though its id has been used.
    if (w.current) w.current->content += o;
}

// Trims white space at both ends, registers the font on first use, then writes one text object
// whose characters are placed by their advances. Positions beyond the shorter of the two lists are
// ignored.
void add_text(OfdWriter& w, const TextRun& t) {
    size_t n = std::min(t.positions.size(), t.chars.size());
    size_t f = 0, l = n;
    while (f < n && util::is_white_space(t.chars[f])) ++f;
    while (l > f && util::is_white_space(t.chars[l - 1])) --l;
    // Runs of nothing but white space return before a font is registered or an id taken. For "  AB
    // ", f is 2 and l ends as 3, the index of "B".
    if (f >= l) return;
    --l;  // index of the last kept character

    // Bold and italic are part of the key, so each style of a family is its own font resource.
    FontKey key{t.family, t.bold, t.italic};
    uint32_t font_id;
    if (auto it = w.font_ids.find(key); it != w.font_ids.end()) {
        font_id = it->second;
    } else {
        font_id = w.next_id++;
        w.font_ids.emplace(key, font_id);
        w.fonts.push_back({font_id, t.family, t.bold, t.italic});
        if (w.embed_fonts_enabled) {
            std::vector<std::string> names{t.family};
            const auto& index = w.font_index ? *w.font_index : fontembed::system_font_index();
            // The lookup gives either a face or a text with the reason for failure. It is stored
            // either way, so the search runs once per font.
            auto look = fontembed::find_font_in(index, names, t.bold, t.italic);
            // An installed face with CFF outlines cannot be subset here: a TrueType
            // face of its kind carries the glyphs instead, and the report says so.
            if (auto* why = std::get_if<std::string>(&look); why && *why == fontembed::kNotTrueType) {
                if (auto alt = fontembed::truetype_stand_in(index, t.family, t.bold, t.italic)) {
                    w.stand_ins.insert(font_id);
                    look = *alt;
                }
            }
            w.font_lookups.emplace(font_id, std::move(look));
        }
    }
    if (w.embed_fonts_enabled) {
        // Collects per font the characters it has to draw; white space needs no glyph.
        auto& used = w.used_chars[font_id];
        for (size_t i = f; i <= l; ++i)
            if (!util::is_white_space(t.chars[i])) used.insert(t.chars[i]);
    }
    uint32_t id = w.next_id++;
    double s = std::max(t.size, 0.01);
    // Plain names: the lambda below captures them, which clang before 16 cannot do with structured bindings.
    const double xf = t.positions[f].first, yf = t.positions[f].second;
    auto [xl, yl] = t.positions[l];
    double bx, by, bw, bh;
    std::string X, Y, ctm;
    std::vector<double> adv;
    if (std::fabs(t.angle) < 0.01) {
        // The box leaves 0.2 sizes before the first character, 1.2 after the last origin, one size
        // above the baseline and 0.3 below. For size 4 from x = 10 to 30, it starts at 9.2 and is
        // 25.6 wide and 5.2 high.
        bx = std::min(xf, xl) - 0.2 * s;
        by = yf - s;
        bw = std::max(xf, xl) - bx + 1.2 * s;
        bh = 1.3 * s;
        X = fmt_mm(xf - bx);
        Y = fmt_mm(yf - by);
        for (size_t i = f; i < l; ++i) adv.push_back(t.positions[i + 1].first - t.positions[i].first);
    } else {
        double th = t.angle * M_PI / 180, c = std::cos(th), sn = std::sin(th);
        double L = std::hypot(xl - xf, yl - yf);
        // The box is a square centred on the first character and reaching the run's length plus
        // three sizes each way, so it holds the text at any angle.
        double r = L + 3 * s;
        bx = xf - r;
        by = yf - r;
        bw = bh = 2 * r;
        // The matrix turns the text and moves its origin to the centre (r, r), which is why X and
        // Y are 0. At 90 degrees it begins "0 -1 1 0", sending the baseline up the page, where y
        // decreases.
        ctm = fmt_mm(c) + " " + fmt_mm(-sn) + " " + fmt_mm(sn) + " " + fmt_mm(c) + " " + fmt_mm(r) + " " + fmt_mm(r);
        X = "0";
        Y = "0";
        // Distance of character i from the first, measured along the baseline: inside the turned
        // object, advances run along the text and not across the page.
        auto u = [&](size_t i) { return (t.positions[i].first - xf) * c - (t.positions[i].second - yf) * sn; };
        for (size_t i = f; i < l; ++i) adv.push_back(u(i + 1) - u(i));
    }
    // Stays null when no lookup was made or it ended in a reason instead of a face.
    const fontembed::FontFace* face = nullptr;
    if (auto it = w.font_lookups.find(font_id); it != w.font_lookups.end())
        face = std::get_if<fontembed::FontFace>(&it->second);
    std::string o;
    o.reserve(256);
    o += "<ofd:TextObject";
    attr(o, "ID", std::to_string(id));
    attr(o, "Boundary", fmt_box(bx, by, bw, bh));
    attr(o, "Font", std::to_string(font_id));
    attr(o, "Size", fmt_mm(s));
    if (!ctm.empty()) attr(o, "CTM", ctm);
    // Weight and slant are requested only if the face found lacks them, so a face already bold is
    // not thickened again.
    if (t.bold && !(face && face->bold)) attr(o, "Weight", "700");
    if (t.italic && !(face && face->italic)) attr(o, "Italic", "true");
    if (t.stroke) attr(o, "Stroke", "true");
    if (!t.fill) attr(o, "Fill", "false");
    if (t.stroke) attr(o, "LineWidth", fmt_mm(std::max(*t.stroke, 0.001)));
    if (t.alpha != 255) attr(o, "Alpha", std::to_string(t.alpha));
    o += '>';
    // Black is the default fill colour in OFD and is left out. The stroke colour is always
    // written.
    bool black = t.color.r == 0 && t.color.g == 0 && t.color.b == 0;
    if (t.fill && !black) o += "<ofd:FillColor Value=\"" + colour(t.color) + "\"/>";
    if (t.stroke) o += "<ofd:StrokeColor Value=\"" + colour(t.color) + "\"/>";
    o += "<ofd:TextCode";
    attr(o, "X", X);
    attr(o, "Y", Y);
    // There is one advance fewer than there are characters, so a single character has none to
    // write.
    if (l > f) attr(o, "DeltaX", delta_runs(adv));
    o += '>';
    std::string text;
    // Forbidden characters are replaced one for one and not removed, since dropping one would
    // shift the advances of all that follow.
    for (size_t i = f; i <= l; ++i) util::utf8_append(text, xml_allowed(t.chars[i]) ? t.chars[i] : U'\uFFFD');
    o += util::escape_xml_attr(text);
    o += "</ofd:TextCode></ofd:TextObject>";
    if (w.current) w.current->content += o;
}

void add_image(OfdWriter& w, const ImageDraw& img) {
    std::string keyed;
    uint64_t len = img.bytes.size();
    // The hashed key is the length in eight bytes, low byte first, followed by the image bytes.
    for (int k = 0; k < 8; ++k) keyed.push_back(static_cast<char>((len >> (8 * k)) & 0xFF));
    keyed += img.bytes;
    uint64_t hash = siphash13(keyed);
    uint32_t res;
    // An image drawn repeatedly is stored once. The hash alone decides, so the extension kept is
    // that of the first drawing.
    if (auto it = w.image_ids.find(hash); it != w.image_ids.end()) {
        res = it->second;
    } else {
        res = w.next_id++;
        w.image_ids.emplace(hash, res);
        w.images.push_back({img.ext, res, img.bytes});
    }
    auto [a, b, c, d, e, f] = img.matrix;
    // The matrix maps the unit square, and these are its four corners. With a = 20, d = 10, e = 5,
    // f = 7 and b = c = 0, the box starts at (5, 7) and measures 20 by 10.
    double xs[4] = {e, a + e, c + e, a + c + e}, ys[4] = {f, b + f, d + f, b + d + f};
    double minx = *std::min_element(xs, xs + 4), maxx = *std::max_element(xs, xs + 4);
    double miny = *std::min_element(ys, ys + 4), maxy = *std::max_element(ys, ys + 4);
    // Written as a negation so that a NaN bound is refused along with a box without area. The
    // image resource is already registered by now.
    if (!(minx < maxx && miny < maxy)) return;
    uint32_t id = w.next_id++;
    std::string o = "<ofd:ImageObject";
    attr(o, "ID", std::to_string(id));
    attr(o, "Boundary", fmt_box(minx, miny, maxx - minx, maxy - miny));
    // The shift is taken relative to the box. For an image flipped by d = -10 with f = 17, miny is
    // 7 and the vertical shift is 10, which brings it back inside.
    attr(o, "CTM", fmt_mm(a) + " " + fmt_mm(b) + " " + fmt_mm(c) + " " + fmt_mm(d) + " " + fmt_mm(e - minx) + " " +
                       fmt_mm(f - miny));
    attr(o, "ResourceID", std::to_string(res));
    if (img.alpha != 255) attr(o, "Alpha", std::to_string(img.alpha));
    o += "/>";
    if (w.current) w.current->content += o;
}

}  // namespace telka_desktop_lib::store::ofd::write
