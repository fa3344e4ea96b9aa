// Glyph outlines for the typesetter: a glyph's outline, walked by the font
// parser in font units, placed on the page in millimetres as OFD path elements.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "store/ofd/write.hpp"

namespace telka_desktop_lib::store::typeset {

// Receives the outline callbacks of one glyph after another; set scale,
// origin and a b c d before each glyph.
struct GlyphOutlineBuilder {
    std::vector<ofd::write::PathElement>* elements = nullptr;
    double scale = 1;                 // points per font unit
    double origin_x = 0, origin_y = 0;  // points, y downwards
    double a = 1, b = 0, c = 0, d = 1;
    double cur_x = 0, cur_y = 0;      // mm

    void move_to(float x, float y);
    void line_to(float x, float y);
    void quad_to(float x1, float y1, float x, float y);
    void curve_to(float x1, float y1, float x2, float y2, float x, float y);
    void close();

private:
    std::pair<double, double> place(float x, float y) const;
};

// Walks the outline of the glyph for `ch` in face `face_index` of the font
// bytes into `b`. Each contour ends with a close. False when the face has no
// glyph for the character or cannot be read.
bool walk_char_outline(std::string_view font_bytes, uint32_t face_index, char32_t ch, GlyphOutlineBuilder& b,
                       double* units_per_em = nullptr);

}  // namespace telka_desktop_lib::store::typeset
