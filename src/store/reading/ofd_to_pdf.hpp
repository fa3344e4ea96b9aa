// An OFD file saved as a PDF file: vector pages, text in embedded font
// subsets, the seals of the document's signatures drawn over their pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::to_pdf {

namespace fs = std::filesystem;

struct OfdToPdfReport {
    std::vector<std::string> fonts;    // fonts embedded, in first-use order
    std::vector<std::string> skipped;  // one note per thing not drawn or not embedded
    uint64_t pages = 0;
    uint64_t glyphs = 0;
    uint64_t paths = 0;
    uint64_t images = 0;
    uint64_t seals = 0;
};

// Converts `ofd` into `target`. The target is written only on success; a
// failure leaves an existing file as it was and no temporary file behind.
Result<OfdToPdfReport> ofd_to_pdf(const fs::path& ofd, const fs::path& target);

// The note on characters that no font could draw: the occurrence count and the
// first 12 characters (private-use ones as U+XXXX).
std::string missing_chars_note(uint64_t count, const std::vector<char32_t>& chars);

}  // namespace telka_desktop_lib::store::ofd::to_pdf
