// The built-in typesetter's entry point: a .docx in, an OFD file out, laid
// out page by page without an office program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/ofd/fontembed.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::typeset {

struct TypesetReport {
    std::vector<std::string> notes;                   // the reader's notes, unchanged
    std::vector<ofd::fontembed::FontOutcome> unembedded;  // fonts the OFD writer could not embed
    std::uint64_t pages = 0;
    std::uint64_t passes = 0;
    std::uint64_t missing_glyphs = 0;
};

// Reads `docx`, lays it out and writes the pages as an OFD file at `out_ofd`.
// Errors are the reader's or the writer's message.
Result<TypesetReport> typeset_docx(std::string_view docx, const std::filesystem::path& out_ofd);

}  // namespace telka_desktop_lib::store::typeset
