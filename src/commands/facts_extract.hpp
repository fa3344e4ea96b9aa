// Reading the model's answer of the project facts (工程概况), apart from the
// call that asks for it, so that the reader can be checked on any reply.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "store/records/facts.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

// The facts whose key is known, value non-empty and quote found in `material`
// (each answered with its page from `lines`), in catalogue order; or
// "模型没有返回 JSON" / "工程概况 JSON 解析失败：…".
Result<store::facts::ProjectFacts> read_facts_reply(std::string_view reply, std::string_view material,
                                                    const std::vector<store::clauses::TenderLine>& lines);

}  // namespace telka_desktop_lib::commands
