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

struct PlaceholderHit {
    std::string token, location;
    std::uint64_t count = 0;
    std::string snippet;
};
VORLA_JSON_DECLARE_WRITE(PlaceholderHit)

// One hit per token found in `text` (markup counts as text): non-overlapping
// occurrences, and the trimmed text 20 characters either side of the first.
std::vector<PlaceholderHit> find_placeholders(std::string_view text, std::string_view location);

// Outside tags, each token becomes "<mark>" + token + "</mark>".
std::string mark_placeholders(std::string_view html);

}  // namespace telka_desktop_lib::store::precheck
