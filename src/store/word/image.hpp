// Image normalisation for every picture that enters a bid body: recognise
// PNG, JPEG, GIF, BMP, TIFF or WebP by content, refuse oversized input before
// decoding, scale the longer side down to 1754 pixels with a Lanczos-3 filter
// and encode as JPEG (no alpha channel, quality 82) or PNG (with one, keeping
// 8 or 16 bits per channel).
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
// What one decode may allocate for its pixels.
inline constexpr std::uint64_t kDecodeMemoryCap = 512ull * 1024 * 1024;

Result<NormalizedImage> normalize_image(std::string_view bytes);
// Opaque RGBA pixels (a rendered page; alpha ignored) normalised as a decoded
// picture of them would be, without a round trip through an encoder.
Result<NormalizedImage> normalize_opaque_pixels(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);
// Checks the file's size before reading any of it.
Result<NormalizedImage> load_image_file(const std::filesystem::path& path);

// Pixel size from the header alone; none when the format is unknown or the
// header unreadable.
struct ImageSize {
    std::uint32_t width = 0, height = 0;
};
std::optional<ImageSize> probe_size(std::string_view bytes);

// The target size for a longer side above the cap: each side scaled by
// 1754 / longer in single precision, halves away from zero, at least 1.
ImageSize scaled_size(std::uint32_t width, std::uint32_t height);

// Lanczos-3 resampling of interleaved pixels (channels 1..4). With 2 or 4
// channels the last is alpha and colour is weighted by it, so transparent
// pixels do not bleed into their neighbours.
std::vector<std::uint8_t> resample_lanczos3(const std::uint8_t* src, std::uint32_t w, std::uint32_t h, int channels,
                                            std::uint32_t nw, std::uint32_t nh);
std::vector<std::uint16_t> resample_lanczos3_16(const std::uint16_t* src, std::uint32_t w, std::uint32_t h,
                                                int channels, std::uint32_t nw, std::uint32_t nh);

}  // namespace telka_desktop_lib::store::word
