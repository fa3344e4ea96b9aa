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
#include "store/formtpl/parts.hpp"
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
    // The price forms (开标一览表, 报价表, 报价明细表, the price volume's forms, what is sealed
    // with the price): the outline of the price document, which the business list leaves out.
    std::vector<std::string> price;
};
VORLA_JSON_DECLARE_WRITE(Suggestion)

// The chapter lists from the tender's lines and the forms of its format chapter
// (the lines' own forms when none are given).
Suggestion suggest(const std::vector<clauses::TenderLine>& lines, const std::vector<gen::PlanItem>& items);
Suggestion suggest(const std::vector<clauses::TenderLine>& lines, const std::vector<formtpl::ResponsePart>& parts,
                   const std::vector<gen::PlanItem>& items);
// The price document's chapters: the price forms, and the forms sealed with the price.
std::vector<std::string> price_outline(const std::vector<std::string>& trimmed_lines,
                                       const std::vector<formtpl::ResponsePart>& parts);

// The working outline with one chapter appended for every selected item the
// plan cannot place.
std::vector<std::string> append_for_items(std::vector<std::string> outline, const std::vector<gen::PlanItem>& selected);
// Compact `[{"title":…},…]`.
std::string write_title_list(const std::vector<std::string>& titles);

}  // namespace outline

}  // namespace telka_desktop_lib::store
