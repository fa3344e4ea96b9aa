// The writing toolkit: prompt blocks and title helpers, the sanitiser that
// every model reply passes before it becomes document HTML, section
// finishing and merging, and the generation plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/bid/gen_sources.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::gen {

// ---- prompt blocks and titles ---------------------------------------------

using ClausePair = std::pair<std::string, std::string>;

struct PlanItem {  // a scoring item as planners read it
    std::string title, content, score;
    std::int64_t id = 0;
};

std::string truncate_with_note(std::string_view text, std::size_t limit);
std::string project_brief_block(std::string_view name, std::string_view code, std::string_view category,
                                std::optional<double> budget, std::optional<std::string> deadline,
                                const std::vector<ClausePair>& clauses);
std::string bullet_list_block(const std::vector<ClausePair>& clauses);
std::string format_item_lines(const std::vector<const PlanItem*>& items);
std::string strip_code_fences(std::string_view reply);
std::string strip_chapter_prefix(std::string_view title);
std::string strip_heading_number(std::string_view heading);
// Whether a heading begins with a number of its own ("第一章", "一、", "（二）", "1.2"): the export's
// automatic heading numbers leave such a heading as the writer numbered it.
bool has_own_number(std::string_view heading);
std::optional<std::uint32_t> chapter_number(std::string_view title);

// ---- section HTML -----------------------------------------------------------

struct ParsedTag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool closing = false;
    bool self_closing = false;
    std::size_t end = 0;  // position of the closing '>'
};

struct GenSection {
    std::uint32_t idx = 0;
    std::string title, anchor;
    std::vector<std::int64_t> scoring_ids;
    std::vector<std::string> scoring_titles;
    std::vector<std::string> rag_queries;
};
VORLA_JSON_DECLARE_WRITE(GenSection)

struct GenPlan {
    std::vector<GenSection> sections;
    std::vector<std::string> outline;
    std::vector<std::int64_t> unplaced;
    std::uint64_t scoring_total = 0;
};
VORLA_JSON_DECLARE_WRITE(GenPlan)

std::optional<ParsedTag> parse_tag(std::string_view html, std::size_t lt);
std::string sanitize_html(std::string_view html);
std::string gen_source_value(const GenSources& s);
std::string finalize_section_html(const GenSection& section, std::string_view body, const GenSources& sources);
std::optional<std::size_t> find_section_anchor(std::string_view html, std::string_view anchor);
std::optional<std::size_t> h2_start_before(std::string_view html, std::size_t pos);
// What two chapter titles are compared by: the chapter designation (第二章) and a leading heading number
// (二、, 1.2) removed, white space and title marks dropped. Empty for a title that is only a number.
std::string chapter_title_key(std::string_view title);
// A reply body made fit for its section: a leading heading that repeats the section title is dropped and
// h1/h2 headings become h3, since a section block ends at the next h1 or h2.
std::string section_body(const GenSection& section, std::string_view body);
// Where a section's chapter stands in a body, [start, end).
struct SectionSpan {
    std::size_t start = 0, end = 0;
    std::string heading;  // the text of the chapter's heading
};
// The block at the section's anchor; else a chapter heading (h1 or h2) that no other plan section's anchor
// owns and that reads as the section's title (typed by hand, or written under an earlier outline). Copies of
// that heading directly below it (h2 without an anchor) belong to the chapter.
std::optional<SectionSpan> locate_section(std::string_view body, const GenPlan& plan, const GenSection& section);
// The body with `section_html` merged in (pure; see merge_section_into_doc).
std::string merged_body(std::string_view body, const GenPlan& plan, const GenSection& section,
                        std::string_view section_html);
struct MergeResult {
    std::string body;
    std::int64_t version = 0;
};
// Reads the document, merges and saves with the version it read (reason "gen").
Result<MergeResult> merge_section_into_doc(Conn& c, std::int64_t project_id, std::string_view doc_type,
                                           const GenPlan& plan, const GenSection& section,
                                           std::string_view section_html);

// ---- plan ---------------------------------------------------------------------

// "sec-" and the FNV-1a hash of the title without ASCII, white space and the title marks.
std::string base_anchor(std::string_view title);
double match_score(std::string_view item_canon, const std::vector<std::string>& item_grams,
                   std::string_view section_canon, const std::vector<std::string>& section_grams);
GenPlan build_gen_plan(const std::vector<std::string>& outline_titles, const std::vector<PlanItem>& items);

inline constexpr const char* kNoOutline =
    "这份标书还没有大纲：请先在「生成向导」第 2 步排大纲（已解析评分点的项目会按评分点自动给出一份）";

}  // namespace telka_desktop_lib::store::gen
