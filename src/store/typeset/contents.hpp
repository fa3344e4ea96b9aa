// Two small steps of the built-in typesetter: the lines of a table of
// contents from the recorded headings, and the header and footer references
// of a Word section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace telka_desktop_lib::store::typeset {

struct RunStyle {
    std::string font_ascii;
    std::string font_east_asia;
    double size_pt = 10.5;
    bool bold = false, italic = false;
    bool operator==(const RunStyle&) const = default;
};

struct TextItem {
    std::string text;
    bool operator==(const TextItem&) const = default;
};
struct TabItem {
    bool operator==(const TabItem&) const = default;
};
struct Run {
    std::variant<TextItem, TabItem> item;
    RunStyle style;
    bool operator==(const Run&) const = default;
};

enum class LineRule { Auto, Exact, AtLeast };
enum class Align { Left, Center, Right, Justify };

struct DocParagraph {
    LineRule line_rule = LineRule::Auto;
    double line = 1.0;
    double indent_left = 0, indent_right = 0, first_line = 0;  // points
    double space_before = 0, space_after = 0;                  // points
    std::optional<uint8_t> outline_level;
    bool keep_next = false, keep_lines = false, page_break_before = false;
    bool widow_control = true;
    Align align = Align::Left;
    bool right_tab = false;  // the last tab pushes what follows to the right edge
    std::vector<Run> runs;
    bool operator==(const DocParagraph&) const = default;
};

struct RecordedHeading {
    std::string title;
    std::string east_asia_family;  // may be empty
    uint32_t page_index = 0;       // 0-based
    uint8_t level = 0;             // 0 for the first level
};

// One paragraph per heading whose level + 1 lies in first..last (from 1, inclusive).
std::vector<DocParagraph> contents_lines(const std::vector<RecordedHeading>& headings, uint8_t first_level,
                                         uint8_t last_level, const RunStyle& style, int64_t page_offset);

// A child element of a section's properties: its (possibly prefixed) name and
// its attributes in document order.
struct XmlChild {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
};

struct HfReference {
    std::string kind;  // "headerReference" or "footerReference"
    std::string ref_type;
    std::string id;
    bool operator==(const HfReference&) const = default;
};

std::vector<HfReference> header_footer_refs(const std::vector<XmlChild>& children);

}  // namespace telka_desktop_lib::store::typeset
