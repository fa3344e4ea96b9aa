// Rebuilding the reading order of one PDF or OFD page from positioned characters
// and ruling lines: lines and segments, ruled tables as Markdown, two columns,
// text-aligned table rows, running header and footer candidates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/reading/extracted_doc.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::layout {

// The four switches of the rebuild.
struct LayoutOptions {
    bool enabled = true;
    bool columns = true;
    bool tables = true;
    bool header_footer = true;
    static LayoutOptions all_off() { return {false, false, false, false}; }
};
using LayoutSwitches = LayoutOptions;

struct LayoutChar {
    uint32_t ch = 0;
    float left = 0, right = 0, bottom = 0, top = 0;
};

struct RuleSegment {
    float pos = 0;
    float from = 0;
    float to = 0;
    bool horizontal = true;
    float thickness = 0;  // of a rule drawn as a thin filled bar; 0 for box sides and unknown
    bool joint = false;   // a small piece at a crossing: only lengthens rules, never stands alone
};

struct PageChars {
    std::vector<LayoutChar> chars;
    std::vector<RuleSegment> rules;
    float page_height = 0;
    float page_width = 0;  // 0 when unknown
};

struct TextSegment {
    std::string text;
    float x0 = 0, x1 = 0;
    float lead = 0;  // the width of its first word (a CJK glyph with the closing marks after it)
    uint8_t blanks_before = 0;  // the empty space before it on its line, in character widths (capped)
};

// Where a line ends against its text block's right margin.
enum class LineEnd : uint8_t {
    Unknown = 0,  // not measured: no margin stood out on the page (the text-only rule decides)
    Short = 1,    // ends short of the margin: the writer ended it
    Margin = 2,   // its last glyph reaches the margin: the layout broke it and it runs on into the next line
};

struct TextLine {
    std::vector<TextSegment> segments;
    uint64_t index = 0;
    float bottom = 0, top = 0;
    LineEnd end = LineEnd::Unknown;
};

struct TableBlock {
    std::vector<float> columns;
    size_t start = 0;
    size_t end = 0;
};

struct PageLayout {
    std::vector<std::vector<TextLine>> blocks;
    float page_height = 0;
    float page_width = 0;  // 0 when unknown (not kept past the page's reading)
    float median_char_height = 0;
    uint32_t ruling_tables = 0;
    bool multi_column = false;
    bool has_lines() const;
};

struct RulingTable {
    std::vector<std::vector<std::string>> rows;
    float left = 0, right = 0, bottom = 0, top = 0;
};

struct HeaderFooterCandidate {
    const TextLine* line = nullptr;
    std::string key;
    // Whether this key of the line counts towards the repetition that removes it. A line found beside the
    // position and gap rules (furniture_candidates) has a folded key that does not: it goes under that key only
    // where the regular candidates made it repeated.
    bool counts = true;
};


// Switches from VORLA_PDF_LAYOUT, read at every call.
LayoutOptions options_from_env();
LayoutOptions options_from_value(const char* value);  // null = unset

PageLayout rebuild_page(const PageChars& page, const LayoutOptions& opts);
// Marks each line of the page's blocks with where it ends against its block's right margin (rebuild_page
// does this): see mark_line_ends in layout.cpp.
void mark_line_ends(PageLayout& page);

std::vector<TextLine> build_lines(const std::vector<LayoutChar>& chars, float h, float w);
std::optional<TextLine> line_segments(std::vector<LayoutChar> group, float w);
std::vector<TableBlock> group_table_rows(const std::vector<const TextLine*>& lines, float h);
bool has_short_column(const std::vector<const TextLine*>& run, const std::vector<float>& columns);
// Left and right pieces of a line at a gutter; nullopt when a segment straddles it.
struct SplitLine {
    std::vector<TextSegment> left, right;
};
std::optional<SplitLine> split_line_at(const std::vector<TextSegment>& segs, float g);

std::string escape_table_cell(std::string_view text);
std::string markdown_table(const std::vector<std::vector<std::string>>& rows);
std::string join_cells(const TextLine& line);
// The same, a wide gap between segments kept as a run of spaces as wide as it (a blank the
// page draws with spaces, "根据贵方          项目招标的投标要求"), a narrow one as one space.
std::string join_spaced(const TextLine& line);

// Ruled tables.
struct RulingResult {
    std::vector<RulingTable> tables;
    std::unordered_set<size_t> used;
};
RulingResult detect_ruling_tables(const std::vector<LayoutChar>& chars, const std::vector<RuleSegment>& rules,
                                  float h, float w);
std::vector<RuleSegment> merge_rules(const std::vector<RuleSegment>& rules, bool horizontal);
std::vector<float> cluster_positions(std::vector<float> values);

// Running headers and footers.
std::vector<HeaderFooterCandidate> header_footer_candidates(const PageLayout& page);
// The candidates above, every header among them keyed by its exact text as well (kind "h": numbers are not
// folded, so numbered body lines that start pages never share a key), plus the page's top two lines in its top
// tenth and bottom two lines in its bottom 15 % that fail the position or gap test: a running header set close
// above the title, a footer that moved up on a few pages. Such a header counts towards repetition by its exact
// text; its folded key and a footer's count for nothing, and remove it only where the regular candidates made
// that key repeated.
std::vector<HeaderFooterCandidate> furniture_candidates(const PageLayout& page);
std::optional<std::string> header_footer_key(std::string_view text, char kind);

// {"enabled","multiColumnPages","tables","droppedHeaderFooter","droppedCount"}.
std::string write_layout_report(const LayoutReport& r);  // compact JSON text
LayoutReport read_layout_report(std::string_view text);  // lenient: missing members read as empty

// Code points of a text (malformed bytes as U+FFFD) and back, over the shared
// UTF-8 helpers (util/utf8.hpp: utf8_next, utf8_append, is_white_space, trim_ws).
inline std::vector<uint32_t> decode_utf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(util::utf8_next(s, i));
    return out;
}
inline void append_utf8(std::string& out, uint32_t cp) { util::utf8_append(out, cp); }
// Lead bytes of a text: its code points when it is valid UTF-8.
size_t count_scalars(std::string_view s);

}  // namespace telka_desktop_lib::store::layout
