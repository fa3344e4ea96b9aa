// Deviation tables in their tender's own layout: the header is recognised by
// its column names, the records are laid out in its columns, and the tables
// of a bid's HTML are refreshed from the records by replacing byte ranges of
// cells, leaving everything else as it was.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::formtpl {

enum class ColumnKind { Index = 0, Requirement = 1, Response = 2, Deviation = 3, PageRef = 4, Remark = 5, Other = 6 };

struct DeviationColumns {
    bool has_index = false;
    std::size_t index_col = 0;
    bool has_page = false;  // a page column, or failing that a remark column
    std::size_t page_col = 0;
    std::size_t ncols = 0;
    std::size_t requirement_col = 0;
    std::size_t response_col = 0;
    std::size_t deviation_col = 0;
};

struct TableHeader {
    std::vector<std::vector<std::string>> rows;  // one or two, as shown
    std::vector<std::string> merged;             // one text per column
};

// The five display texts of one deviation record: number, clause (with "★ "
// for a star clause), response, verdict label, page ("P.n" or empty).
using DeviationCells = std::array<std::string, 5>;

std::string normalize_header_cell(std::string_view text);
ColumnKind column_kind(std::string_view text);
std::optional<DeviationColumns> map_columns(const std::vector<std::string>& header);
TableHeader detect_header(const std::vector<std::vector<std::string>>& rows);
std::vector<std::string> place_deviation_cells(const DeviationColumns& cols, const DeviationCells& cells);

// The HTML with every recognised deviation table's matching rows brought up
// to date from the records (in list order). Never fails.
std::string fill_deviation_tables(std::string_view html, const std::vector<DeviationCells>& records);

}  // namespace telka_desktop_lib::store::formtpl
