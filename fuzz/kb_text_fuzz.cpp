// Fuzz target: knowledge text files (.txt / .md) as they come in: the bytes
// decoded by their first bytes (BOM-marked UTF-8 / UTF-16, else UTF-8, else
// the GBK guess), then cut into chunks with heading paths, at the import's
// sizes and at small ones. A decoded text is valid UTF-8 (a valid UTF-8 file
// stays as it is), and every chunk is a non-empty UTF-8 text no longer than a
// chunk, a long line and the overlap.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/kb/text.hpp"
#include "util/utf8.hpp"

namespace kb = telka_desktop_lib::store::kb;
namespace util = telka_desktop_lib::util;

namespace {

void chunks_ok(std::string_view text, size_t chunk, size_t overlap) {
    for (const auto& c : kb::chunk_text(text, chunk, overlap)) {
        VORLA_FUZZ_EXPECT(!c.content.empty(), "an empty chunk");
        VORLA_FUZZ_EXPECT(util::utf8_valid(c.content), "a chunk is not UTF-8");
        VORLA_FUZZ_EXPECT(util::utf8_valid(c.section_path), "a section path is not UTF-8");
        VORLA_FUZZ_EXPECT(util::utf8_length(c.content) <= 2 * chunk + overlap + 1, "a chunk longer than its bound");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in = vorla_fuzz::as_text(data, size);
    auto text = kb::decode_text_bytes(in);
    if (!text.ok()) {
        VORLA_FUZZ_EXPECT(!text.error().empty(), "a text file refused without a message");
        return 0;
    }
    VORLA_FUZZ_EXPECT(util::utf8_valid(*text), "a decoded text is not UTF-8");
    if (util::utf8_valid(in) && !in.starts_with("\xEF\xBB\xBF")) VORLA_FUZZ_EXPECT(*text == in, "UTF-8 text changed");
    chunks_ok(*text, kb::kChunkSize, kb::kChunkOverlap);
    chunks_ok(*text, 16, 5);
    // The file road reads the same bytes through its cap.
    auto path = vorla_fuzz::input_file("fuzz.md", data, size);
    if (!path.empty()) {
        VORLA_FUZZ_EXPECT(kb::is_text_file(path), "a .md file is not a text file");
        auto again = kb::read_text_file(path);
        VORLA_FUZZ_EXPECT(again.ok() && *again == *text, "the file road reads another text");
    }
    return 0;
}
