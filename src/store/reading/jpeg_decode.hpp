// JPEG files from memory through libjpeg-turbo (baseline, progressive,
// arithmetic, grey, colour, CMYK and YCCK): the one JPEG decoder, for the OFD
// page pictures (RGBA, shrunk while decoding where a smaller picture does) and
// the pictures entering a bid body (grey or RGB). A JPEG libjpeg refuses ends
// with its message; it is never handed to another decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::picture {

bool looks_jpeg(std::string_view bytes);

struct JpegRequest {
    uint64_t max_pixels = 0;  // of the file's own size; more fails ("图片尺寸超出上限")
    uint64_t max_bytes = 0;   // the pixels out and libjpeg's own memory, each
    // The picture is shrunk while decoding (by 2, 4 or 8) as far as it still
    // covers want_w × want_h (0 × 0: full size).
    uint32_t want_w = 0, want_h = 0;
    bool rgba = true;  // false: one channel for grey files, three for the rest
};

struct JpegPixels {
    std::vector<uint8_t> px;  // rows top to bottom
    uint32_t width = 0, height = 0;
    int channels = 0;
};

// Fails with libjpeg's message for damaged data.
Result<JpegPixels> decode_jpeg(std::string_view bytes, const JpegRequest& req);

// The size libjpeg reads from the header; fails with its message.
struct JpegSize {
    uint32_t width = 0, height = 0;
};
Result<JpegSize> jpeg_size(std::string_view bytes);

}  // namespace telka_desktop_lib::store::picture
