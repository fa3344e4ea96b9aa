// Outlines: the detailed tree of the long-form plan (OutlineNode) with its
// strict reader and writer, and the chapter lists proposed from the tender.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "json/json_read.hpp"
#include "store/bid/gen.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {

namespace longgen {

struct OutlineNode {
    std::string title;
    double weight = 0;
    double pages = 0;
    bool locked = false;
    std::vector<OutlineNode> children;
};
// One node read strictly (nesting bounded by the reader) and written in key order.
VORLA_JSON_DECLARE(OutlineNode)

Result<std::vector<OutlineNode>> read_outline_nodes(std::string_view text);
// The same shape from an already parsed argument value.
Result<std::vector<OutlineNode>> read_outline_nodes_value(const nlohmann::json& value);
std::string write_outline_nodes(const std::vector<OutlineNode>& nodes);

}  // namespace longgen

namespace formtpl {

struct ResponsePart {
    std::string title;
    std::vector<std::string> lines;
    std::string section;
};

std::vector<ResponsePart> response_parts(const std::vector<clauses::TenderLine>& lines);
// True when the lines carry a fixed form to fill (defined with the forms).
bool is_fillable_form(const std::vector<std::string>& lines);
// Runs of three or more underscores in the line: the blanks a form draws as lines.
std::size_t underscore_blanks(std::string_view line);
bool is_title_like(std::string_view text);
bool is_toc_line(std::string_view text);
std::optional<std::pair<int, std::string>> parse_attachment_heading(std::string_view line);
std::optional<std::pair<int, std::string>> parse_numeral_heading(std::string_view line);
// "15.投标函格式", "7.法定代表人授权委托书格式", "3. 法定代表人身份证明": a numbered line whose title names a form.
std::optional<std::pair<int, std::string>> parse_numbered_form_heading(std::string_view line);
// The format chapter's heading as a line of its own in the body (never its contents entry, never a sentence that
// begins with a reference to it); also when the writer split it over two lines ("第六章" / "投标文件格式").
bool is_format_chapter_heading(std::string_view line);
// A chapter heading line ("第七章 合同条款及格式"), not a sentence that begins with one.
bool is_chapter_heading_line(std::string_view line);
// The lines of the format chapter: [begin, end) after its body heading up to the next chapter heading.
std::optional<std::pair<std::size_t, std::size_t>> format_chapter_region(const std::vector<std::string>& lines);
// The comparison key of a form or chapter title.
std::string form_key(std::string_view title);

}  // namespace formtpl

namespace outline {

enum class NodeField { Title, Weight, Pages, Locked, Children, Ignore };
NodeField outline_node_field(std::string_view key);

std::string strip_format_suffix(std::string_view title);
std::vector<std::string> business_index_rows(const std::vector<std::string>& trimmed_lines);
std::vector<std::string> business_outline(const std::vector<std::string>& trimmed_lines,
                                          const std::vector<formtpl::ResponsePart>& parts);
std::vector<std::string> number_chapters(const std::vector<std::string>& titles);
bool is_technical_item(const gen::PlanItem& item);

struct Suggestion {
    std::vector<std::string> technical, business, qualification;
    std::vector<std::int64_t> technical_ids;
};
VORLA_JSON_DECLARE_WRITE(Suggestion)

Suggestion suggest(const std::vector<clauses::TenderLine>& lines, const std::vector<gen::PlanItem>& items);

// The working outline with one chapter appended for every selected item the
// plan cannot place.
std::vector<std::string> append_for_items(std::vector<std::string> outline, const std::vector<gen::PlanItem>& selected);
// Compact `[{"title":…},…]`.
std::string write_title_list(const std::vector<std::string>& titles);

}  // namespace outline

}  // namespace telka_desktop_lib::store
