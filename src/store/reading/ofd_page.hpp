// One OFD page drawn into what stands on it, in page millimetres (origin at the
// top left of the page area, y downwards): text clusters with position, size and
// advance, the boxes of vector paths, and image placements. Also the text codes
// of a TextObject as character clusters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/reading/ofd_document.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::page {

struct TextCodeEntry {
    std::string text;
    double x = 0, y = 0;
    double advance = 0;
    std::optional<uint16_t> glyph;
};

struct TextRun {
    std::string text;
    double x = 0, y = 0, size = 0, advance = 0;
};

struct PathBox {
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    uint32_t segments = 0;
};

struct ImagePlacement {
    std::string resource_id;
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

struct PageContent {
    std::vector<TextRun> texts;
    std::vector<PathBox> paths;
    std::vector<ImagePlacement> images;
    double width = 0, height = 0;
};

// (a, b, c, d, e, f): (x, y) -> (a·x + c·y + e, b·x + d·y + f).
using Matrix = std::array<double, 6>;
inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};
// `m` applied first, then `n`.
Matrix then(const Matrix& m, const Matrix& n);
std::pair<double, double> apply(const Matrix& m, double x, double y);

std::vector<TextCodeEntry> parse_text_object(const pkg::XmlElement& text_object);
// (object matrix, boundary matrix) of a graphic object under parent matrix `q`.
std::pair<Matrix, Matrix> object_matrix(const pkg::XmlElement& object, const Matrix& q);
Result<PageContent> load_page(doc::OfdDoc& d, const doc::OfdPage& page);

// The font size of a text object: its Size attribute, else 3.5.
double text_size(const pkg::XmlElement& text_object);

// The Layer elements of a page's or template's content in drawing order:
// background, then body (custom layers count as body), then foreground.
std::vector<const pkg::XmlElement*> layers_in_order(const pkg::XmlElement& root);

}  // namespace telka_desktop_lib::store::ofd::page
