// Prepared pictures kept between exports. A picture's normalised form depends
// on its bytes alone, so it is filed under the SHA-256 of those bytes and read
// back instead of being decoded, scaled and encoded again. Every entry carries
// the digest of its own payload and is checked before use; anything that does
// not check out is removed and the picture prepared afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "store/word/image.hpp"

namespace telka_desktop_lib::store::word {

class PictureCache {
public:
    // `dir` is made on first use (owner-only); the oldest entries go once the
    // files together pass `max_bytes`.
    explicit PictureCache(std::filesystem::path dir, std::uint64_t max_bytes = 256ull << 20);

    std::optional<NormalizedImage> find(std::string_view source) const;
    void put(std::string_view source, const NormalizedImage& img) const;
    // Removes the oldest entries until the folder is within its size.
    void trim() const;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path entry_path(std::string_view source) const;
    std::filesystem::path dir_;
    std::uint64_t max_bytes_;
};

// The cache the exports use; none until start-up names the data folder.
void set_picture_cache(std::shared_ptr<const PictureCache> cache);
std::shared_ptr<const PictureCache> picture_cache();

// normalize_image through `cache` when there is one: a hit answers the stored
// form, a miss normalises and files the result.
Result<NormalizedImage> normalize_image_cached(std::string_view bytes, const PictureCache* cache);

}  // namespace telka_desktop_lib::store::word
