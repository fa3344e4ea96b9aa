// The parse report of a tender project: the reviewed requirements as a
// Markdown document or as a JSON document, written to a file of the user's choice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/mod.hpp"
#include "store/records/parse.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// One note per tender file of the project with pages without a text layer, newest file first; sets
// `*unusable_layer` when a note names pages whose text layer is there but cannot be used.
std::vector<std::string> ocr_page_notes(store::Conn& c, std::int64_t project_id, bool* unusable_layer = nullptr);

// `unusable_layer`: the page notes name such pages too, and the heading above them says so.
std::string parse_report_markdown(std::string_view project_name, const std::vector<store::parse::ParseResult>& items,
                                  const std::vector<std::string>& page_notes, bool unusable_layer = false);
std::string parse_report_json(const std::vector<store::parse::ParseResult>& items,
                              const std::vector<std::string>& page_notes);

// Writes the report ("json" exactly: JSON, else Markdown); answers the path as passed.
Result<std::string> write_parse_report(const store::AppDb& db, std::int64_t project_id, std::string_view format,
                                       const std::string& save_path);

}  // namespace telka_desktop_lib::commands
