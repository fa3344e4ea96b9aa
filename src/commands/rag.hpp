// Retrieval for generation: what a prompt may cite, gathered in one call: the
// project's facts, team and commitments, the bidder's records and passages of
// the knowledge base, with the ids of everything used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "llm/context.hpp"
#include "store/kb/kb.hpp"
#include "util/result.hpp"
#include "store/bid/gen_sources.hpp"

namespace telka_desktop_lib::store {
class AppDb;
class Conn;
}  // namespace telka_desktop_lib::store
namespace telka_desktop_lib::store::kb {
struct KbHit;
}
namespace telka_desktop_lib::llm {
struct LlmConfig;
}

namespace telka_desktop_lib::commands {

// One query point: the query text, and a second text callers may carry along
// (retrieval reads only the first).
struct RagPoint {
    std::string text;
    std::string second;
};

struct RagContext {
    // Project block, company data block and knowledge block, the non-empty ones
    // joined with a blank line; empty when nothing was found.
    std::string context;
    bool has_company = false;  // the company data block is not empty
    // Scoring ids stay empty; kb lists the chosen chunks in block order; the
    // four company lists are those the company data block quotes.
    store::gen::GenSources sources;
};

inline constexpr std::size_t kGenCompanyBudget = 1200;
inline constexpr std::size_t kGenKnowledgeBudget = 2500;
inline constexpr std::size_t kAssistCompanyBudget = 2500;
inline constexpr std::size_t kAssistKnowledgeBudget = 6000;

// Never fails: every source that cannot be read is logged and left out, and the
// knowledge search falls back from vectors to keywords. Query embeddings are
// made under `ctx`'s call scene.
RagContext rag_retrieve(const llm::CallCtx& ctx, std::optional<std::int64_t> project, const store::AppDb& db,
                        const llm::LlmConfig& cfg, const std::vector<RagPoint>& points, std::size_t company_budget,
                        std::size_t knowledge_budget);

// The bidder company's id (the project's, else the default company), 0 when
// none can be found: 0 admits only documents of no company.
std::int64_t rag_company_filter(store::Conn& c, std::optional<std::int64_t> project);

// Hits of every point's hybrid search (top 3 each), concatenated in point order.
// With a `cache_key` (the database file) the vectors are kept in memory between
// calls while the chunks stay unchanged; `fingerprint` may carry the chunks'
// fingerprint already read on `c`. `keyword`, when given, answers the points'
// keyword lists once the vectors are scored (kb::hybrid_search_points), so
// they can be searched on another connection meanwhile.
using RagKeywordLists = std::vector<Result<std::vector<store::kb::KbHit>>>;
std::vector<store::kb::KbHit> rag_vector_hits(store::Conn& c, const llm::LlmConfig& cfg,
                                              const std::vector<std::vector<float>>& vectors,
                                              const std::vector<std::string>& texts, std::int64_t company_filter,
                                              const std::string& cache_key = {},
                                              const std::optional<std::string>& fingerprint = std::nullopt,
                                              const std::function<RagKeywordLists()>& keyword = {});

// Keyword retrieval from the points' terms, chosen within the budget.
std::vector<store::kb::KbHit> rag_keyword_hits(const store::AppDb& db, const std::vector<RagPoint>& points,
                                               std::size_t knowledge_budget, std::int64_t company_filter);

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::llm {

struct RagRequest {
    std::optional<std::int64_t> project;
    const store::AppDb* db = nullptr;
    const LlmConfig* config = nullptr;
    std::vector<commands::RagPoint> points;
};

// Retrieval for the assist commands: runs under `scene` with the budgets 2500
// (company data) and 6000 (knowledge). Never fails.
commands::RagContext with_scene_rag(const CallCtx& ctx, CallScene scene, const RagRequest& req);

}  // namespace telka_desktop_lib::llm
