// Small text probes of a bid body for the self-check: visible characters for
// the page estimate, figures the tender asks for, price titles and scoring
// numbers copied into the body. Pure functions; none fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::store::precheck {

// Characters outside tags that are not white space; entities not decoded.
std::uint64_t count_visible_chars(std::string_view html);
// Names of the figures the tender asks for (schedule, site plan, organisation
// chart) that the body shows at none of its images.
std::vector<std::string> missing_tender_figures(std::string_view tender_text, std::string_view body_html);
// True when the title is about price (价格, 报价, 评标价).
bool is_price_title(std::string_view title);
// "…" + up to 6 characters + "#12" + "…" for every internal number ([#12], #12)
// right after a scoring word, each once.
std::vector<std::string> find_internal_ids(std::string_view body_html);
// At most 8 entries, then "…还有 N 条，去对应 Tab 查看完整清单".
std::vector<std::string> cap_lines(std::vector<std::string> lines);

}  // namespace telka_desktop_lib::store::precheck
