// Fuzz target: the bid body helpers that read outside HTML and JSON: the
// sanitiser (only allowed tags out, valid UTF-8 stays valid), the src scan
// (ordered ranges inside the text), the chapter split (rejoins byte for byte)
// and the outline-node reader (an answer or a message, never a crash).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/bid/asset.hpp"
#include "store/bid/gen.hpp"
#include "store/bid/outline.hpp"
#include "store/bid/snapshot.hpp"
#include "util/utf8.hpp"

namespace lib = telka_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string clean = lib::store::gen::sanitize_html(in);
    if (lib::util::utf8_valid(in)) VORLA_FUZZ_EXPECT(lib::util::utf8_valid(clean), "sanitised text is not UTF-8");
    static const char* const kAllowed[] = {"p",  "br", "b",  "i",  "u",  "s",     "em",    "strong",
                                           "h1", "h2", "h3", "h4", "h5", "ul",    "ol",    "li",
                                           "table", "thead", "tbody", "tr", "td", "th"};
    for (size_t p = clean.find('<'); p != std::string::npos; p = clean.find('<', p + 1)) {
        auto tag = lib::store::gen::parse_tag(clean, p);
        if (!tag) continue;
        bool ok = false;
        for (const char* a : kAllowed) ok = ok || tag->name == a;
        VORLA_FUZZ_EXPECT(ok, "a tag outside the allowed set survived");
    }
    size_t last = 0;
    for (auto [b, e] : lib::store::asset::img_src_spans(in)) {
        VORLA_FUZZ_EXPECT(b >= last && b <= e && e <= in.size(), "src range out of order");
        last = e;
    }
    std::string joined;
    for (const auto& c : lib::store::snapshot::split_chapters(in)) joined += c.html;
    VORLA_FUZZ_EXPECT(joined == in, "chapters do not rejoin");
    auto nodes = lib::store::longgen::read_outline_nodes(in);
    if (nodes.ok()) {
        auto again = lib::store::longgen::read_outline_nodes(lib::store::longgen::write_outline_nodes(*nodes));
        VORLA_FUZZ_EXPECT(again.ok(), "written outline does not read back");
    }
    return 0;
}
