// Image normalisation for inserted and pasted pictures: decode PNG, JPEG, GIF,
// BMP or TIFF, scale the longer side down to 1754 pixels with a Lanczos-3
// filter, and encode as JPEG (no alpha channel) or PNG (with one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::word {

struct NormalizedImage {
    std::string bytes;
    std::string mime;  // "image/jpeg" or "image/png"
    std::uint32_t width = 0, height = 0;
};

inline constexpr std::size_t kMaxImageBytes = 16u * 1024 * 1024;
inline constexpr std::uint64_t kMaxPixels = 40'000'000;
inline constexpr std::uint32_t kMaxSide = 1754;

Result<NormalizedImage> normalize_image(std::string_view bytes);
Result<NormalizedImage> load_image_file(const std::filesystem::path& path);

// Pixel size from the header alone; none when the format is unknown or the
// header unreadable.
struct ImageSize {
    std::uint32_t width = 0, height = 0;
};
std::optional<ImageSize> probe_size(std::string_view bytes);

// Lanczos-3 resampling of interleaved 8-bit pixels (channels 1..4). With 4
// channels the colour is weighted by alpha so transparent pixels do not bleed.
std::vector<std::uint8_t> resample_lanczos3(const std::uint8_t* src, std::uint32_t w, std::uint32_t h, int channels,
                                            std::uint32_t nw, std::uint32_t nh);

}  // namespace telka_desktop_lib::store::word
