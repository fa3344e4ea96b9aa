// Construction parameters that a technical bid must quote as the drawings do:
// found by a fixed table of patterns in the drawing text and in the body, and
// every body value that no drawing states reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/regex.hpp"

namespace telka_desktop_lib::store::drawparams {

struct DrawParamFinding {
    std::string body_value;
    std::string excerpt;
    std::vector<std::string> drawing_values;
    std::vector<std::string> drawing_sources;
    std::string name;
};

std::string capture_value(std::string_view v);
std::vector<util::Regex> compile_rule(const std::vector<std::string_view>& patterns, std::string_view excluded,
                                      int gap);
std::vector<std::string> rule_values(const std::vector<std::string_view>& required,
                                     const std::vector<util::Regex>& compiled, std::string_view sentence);
std::vector<DrawParamFinding> extract(std::string_view drawing_text, std::string_view body_text);

}  // namespace telka_desktop_lib::store::drawparams
