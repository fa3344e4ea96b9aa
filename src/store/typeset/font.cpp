/*
 * Reads one glyph's outline with FreeType and emits it as OFD path elements in millimetres.
 * walk_char_outline opens the face and lets FreeType call the ft_ functions, which hand each point
 * to the GlyphOutlineBuilder; the builder transforms it and appends to the caller's element list.
 * That list, the scale, the origin and a b c d must therefore be set before the walk starts.
 */
#include "store/typeset/font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace telka_desktop_lib::store::typeset {

namespace {

constexpr double kMmPerPt = 25.4 / 72;
constexpr double kTwoThirds = 0.6666666666666666;

// FreeType's walk reports no close: one is emitted before each later move and
// at the end of the outline.
struct Walk {
    GlyphOutlineBuilder* b;
    bool open = false;
};

// Returning 0 tells FreeType to go on; any other value would abort the walk.
int ft_move(const FT_Vector* to, void* u) {
    auto* w = static_cast<Walk*>(u);
    if (w->open) w->b->close();
    w->open = true;
    w->b->move_to(static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
}
int ft_line(const FT_Vector* to, void* u) {
    static_cast<Walk*>(u)->b->line_to(static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
}
int ft_conic(const FT_Vector* c, const FT_Vector* to, void* u) {
    static_cast<Walk*>(u)->b->quad_to(static_cast<float>(c->x), static_cast<float>(c->y), static_cast<float>(to->x),
                                       static_cast<float>(to->y));
    return 0;
}
int ft_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
    static_cast<Walk*>(u)->b->curve_to(static_cast<float>(c1->x), static_cast<float>(c1->y), static_cast<float>(c2->x),
                                        static_cast<float>(c2->y), static_cast<float>(to->x), static_cast<float>(to->y));
    return 0;
}

}  // namespace

// Font y grows upwards and page y downwards, hence the minus signs. With scale 0.012, origin (100,
// 200) and the default a b c d, the point (500, 700) lands at (106, 191.6) points, about (37.39,
// 67.59) mm.
std::pair<double, double> GlyphOutlineBuilder::place(float x, float y) const {
    double xs = static_cast<double>(x) * scale, ys = static_cast<double>(y) * scale;
    return {(origin_x + a * xs - c * ys) * kMmPerPt, (origin_y + b * xs - d * ys) * kMmPerPt};
}

void GlyphOutlineBuilder::move_to(float x, float y) {
    auto [px, py] = place(x, y);
    elements->push_back(ofd::write::MoveTo{px, py});
    cur_x = px;
    cur_y = py;
}

void GlyphOutlineBuilder::line_to(float x, float y) {
    auto [px, py] = place(x, y);
    elements->push_back(ofd::write::LineTo{px, py});
    cur_x = px;
    cur_y = py;
}

void GlyphOutlineBuilder::quad_to(float x1, float y1, float x, float y) {
    auto [qx, qy] = place(x1, y1);
    auto [px, py] = place(x, y);
    // The cubic's control points lie two thirds of the way from each end to the quadratic's
    // control, which keeps the curve the same. On one axis, start 0, control 3 and end 6 give 2
    // and 4. The start is the last placed point, so each drawing call has to update cur_x and
    // cur_y.
    elements->push_back(ofd::write::CubicTo{cur_x + (qx - cur_x) * kTwoThirds, cur_y + (qy - cur_y) * kTwoThirds,
                                            px + (qx - px) * kTwoThirds, py + (qy - py) * kTwoThirds, px, py});
    cur_x = px;
    cur_y = py;
}

void GlyphOutlineBuilder::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
    auto [ax, ay] = place(x1, y1);
    auto [bx, by] = place(x2, y2);
    auto [px, py] = place(x, y);
    elements->push_back(ofd::write::CubicTo{ax, ay, bx, by, px, py});
    cur_x = px;
    cur_y = py;
}

void GlyphOutlineBuilder::close() { elements->push_back(ofd::write::Close{}); }

bool walk_char_outline(std::string_view font_bytes, uint32_t face_index, char32_t ch, GlyphOutlineBuilder& b,
                       double* units_per_em) {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return false;
    FT_Face face = nullptr;
    bool ok = false;
    // FreeType reads font_bytes in place, so they must stay valid until FT_Done_Face.
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font_bytes.data()), static_cast<FT_Long>(font_bytes.size()),
                           static_cast<FT_Long>(face_index), &face) == 0) {
        // Written as soon as the face opens, even if the glyph turns out to be missing; 0 becomes
        // 1 so that a caller can divide by it.
        if (units_per_em) *units_per_em = face->units_per_EM ? face->units_per_EM : 1;
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        FT_UInt g = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
        // Index 0 stands for a missing glyph. FT_LOAD_NO_SCALE keeps the points in font units,
        // which the builder's scale expects.
        if (g != 0 && FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            // The zeroed shift and delta make FreeType pass coordinates on unchanged.
            FT_Outline_Funcs funcs{};
            funcs.move_to = ft_move;
            funcs.line_to = ft_line;
            funcs.conic_to = ft_conic;
            funcs.cubic_to = ft_cubic;
            Walk w{&b};
            // A glyph without contours, such as a space, succeeds and adds nothing.
            if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &w) == 0) {
                if (w.open) b.close();
                ok = true;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return ok;
}

}  // namespace telka_desktop_lib::store::typeset
