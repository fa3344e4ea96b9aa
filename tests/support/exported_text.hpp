// The text of a bid as it left the product, read the way a buyer reads it:
// a .docx's paragraphs from word/document.xml, a PDF's lines from pdftotext,
// and what a filled bid must never show there.
//
//   auto paras = vorla_test::docx_paragraphs(docx);     // text, in_table
//   auto lines = vorla_test::pdf_lines(pdf);            // pdftotext; layout: rows on one line
//   auto f = vorla_test::inspect_export(lines, values, "张三", false);
//   f.marks, f.underscores, f.agent, f.twice, f.others
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorla_test {

struct ExportParagraph {
    std::string text;
    bool in_table = false;  // a paragraph of a table's cell
};

// The paragraphs of word/document.xml: the text of each w:p's runs (a tab as "\t"); empty when unzip fails.
std::vector<ExportParagraph> docx_paragraphs(const std::filesystem::path& docx);

// pdftotext's lines of a PDF; with `layout`, a table's row stands on one line. Empty when pdftotext fails.
std::vector<std::string> pdf_lines(const std::filesystem::path& pdf, bool layout = false);

// What is wrong in an exported text; each finding quotes its place.
struct ExportFindings {
    std::vector<std::string> marks;        // a heading level's mark ("# ", "### ") left in the text
    std::vector<std::string> underscores;  // a run of underscores beside a value the bid filled in
    std::vector<std::string> agent;        // the legal representative named where the agent stands
    std::vector<std::string> twice;        // a value written twice side by side ("编号：X　　X")
    std::vector<std::string> others;       // a bidder's value where the words ask about related parties
    std::size_t count() const { return marks.size() + underscores.size() + agent.size() + twice.size() + others.size(); }
};
// `lines` are a .docx's paragraphs (`paragraphs`) or a PDF's lines.
ExportFindings inspect_export(const std::vector<std::string>& lines, const std::vector<std::string>& values,
                              const std::string& legal, bool paragraphs);

}  // namespace vorla_test
