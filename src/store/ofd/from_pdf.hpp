// A PDF file redrawn as an OFD file: text stays text (characters, positions,
// sizes and families, fonts embedded by the writer), paths stay paths, images
// go over as PNG or JPEG, links and bookmarks become link regions and outline
// entries. What cannot be carried over is counted in per-page notes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/ofd/fontembed.hpp"
#include "store/ofd/write.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::from_pdf {

namespace fs = std::filesystem;

inline constexpr double MM_PER_PT = 25.4 / 72;

struct PdfToOfdReport {
    std::vector<fontembed::FontOutcome> font_outcomes;
    std::vector<std::string> notes;
    uint64_t page_count = 0;
    uint64_t text_run_count = 0;
    uint64_t text_char_count = 0;
    uint64_t path_count = 0;
    uint64_t image_count = 0;
    uint64_t link_count = 0;
    uint64_t bookmark_count = 0;
    // The forked copies the pages were converted in, side by side (0: all on one thread).
    uint32_t copies = 0;
};

// Converts `pdf` into `target`; the target is written only on success. `fonts`
// replaces the installed-font index for embedding (tests bring their own faces).
Result<PdfToOfdReport> pdf_to_ofd(const fs::path& pdf, const fs::path& target,
                                  const fontembed::SystemFontIndex* fonts = nullptr);

// --- the pieces of a page, callable on their own ----------------------------

// A clip rectangle x0, y0, x1, y1 in page mm.
using ClipRect = std::array<double, 4>;
using Clip = std::optional<ClipRect>;

// A clip this thin (either side, mm) hides everything under it.
bool clip_empty(const ClipRect& c);

// One character of a page's text layer, in page millimetres.
struct PageChar {
    std::string family;
    bool bold = false, italic = false;
    double x = 0, y = 0;
    double size = 0;
    double angle = 0;
    char32_t ch = 0;
    bool fill = true, stroke = false;
    write::Rgb colour;
    uint8_t alpha = 255;
};

// A text object's identity: its matrix and rotated bounding box in thousandths.
using TextKey = std::array<int64_t, 10>;
int64_t key_part(double v);
TextKey text_key(const std::array<double, 6>& matrix, const std::array<double, 4>& box);

struct TextGroups {
    std::map<TextKey, size_t> index;
    std::vector<std::vector<PageChar>> groups;
    std::vector<PageChar> unkeyed;
};

// Moves the characters of `group` that survive the clip and the opacity factors
// to `pending` (with their new alpha); the group is left empty.
void emit_group(std::vector<PageChar>& group, const Clip& clip, double fill_factor, double stroke_factor,
                std::vector<PageChar>& pending);

// Merges the pending characters into runs (same style, same baseline, moving
// forward), hands them to the writer and counts them; `pending` is left empty.
void flush_text(std::vector<PageChar>& pending, write::OfdWriter& w, uint64_t& run_count, uint64_t& char_count);

// The runs `flush_text` would write, without writing them.
std::vector<write::TextRun> text_runs(const std::vector<PageChar>& chars);

// A PDF font name with its hex escapes, encoding and subset tag undone.
std::string clean_font_name(std::string_view raw);
// The OFD family for a PDF font name.
std::string font_family_for(std::string_view raw);
// The OFD family for a PDF font name: the family of the installed face that
// carries the name as its PostScript name, else `font_family_for`.
std::string installed_family_for(std::string_view raw);
// Style wishes from the weight and the font name.
bool weight_is_bold(int weight);
bool font_is_bold(int weight, std::string_view raw);
bool font_is_italic(std::string_view raw);
// The rotation of a character matrix in degrees, in (-180, 180].
double char_angle(double a, double b);

// An image draw, a note (the image is left out) or nothing.
using ImageOutcome = std::variant<std::monostate, write::ImageDraw, std::string>;

// The placement of an image whose unit square the PDF matrix maps to the page.
std::array<double, 6> image_placement(const std::array<double, 6>& m, double page_height_pt);

// Cuts an axis-aligned image to its clip; counts in `unclipped` an image whose
// clip cannot be applied (it is then returned whole).
ImageOutcome crop_image(const write::ImageDraw& d, const ClipRect& clip, uint64_t& unclipped);

// The pixels of a rendered image as RGBA, from either RGBA bytes or grey rows
// (possibly padded); nullopt when the byte count fits neither.
std::optional<std::vector<uint8_t>> image_pixels(const uint8_t* bytes, size_t count, uint32_t w, uint32_t h);

// 8-bit RGBA pixels as a PNG file, or the encoder's cause.
Result<std::string> encode_png(const uint8_t* rgba, uint32_t w, uint32_t h);

// True for JPEG bytes whose frame has four colour components (CMYK or YCCK),
// which many OFD readers draw wrongly: those are carried over as PNG.
bool jpeg_is_four_component(std::string_view bytes);

// Which JPEG streams of a PDF may carry a mask (/SMask or /Mask in their
// dictionary): a JPEG itself has no alpha, so every other JPEG is opaque and
// goes over as stored without being decoded. Read from the file's bytes (a
// stream's dictionary is never inside an object stream): the raw lengths of the
// masked JPEG streams, or `unknown` when a length cannot be told (an indirect
// /Length, an encrypted file, a dictionary too long to find its start).
struct JpegMasks {
    bool unknown = false;
    std::vector<uint64_t> masked_lengths;  // sorted
    // Whether a JPEG stream of `raw_length` raw bytes is surely without a mask.
    bool surely_opaque(uint64_t raw_length) const;
};
JpegMasks jpeg_masks(std::string_view pdf_bytes);

}  // namespace telka_desktop_lib::store::ofd::from_pdf
