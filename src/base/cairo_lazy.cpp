// The cairo entry points this program calls, opened on the first call: cairo
// draws OFD pages only, and with pixman and the X11/XCB client libraries it
// brings it is a large share of every start's symbol binding. Each function
// forwards to the library's own. When the library cannot be opened, creators
// answer null, status calls a failure whose text names the library, getters 0,
// and drawing calls do nothing; the drawing code already checks those statuses.
#include <string>

#include "base/lazy_lib.hpp"

// Hidden: in the desktop program GTK links cairo itself, and exported
// forwarders would stand in front of the library for GTK's calls too.
#pragma GCC visibility push(hidden)
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

namespace {

// The function-local static is built on the first call, under C++'s thread-safe initialisation,
// and all forwarders share this one instance. The name is the runtime soname rather than the
// development link `libcairo.so`. The FreeType and PDF entry points are looked up here too, since
// they belong to the same library.
telka_desktop_lib::lib::LazyLib& cairo_lib() {
    static telka_desktop_lib::lib::LazyLib lib("libcairo.so.2");
    return lib;
}

// Any failure other than success reads as "unusable" to the callers.
constexpr cairo_status_t kUnavailable = CAIRO_STATUS_NULL_POINTER;

// Stands in for cairo's own status texts, which callers neither free nor copy. Keeping the string
// static lets the returned pointer stay valid after the call. The text is taken once, on the first
// request.
const char* unavailable_text() {
    static const std::string text = cairo_lib().error();
    return text.c_str();
}

}  // namespace

// Declares `real` inside the calling function, so the lookup runs once per forwarder, on its first
// call, and later calls reuse the pointer. The type comes from cairo's header through `decltype`,
// the symbol name from `#fn`. A null `real` has to be tested before use. The name given must match
// the enclosing function: `cairo_fill` and `cairo_stroke` share a signature, so a mix-up would
// compile and draw the wrong thing.
#define VORLA_CAIRO_REAL(fn) \
    static const auto real = telka_desktop_lib::lib::lazy_fn<decltype(&::fn)>(cairo_lib(), #fn)

extern "C" {

// The parentheses around the name, here and below, keep a function-like macro of the same name
// from expanding. The header already declares these functions with C linkage, so a parameter list
// that differs from cairo's is a compile error.
void (cairo_clip)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_clip);
    if (real) real(cr);
}

void (cairo_close_path)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_close_path);
    if (real) real(cr);
}

// Cairo itself reports failure through an error object, so null marks a missing library. It may be
// passed on to the other forwarders: `cairo_status` then answers `kUnavailable`, and drawing and
// destroy calls return without touching it.
cairo_t *(cairo_create)(cairo_surface_t *target) {
    VORLA_CAIRO_REAL(cairo_create);
    return real ? real(target) : nullptr;
}

void (cairo_curve_to)(cairo_t *cr, double x1, double y1, double x2, double y2, double x3, double y3) {
    VORLA_CAIRO_REAL(cairo_curve_to);
    if (real) real(cr, x1, y1, x2, y2, x3, y3);
}

void (cairo_destroy)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_destroy);
    if (real) real(cr);
}

void (cairo_fill)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_fill);
    if (real) real(cr);
}

void (cairo_fill_preserve)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_fill_preserve);
    if (real) real(cr);
}

void (cairo_font_face_destroy)(cairo_font_face_t *font_face) {
    VORLA_CAIRO_REAL(cairo_font_face_destroy);
    if (real) real(font_face);
}

// A null face from `cairo_ft_font_face_create_for_ft_face` reads as a failure here when the
// library is missing, so one status check covers both kinds of error.
cairo_status_t (cairo_font_face_status)(cairo_font_face_t *font_face) {
    VORLA_CAIRO_REAL(cairo_font_face_status);
    return real ? real(font_face) : kUnavailable;
}

// The new face refers to the caller's `FT_Face` without taking it over: that face has to stay open
// until cairo has dropped its last use of the font face.
cairo_font_face_t *(cairo_ft_font_face_create_for_ft_face)(FT_Face face, int load_flags) {
    VORLA_CAIRO_REAL(cairo_ft_font_face_create_for_ft_face);
    return real ? real(face, load_flags) : nullptr;
}

// The pattern is borrowed from the context, so the caller must not destroy it. Changing its filter
// or extend changes the context's current source, which is why it is fetched after the source is
// set.
cairo_pattern_t *(cairo_get_source)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_get_source);
    return real ? real(cr) : nullptr;
}

void (cairo_identity_matrix)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_identity_matrix);
    if (real) real(cr);
}

cairo_surface_t *(cairo_image_surface_create)(cairo_format_t format, int width, int height) {
    VORLA_CAIRO_REAL(cairo_image_surface_create);
    return real ? real(format, width, height) : nullptr;
}

// The null pointer goes together with the zero height, width and stride below: a row loop bounded
// by the height runs no times, and a byte count of 0 * 0 asks for nothing.
unsigned char *(cairo_image_surface_get_data)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_image_surface_get_data);
    return real ? real(surface) : nullptr;
}

int (cairo_image_surface_get_height)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_image_surface_get_height);
    return real ? real(surface) : 0;
}

// Bytes from one row to the next, which can exceed the pixels' own bytes because rows are padded
// to 4: an A8 image 5 pixels wide has a stride of 8. Row addresses must use this value, not the
// width.
int (cairo_image_surface_get_stride)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_image_surface_get_stride);
    return real ? real(surface) : 0;
}

int (cairo_image_surface_get_width)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_image_surface_get_width);
    return real ? real(surface) : 0;
}

void (cairo_line_to)(cairo_t *cr, double x, double y) {
    VORLA_CAIRO_REAL(cairo_line_to);
    if (real) real(cr, x, y);
}

// The argument order is xx, yx, xy, yy, with the y part of the x axis second; swapping the middle
// two still compiles. With (2, 0, 0, 3, 10, 20) the point (1, 1) maps to (2 + 10, 3 + 20) = (12,
// 23).
void (cairo_matrix_init)(cairo_matrix_t *matrix, double xx, double yx, double xy, double yy, double x0, double y0) {
    VORLA_CAIRO_REAL(cairo_matrix_init);
    if (real) real(matrix, xx, yx, xy, yy, x0, y0);
}

void (cairo_matrix_init_identity)(cairo_matrix_t *matrix) {
    VORLA_CAIRO_REAL(cairo_matrix_init_identity);
    if (real) real(matrix);
}

void (cairo_move_to)(cairo_t *cr, double x, double y) {
    VORLA_CAIRO_REAL(cairo_move_to);
    if (real) real(cr, x, y);
}

void (cairo_new_path)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_new_path);
    if (real) real(cr);
}

void (cairo_paint)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_paint);
    if (real) real(cr);
}

void (cairo_paint_with_alpha)(cairo_t *cr, double alpha) {
    VORLA_CAIRO_REAL(cairo_paint_with_alpha);
    if (real) real(cr, alpha);
}

void (cairo_pattern_set_extend)(cairo_pattern_t *pattern, cairo_extend_t extend) {
    VORLA_CAIRO_REAL(cairo_pattern_set_extend);
    if (real) real(pattern, extend);
}

void (cairo_pattern_set_filter)(cairo_pattern_t *pattern, cairo_filter_t filter) {
    VORLA_CAIRO_REAL(cairo_pattern_set_filter);
    if (real) real(pattern, filter);
}

// Cairo keeps `write_func` and `closure` and calls back while pages are emitted and when the
// surface is finished, so both must outlive that. Without the library the callback is never called
// and no bytes arrive. Sizes are in points of 1/72 inch: 210 mm is about 595.3.
cairo_surface_t *(cairo_pdf_surface_create_for_stream)(cairo_write_func_t write_func, void *closure, double width_in_points, double height_in_points) {
    VORLA_CAIRO_REAL(cairo_pdf_surface_create_for_stream);
    return real ? real(write_func, closure, width_in_points, height_in_points) : nullptr;
}

// Applies to the page being started, so it has to come before anything is drawn on that page;
// pages of different sizes need one call each.
void (cairo_pdf_surface_set_size)(cairo_surface_t *surface, double width_in_points, double height_in_points) {
    VORLA_CAIRO_REAL(cairo_pdf_surface_set_size);
    if (real) real(surface, width_in_points, height_in_points);
}

void (cairo_rectangle)(cairo_t *cr, double x, double y, double width, double height) {
    VORLA_CAIRO_REAL(cairo_rectangle);
    if (real) real(cr, x, y, width, height);
}

void (cairo_restore)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_restore);
    if (real) real(cr);
}

void (cairo_save)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_save);
    if (real) real(cr);
}

void (cairo_scale)(cairo_t *cr, double sx, double sy) {
    VORLA_CAIRO_REAL(cairo_scale);
    if (real) real(cr, sx, sy);
}

void (cairo_set_dash)(cairo_t *cr, const double *dashes, int num_dashes, double offset) {
    VORLA_CAIRO_REAL(cairo_set_dash);
    if (real) real(cr, dashes, num_dashes, offset);
}

void (cairo_set_fill_rule)(cairo_t *cr, cairo_fill_rule_t fill_rule) {
    VORLA_CAIRO_REAL(cairo_set_fill_rule);
    if (real) real(cr, fill_rule);
}

void (cairo_set_font_face)(cairo_t *cr, cairo_font_face_t *font_face) {
    VORLA_CAIRO_REAL(cairo_set_font_face);
    if (real) real(cr, font_face);
}

void (cairo_set_font_matrix)(cairo_t *cr, const cairo_matrix_t *matrix) {
    VORLA_CAIRO_REAL(cairo_set_font_matrix);
    if (real) real(cr, matrix);
}

void (cairo_set_line_cap)(cairo_t *cr, cairo_line_cap_t line_cap) {
    VORLA_CAIRO_REAL(cairo_set_line_cap);
    if (real) real(cr, line_cap);
}

void (cairo_set_line_join)(cairo_t *cr, cairo_line_join_t line_join) {
    VORLA_CAIRO_REAL(cairo_set_line_join);
    if (real) real(cr, line_join);
}

void (cairo_set_line_width)(cairo_t *cr, double width) {
    VORLA_CAIRO_REAL(cairo_set_line_width);
    if (real) real(cr, width);
}

void (cairo_set_matrix)(cairo_t *cr, const cairo_matrix_t *matrix) {
    VORLA_CAIRO_REAL(cairo_set_matrix);
    if (real) real(cr, matrix);
}

void (cairo_set_miter_limit)(cairo_t *cr, double limit) {
    VORLA_CAIRO_REAL(cairo_set_miter_limit);
    if (real) real(cr, limit);
}

void (cairo_set_operator)(cairo_t *cr, cairo_operator_t op) {
    VORLA_CAIRO_REAL(cairo_set_operator);
    if (real) real(cr, op);
}

// Components run from 0 to 1, not 0 to 255: a byte value of 128 is passed as 128 / 255, about
// 0.502.
void (cairo_set_source_rgb)(cairo_t *cr, double red, double green, double blue) {
    VORLA_CAIRO_REAL(cairo_set_source_rgb);
    if (real) real(cr, red, green, blue);
}

void (cairo_set_source_rgba)(cairo_t *cr, double red, double green, double blue, double alpha) {
    VORLA_CAIRO_REAL(cairo_set_source_rgba);
    if (real) real(cr, red, green, blue, alpha);
}

void (cairo_set_source_surface)(cairo_t *cr, cairo_surface_t *surface, double x, double y) {
    VORLA_CAIRO_REAL(cairo_set_source_surface);
    if (real) real(cr, surface, x, y);
}

void (cairo_show_glyphs)(cairo_t *cr, const cairo_glyph_t *glyphs, int num_glyphs) {
    VORLA_CAIRO_REAL(cairo_show_glyphs);
    if (real) real(cr, glyphs, num_glyphs);
}

void (cairo_show_page)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_show_page);
    if (real) real(cr);
}

// The clusters tie runs of UTF-8 bytes to runs of glyphs so that PDF text can be searched and
// copied. Their byte counts must add up to `utf8_len` and their glyph counts to `num_glyphs`: an
// "fi" ligature is one cluster of 2 bytes and 1 glyph.
void (cairo_show_text_glyphs)(cairo_t *cr, const char *utf8, int utf8_len, const cairo_glyph_t *glyphs, int num_glyphs, const cairo_text_cluster_t *clusters, int num_clusters, cairo_text_cluster_flags_t cluster_flags) {
    VORLA_CAIRO_REAL(cairo_show_text_glyphs);
    if (real) real(cr, utf8, utf8_len, glyphs, num_glyphs, clusters, num_clusters, cluster_flags);
}

cairo_status_t (cairo_status)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_status);
    return real ? real(cr) : kUnavailable;
}

// Without the library the status value is ignored and every one gets the same text, which explains
// the `kUnavailable` answers of the status forwarders.
const char *(cairo_status_to_string)(cairo_status_t status) {
    VORLA_CAIRO_REAL(cairo_status_to_string);
    return real ? real(status) : unavailable_text();
}

void (cairo_stroke)(cairo_t *cr) {
    VORLA_CAIRO_REAL(cairo_stroke);
    if (real) real(cr);
}

void (cairo_surface_destroy)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_surface_destroy);
    if (real) real(surface);
}

// Cairo returns the pointer it was given, and the fallback does the same, so callers can store the
// result either way. Each reference needs its own `cairo_surface_destroy`.
cairo_surface_t *(cairo_surface_reference)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_surface_reference);
    return real ? real(surface) : surface;
}

// For a PDF surface this writes out what is still pending through the stream callback, so the
// status is worth reading afterwards, before the surface is destroyed.
void (cairo_surface_finish)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_surface_finish);
    if (real) real(surface);
}

// Belongs before direct access to an image's pixels, so that pending drawing has reached them.
void (cairo_surface_flush)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_surface_flush);
    if (real) real(surface);
}

// The counterpart of the flush: called after pixels were changed directly, so that cairo does not
// go on using what it had cached of them.
void (cairo_surface_mark_dirty)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_surface_mark_dirty);
    if (real) real(surface);
}

// In the fallback `destroy` is not called, so the buffer behind `closure` still belongs to the
// caller, who has to release it on a status other than success.
cairo_status_t (cairo_surface_set_mime_data)(cairo_surface_t *surface, const char *mime_type,
                                             const unsigned char *data, unsigned long length,
                                             cairo_destroy_func_t destroy, void *closure) {
    VORLA_CAIRO_REAL(cairo_surface_set_mime_data);
    return real ? real(surface, mime_type, data, length, destroy, closure) : kUnavailable;
}

// The fallback fills both outputs with null and 0, the answer cairo gives for a MIME type that is
// not attached, so callers can test `*data` without setting it first.
void (cairo_surface_get_mime_data)(cairo_surface_t *surface, const char *mime_type, const unsigned char **data,
                                   unsigned long *length) {
    VORLA_CAIRO_REAL(cairo_surface_get_mime_data);
    if (real) return real(surface, mime_type, data, length);
    *data = nullptr;
    *length = 0;
}

// A null surface from a failed creator arrives here and reads as unusable, so callers need no
// separate null test before asking for the status.
cairo_status_t (cairo_surface_status)(cairo_surface_t *surface) {
    VORLA_CAIRO_REAL(cairo_surface_status);
    return real ? real(surface) : kUnavailable;
}

}  // extern "C"
#pragma GCC visibility pop
