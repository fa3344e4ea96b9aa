// A Chinese tender document written by LibreOffice (fonts-noto-cjk): a running
// header, a page-number footer on every page, and a ruled table on page 2.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorla_test {

// Converts the document into `dir`/tender.pdf with soffice; answers the PDF path,
// or an empty path when LibreOffice is not installed or the conversion failed.
std::filesystem::path make_libreoffice_tender(const std::filesystem::path& dir);

// Page texts of `pdftotext -raw` (form feeds split pages).
std::vector<std::string> pdftotext_raw_pages(const std::filesystem::path& pdf);

// The text without white space, for comparisons that ignore line breaking.
std::string no_ws(const std::string& s);

// `pdftotext -layout` of the whole file with every run of blanks made one blank: its columns apart, its
// spacing within a line as it reads it.
std::string pdftotext_layout_text(const std::filesystem::path& pdf);

// Places in a text where one blank parts two digits ("4000 00") and two CJK ideographs ("本项 目").
struct BlankSplits {
    std::size_t digits = 0, cjk = 0;
};
BlankSplits blank_splits(const std::string& text);

}  // namespace vorla_test
