// BMP and GIF files from memory, decoded here instead of by stb_image, whose
// BMP and GIF readers have public reports of endless loops and reads outside
// their buffers on damaged files, and which takes nine bytes a pixel for a GIF
// before the caller can weigh it: every size is checked against the caller's pixel cap
// before anything is allocated, every read is bounds-checked, and the work is
// linear in the input and the capped pixel count. Used by the OFD page pictures
// and the pictures entering a bid body.
//
// BMP: the Windows and OS/2 headers; 1, 4 and 8 bits with a palette (plain or
// run-length coded), 16, 24 and 32 bits (plain or with bit masks); bottom-up and
// top-down rows. GIF: the first image, drawn onto the logical screen (what it
// leaves uncovered, and its transparent colour, stay transparent).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::picture {

bool looks_bmp(std::string_view bytes);
bool looks_gif(std::string_view bytes);

struct PictureSize {
    uint32_t width = 0, height = 0;
};
// The size the header gives, without decoding (none when the header is unreadable).
std::optional<PictureSize> bmp_size(std::string_view bytes);
std::optional<PictureSize> gif_size(std::string_view bytes);

struct RgbaPixels {
    std::vector<uint8_t> rgba;  // rows top to bottom, four bytes a pixel, not premultiplied
    uint32_t width = 0, height = 0;
    bool alpha = false;  // some pixel is not fully opaque
};

// Some pixel of RGBA pixels is not fully opaque.
bool rgba_has_alpha(const std::vector<uint8_t>& rgba);

// Fail with a short cause; more than `max_pixels` pixels fails with
// "图片尺寸超出上限" before any pixel is allocated.
Result<RgbaPixels> decode_bmp(std::string_view bytes, uint64_t max_pixels);
Result<RgbaPixels> decode_gif(std::string_view bytes, uint64_t max_pixels);

}  // namespace telka_desktop_lib::store::picture
