// The project materials digest: one bounded text of what a project physically
// is, made of its drawing index, the useful lines of its drawing text and the
// bills of quantities among its workbooks, condensed per trade.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/database/mod.hpp"
#include "store/database/sqlite.hpp"
#include "store/materials/workbook.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::materials {

struct SheetRows {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

inline constexpr std::size_t kDigestIndexChars = 1200;
inline constexpr std::size_t kDigestDrawingChars = 1000;
inline constexpr std::size_t kWorkbookChars = 4500;
inline constexpr std::size_t kDigestChars = 4500;

// The 36 words that mark a useful drawing line.
const std::vector<std::string_view>& drawing_keywords();

// A number as the digest writes it: whole numbers without decimals, otherwise
// at most two decimals without trailing zeros.
std::string number_text(double v);
std::string cell_text(const Cell& c);
// "打开表格失败: {error}" when the workbook cannot be opened.
Result<std::vector<SheetRows>> read_sheets(const std::filesystem::path& path);

// Whether a tender file is a bill to digest: a purchase list in .xls/.xlsx/.xlsm.
bool is_bill_file(std::string_view file_kind, std::string_view file_name);
// The bill lines of one workbook (without its title line); empty when no sheet fits.
std::string workbook_digest(const std::vector<SheetRows>& sheets);
// The drawing-text block's lines within their budget (without the block title).
std::string drawing_text_lines(std::string_view text);

// What the digest is made of, read from the database; the workbooks are only named.
struct DigestInputs {
    std::string drawing_index, drawing_text;
    std::vector<std::pair<std::string, std::string>> bills;  // file name, stored path, in list order
};
Result<DigestInputs> digest_inputs(Conn& c, std::int64_t project_id);
// Reads the workbooks and lays the digest out; touches no database.
std::string compose_digest(const DigestInputs& in);

// On the caller's connection, workbooks read while the caller holds it.
Result<std::string> materials_digest(Conn& c, std::int64_t project_id);
// Takes the shared connection only for the database reads; the workbooks are
// read afterwards on the blocking pool.
Result<std::string> materials_digest(const AppDb& db, std::int64_t project_id);

}  // namespace telka_desktop_lib::store::materials
