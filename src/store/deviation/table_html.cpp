// The deviation statement (偏离说明表) as bid HTML, added only when the
// document does not already show every row.
#include "misc/html_to_text.hpp"
#include "store/bid/titles.hpp"
#include "store/deviation/deviation.hpp"
#include "util/markup.hpp"

namespace telka_desktop_lib::store::deviation {

namespace {

// The five headings follow the cell order of deviation_row_cells; a new column has to be added in
// both.
constexpr std::string_view kTableHead =
    "<h2>偏离说明表</h2><table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离判定</th>"
    "<th>证明材料页</th></tr>";

// Plain text (no white space) of every table row of the document.
std::vector<std::string> document_rows(std::string_view html) {
    std::vector<std::string> rows;
    std::size_t pos = html.find("<tr");
    while (pos != std::string_view::npos) {
        std::size_t start = pos + 3;
        std::size_t next = html.find("<tr", start);
        // A piece starts right after "<tr" and so carries the rest of that opening tag. It stops
        // at "</tr>", or for an unclosed row at the next "<tr" or the end of the document.
        std::string_view piece = html.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        std::size_t end = piece.find("</tr>");
        if (end != std::string_view::npos) piece = piece.substr(0, end);
        rows.push_back(misc::html_to_text(piece));
        pos = next;
    }
    return rows;
}

}  // namespace

std::string_view verdict_label(std::string_view result) {
    if (result == "none") return "无偏离";
    if (result == "positive") return "正偏离";
    if (result == "negative") return "负偏离";
    // "pending" lands here, as does a value not named above.
    return "待应答";
}

std::array<std::string, 5> deviation_row_cells(std::size_t index, const Deviation& row) {
    // The index counts from zero and is shown from one: index 0 prints "1".
    return {std::to_string(index + 1), row.is_star == 1 ? "★ " + row.tender_clause : row.tender_clause,
            row.bid_response, std::string(verdict_label(row.result)),
            row.material_page ? "P." + std::to_string(*row.material_page) : std::string()};
}

std::string deviation_row_html(std::size_t index, const Deviation& row) {
    std::string out = "<tr>";
    for (const auto& cell : deviation_row_cells(index, row)) out += "<td>" + util::escape_text(cell) + "</td>";
    out += "</tr>";
    return out;
}

std::string deviation_table_html(std::string_view doc_html, const std::vector<Deviation>& rows) {
    if (rows.empty()) return {};
    auto shown = document_rows(doc_html);
    bool all_shown = true;
    for (std::size_t i = 0; i < rows.size() && all_shown; ++i) {
        std::vector<std::string> cells;
        for (const auto& cell : deviation_row_cells(i, rows[i])) {
            std::string squeezed = squeeze_ws(cell);
            // The document rows have no white space, so the cells are squeezed the same way before
            // the search. Empty cells are left out, since an absent response or page has nothing
            // to be found.
            if (!squeezed.empty()) cells.push_back(std::move(squeezed));
        }
        bool found = false;
        for (const auto& doc_row : shown) {
            bool all = true;
            // Cells may stand anywhere in the row's text, so extra or reordered columns in the
            // document do not prevent a match.
            for (const auto& cell : cells)
                if (doc_row.find(cell) == std::string::npos) {
                    all = false;
                    break;
                }
            if (all) {
                found = true;
                break;
            }
        }
        // The first row without a match ends the outer loop.
        all_shown = found;
    }
    // It is all or nothing: if one row out of ten is not shown, the returned table lists all ten.
    if (all_shown) return {};
    std::string out(kTableHead);
    for (std::size_t i = 0; i < rows.size(); ++i) out += deviation_row_html(i, rows[i]);
    out += "</table>";
    return out;
}

}  // namespace telka_desktop_lib::store::deviation
