// Retrieval over several query points at once: the keyword terms drawn from
// the points' texts, and the hybrid search of every point with all query
// vectors scored in one pass over the vector matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/kb/kb.hpp"
#include "store/kb/vectors.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::kb {

inline constexpr std::size_t kMaxQueryTerms = 12;

// Search terms from the texts, in order: each white-space piece loses one
// leading list number (1.2、 / （一） / 第三章 / 一、), then a piece of 4 to 16
// characters without sentence punctuation, not a bare chapter heading and not
// yet taken, becomes a term; at most 12.
std::vector<std::string> query_terms(const std::vector<std::string>& texts);

using KeywordLists = std::vector<Result<std::vector<KbHit>>>;

// One hybrid search per point (vector list fused with the keyword list of the
// point's text, cut to top k), like hybrid_search but with every query vector
// scored in a single scan and the vector hits of all points read in one query.
// `texts[i]` belongs to `vecs[i]` (empty when missing); an empty vector searches
// by keyword only. `matrix` may carry the vectors already loaded for the query
// dimension. A failure of one point is that point's error; a failure to read
// the vectors or their hits fails every point.
// `keyword`, when given, is called once after the scan and answers the keyword
// lists of `point_keyword_lists` (same texts, top k and company), so a caller
// can have them searched elsewhere while the vectors are scored; without it
// each point's keyword search runs on `c`.
KeywordLists hybrid_search_points(Conn& c, const std::vector<std::vector<float>>& vecs,
                                  const std::vector<std::string>& texts, std::size_t top_k, std::string_view model,
                                  std::optional<int64_t> company, const VectorMatrix* matrix = nullptr,
                                  const std::function<KeywordLists()>& keyword = {});

// The keyword list each point's hybrid search fuses with its vector list. It
// needs no vectors, so a caller can find it while the query vectors are made
// and scored.
KeywordLists point_keyword_lists(Conn& c, const std::vector<std::string>& texts, std::size_t top_k,
                                 std::optional<int64_t> company);

}  // namespace telka_desktop_lib::store::kb
