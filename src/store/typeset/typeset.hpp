// The built-in typesetter's entry point: a .docx in, an OFD file out, laid
// out page by page without an office program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/ofd/fontembed.hpp"
#include "store/typeset/model.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::typeset {

struct TypesetReport {
    std::vector<std::string> notes;                   // the reader's notes, unchanged
    std::vector<ofd::fontembed::FontOutcome> unembedded;  // fonts the OFD writer could not embed
    std::uint64_t pages = 0;
    std::uint64_t passes = 0;
    std::uint64_t missing_glyphs = 0;
    bool watermark_undrawn = false;  // a watermark was asked for and no face could draw it
};

// Reads `docx`, lays it out and writes the pages as an OFD file at `out_ofd`.
// Errors are the reader's or the writer's message.
Result<TypesetReport> typeset_docx(std::string_view docx, const std::filesystem::path& out_ofd);

// The user's notes of a typesetting run, in this order: the characters no font
// could show, the reader's notes of what it only approximated (as they stand),
// then the fonts that could not be embedded.
std::vector<std::string> typeset_notes(const TypesetReport& report);

struct TsHeadingRef {
    std::string text;
    std::string font;
    uint32_t page = 0;
    uint8_t level = 0;
};

// The contents entries for the headings of a layout pass.
std::vector<docx_in::DocParagraph> toc_paragraphs(const std::vector<TsHeadingRef>& headings, uint8_t from_level,
                                                  uint8_t to_level, const docx_in::RunProps& base,
                                                  uint32_t page_number_start);

namespace font {
class TsFonts;
}
// As typeset_docx with a given font registry (tests pass one over their own
// font folder); also fills the final pages' line positions when `dump` is set.
struct LineDump {
    uint32_t page = 0;
    double x = 0, y = 0;
    std::string text;
};
Result<TypesetReport> typeset_with(std::string_view docx, const std::filesystem::path& out_ofd, font::TsFonts& fonts,
                                   std::vector<LineDump>* dump = nullptr);

}  // namespace telka_desktop_lib::store::typeset
