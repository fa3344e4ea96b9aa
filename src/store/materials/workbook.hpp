// Spreadsheet workbooks read as sheets of typed cells: .xlsx/.xlsm (the ZIP
// package with its XML parts) and legacy .xls (BIFF, through FreeXL). The
// format is told from the file's first bytes, not from its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store::materials {

enum class CellKind { Empty, Int, Float, Text, Bool, Other };

struct Cell {
    CellKind kind = CellKind::Empty;
    std::int64_t i = 0;
    double f = 0.0;
    bool b = false;
    std::string text;  // Text, and the display text of dates, times and error values (Other)
};

struct Sheet {
    std::string name;
    std::vector<std::vector<Cell>> rows;  // the used range from A1, every row equally wide
    bool cut = false;  // cells were left out here: the workbook's totals below ran out
};

// Caps that keep a hostile or broken workbook from exhausting memory.
inline constexpr std::size_t kMaxSheets = 400;
inline constexpr std::size_t kMaxSheetRows = 100000;
inline constexpr std::size_t kMaxSheetCols = 256;
inline constexpr std::size_t kMaxSheetCells = 4000000;
// Seconds a legacy (.xls) workbook may take to read, in its own process.
inline constexpr int kXlsReadSeconds = 60;
inline constexpr std::uint64_t kMaxPartBytes = 100ull * 1024 * 1024;  // one XML part, unpacked
// Totals over all sheets of one workbook. A shared string is copied into every
// cell that names it, so a small file can name one long string millions of
// times: past kMaxWorkbookTextBytes of cell text the further text cells are
// left out. kMaxWorkbookCells bounds the cells kept (each sheet's used range
// counts whole, empty cells too).
inline constexpr std::size_t kMaxWorkbookTextBytes = 16u << 20;
inline constexpr std::size_t kMaxWorkbookCells = 1000000;

// The first 400 sheets in workbook order. A sheet whose content cannot be read
// comes back without rows; one where the totals ran out comes back `cut` (and
// the log says so). Fails only when the workbook cannot be opened.
Result<std::vector<Sheet>> read_workbook(const std::filesystem::path& path);

// Excel serial date (1900 system) to "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
std::string serial_date_text(double serial, bool date_part, bool time_part);
// Whether a number format code shows a date or time (d, m, y, h, s outside quotes and brackets).
bool is_date_format(const std::string& code, bool& has_date, bool& has_time);

}  // namespace telka_desktop_lib::store::materials
