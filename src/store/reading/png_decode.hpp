// PNG files from memory through libpng: the one PNG decoder of the program, for
// the OFD page pictures (four 8-bit channels) and the pictures entering a bid body
// (channels and bit depth kept). Sizes are checked against the caller's caps after
// the header and before any pixel is allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::picture {

// The eight signature bytes of a PNG file.
bool looks_png(std::string_view bytes);

// What the header (IHDR) says, without decoding: the size and the channels of
// the colour type (1 grey, 2 grey and alpha, 3 colour or palette, 4 colour and
// alpha; a later transparency chunk, which adds alpha, is not looked for). The
// sides as written: zero and sides beyond libpng's limits are the caller's to refuse.
struct PngHeader {
    uint32_t width = 0, height = 0;
    int channels = 0;
    int depth = 0;  // bits per sample as stored (1, 2, 4, 8 or 16)
};
std::optional<PngHeader> png_header(std::string_view bytes);

struct PngPixels {
    std::vector<uint8_t> px8;    // depth 8: rows top to bottom, `channels` bytes a pixel
    std::vector<uint16_t> px16;  // depth 16: the same in host byte order
    uint32_t width = 0, height = 0;
    int channels = 0;
    int depth = 8;
};

struct PngRequest {
    uint64_t max_pixels = 0;  // more pixels than this fail ("图片尺寸超出上限")
    uint64_t max_bytes = 0;   // decoded samples over this fail ("解码所需内存超过 …")
    // True: always four 8-bit channels (RGBA, not premultiplied). False: the
    // file's channels, 8 or 16 bits (palettes and 1-, 2-, 4-bit grey widened to 8).
    bool rgba8 = true;
};

// Fails with a short cause (libpng's own message for damaged data).
Result<PngPixels> decode_png(std::string_view bytes, const PngRequest& req);

}  // namespace telka_desktop_lib::store::picture
