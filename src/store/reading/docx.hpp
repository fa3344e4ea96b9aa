// Word (.docx) text: the paragraphs of word/document.xml in reading order with
// heading markers, rendered list numbers and pipe tables, grouped into blocks
// keyed by the number of their first paragraph (a .docx has no pages).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/limits.hpp"
#include "jobs/job.hpp"
#include "store/reading/extracted_doc.hpp"
#include "util/result.hpp"

struct zip;

namespace telka_desktop_lib::store::extract {

namespace fs = std::filesystem;

inline constexpr size_t kDocxBlockChars = 3000;
// A column span above this is taken as this: Word itself allows 63 columns,
// and a hostile span value must not make a row of millions of cells.
inline constexpr uint32_t kMaxGridSpan = 64;
inline constexpr const char* kWordStep = "Word 文档解析";

// ---- styles and numbering ----

// "Heading 1", "heading1", "标题 2", "标题２", "3" → level; otherwise none.
std::optional<int> heading_level(std::string_view text);
std::string roman_numeral(int n);
std::string letter_number(int n, bool upper);
// The rendering of n in a numFmt.
std::string format_number(int n, std::string_view num_fmt);

struct NumLevel {
    std::string num_fmt;
    std::string lvl_text;
    int32_t start = 1;
};

struct Numbering {
    std::unordered_map<std::string, std::string> num_to_abstract;
    std::unordered_map<std::string, std::map<uint32_t, NumLevel>> abstracts;
};

// Style id → heading level (1..9), paragraph styles that resolve to a level only.
std::unordered_map<std::string, int> parse_styles(std::string_view styles_xml);
Numbering parse_numbering(std::string_view numbering_xml);

// The list counters of one document walk.
class ListCounters {
public:
    explicit ListCounters(const Numbering& defs) : defs_(&defs) {}
    // The prefix of a paragraph at (numId, ilvl); advances the counters.
    std::optional<std::string> prefix(const std::string& num_id, uint32_t ilvl);

private:
    const Numbering* defs_;
    std::map<std::pair<std::string, uint32_t>, int32_t> counters_;
};

// ---- the reader ----

// Paragraph entries of word/document.xml (styles and numbering optional). The
// deadline, when given, is checked inside the walk; running over it fails
// with the time-cap message.
Result<std::vector<std::string>> docx_paragraphs(std::string_view document_xml,
                                                 const std::optional<std::string>& styles_xml,
                                                 const std::optional<std::string>& numbering_xml,
                                                 const limits::Deadline* deadline = nullptr);

ExtractedDoc docx_blocks(const std::vector<std::string>& entries);

// The part's text, or nothing (absent, unopenable, not UTF-8, over the cap;
// a read failure is logged).
std::optional<std::string> read_optional_part(zip* archive, const char* part_name);

Result<ExtractedDoc> read_docx(const fs::path& path, const job::JobHandle<job::StepProgress>& job);

// True when the file opens as a ZIP archive with an openable word/document.xml.
bool is_docx_package(const fs::path& path);

}  // namespace telka_desktop_lib::store::extract
