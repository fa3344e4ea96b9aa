// Small tenders in the shapes buyers write, made by LibreOffice: each case is a
// list of paragraphs (a heading level for Word heading paragraphs, a page break
// before some, ruled tables) written as flat OpenDocument text and converted, all cases in one
// soffice run per format, to .docx and PDF. The readers then read them as they
// read a buyer's file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/reading/extracted_doc.hpp"

namespace vorla_test {

// Marks in a paragraph's text where an underlined run begins and ends ("我方愿以\x1f          \x1f元"): a blank
// drawn as underlined spaces.
inline constexpr char kUnderline = '\x1f';

struct FixturePara {
    std::string text;
    int heading = 0;          // outline level 1..6 (a Word heading paragraph), 0 for body text
    bool page_break = false;  // starts a new page
    std::vector<std::vector<std::string>> table;  // when given: a ruled table of these rows (`text` unused); "\n" parts a cell's paragraphs
    bool bold = false;        // a body paragraph in bold (a form's name written bold instead of as a heading)
    int header_rows = 0;      // the table's first rows that name its columns, repeated on every page it runs onto
};

struct FixtureCase {
    std::string name;  // file stem: letters, digits, '-'
    std::vector<FixturePara> paras;
    std::string header;  // a running header on every page, "" for none
    bool page_numbers = false;  // a footer with the page's number on every page
};

struct FixtureFiles {
    std::filesystem::path docx, pdf;  // empty when the conversion failed
};

// Writes every case into `dir` and converts them; one entry per case, in order.
// Without soffice every path is empty.
std::vector<FixtureFiles> make_fixture_tenders(const std::vector<FixtureCase>& cases, const std::filesystem::path& dir);

// The same, each file then read by the product's readers: `each(case index, "docx" or "pdf", document)`.
// "" when every case was written and read, else what failed first (LibreOffice missing, a reading's error).
std::string read_fixture_tenders(
    const std::vector<FixtureCase>& cases, const std::filesystem::path& dir,
    const std::function<void(std::size_t, const std::string&, const telka_desktop_lib::store::extract::ExtractedDoc&)>& each);

}  // namespace vorla_test
