// Private to the structure reading: the small text steps and name tests that structure.cpp (the tree) and
// structure_forms.cpp (the format chapter's forms) share. Not for other modules: they read structure.hpp.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "store/rules/structure.hpp"

namespace telka_desktop_lib::store::structure::detail {

std::size_t chars(std::string_view s);
// Whether the text has more than n characters; stops counting there.
bool longer_than(std::string_view s, std::size_t n);
std::string compact(std::string_view s);
bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> ends);

// A paragraph that reads as a heading: short, no sentence inside it.
bool heading_like(const Block& b, std::size_t max_chars = 40);
// A table's header row the reader gave as a line of text ("序号 招标要求 投标响应 偏离说明").
bool column_heads(std::string_view text);

// A Word heading's number written bare before its title ("7  项目管理机构"), read as 7.; scheme None otherwise.
Numbering read_bare_number(std::string_view text);

// The words a form's name ends with.
bool form_word_end(std::string_view c);
// The name of a volume of the response: "商务文件", "报价部分", "技术标", "资格审查资料".
bool volume_title(std::string_view c);
// A heading on a line of its own that names what the bidder gives, by what it is.
bool heads_named_form(std::string_view compacted);
// A form named as an appendix or schedule of another ("投标函附录", "报价明细表（附表）").
bool names_appendix(std::string_view c);
// A line the bidder signs or seals ("投标人：（公章）", "法定代表人或授权代表：（签字或盖章）").
bool signs_line(const Block& b);
// Where the numbering of a format chapter's part may start again: a cover, a contents list.
bool restart_cue(const Block& b);

// A form's title without the colon a list gives it.
std::string form_title(std::string_view title);
// The format chapter of a tree and its forms, if a heading in the body names the bid's format.
std::optional<FormatChapter> find_format(const TenderStructure& st, bool paged);
// read_structure with every reading of the tree from the first block: a reading after the first (the titled,
// the renumbered, the loose one) otherwise goes on from the last block where it cannot yet differ. For checking
// that both read the same.
TenderStructure read_from_start(const extract::ExtractedDoc& doc);

}  // namespace telka_desktop_lib::store::structure::detail
