// PDFs painted in shares of one document joined into one file that keeps a
// single copy of each embedded font subset.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::render {

// Receives the joined file's bytes in order; false stops the write.
using JoinSink = bool (*)(void* closure, const unsigned char* data, size_t size);

// Joins `parts` in order. Each part's first page sets every glyph of the whole
// document, so its resources name every font the part uses; those first pages
// are left out of the result, and every page uses the fonts of the first part.
// Refused when a part's fonts differ from the first part's (in name, subset,
// widths or text mapping) or a page names a font the first part lacks.
Status join_chunk_pdfs(const std::vector<std::string_view>& parts, JoinSink sink, void* closure);

}  // namespace telka_desktop_lib::store::ofd::render
