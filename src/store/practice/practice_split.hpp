// Cutting a past bid's text into chapters at its own headings, the project-kind
// score, and the import of one split document in one transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/practice/practice.hpp"

namespace telka_desktop_lib::store::practice {

struct SplitChapter {
    std::string title, text, category;
};

// Trimmed lines without leading '#' marks; empty lines skipped.
std::vector<std::string> content_lines(std::string_view text);
// Chapters in text order; `depth` 0 at the top (long chapters split again up to depth 2).
std::vector<SplitChapter> split_chapters(std::string_view text, int depth);
// Non-overlapping occurrences of the row's keywords.
std::size_t kind_score(std::string_view text, const std::vector<const char*>& keywords);
std::string detect_kind(std::string_view text);
// Names that belong only to the old project: its name, site, key people and companies (at most 40).
std::vector<std::string> gather_sensitive(std::string_view text);

// The text work of an import (splitting, kind, names), done without a connection
// so that it can run away from the shared lock.
struct PreparedImport {
    std::vector<SplitChapter> chapters;
    std::string kind;
    std::string sensitive;  // JSON array text
};
Result<PreparedImport> prepare_import(std::string_view text);
// Stores a prepared document and its sections in one transaction.
Result<PracticeDoc> save_import(Conn& c, std::string_view title, std::string_view file_path,
                                std::optional<std::int64_t> company_id, const PreparedImport& prepared);

Result<PracticeDoc> import_doc(Conn& c, std::string_view title, std::string_view file_path,
                               std::optional<std::int64_t> company_id, std::string_view text);

}  // namespace telka_desktop_lib::store::practice
