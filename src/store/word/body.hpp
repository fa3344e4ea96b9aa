// The body vocabulary of an exported bid and the WordprocessingML of its
// paragraphs and tables. Elements are written as text in the schema's child
// order (pPr before runs, rPr members in CT_RPr order, …).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/doclayout/layout.hpp"

namespace telka_desktop_lib::store::word {

using doclayout::DocLayout;

struct RunStyle {
    bool bold = false, italic = false, underline = false, strike = false, highlight = false;
};

struct InlineRun {
    enum class Kind { Text, Break, Link } kind = Kind::Text;
    std::string text;  // Text and Link
    std::string href;  // Link
    RunStyle style;
};

enum class BlockKind { Heading, Paragraph, ListItem, LooseText };
struct BlockInfo {
    BlockKind kind = BlockKind::Paragraph;
    bool ordered = false;
    unsigned level = 0;
    // The `w:num` of an ordered list; each top-level `ol` gets its own so its
    // count starts at 1 (0: the shared numbered list).
    unsigned num_id = 0;
};
enum class ParaAlign { Left, Center, Right, Justify, Unset };
enum class CellVAlign { Top, Middle, Bottom, Unset };

struct CellParagraph {
    std::vector<InlineRun> runs;
    ParaAlign align = ParaAlign::Unset;
};
struct TableCell {
    std::vector<CellParagraph> paragraphs;
    unsigned colspan = 1, rowspan = 1;
    bool header = false;
    ParaAlign align = ParaAlign::Unset;
    CellVAlign valign = CellVAlign::Unset;
};
using TableRow = std::vector<TableCell>;

struct PageBox {
    std::int32_t width = 0, height = 0;  // twips
};

// Millimetres to twips in single precision, halves away from zero, NaN 0, saturating.
std::int32_t mm_to_twips(float mm);
PageBox page_box(const DocLayout& l);
// Body size in half-points (at least 1) and the heading increments.
unsigned body_half_points(const DocLayout& l);
unsigned heading_increment(unsigned level);

// Line feeds and carriage returns removed, then escaped.
std::string run_text(std::string_view s);
std::string run_fonts(bool heading, const DocLayout& l);

// Hyperlink targets and pictures that the body asks the package to carry.
struct PackageSink {
    struct Media {
        std::string name;  // "image1.png"
        std::string bytes;
        std::string rel_id;
    };
    std::vector<std::pair<std::string, std::string>> links;  // rel id, target
    std::vector<Media> media;
    unsigned next_rel = 10;  // ids below are the package's own parts
    std::string link_rel(const std::string& href);
    std::string add_media(std::string bytes, std::string_view ext);
};

std::string styled_run(std::string_view text, const RunStyle& s, unsigned size, const std::string& fonts, bool bold);
void append_inline_run(std::string& para, const InlineRun& r, unsigned size, const std::string& fonts, bool bold,
                       PackageSink& sink);
std::string body_paragraph(const BlockInfo& info, const std::vector<InlineRun>& runs, const DocLayout& l,
                           ParaAlign align, PackageSink& sink);
std::string body_table(const std::vector<TableRow>& rows, const DocLayout& l, PackageSink& sink);
std::string page_break_paragraph();

}  // namespace telka_desktop_lib::store::word
