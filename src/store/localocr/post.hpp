// The pure steps around the two recognition models: input sizes and the
// resampling rule, boxes from the detection map, their reading order, greedy
// CTC decoding, the dictionary, and text built from recognised boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::localocr {

// One recognised text box; x2/y2 inclusive.
struct OcrItem {
    std::string text;
    float score = 0;
    uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// 8-bit RGB, rows top to bottom, no padding.
struct RgbImage {
    std::vector<uint8_t> rgb;
    uint32_t width = 0;
    uint32_t height = 0;
};

}  // namespace telka_desktop_lib::store::localocr

namespace telka_desktop_lib::store::localocr::post {

struct Box {
    uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Box&) const = default;
};

struct Size {
    uint32_t width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

// The detection input size: the longer side at most 1800, multiples of 32.
Size detection_size(uint32_t w, uint32_t h);
// The recognition input width for a crop, 8..3200 (the height is 48).
uint32_t recognition_width(uint32_t crop_w, uint32_t crop_h);

// Separable triangle-kernel resize (rows first, then columns).
RgbImage resize(const RgbImage& img, uint32_t w, uint32_t h);
// The region [x, x+w) × [y, y+h) of the image (clipped by the caller).
RgbImage crop(const RgbImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// Planar [1,3,h,w] float tensors of the two models.
std::vector<float> detection_tensor(const RgbImage& img);
std::vector<float> recognition_tensor(const RgbImage& img);

// Boxes from a probability map of hm × wm values (row by row) over a W × H image.
std::vector<Box> detection_boxes(const float* map, size_t count, uint32_t hm, uint32_t wm, uint32_t W, uint32_t H);
// Reading order: rows by vertical centre, left to right within a row.
std::vector<Box> reading_order(std::vector<Box> boxes);

struct Decoded {
    std::string text;  // not trimmed
    float score = 0;
};
// Greedy CTC over steps × classes values; class 0 is the blank.
Decoded ctc_decode(const float* data, size_t steps, size_t classes, const std::vector<std::string>& dict);

// Dictionary entries from the file text, plus the trailing " " entry.
std::vector<std::string> parse_dictionary(std::string_view text);

// Lines rebuilt from the boxes' geometry.
std::string assemble_lines(const std::vector<OcrItem>& items);
// The texts one per line, in the given order.
std::string join_items(const std::vector<OcrItem>& items);

// Both list forms of a shape, "[1, 1, 640]".
std::string shape_text(const std::vector<int64_t>& shape);

}  // namespace telka_desktop_lib::store::localocr::post
