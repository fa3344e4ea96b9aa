// Business terms and technical parameters read from the tender's own text:
// the numbered requirements (or table rows) under a heading such as 商务要求
// or 技术参数, each with its page and a mark for substantive requirements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::reqsplit {

struct RequirementItem {
    std::string text;
    std::uint32_t page = 0;
    bool substantive = false;
};

// The words that make a heading of one kind, and the bare heading that also counts.
struct HeadingList {
    std::vector<std::string_view> words;
    std::string_view whole;
};
const HeadingList& tech_headings();
const HeadingList& biz_headings();

std::string strip_lead_marks(std::string_view text);
std::optional<std::string> one_cell_row_text(std::string_view line);
bool is_kind_heading(std::string_view line, const HeadingList& list);
std::vector<RequirementItem> parse_requirement_block(const std::vector<clauses::TenderLine>& lines);
// The lines without the tender's forms: its format part (from a heading that names the bid's format, "第六章
// 投标文件格式", to the next chapter) and a bid letter or declaration headed outside it ("投标函", "授权委托书",
// to the next heading of the tender's text).
std::vector<clauses::TenderLine> without_forms(const std::vector<clauses::TenderLine>& lines);
// Business mode drops the items that state a time limit or warranty term.
Result<std::vector<RequirementItem>> requirement_items(Conn& c, std::int64_t project_id, bool business);
std::vector<RequirementItem> requirement_items_of(const std::vector<clauses::TenderLine>& lines, bool business);

}  // namespace telka_desktop_lib::store::reqsplit
