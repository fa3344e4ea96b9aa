// Test-only JSON dump of the typeset document model, for comparing the reader's
// result with checked-in files.
#pragma once

#include <cstdio>
#include <string>

#include "store/typeset/model.hpp"

namespace ts_dump {

namespace di = telka_desktop_lib::store::typeset::docx_in;

inline std::string q(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += static_cast<char>(c);
        } else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "\"";
}

// Four significant digits round away small floating-point differences: 12.3456 prints 12.35, and
// 14400 prints 1.44e+04, still a valid JSON number. The value has to be finite, as JSON has no inf
// or nan.
inline std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4g", v);
    return b;
}

// Flags are written only when true, and colour and link only when set, so a missing key means off
// or unset and plain runs stay short.
inline std::string run(const di::RunProps& r) {
    std::string o = "{\"latin\":" + q(r.font_latin) + ",\"ea\":" + q(r.font_east_asia) + ",\"size\":" + num(r.size);
    if (r.bold) o += ",\"b\":true";
    if (r.italic) o += ",\"i\":true";
    if (r.underline) o += ",\"u\":true";
    if (r.strike) o += ",\"s\":true";
    if (r.color) o += ",\"color\":[" + std::to_string(r.color->r) + "," + std::to_string(r.color->g) + "," + std::to_string(r.color->b) + "]";
    if (r.link) o += ",\"link\":" + q(*r.link);
    return o + "}";
}

// Declared ahead because table() calls blocks() for cell contents while blocks() calls table().
inline std::string blocks(const std::vector<di::DocBlock>& bs, const std::string& ind);

inline std::string paragraph(const di::DocParagraph& p, const std::string& ind) {
    const auto& pp = p.props;
    // Both name lists are indexed by the enum's integer value, so their order has to follow the
    // enumerators. Reordering an enum would mislabel the dump, and a new enumerator without a name
    // here would read past the array.
    static const char* rules[] = {"auto", "exact", "atLeast"};
    static const char* aligns[] = {"left", "center", "right", "justify"};
    std::string o = "{\"p\":{\"rule\":\"" + std::string(rules[static_cast<int>(pp.line_rule)]) + "\",\"line\":" + num(pp.line) +
                    ",\"ind\":[" + num(pp.indent_left) + "," + num(pp.indent_right) + "," + num(pp.first_line) + "],\"sp\":[" +
                    num(pp.space_before) + "," + num(pp.space_after) + "],\"align\":\"" + aligns[static_cast<int>(pp.align)] + "\"";
    if (pp.outline_level) o += ",\"outline\":" + std::to_string(*pp.outline_level);
    if (pp.keep_next) o += ",\"keepNext\":true";
    if (pp.keep_lines) o += ",\"keepLines\":true";
    if (pp.page_break_before) o += ",\"pageBreakBefore\":true";
    // Reversed from the flags above: widow control is written when it is off, so a missing key
    // means on.
    if (!pp.widow_control) o += ",\"widow\":false";
    o += "}";
    if (p.label) o += ",\"label\":" + q(p.label->text);
    o += ",\"mark\":" + run(p.mark) + ",\"items\":[";
    bool first = true;
    for (const auto& it : p.items) {
        o += first ? "\n" + ind + "  " : ",\n" + ind + "  ";
        first = false;
        // A new inline kind needs its own branch here: an unmatched item would leave just its
        // separator and break the JSON. An image shows its extension and size, not its bytes.
        if (auto* t = std::get_if<di::InText>(&it)) o += "{\"text\":" + q(t->text) + ",\"r\":" + run(t->props) + "}";
        else if (std::holds_alternative<di::InTab>(it)) o += "\"tab\"";
        else if (std::holds_alternative<di::InLineBreak>(it)) o += "\"br\"";
        else if (std::holds_alternative<di::InPageBreak>(it)) o += "\"pageBreak\"";
        else if (std::holds_alternative<di::InPageNumber>(it)) o += "\"PAGE\"";
        else if (std::holds_alternative<di::InPageCount>(it)) o += "\"NUMPAGES\"";
        else if (auto* im = std::get_if<di::InImage>(&it))
            o += "{\"image\":" + q(im->ext) + ",\"w\":" + num(im->width) + ",\"h\":" + num(im->height) + "}";
    }
    return o + "]}";
}

// Shows grid, header flags, spans and cell contents. Borders, shading, vertical merges, row
// heights and the table width are left out, so a change in those does not show in the dump.
inline std::string table(const di::DocTable& t, const std::string& ind) {
    std::string o = "{\"table\":{\"grid\":[";
    for (size_t i = 0; i < t.grid.size(); ++i) o += (i ? "," : "") + num(t.grid[i]);
    o += "],\"rows\":[";
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        o += (r ? ",\n" : "\n") + ind + "  {\"header\":" + (row.header ? "true" : "false") + ",\"cells\":[";
        for (size_t c = 0; c < row.cells.size(); ++c)
            o += (c ? "," : "") + std::string("{\"span\":") + std::to_string(row.cells[c].grid_span) + ",\"blocks\":" +
                 blocks(row.cells[c].blocks, ind + "    ") + "}";
        o += "]}";
    }
    return o + "]}}";
}

// The indent grows with the nesting, and an empty list gives [].
inline std::string blocks(const std::vector<di::DocBlock>& bs, const std::string& ind) {
    std::string o = "[";
    for (size_t i = 0; i < bs.size(); ++i) {
        o += (i ? ",\n" : "\n") + ind + "  ";
        if (auto* p = std::get_if<di::DocParagraph>(&bs[i].v)) o += paragraph(*p, ind + "  ");
        else if (auto* t = std::get_if<di::DocTable>(&bs[i].v)) o += table(*t, ind + "  ");
        else if (auto* c = std::get_if<di::TocRequest>(&bs[i].v))
            o += "{\"toc\":[" + std::to_string(c->from_level) + "," + std::to_string(c->to_level) + "]}";
    }
    return o + "]";
}

// Page numbers run width, height, then the margins top, right, bottom, left. Watermarks are not
// dumped.
inline std::string model(const di::DocModel& m) {
    std::string o = "{\"page\":[" + num(m.page.width) + "," + num(m.page.height) + "," + num(m.page.margin_top) + "," +
                    num(m.page.margin_right) + "," + num(m.page.margin_bottom) + "," + num(m.page.margin_left) + "],\n";
    o += "\"defaultTab\":" + num(m.default_tab) + ",\"start\":" + std::to_string(m.page_number_start) +
         ",\"titlePage\":" + (m.title_page ? "true" : "false") + ",\n\"notes\":[";
    for (size_t i = 0; i < m.notes.size(); ++i) o += (i ? "," : "") + q(m.notes[i]);
    o += "],\n\"baseRun\":" + run(m.base_run) + ",\n\"header\":" + blocks(m.header_default, "") + ",\n\"footer\":" +
         blocks(m.footer_default, "") + ",\n\"body\":" + blocks(m.body, "") + "}\n";
    return o;
}

}  // namespace ts_dump
