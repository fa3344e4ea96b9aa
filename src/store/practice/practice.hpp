// The practice library (做法库): past bids cut into chapters, the fixed chapter
// categories and project kinds, and the reads and edits of its documents.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::practice {

struct PracticeCategory {
    const char* code;
    const char* label;
    std::vector<const char*> keywords;
};

// The thirteen categories in the order the classifier tries them.
const std::vector<PracticeCategory>& categories();
// The seven kinds; the last one is the default.
const std::array<const char*, 7>& kinds();
inline constexpr const char* kDefaultKind = "新建房建";

// First category whose keyword occurs in the title with all white space removed; else "other".
std::string classify_chapter(std::string_view title);
std::string category_label(std::string_view code);
// Whether the code is one of the thirteen or "other".
bool is_category_code(std::string_view code);
std::string normalize_kind(std::string_view text);

// A JSON array of strings, followed by nothing but blanks.
Result<std::vector<std::string>> parse_string_list(std::string_view text);
// Trimmed entries of at least two characters, the first 100.
std::vector<std::string> clean_sensitive(const std::vector<std::string>& list);

struct PracticeDoc {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> company_id;
    std::string project_kind;
    bool won = false;
    std::vector<std::string> sensitive;
    std::int64_t section_count = 0, useful_count = 0;
    std::string created_at;
};
VORLA_JSON_DECLARE(PracticeDoc)

struct PracticeSectionPreview {
    std::int64_t id = 0, doc_id = 0, ord = 0;
    std::string title, category;
    std::int64_t chars = 0;
    std::string text;
};
VORLA_JSON_DECLARE_WRITE(PracticeSectionPreview)

Result<std::vector<PracticeDoc>> list_docs(Conn& c);
Result<PracticeDoc> get_doc(Conn& c, std::int64_t id);
Result<std::vector<PracticeSectionPreview>> list_sections(Conn& c, std::int64_t doc_id);
Result<std::string> section_text(Conn& c, std::int64_t section_id);
Result<PracticeDoc> update_doc(Conn& c, const PracticeDoc& doc);
Status set_category(Conn& c, std::int64_t section_id, std::string_view category);
// Sections and document go together in one transaction.
Status delete_doc(Conn& c, std::int64_t doc_id);

}  // namespace telka_desktop_lib::store::practice
