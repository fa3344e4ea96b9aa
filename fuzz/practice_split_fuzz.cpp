// Fuzz target: a past bid's text brought into the practice library: the text
// as a .txt / .md file decodes it (any other bytes go in as a reader's text
// would, when they are UTF-8), cut into chapters at its own headings, the
// project kind and the names that belong to the old project, stored in one
// transaction on a real database and read back through the strict reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_store.hpp"
#include "fuzz_support.hpp"
#include "store/kb/text.hpp"
#include "store/practice/practice.hpp"
#include "store/practice/practice_split.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;
namespace practice = tdl::store::practice;
namespace util = tdl::util;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto text = tdl::store::kb::decode_text_bytes(vorla_fuzz::as_text(data, size));
    if (!text.ok()) return 0;
    auto prepared = practice::prepare_import(*text);
    if (!prepared.ok()) {
        VORLA_FUZZ_EXPECT(!prepared.error().empty(), "a text refused without a message");
        return 0;
    }
    for (const auto& ch : prepared->chapters) {
        VORLA_FUZZ_EXPECT(!util::is_blank(ch.title), "a chapter without a title");
        VORLA_FUZZ_EXPECT(util::utf8_valid(ch.title) && util::utf8_valid(ch.text), "a chapter is not UTF-8");
        VORLA_FUZZ_EXPECT(practice::is_category_code(ch.category), "a chapter of no category");
    }
    auto names = practice::parse_string_list(prepared->sensitive);
    VORLA_FUZZ_EXPECT(names.ok(), "the old project's names are not a list");
    auto& s = vorla_fuzz::fuzz_store("practice-data");
    auto doc = practice::save_import(*s.conn, "往期标书", "/tmp/往期标书.txt", std::nullopt, *prepared);
    VORLA_FUZZ_EXPECT(doc.ok(), "a prepared import was not stored");
    VORLA_FUZZ_EXPECT(doc->section_count == static_cast<std::int64_t>(prepared->chapters.size()), "chapters lost");
    auto sections = practice::list_sections(*s.conn, doc->id);
    VORLA_FUZZ_EXPECT(sections.ok() && sections->size() == prepared->chapters.size(), "sections do not read back");
    for (const auto& sec : *sections) VORLA_FUZZ_EXPECT(practice::section_text(*s.conn, sec.id).ok(), "a section text");
    return 0;
}
