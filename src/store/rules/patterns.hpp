// The fixed regular expressions of the store modules, each compiled once on
// first use (other threads wait for it) and kept for the life of the process.
// A pattern that does not compile is a programming fault and ends the process
// with its failure label. Texts are exactly as the engine receives them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "util/regex.hpp"

namespace telka_desktop_lib::store::patterns {

namespace chunk {
const util::Regex& bracket_note();
const util::Regex& clause_number();
}  // namespace chunk

namespace clauses {
const util::Regex& time_limit();
const util::Regex& warranty_period();
const util::Regex& score_mention();
const util::Regex& duration();
const util::Regex& vague_improvement();
const util::Regex& percentage();
}  // namespace clauses

namespace folderscan {
const util::Regex& copy_suffix();
const util::Regex& year();
}  // namespace folderscan

namespace formtpl {
const util::Regex& chapter_heading();
const util::Regex& wide_gap();
const util::Regex& fill_label_end();
const util::Regex& paren_note();
const util::Regex& bidder_name_placeholder();
const util::Regex& person_name_placeholder();
const util::Regex& numbered_line();
const util::Regex& attachment_heading();
const util::Regex& paren_numeral_item();
const util::Regex& digit_item();
const util::Regex& colon_note();
const util::Regex& two_level_number();
}  // namespace formtpl

namespace gen {
const util::Regex& section_number();
const util::Regex& h3_element();
}  // namespace gen

namespace longgen {
const util::Regex& heading_tag();
}  // namespace longgen

namespace outline {
const util::Regex& format_chapter();
const util::Regex& format_item();
const util::Regex& composition_item();
const util::Regex& trailing_note();
}  // namespace outline

namespace parse {
const util::Regex& anchor_mark();
}  // namespace parse

namespace practice {
const std::vector<util::Regex>& chapter_headings();
const util::Regex& page_number_tail();
const std::vector<util::Regex>& sensitive_words();
}  // namespace practice

namespace precheck {
const util::Regex& numbered_ref();
}  // namespace precheck

namespace rules {
const util::Regex& page_number_line();
const util::Regex& sub_item();
const util::Regex& toc_page_number();
const util::Regex& cell_numbering();
const util::Regex& chapter_section();
const util::Regex& part_heading();
const util::Regex& name_prefix();
const util::Regex& contact_field();
const util::Regex& next_label();
const util::Regex& notice_heading();
const util::Regex& notice_field();
const util::Regex& date();
const util::Regex& time_of_day();
const util::Regex& amount();
const util::Regex& name_code_label();
}  // namespace rules

namespace reqsplit {
const util::Regex& chapter_test();
const util::Regex& top_heading();
const util::Regex& paren_item();
const util::Regex& numbered_item();
}  // namespace reqsplit

// One row per pattern, for checks over all of them.
struct PatternInfo {
    const char* module;
    const char* name;
    std::string_view text;
    size_t bytes;        // the byte length the text must have
    const char* label;   // nullptr: the generic failure text
    const util::Regex& (*cell)();  // nullptr for members of a list cell
    const std::vector<util::Regex>& (*list_cell)();
    int list_index;
};
const std::vector<PatternInfo>& catalogue();

}  // namespace telka_desktop_lib::store::patterns
