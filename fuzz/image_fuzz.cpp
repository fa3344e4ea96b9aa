// Fuzz target: the image decoders. The same bytes go to the OFD page-image
// decoder (PNG, JPEG, BMP, GIF, TIFF, JBIG2; full size and scaled down) and to
// the normalisation of pictures entering a bid body (which adds WebP, the
// header probe, the Lanczos scaling and the re-encoding).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/word/image.hpp"

namespace tdl = telka_desktop_lib;

namespace {

// VORLA_FUZZ_IMAGE_NO_OFD_JPEG=1 keeps JPEG bytes away from the OFD decoder, whose
// fall-back for JPEGs libjpeg refuses (stb_image) breaks at once on damaged Huffman
// tables; until that is closed it would stop every run before the other decoders
// are reached. The bid-picture path (libjpeg only) still gets them.
bool skip_ofd_jpeg(std::string_view bytes) {
    static const bool skip = [] {
        const char* v = std::getenv("VORLA_FUZZ_IMAGE_NO_OFD_JPEG");
        return v && std::string_view(v) == "1";
    }();
    return skip && bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = vorla_fuzz::as_text(data, size);
    constexpr uint64_t kPixels = 4'000'000;
    for (uint32_t want : {0u, 64u}) {
        if (skip_ofd_jpeg(bytes)) break;
        auto d = tdl::store::ofd::render::decode_image(bytes, kPixels, want, want);
        if (!d.ok()) continue;
        VORLA_FUZZ_EXPECT(uint64_t(d->width) * d->height <= kPixels, "more pixels than the cap");
        VORLA_FUZZ_EXPECT(d->rgba.size() == uint64_t(d->width) * d->height * 4, "pixels and size disagree");
    }
    (void)tdl::store::word::probe_size(bytes);
    auto n = tdl::store::word::normalize_image(bytes);
    if (n.ok()) {
        VORLA_FUZZ_EXPECT(n->width <= tdl::store::word::kMaxSide && n->height <= tdl::store::word::kMaxSide,
                          "a picture left above the side cap");
        VORLA_FUZZ_EXPECT(!n->bytes.empty(), "a normalised picture without bytes");
    } else {
        VORLA_FUZZ_EXPECT(!n.error().empty(), "a picture refused without a message");
    }
    return 0;
}
