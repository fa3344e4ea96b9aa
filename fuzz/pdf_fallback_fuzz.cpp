// Fuzz target: the fall-back PDF reader (document loading, page tree, fonts,
// ToUnicode maps, the content walk with its nested forms) over arbitrary bytes.
// Seeds in fuzz/corpus/pdf_fallback/ (a form bomb, hostile widths, plain text).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "store/reading/pdf_fallback.hpp"

namespace fb = telka_desktop_lib::store::pdf_fallback;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto rd = fb::Reader::from_bytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.pdf");
    if (!rd.ok()) return 0;
    auto& r = *rd.value();
    // Budgets far below the shipped ones keep every input quick; the deadline is a backstop.
    fb::Limits limits;
    limits.page_ops = 200000;
    limits.page_forms = 2000;
    limits.doc_ops = 1000000;
    limits.doc_forms = 10000;
    r.set_limits(limits);
    r.watch(nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(5));
    uint64_t n = r.page_count();
    for (uint64_t i = 0; i < n && i < 64; ++i) {
        (void)r.page_size(i);
        auto p = r.read_page(i, (i & 1) == 0);
        (void)p;
    }
    return 0;
}
