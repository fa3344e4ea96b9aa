// Filling the contents fields of an exported .docx with the local office
// suite: LibreOffice updates every index through a Python-UNO step, and the
// refreshed copy replaces the export only when it passes the package check
// and still holds the export's texts, header and footer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pdfconv {

struct TocRefresh {
    std::string converter;
    std::int64_t tocUpdated = 0;
    std::int64_t wordPages = 0;
    std::uint64_t elapsedMs = 0;
};

Result<TocRefresh> refresh_toc(const std::filesystem::path& docx);

// A fontconfig file that maps the Chinese Windows families to the installed
// faces of the shared alias table, for every LibreOffice run.
std::string alias_fontconfig();

}  // namespace telka_desktop_lib::store::pdfconv
