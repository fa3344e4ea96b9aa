// Where the self-check appendix of an exported bid goes: a Word file of its
// own beside the bid, named after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/database/mod.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// "…/某项目投标文件.docx" -> "…/某项目投标文件（自查附表）.docx". Only the last
// extension is cut; a path without a file name (empty, a root, ending in
// "..") gives the name made from "投标文件", in its parent folder if any.
// Bytes that are not valid UTF-8 become U+FFFD.
std::string selfcheck_appendix_name(std::string_view bid_path);

// The fact-source table of a bid written as its own Word document beside the
// export at `export_path`, titled "{kind}·自查附表（不随标书递交）". Nothing when
// the layout already puts the table into the bid or the body has no source
// marks. Every export (Word, PDF, OFD) calls this after writing its file; it
// works on a private connection and replaces an earlier appendix only once
// the new one is written in full.
// `table`: the fact-source table already built from the exported body (so the
// body is not read a second time); none reads it here.
Result<std::optional<std::string>> export_selfcheck_appendix(const store::AppDb& db, std::int64_t project_id,
                                                             const std::string& doc_type,
                                                             const std::string& export_path,
                                                             const std::optional<std::string>& table = std::nullopt);

}  // namespace telka_desktop_lib::commands
