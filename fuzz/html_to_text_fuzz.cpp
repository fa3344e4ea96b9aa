// Fuzz target: HTML to plain text. Valid UTF-8 in gives valid UTF-8 out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "misc/html_to_text.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view html(reinterpret_cast<const char*>(data), size);
    std::string text = telka_desktop_lib::misc::html_to_text(html);
    if (telka_desktop_lib::util::utf8_valid(html))
        VORLA_FUZZ_EXPECT(telka_desktop_lib::util::utf8_valid(text), "text out is not UTF-8");
    return 0;
}
