// Where the cases of a veto / invalid-bid list stand when a tender sets them in
// a table: the rows of a table under a sentence that voids them (each row one
// case, its condition cell without the row's number or category, a row that
// does not apply left out, the table running over pages), and a list inside a
// data sheet's cell (a head and its items (1)…(n) in one column, running on in
// the rows under it and past a page break). Rows are a reader's table rows or a
// text export's tab-separated lines. These functions only find the pieces; the
// clause scan decides whether a head voids the bid.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/rules/structure.hpp"

namespace telka_desktop_lib::store::rules::cltable {

// The cells of paragraph `b` as a row: a table row's non-empty cells as the reader renders them, or the
// tab-separated parts of a one-line paragraph with two parts at least ("1\t资格\t未提供…的"); none for any
// other paragraph (a contents line neither).
std::vector<std::string> cells_of(const structure::TenderStructure& st, std::size_t b);
inline bool is_row(const structure::TenderStructure& st, std::size_t b) { return !cells_of(st, b).empty(); }

// One past the last row of the table that starts at paragraph `first`, two hundred rows at most. A page's
// lines the reading kept between the rows (a running header it did not know) do not end it when the
// table's first row follows them again on the next page: the column heads a table repeats there.
std::size_t rows_end(const structure::TenderStructure& st, std::size_t first);

// A row of column names: short cells, none a clause ("序号 | 否决情形", "审查内容 | 无效情形").
bool names_columns(const std::vector<std::string>& cells);

struct RowCase {
    std::size_t block = 0;
    std::string text;   // the row's condition: its case cell, or its cells without the number and category columns
    std::string quote;  // the cell the condition is cut from as it stands on the page, or the row's quote
};

// The cases of the rows [first, end) of a table under a list head: a first row that names the columns is
// none (nor is it where the table repeats it), a cell that only numbers its row goes, and so does a short
// category column ("资格", "商务") beside a longer condition; where the header names the case's column
// ("否决情形", then "审查标准" / "要求", then "内容") that cell alone is the case. A row the tender marks as not
// applying ("不适用", "/", "无") gives none.
std::vector<RowCase> row_cases(const structure::TenderStructure& st, std::size_t first, std::size_t end);

// The column names of the table row `b` stands in (its first row that names columns, sixty rows back at most),
// none when it has none.
std::vector<std::string> column_heads(const structure::TenderStructure& st, std::size_t b);

// One past the rows from `first` on whose first cell numbers them 1, 2, 3… (a row of column heads first and
// where the table repeats it passed over): the cases of a head in the row over them ("27.8 | …之一的，投标无效：" /
// "1 | 未按…的" / "2 | …"); `first` when fewer than two follow so.
std::size_t numbered_rows_end(const structure::TenderStructure& st, std::size_t first);

struct CellItem {
    std::size_t block = 0;
    std::string text;   // the item, its number included
    std::string quote;  // the cell it stands in, as on the page
};

struct CellList {
    std::string head;               // the head, as written in its cell
    std::vector<CellItem> items;    // two at least, numbered on from 1 in one scheme
    std::vector<std::size_t> rows;  // every paragraph the list takes (the head's row, its items', column heads between)
};

// A list inside a table's column that starts in row `b`: its last cell holds a head that ends in a colon
// ("符合性检查过程中，出现以下情形之一的，将按照无效投标处理：") and may hold the first items ("（1）…；（2）…"); the
// rows under it go on with the next numbers in their last cells, a clause number of the sheet's own ("27.8")
// before them passed over, past the column heads the table repeats on a new page, and a row on a new page that
// only goes on with an item's words joins that item. Nothing when the cell holds no such head or fewer than two
// items follow.
std::optional<CellList> cell_list(const structure::TenderStructure& st, std::size_t b);

}  // namespace telka_desktop_lib::store::rules::cltable
