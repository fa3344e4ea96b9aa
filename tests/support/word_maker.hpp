// Word packages and drawings for the reading tests: ZIP packages written with
// libzip, documents converted by LibreOffice and pandoc.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vorla_test {

namespace fs = std::filesystem;

// Writes a ZIP archive of (entry name, content) pairs, deflated.
void write_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries);

// A .docx package holding word/document.xml and, when not empty, styles and numbering.
void write_docx(const fs::path& path, const std::string& document_xml, const std::string& styles_xml = "",
                const std::string& numbering_xml = "");

// Wraps body XML in a w:document with the usual namespaces.
std::string word_document(const std::string& body);

// Converts `src` with soffice --convert-to `filter` into `out_dir`; answers the
// produced file or an empty path when LibreOffice is missing or failed.
fs::path soffice_convert(const fs::path& src, const std::string& filter, const fs::path& out_dir);

// Converts every file of `srcs` in one soffice run (one start for many small
// documents); answers the produced files in the same order, an empty path
// where that conversion failed.
std::vector<fs::path> soffice_convert_all(const std::vector<fs::path>& srcs, const std::string& filter,
                                          const fs::path& out_dir);

// Writes each flat OpenDocument text of `documents` into `dir` and converts them all with one soffice
// run per filter ("pdf", "docx:MS Word 2007 XML" …); answers, per document, the file each filter made,
// in the order of `filters` (an empty path where that conversion failed).
std::vector<std::vector<fs::path>> soffice_convert_documents(const fs::path& dir, const std::vector<std::string>& documents,
                                                             const std::vector<std::string>& filters);

// pandoc `src` -o `out`; false when pandoc is missing or failed.
bool pandoc_convert(const fs::path& src, const fs::path& out);

// Text as XML character data: "&", "<" and ">" escaped.
std::string xml_escape(const std::string& s);

// A flat OpenDocument text around body XML (text:p, text:h, table:table, ...).
std::string flat_odt(const std::string& body);

bool have_program(const std::string& name);

}  // namespace vorla_test
