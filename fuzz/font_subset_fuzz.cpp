// Fuzz target: installed-font handling over any bytes taken as a font file:
// the face index reader (collections, names, style bits) and TrueType
// subsetting that keeps glyph ids (cmap, glyf/loca, composite glyphs), whose
// output must read back as a face.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_support.hpp"
#include "store/ofd/fontembed.hpp"

namespace fe = telka_desktop_lib::store::ofd::fontembed;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto path = vorla_fuzz::input_file("fuzz-font.ttf", data, size);
    if (path.empty()) return 0;
    auto faces = fe::read_font_faces(path);
    // Characters a bid asks for, plus a few taken from the input's last bytes.
    std::set<char32_t> chars = {U' ', U'0', U'A', U'a', U'z', U'。', U'标', U'书', U'中', U'𠀀'};
    for (size_t i = size > 8 ? size - 8 : 0; i + 1 < size; i += 2) chars.insert(char32_t(data[i]) << 8 | data[i + 1]);
    for (uint32_t face = 0; face < 2; ++face) {
        auto sub = fe::subset_truetype(vorla_fuzz::as_text(data, size), face, chars);
        if (!sub.ok()) {
            VORLA_FUZZ_EXPECT(!sub.error().empty(), "a font refused without a message");
            continue;
        }
        auto out = vorla_fuzz::input_file("fuzz-subset.ttf", reinterpret_cast<const uint8_t*>(sub->bytes.data()),
                                          sub->bytes.size());
        if (!out.empty()) (void)fe::read_font_faces(out);
    }
    (void)faces;
    return 0;
}
