// Readers of model-written outlines (chapter plans and detailed outlines) and
// the texts a unit's prompt is built from: the chapter outline, sibling labels,
// heading path, and the heading demotion of a unit's body.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "store/longgen/plan.hpp"
#include "store/rules/tender_lines.hpp"

namespace telka_desktop_lib::store::longgen {

struct RawNode {
    nlohmann::json title;   // null when absent
    nlohmann::json weight;  // null when absent
    std::vector<RawNode> children;
};

// A JSON list of raw nodes; nesting is bounded by the reader before any node is built.
Status parse_raw_node(ipc::json::Reader& r, std::vector<RawNode>& out);

// From the first "{" to the last "}", or "模型没有返回 JSON".
Result<std::string_view> extract_json_object(std::string_view reply);
std::optional<OutlineNode> to_outline_node(const RawNode& raw, int depth, int limit);
Result<std::vector<OutlineNode>> parse_chapters_reply(std::string_view reply);
Result<std::vector<OutlineNode>> parse_sections_reply(std::string_view reply);

// The lines around the tender's technical-bid directory within the budget.
std::string directory_excerpt(const std::vector<clauses::TenderLine>& lines, std::size_t budget);

std::string chapter_outline_text(const std::vector<LongGenUnitSpec>& units, std::int64_t chapter_idx);
std::vector<std::string> sibling_labels(const std::vector<LongGenUnitSpec>& units, const LongGenUnitSpec& unit);
std::string heading_path(const LongGenUnitSpec& unit);
// <h1>..<h4> (either case, with attributes) become <h5>.
std::string demote_headings(std::string_view html);

}  // namespace telka_desktop_lib::store::longgen
