// A tender's text read for its structure once: the lines as they stand on
// their pages, the paragraphs they make (a PDF line broken by the layout runs
// on into the next), the numbering each paragraph starts with, and the tree of
// headings and list items that the numbering and its continuity give. The
// contents pages, running headers and page numbers are recognised and kept out
// of the tree. The part of the tender that holds the bid's forms (the format
// chapter) is found in the body, with its forms.
//
// Who reads it: the section scan, the veto / ★ clause scan, the key facts, the
// response outline and the form filling. They read this one structure instead
// of each scanning lines with patterns of its own.
//
//   auto st = structure::read_structure(doc);          // or read_structure(tender_lines)
//   for (const auto& n : st.nodes) …                    // nodes[0] is the root
//   st.blocks[n.block].text                             // the heading's paragraph
//   structure::list_items(st, node)                     // the numbering run under a head
//   if (st.format) for (const auto& f : st.format->forms) f.title, f.group, f.first, f.end
//
// How levels are read. Each paragraph's leading number has a scheme
// (第X章, 一、 / 壹、, （一）, 1. / 1.1 / 5.7.1, 1、, （1）, 1）, ① / ⒈ / ⑴, a. / （A）, Ⅰ. / (i),
// 甲、, 附件一 / 附件1 / 附表1 / 【附件1】 / 附件3.1, a bullet ◆ ● …)
// and a value. A numbered paragraph becomes a sibling of the nearest open node
// of its scheme whose value it continues (same value, or up to two more: a
// skipped number is a gap, not a new list), else a child of the innermost open
// node; a chapter closes everything, an attachment closes the item lists above
// it. A value 1 of a scheme already open is a nested list, unless a part of
// the format chapter began since (a cover, a contents list, a titled part):
// then the numbering restarts beside the earlier run. A paragraph that ends in
// a colon and is followed by a numbered one is a list head: the run under it is
// its children. A number alone on its line takes the next line as its title
// ("附件一" / "法定代表人有效身份证明书", "第六章" / "投标文件格式"). In the format
// chapter, an unnumbered Word heading below the chapter's level, or a PDF page's first
// line (never one that heads other pages too), that names a form ("投标函") is a form's
// heading: the numbered lines after it are its body. A chapter of another word
// (第一部分 in 第七章, 第一卷) is a part of the open chapter unless its number goes
// on from the chapter's and from no part of its word open in it. The heading marks
// the Word readers put before heading paragraphs ("# ", "## ") are consumed as
// `mark_level` and never stay in any text here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/reading/extracted_doc.hpp"
#include "store/rules/tender_lines.hpp"

namespace telka_desktop_lib::store::structure {

// The numbering schemes, in no fixed rank: continuity decides the levels.
enum class Scheme : std::uint8_t {
    None,
    Chapter,     // 第X章, 第X部分, 第X篇, 第X卷, 第X册
    Section,     // 第X节
    Article,     // 第X条
    Han,         // 一、 一. 一．
    ParenHan,    // （一） (一)
    Dotted,      // 1. 1．, and 1.1, 5.7.1 (values hold every level)
    Comma,       // 1、
    ParenDigit,  // （1） (1) （1)
    HalfParen,   // 1） 1)
    Circled,     // ① … ⑳
    Latin,       // a. a、 a） A.
    Attachment,  // 附件一 附件1 附表1 附录一, 【附件1】, and a form's name with its number behind ("响应函（附件1）")
    Roman,       // Ⅰ. Ⅱ、 (i) (ii)
    Bullet,      // ◆ ● ■ • ➢ …: one mark for every item of a list
    Stem,        // 甲、 乙、 丙、
};
std::string_view scheme_name(Scheme s);

struct Numbering {
    Scheme scheme = Scheme::None;
    std::vector<int> values;  // one value, or each level of a dotted number
    std::string label;        // the number as written: "5.7.1", "（一）", "附件一"
    std::size_t title_at = 0; // byte offset of what follows the number in the paragraph text
    std::size_t title_end = std::string::npos;  // where the title ends: before a number written behind it
    int value() const { return values.empty() ? 0 : values.back(); }
};

// The number a text starts with (after ★ / ▲ and blanks); scheme None when it
// starts with none. A digit run that is an amount, a date or a measure
// ("2026年", "12.55元/条", "0.95") is no number.
Numbering read_numbering(std::string_view text);
// A list written inside one paragraph: a head, then items numbered in one scheme from 1 on
// ("…之一的，投标无效：（1）…；（2）…；（3）…。", "…：①…②…", "…：1）…，2）…"); or no head, the
// paragraph numbering on after its own number ("（1）…；（2）…。", "（3）…；（4）…").
struct InlineList {
    std::size_t head_end = 0;                                // the head is the text's [0, head_end), empty for none
    std::vector<std::pair<std::size_t, std::size_t>> items;  // each item's bytes [begin, end), its number included
    std::size_t end = 0;                                     // the end of the last item's sentence
};
// The list written in a paragraph, or nothing: two items at least, each numbered with the value after the
// one before and in its form, each number after a stop or a blank unless it is bracketed or one glyph.
std::optional<InlineList> inline_list(std::string_view text);
// The value of a Chinese numeral 一 … 九十九; nothing for anything else.
std::optional<int> chinese_numeral(std::string_view text);
// A counter behind a word of the buyer's own at the start of a heading: "文件一：投标函", "应聘文件之二：报价函",
// "表 5-1 投标函", "材料3：营业执照", "资料B 业绩表"; `prefix` gets the word ("文件", "应聘文件之", "表", "材料").
// Scheme Attachment, or None when the text does not start so. Any word may number this way, so such a number
// counts only in a run of one word in the format chapter (number_prefixed_runs).
Numbering read_prefixed(std::string_view text, std::string* prefix = nullptr);

struct Line {
    std::uint32_t page = 0;
    std::string text;            // as on the page, blanks around and a heading mark removed
    std::string raw;             // the line exactly as it stands on its page, "" when that is `text`
    std::uint8_t mark_level = 0; // the Word heading level of its paragraph ("## " → 2), 0 for none
    bool table_row = false;      // "| a | b |"
    bool furniture = false;      // a running header or footer, a page number: no part of the text
};

struct Block {
    std::size_t first = 0, end = 0;  // its lines [first, end)
    std::uint32_t page = 0;          // the page of its first line
    std::string text;                // the lines joined: wrapped lines run on, table cells joined by a blank
    Numbering num;
    std::uint8_t mark_level = 0;
    bool table_row = false;          // made of table rows
    std::size_t cells = 0;           // non-empty cells of a table row block (0 for text)
    std::size_t columns = 0;         // every cell of its first table row, empty ones too (0 for text)
    bool contents = false;           // a line of a table of contents
    bool star = false;               // starts with ★ or ▲
    int node = -1;                   // the node it heads, or -1
    int owner = 0;                   // the node whose body it is (its own node for a heading)
};

enum class NodeKind : std::uint8_t {
    Root,
    Numbered,  // a numbered paragraph: a heading or a list item
    Head,      // an unnumbered paragraph ending in a colon, over a numbered run
    Part,      // an unnumbered part of the format chapter ("商务技术文件部分", "报价文件封面")
    Titled,    // an unnumbered heading that names the format chapter ("附件（投标文件模板）")
    Named,     // an unnumbered Word heading in the format chapter that names a form ("投标函", "开标一览表")
};

struct Node {
    NodeKind kind = NodeKind::Root;
    int parent = -1;
    std::vector<int> children;
    std::size_t block = 0;        // its heading block
    std::size_t title_end = 0;    // one past the blocks its heading uses (a title on the next line)
    std::size_t end = 0;          // one past the last block of its subtree
    int depth = 0;
    Numbering num;
    std::string title;            // the heading without its number (and the next line's title when alone)
};

struct Form {
    std::string title;            // the form's name as headed, its number left out
    std::string group;            // the part or group it stands in ("报价文件", "商务报价表式"), may be empty
    int node = -1;
    std::size_t first = 0, end = 0;  // its blocks [first, end): heading to the next form or part
};

struct FormatChapter {
    int node = -1;                // the chapter's node (its title names the bid's format)
    std::size_t first = 0, end = 0;  // its blocks
    std::vector<Form> forms;      // in order, at the first form level
};

struct TenderStructure {
    std::vector<Line> lines;
    std::vector<Block> blocks;
    std::vector<Node> nodes;      // nodes[0] is the root
    std::optional<FormatChapter> format;
};

// Reads a document as its reader gave it: PDF and OFD pages as laid out (running
// headers, page numbers and wrapped lines recognised), Word paragraphs as they are.
TenderStructure read_structure(const extract::ExtractedDoc& doc);
// Reads a project's tender lines (their pages, the heading level of each line).
TenderStructure read_structure(const std::vector<clauses::TenderLine>& lines);

// The items of the numbering run under a node: its children of the first
// child's scheme, in order (a list head's or a heading's run).
std::vector<int> list_items(const TenderStructure& st, int node);
// The lines of a block as they stand on its first page, joined by line feeds:
// a verbatim piece of that page's text (a table row gives its cells' text).
std::string block_quote(const TenderStructure& st, std::size_t block);
// The length of the Word heading mark a line starts with ("## " → 3, its level 2
// to `level`), 0 when it starts with none.
std::size_t heading_mark(std::string_view line, std::uint8_t* level = nullptr);
// The non-empty cells of a table row as the readers render it ("| a | b |"), as written.
std::vector<std::string> row_cells(std::string_view line);
// The reader's margin mark of line k of a page that splits into n lines (1 reaches the right margin, 0 ends
// short, -1 not measured or marks that do not match the page's lines).
std::int8_t wrap_mark(const extract::ExtractedPage& page, std::size_t n, std::size_t k);
// Whether a line opens with a field's label ("项目编号：", "地址:"): a few characters without a blank or a
// mark in them, then a colon. Such a line is the next field, not the rest of the line before it.
bool starts_label(std::string_view line);
// A text with the Word heading marks at the start of its lines removed.
std::string strip_heading_marks(std::string_view text);
// A title without the English translation written after it ("投标书 Bid Form" → "投标书", "第五章 投标文件格式
// Section V Bidding Forms" → "第五章 投标文件格式"); the text itself when none follows its last ideograph.
std::string_view strip_translation(std::string_view title);
// Whether a heading's title names a form: it ends with a form's word ("投标函", "报价表", "资格声明"), names a
// plan ("服务方案") or a schedule ("投标函附录"), a trailing note and colon left out.
bool names_form(std::string_view title);
// Numbers the forms of a format chapter headed by a word of the buyer's own and a counter (read_prefixed):
// among blocks [from, to), a run of two or more with one word whose counters go on (一, 二, 三; 5-1, 5-2),
// most of them naming a form, before any form headed by a number of another kind. Each block of the run
// gets that number; answers how many did.
std::size_t number_prefixed_runs(std::vector<Block>& blocks, std::size_t from, std::size_t to);
// Whether a title names the bid's format part ("投标文件格式", "响应文件格式",
// "应提交的有关格式范例", "附件（投标文件模板）", "投标文件格式（附件）" …).
bool names_bid_format(std::string_view title);

}  // namespace telka_desktop_lib::store::structure
