// The placeholder texts a draft still carries: found with a count and an
// excerpt for the checks before submission, highlighted so the writer finds
// them in the printed copy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"

namespace telka_desktop_lib::store::precheck {

// The four tokens generation leaves where a fact is still missing, in order.
inline constexpr std::array<std::string_view, 4> kPlaceholderTokens = {
    "★需人工填写", "（此处需补充企业实际资料）", "（请在企业信息库维护）", "（请确认承诺档位）"};

// A blank a form draws that the text still holds ("______", "＿＿＿"): a hit names every
// such blank by this token.
inline constexpr std::string_view kDrawnBlankToken = "______";

// One run of three or more underscores ("_" or the full-width "＿") outside markup tags: a blank
// drawn to write in. `by_hand` when it is written on the printed copy, never a place to fill: a
// signature or a seal (its label or the note after it says 签字, 签章, 盖章 …) or a date written
// by hand ("日期：______", "____年____月____日").
struct DrawnBlank {
    std::size_t at = 0, size = 0;  // in bytes of the text
    bool by_hand = false;
};
// The one notion of a drawn blank the check, the Word recheck and the fill-in count by.
std::vector<DrawnBlank> drawn_blanks(std::string_view text);

struct PlaceholderHit {
    std::string token, location;
    std::uint64_t count = 0;
    std::string snippet;
};
VORLA_JSON_DECLARE_WRITE(PlaceholderHit)

// One hit per token found in `text` (markup counts as text): non-overlapping
// occurrences, and the trimmed text 20 characters either side of the first.
// Then, in well-formed text, one hit for the drawn blanks still to fill (token
// kDrawnBlankToken; the signatures, seals and dates written by hand are none).
std::vector<PlaceholderHit> find_placeholders(std::string_view text, std::string_view location);

// Outside tags, each token, and each drawn blank still to fill, becomes "<mark>" + it + "</mark>".
std::string mark_placeholders(std::string_view html);

}  // namespace telka_desktop_lib::store::precheck
