// TIFF files from memory through libtiff: the one TIFF decoder, for the OFD page
// pictures and the pictures entering a bid body. libtiff's messages stay with
// the handle (nothing process-wide is changed), its own allocations are capped,
// and the size is weighed against the caller's pixel cap before the picture is
// allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "store/reading/bmp_gif_decode.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::picture {

bool looks_tiff(std::string_view bytes);
// The first directory's size; none when libtiff cannot read the header.
std::optional<PictureSize> tiff_size(std::string_view bytes);
// The first directory as RGBA; `alpha` when it has extra samples and some pixel
// is not opaque. More than `max_pixels` pixels fails with "图片尺寸超出上限".
Result<RgbaPixels> decode_tiff(std::string_view bytes, uint64_t max_pixels);

}  // namespace telka_desktop_lib::store::picture
