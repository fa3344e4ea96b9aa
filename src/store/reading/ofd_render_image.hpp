// Image bytes of an OFD package decoded to pixels for drawing: PNG, JPEG, BMP,
// GIF, TIFF and JBIG2 files, recognised by their content, under a pixel cap checked before
// any pixel is decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::render {

struct DecodedImage {
    std::vector<uint8_t> rgba;  // rows top to bottom, four bytes per pixel, not premultiplied
    uint32_t width = 0;
    uint32_t height = 0;
};

// What the header of PNG, JPEG, BMP or GIF bytes says, without decoding:
// the size in pixels, and for a JPEG its colour components (4: CMYK or YCCK).
struct ImageInfo {
    uint32_t width = 0, height = 0;
    int components = 0;
    bool jpeg = false;
};
std::optional<ImageInfo> image_info(std::string_view bytes);

// Fails (with a short cause) on unknown or damaged bytes and on an image of more
// than `max_pixels` pixels. A JPEG may come out smaller, by a power of two, when
// it would still cover `want_w` × `want_h` pixels (0: full size).
Result<DecodedImage> decode_image(std::string_view bytes, uint64_t max_pixels, uint32_t want_w = 0,
                                  uint32_t want_h = 0);

}  // namespace telka_desktop_lib::store::ofd::render
