// Searching the knowledge base: full-text phrase search on the trigram index,
// the LIKE fall-back, the vector list, reciprocal-rank fusion, and the choice
// and text form of hits given to prompts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/kb/kb.hpp"
#include "store/kb/vectors.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::kb {

// The user's text as one FTS5 phrase: quotes doubled, whole text quoted.
std::string fts_phrase(std::string_view query);
// "%" + the text with "\", "%" and "_" escaped by "\" + "%".
std::string like_pattern(std::string_view query);

// Reads a hit from a row whose first six columns are chunk id, document id,
// document name, seq, content and section path.
Result<KbHit> next_hit_row(const Stmt& st);

Result<std::vector<KbHit>> fts_search(Conn& c, std::string_view query, size_t limit, std::optional<int64_t> company);
Result<std::vector<KbHit>> keyword_search(Conn& c, std::string_view query, size_t limit,
                                          std::optional<int64_t> company);

// max(3 × top k, 10), top k at least 1.
size_t candidate_count(size_t top_k);

// The vector list of one query from a matrix: hits with content read from `c`.
Result<std::vector<KbHit>> vector_hits(Conn& c, const VectorMatrix& m, const std::vector<float>& query,
                                       size_t limit, std::optional<int64_t> company, ScanCounts* counts);
// Rows of the given chunk ids, in the given order (absent ids dropped).
Result<std::vector<KbHit>> hits_by_ids(Conn& c, const std::vector<int64_t>& ids);

// Fuses a vector list and a keyword list (ranks from 0; 1/(rank+61) per list),
// best first, cut to top k.
std::vector<KbHit> fuse(std::vector<KbHit> vector_list, const std::vector<KbHit>& keyword_list, size_t top_k);

// The whole search on one connection. `matrix` may carry the vectors already
// in memory; without it they are read from `c` for this call only.
Result<KbSearchResult> hybrid_search(Conn& c, const std::vector<float>& query_vec, std::string_view query,
                                     size_t top_k, std::string_view model, std::optional<int64_t> company,
                                     const VectorMatrix* matrix = nullptr);

std::vector<KbHit> select_hits(const std::vector<KbHit>& hits, float min_vector_score, size_t char_budget);
std::string hits_prompt_text(const std::vector<KbHit>& hits);

}  // namespace telka_desktop_lib::store::kb
