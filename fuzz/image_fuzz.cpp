// Fuzz target: the image decoders. The same bytes go to the OFD page-image
// decoder and its header probe (PNG, JPEG, BMP, GIF, TIFF, JBIG2; full size and
// scaled down) and to the normalisation of pictures entering a bid body (which
// adds WebP, its header probe, the Lanczos scaling and the re-encoding).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/word/image.hpp"

namespace tdl = telka_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = vorla_fuzz::as_text(data, size);
    constexpr uint64_t kPixels = 4'000'000;
    (void)tdl::store::ofd::render::image_info(bytes);
    for (uint32_t want : {0u, 64u}) {
        auto d = tdl::store::ofd::render::decode_image(bytes, kPixels, want, want);
        if (!d.ok()) continue;
        VORLA_FUZZ_EXPECT(uint64_t(d->width) * d->height <= kPixels, "more pixels than the cap");
        VORLA_FUZZ_EXPECT(d->rgba.size() == uint64_t(d->width) * d->height * 4, "pixels and size disagree");
    }
    // Pictures between the cap above and the bid path's own (40 M pixels) are
    // left out of the normalisation: scaling one is seconds of intended work in a
    // release build and half a minute under the sanitizers (a 1.4 KB run-length
    // BMP of 24 x 1,638,416 pixels took 1.0 s and 35 s), which would stop the run
    // on a timeout that is no fault. The decoders above still read them.
    auto probed = tdl::store::word::probe_size(bytes);
    if (probed && uint64_t(probed->width) * probed->height > kPixels) return 0;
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
