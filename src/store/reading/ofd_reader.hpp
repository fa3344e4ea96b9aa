// OFD pages through the reading-engine interface, and the OFD branch of text
// extraction (page text from the drawn text clusters, the layout rebuild from
// their boxes and the ruling lines of path boxes).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "store/reading/engine.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/ofd_page.hpp"

namespace telka_desktop_lib::store::ofd {

// Millimetres to points.
inline constexpr double kPointsPerMm = 72.0 / 25.4;

// The engine for OFD files (pages are drawn by the OFD renderer).
const reading::Engine& engine();

// An engine page over content already drawn.
std::unique_ptr<reading::Page> page_from_content(page::PageContent c);

// The plain text of drawn content: lines by baseline, blanks between distant clusters.
std::string content_text(const page::PageContent& c);

}  // namespace telka_desktop_lib::store::ofd

namespace telka_desktop_lib::store::extract {

Result<ExtractedDoc> read_ofd(const fs::path& path, const Job& job, const layout::LayoutOptions& sw);

}  // namespace telka_desktop_lib::store::extract
