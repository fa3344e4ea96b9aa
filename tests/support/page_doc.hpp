// An extracted document of the given page texts, numbered from 1, as the
// readers hand it to the rule layer: for tests of the rules over lines
// written the way tenders write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/reading/extracted_doc.hpp"
#include "util/utf8.hpp"

namespace vorla_test {

inline telka_desktop_lib::store::extract::ExtractedDoc page_doc(const std::vector<std::string>& pages,
                                                                const std::string& kind = "pdf") {
    telka_desktop_lib::store::extract::ExtractedDoc d;
    d.kind = kind;
    std::uint32_t n = 1;
    for (const auto& p : pages) {
        d.pages.push_back({n++, p, telka_desktop_lib::util::utf8_length(p)});
        d.char_count += telka_desktop_lib::util::utf8_length(p);
    }
    d.page_count = static_cast<std::uint32_t>(pages.size());
    return d;
}

// True when `quote` stands word for word on page `page` of the document (an empty quote, or no page, never does):
// a stored fact's or item's quote as the rule layer must keep it.
inline bool quote_on_page(const telka_desktop_lib::store::extract::ExtractedDoc& doc, std::optional<std::uint32_t> page,
                          const std::string& quote) {
    if (quote.empty()) return false;
    for (const auto& pg : doc.pages)
        if (pg.page == page && pg.text.find(quote) != std::string::npos) return true;
    return false;
}

}  // namespace vorla_test
