// The key facts stored with a tender file (`facts_json`), read back, and what
// other subsystems take from them while the project's own field is empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/rules/rules.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::tender {

// Key facts stored with a tender file; a failure means "no facts" to every caller.
Result<rules::KeyFacts> parse_key_facts(std::string_view text);

// A key fact the project's parsed tender files state: the first non-blank value
// of `key` among its files. For a fact a notice of change moves (times, money,
// deposit, place) the newest notice that states it comes first, then the main
// files; the tender's own parties, name and code come from the main files first.
Result<std::optional<std::string>> parsed_fact(Conn& c, std::int64_t project_id, std::string_view key);

// The bid deadline the project's parsed tender files state: the first
// `bidDeadline` fact of its files, main files first, then by upload; nothing
// when none states one.
Result<std::optional<std::string>> parsed_bid_deadline(Conn& c, std::int64_t project_id);

// Notices of change delivered as files of their own ("更正公告.pdf", "澄清及修改通知（第1号）.docx",
// "变更公告"): published after the tender, they move its deadline, opening, place, budget, ceiling or
// deposit, and what they state of those is in force over the main file's.

// Whether a file name or a document's title names a notice of change.
bool names_change_notice(std::string_view text);

// Whether a notice of change moves the key fact `key` (a time, an amount, the deposit's form, the
// place); the name, code and parties stay the tender's own.
bool notice_moves(std::string_view key);

// One parsed tender file of a project with its facts and its rank: 0 for the tender itself, above 0
// for a notice of change (a later notice ranks higher: its number "第2号" when both have one, else
// its upload).
struct FileFacts {
    std::int64_t id = 0;
    std::string name;
    int rank = 0;
    rules::KeyFacts facts;
};
Result<std::vector<FileFacts>> project_file_facts(Conn& c, std::int64_t project_id);

// The facts in force for file `file_id` of `files`: its own, where every fact a notice of change
// ranked above it states and moves is the notice's; `from` names, for each such key, the notice's
// file (so the writer sees where the value comes from). A file no notice follows keeps its own.
struct FactsInForce {
    rules::KeyFacts facts;
    std::vector<std::pair<std::string, std::string>> from;  // key, the notice's file name
};
FactsInForce facts_in_force(const std::vector<FileFacts>& files, std::int64_t file_id);

}  // namespace telka_desktop_lib::store::tender
