// The response forms a tender prescribes, read from the tender's structure
// (store::structure): the forms of its format chapter, each with its title, the
// part of the response it stands in and the lines of its body, from the line
// after its heading to where the next form or part begins. A form delivered as a
// file of its own beside the main tender ("附件一：投标书格式.docx") is a form too.
//
//   auto parts = formtpl::response_parts(lines);        // one document's lines
//   auto all = formtpl::project_forms(conn, project);   // every tender file of a project
//   for (const auto& p : parts) p.title, p.section, p.lines, p.kind
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::formtpl {

// Where a form belongs in the bid: the response volumes a tender asks for.
enum class FormKind : std::uint8_t {
    Business,       // the business (or the only) volume
    Qualification,  // a qualification volume (资格文件, 资格后审, 资格证明)
    Technical,      // a technical volume, or a technical plan (技术, 服务方案, 实施方案)
    Price,          // a price form (开标一览表, 报价表, 报价明细表) or a form of the price volume
    Complaint,      // a complaint template after the bid's forms (质疑函, 投诉书): no form of the bid
    Pointer,        // a contents list of a volume or a pointer to another chapter ("商务技术文件目录")
};

struct ResponsePart {
    std::string title;               // the form's name: no number, 如有 marks, （格式） or bare 格式 suffix
    std::vector<std::string> lines;  // its body lines after its heading, in tender order (table rows start with "|")
    std::string section;             // the part or group it stands in ("报价文件", "商务技术文件部分"), may be empty
    FormKind kind = FormKind::Business;
};

// The forms of one document's lines (a project's lines read as one text): none
// when no format chapter is found.
std::vector<ResponsePart> response_parts(const std::vector<clauses::TenderLine>& lines);

// The forms of every tender file of a project, file by file in the order they
// were added: the format chapter's forms of each, and a file that is a form of
// its own (its name names a form or the bid's format: "附件一：投标书格式.docx",
// "投标文件格式.doc") read as that form or as the format chapter. A form named
// twice (a pointer in the main text, the form in its own file) is kept once, at
// its first place, with the body that has something to fill. A file whose text
// cannot be loaded is passed over. A form of an addendum (file role "addendum") or a
// clarification ("qa") with blanks to fill replaces the body of the same form before it.
Result<std::vector<ResponsePart>> project_forms(Conn& c, std::int64_t project_id);

// One tender file's text as project_forms reads it: its name, its role ("main", "addendum", "qa", or empty) and
// its lines.
struct FileLines {
    std::string file_name;
    std::string file_role;
    std::vector<clauses::TenderLine> lines;
};
// project_forms over files already read, in the order given.
std::vector<ResponsePart> files_forms(const std::vector<FileLines>& files);

// Which volume a form with this title in this part belongs to.
FormKind form_kind(std::string_view title, std::string_view section);
// A form's name as the outline and the chapter lookup use it, from its heading:
// the text after a sentence break or a colon that carries a note, the trailing
// （格式） / 格式 / 如有 notes and the blanks left out ("投 标 函" → "投标函",
// "股东成员组成说明书，加盖单位章；…" → "股东成员组成说明书").
std::string clean_form_title(std::string_view heading);
// The title a file names when it is a form of its own ("附件一：投标书格式.docx" →
// "投标书"), empty when its name names no form.
std::string file_form_title(std::string_view file_name);

// True when the lines carry a fixed form to fill (defined with the forms).
bool is_fillable_form(const std::vector<std::string>& lines);
// The cells of a table line ("| a |  | b |" → a, "", b), empty ones kept.
std::vector<std::string> table_cells(std::string_view line);
// A header's rule row ("| --- | :-: |").
bool is_separator_row(const std::vector<std::string>& cells);
// Runs of three or more underscores in the line: the blanks a form draws as lines.
std::size_t underscore_blanks(std::string_view line);
bool is_title_like(std::string_view text);
bool is_toc_line(std::string_view text);
// The comparison key of a form or chapter title.
std::string form_key(std::string_view title);

}  // namespace telka_desktop_lib::store::formtpl
