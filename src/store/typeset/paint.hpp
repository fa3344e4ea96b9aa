// Page painting: the pages of the final layout pass drawn into an OFD file,
// with watermark, header, footer, text runs, dot leaders, images, page-number
// fields, table shading and borders, links and the outline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/ofd/write.hpp"
#include "store/typeset/paginate.hpp"

namespace telka_desktop_lib::store::typeset {

struct PaintOutcome {
    ofd::write::OfdWriteReport report;
    uint64_t missing_glyphs = 0;
    bool watermark_undrawn = false;  // a watermark was asked for and could not be drawn
};

std::vector<ofd::write::OutlineEntry> build_outline(const std::vector<paginate::TsHeading>& headings, size_t& pos,
                                                    uint8_t level, uint32_t depth = 0);

// Only web and mail addresses become link regions.
bool linkable_target(std::string_view link);

Result<PaintOutcome> paint_document(const docx_in::DocModel& m, const std::vector<paginate::TsPage>& pages,
                                    const std::vector<paginate::TsHeading>& headings, font::TsFonts& fonts,
                                    const std::filesystem::path& out);

}  // namespace telka_desktop_lib::store::typeset
