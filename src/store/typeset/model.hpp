// The document the built-in typesetter lays out: plain records read from a
// .docx with every style, list and inheritance already resolved, every length
// in points and every picture carrying its own bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace telka_desktop_lib::store::typeset::docx_in {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

enum class LineRule { Auto, Exact, AtLeast };
enum class ParaAlign { Left, Center, Right, Justify };

struct ParaProps {
    LineRule line_rule = LineRule::Auto;
    double line = 1.0;
    double indent_left = 0, indent_right = 0, first_line = 0;
    double space_before = 0, space_after = 0;
    // A set level makes place_paragraph record a heading at the paragraph's first placed line. An
    // empty one records nothing, so level 0 and no level stay distinct.
    std::optional<uint8_t> outline_level;
    bool keep_next = false, keep_lines = false, page_break_before = false;
    bool widow_control = true;
    bool right_tab = false;  // only set on the contents entries layout builds
    ParaAlign align = ParaAlign::Left;
    bool operator==(const ParaProps&) const = default;
};

struct RunProps {
    std::string font_latin = "Times New Roman";
    std::string font_east_asia = "宋体";
    std::optional<std::string> link;
    double size = 10.5;
    std::optional<Rgb> color;
    bool bold = false, italic = false, underline = false, strike = false;
    bool operator==(const RunProps&) const = default;
};

enum class NumSuffix { Tab, Space, Nothing };

struct ListLabel {
    std::string text;
    RunProps props;
    NumSuffix suffix = NumSuffix::Tab;
    bool operator==(const ListLabel&) const = default;
};

struct InText {
    std::string text;
    RunProps props;
    bool operator==(const InText&) const = default;
};
struct InTab {
    RunProps props;
    bool operator==(const InTab&) const = default;
};
struct InLineBreak {
    RunProps props;
    bool operator==(const InLineBreak&) const = default;
};
struct InPageBreak {
    bool operator==(const InPageBreak&) const = default;
};
struct InPageNumber {
    RunProps props;
    bool operator==(const InPageNumber&) const = default;
};
struct InPageCount {
    RunProps props;
    bool operator==(const InPageCount&) const = default;
};
// Pictures used many times share one copy of their bytes.
struct InImage {
    std::shared_ptr<const std::string> bytes;
    std::string ext;
    double width = 0, height = 0;
    bool operator==(const InImage& o) const {
        // Equal pointers settle the matter without reading the bytes; separate copies are compared
        // by content, and a null pointer matches only another null.
        bool same_bytes = bytes == o.bytes || (bytes && o.bytes && *bytes == *o.bytes);
        return same_bytes && ext == o.ext && width == o.width && height == o.height;
    }
};
using DocInline = std::variant<InText, InTab, InLineBreak, InPageBreak, InPageNumber, InPageCount, InImage>;

// The line cache in pagination is keyed by a paragraph's address, so a paragraph must stay in
// place and unchanged while a cache holding its lines is in use.
struct DocParagraph {
    ParaProps props;
    std::optional<ListLabel> label;
    std::vector<DocInline> items;
    RunProps mark;
    bool operator==(const DocParagraph&) const = default;
};

struct Border {
    double width = 0.5;
    Rgb color;
    bool operator==(const Border&) const = default;
};
// An empty side in a cell means no border of its own, and drawing falls back to the table's
// matching side. Pagination reads the inside borders from the table's set only.
struct BorderSet {
    std::optional<Border> top, left, bottom, right, inside_h, inside_v;
    bool operator==(const BorderSet&) const = default;
};

enum class WidthMode { Auto, Fixed, Percent };
struct TableWidth {
    WidthMode mode = WidthMode::Auto;
    // Ignored for Auto, taken as is for Fixed, and a fraction of the available width for Percent:
    // 0.5 of 400 points gives 200.
    double value = 5000;
};
enum class TableAlign { Left, Center, Right };
enum class VMerge { None, Restart, Continue };
enum class VAlign { Top, Center, Bottom };

struct DocBlock;

struct DocCell {
    std::vector<DocBlock> blocks;
    uint32_t grid_span = 1;
    // A Continue cell is not laid out and adds no height, but it still takes up its columns.
    VMerge v_merge = VMerge::None;
    VAlign v_align = VAlign::Top;
    std::optional<Rgb> shading;
    BorderSet borders;
};

struct DocRow {
    std::vector<DocCell> cells;
    // A minimum: content taller than this makes the row grow.
    double height = 0;
    // The row repeats on following pages only if all rows before it are headers too.
    bool header = false;
    // Moves the row to a new page once rather than splitting it; a row too tall for that page is
    // split all the same.
    bool cant_split = false;
};

struct DocTable {
    BorderSet borders;
    TableWidth width;
    // Treated as proportions: column_widths scales them to the table's target width, with entries
    // that are not positive and finite counted as zero.
    std::vector<double> grid;
    std::vector<DocRow> rows;
    // Taken off both sides of the cell's width, as cell_margin_top is added both above and below
    // the content.
    double cell_margin_left = 0.4;
    double cell_margin_top = 0;
    // Counts only for left-aligned tables; the other alignments ignore it.
    double indent = 0;
    TableAlign align = TableAlign::Left;
};

struct TocRequest {
    uint8_t from_level = 1, to_level = 9;
};

struct DocBlock {
    std::variant<DocParagraph, DocTable, TocRequest> v;
};

struct DocPageSetup {
    double width = 595.3, height = 841.9;
    double margin_top = 72.0, margin_right = 90.0, margin_bottom = 72.0, margin_left = 90.0;
    double header_distance = 36.0, footer_distance = 36.0;
};

struct DocWatermark {
    std::string text;
    std::string font = "宋体";
    double opacity = 1.0;
    double rotation = 0.0;
    double width = 200.0, height = 60.0;
    Rgb color{192, 192, 192};
};

struct DocModel {
    std::vector<DocBlock> body;
    std::vector<DocBlock> header_default, footer_default, header_first, footer_first;
    RunProps base_run;
    std::vector<std::string> notes;
    std::optional<DocWatermark> watermark_default, watermark_first;
    DocPageSetup page;
    double default_tab = 21.0;
    uint32_t page_number_start = 1;
    bool title_page = false;
};

}  // namespace telka_desktop_lib::store::typeset::docx_in
