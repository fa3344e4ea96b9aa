// Retrieval for generation: the project blocks and the company data block under
// one short hold of the shared lock, then the knowledge passages by vectors
// (query embeddings made with no lock held, the scan on a private connection,
// the points' keyword searches on a second one beside both) or, when vectors
// cannot be used, by keywords.
#include "commands/rag.hpp"

#include <spdlog/spdlog.h>

#include <future>

#include "llm/embed.hpp"
#include "llm/readiness.hpp"
#include "store/database/mod.hpp"
#include "store/kb/points.hpp"
#include "store/kb/search.hpp"
#include "store/kb/vectors.hpp"
#include "store/records/commit.hpp"
#include "store/records/company.hpp"
#include "store/records/company_assets.hpp"
#include "store/records/facts.hpp"
#include "store/records/team.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace kb = store::kb;

namespace {

constexpr const char* kRagLog = "telka_desktop_lib::commands";
constexpr const char* kKbLog = "telka_desktop_lib::store::kb";
// The same limit goes to the keyword lists and to the hybrid search, so both halves of a point's
// search are asked for the same number of hits.
constexpr std::size_t kPointTopK = 3;
// Texts sent in one embedding call: 40 points go out as batches of 16, 16 and 8.
constexpr std::size_t kQueryBatch = 16;
constexpr float kMinVectorScore = 0.35f;
constexpr std::size_t kHitsPerTerm = 3;

std::vector<std::string> point_texts(const std::vector<RagPoint>& points) {
    std::vector<std::string> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(p.text);
    return out;
}

// Skipping an empty part before the separator is added keeps stray blank lines out: "A", "" and
// "B" give "A\n\nB".
void join_into(std::string& out, const std::string& part) {
    if (part.empty()) return;
    if (!out.empty()) out += "\n\n";
    out += part;
}

using VectorsOr = Result<std::vector<std::vector<float>>>;

// Vectors are appended in the order of the texts, because both lists are later handed to the
// search side by side. With no texts there is no call and the result is an empty list, not an
// error.
VectorsOr embed_points(const llm::CallCtx& ctx, const llm::LlmConfig& cfg, const std::vector<std::string>& texts) {
    std::vector<std::vector<float>> vectors;
    for (std::size_t at = 0; at < texts.size(); at += kQueryBatch) {
        std::vector<std::string> batch(texts.begin() + static_cast<std::ptrdiff_t>(at),
                                       texts.begin() + static_cast<std::ptrdiff_t>(std::min(texts.size(), at + kQueryBatch)));
        auto r = llm::embed(ctx, cfg, batch);
        // One failed batch drops the vectors of the earlier ones too, so the caller switches all
        // points to keywords instead of mixing the two routes.
        if (!r.ok()) return err(r.error());
        for (auto& v : *r) vectors.push_back(std::move(v));
    }
    return vectors;
}

// The knowledge hits by vectors, or nothing when the shared store cannot be
// read; nullopt asks the caller for keyword retrieval instead.
std::optional<std::vector<kb::KbHit>> vector_knowledge(const llm::CallCtx& ctx, const store::AppDb& db,
                                                       const llm::LlmConfig& cfg, const std::vector<std::string>& texts,
                                                       std::size_t knowledge_budget, std::int64_t filter) {
    {
        // The guard lives only in this block, so the shared lock is free again before the
        // embedding calls begin.
        auto g = db.conn();
        if (!g.ok()) {
            spdlog::warn("[{}] RAG 检索跳过（本地库加锁失败/锁中毒）", kRagLog);
            // An empty list, not nullopt: the keyword route needs this same lock, so sending the
            // caller there would gain nothing.
            return std::vector<kb::KbHit>{};
        }
        auto any = g->get().query_i64("SELECT EXISTS(SELECT 1 FROM kb_chunk WHERE embedding IS NOT NULL)");
        // A failed probe counts like a store without any embedded chunk. Leaving here, before the
        // embedding thread starts, saves calls whose vectors could match nothing.
        if (!any.ok() || !*any || **any == 0) return std::nullopt;
    }
    // The query vectors are made on a side thread; meanwhile this one opens its
    // connection and reads the chunks' fingerprint.
    auto pending = std::async(std::launch::async, [&] { return embed_points(ctx, cfg, texts); });
    // Waits for the side thread and takes its result. A future can be read only once, so each path
    // below calls this exactly once. Leaving early is still sound for the captured references,
    // since the future of a std::async task waits for its thread when destroyed.
    auto vectors_or_fallback = [&]() -> std::optional<std::vector<std::vector<float>>> {
        auto r = pending.get();
        if (!r.ok()) {
            spdlog::warn("[{}] 查询向量化失败，知识库改用关键词检索: {}", kRagLog, r.error());
            return std::nullopt;
        }
        return std::move(*r);
    };
    const std::string key = db.path() ? db.path()->string() : std::string(":memory:");
    auto own = store::open_conn(db);
    // open_conn has three outcomes: an error, a connection, or an empty optional when there is no
    // database file. On an error the embedding result is still collected, so that its own failure
    // gets logged, and the empty list keeps the caller from trying keywords.
    if (!own.ok()) {
        (void)vectors_or_fallback();
        spdlog::warn("[{}] RAG 检索跳过（本地库不可用）: {}", kRagLog, own.error());
        return std::vector<kb::KbHit>{};
    }
    std::vector<kb::KbHit> hits;
    if (*own) {
        // The points' keyword searches need no vectors either: a second
        // private connection runs them on a thread of their own, beside the
        // embedding and the scan; they are joined only to fuse the lists.
        auto keyword = std::async(std::launch::async, [&db, &texts, filter]() -> std::optional<RagKeywordLists> {
            auto c = store::open_conn(db);
            // nullopt means only that the second connection could not be had; the callback below
            // then runs the same searches on the first one.
            if (!c.ok() || !*c) return std::nullopt;
            return kb::point_keyword_lists(**c, texts, kPointTopK, filter);
        });
        store::Conn& c = **own;
        std::optional<std::string> fingerprint;
        // A failed read is not fatal: the fingerprint stays unset and rag_vector_hits tries to
        // read it itself.
        if (auto fp = kb::chunks_fingerprint(c); fp.ok()) fingerprint = std::move(*fp);
        auto vectors = vectors_or_fallback();
        // Returning here still waits for the keyword thread, as its future is destroyed on the way
        // out; its references to db and texts therefore stay valid.
        if (!vectors) return std::nullopt;
        hits = rag_vector_hits(c, cfg, *vectors, texts, filter, key, fingerprint, [&]() -> RagKeywordLists {
            if (auto lists = keyword.get()) return std::move(*lists);
            return kb::point_keyword_lists(c, texts, kPointTopK, filter);
        });
    } else {
        // No database file: the shared connection is locked only once the
        // vectors are there.
        auto vectors = vectors_or_fallback();
        if (!vectors) return std::nullopt;
        auto g = db.conn();
        if (!g.ok()) {
            spdlog::warn("[{}] RAG 检索跳过（本地库不可用）: {}", kRagLog, g.error());
            return std::vector<kb::KbHit>{};
        }
        // Here the guard is held through the whole scan. Neither fingerprint nor keyword callback
        // is passed, so both kinds of work happen on this one connection.
        hits = rag_vector_hits(g->get(), cfg, *vectors, texts, filter, key);
    }
    return kb::select_hits(hits, kMinVectorScore, knowledge_budget);
}

}  // namespace

std::int64_t rag_company_filter(store::Conn& c, std::optional<std::int64_t> project) {
    auto company = project ? store::company::project_company(c, *project) : store::company::default_company(c);
    if (!company.ok()) {
        spdlog::warn("[{}] 取投标人失败，知识库只检索通用资料：{}", kRagLog, company.error());
        return 0;
    }
    // "No company" and a failed lookup end in the same 0, which narrows the search, so an error
    // cannot let in documents of some other company.
    return *company ? (*company)->id : 0;
}

// The in-memory matrix is only a shortcut: if the fingerprint or the matrix cannot be had, the
// pointer stays null and the search is still made, without a message.
std::vector<kb::KbHit> rag_vector_hits(store::Conn& c, const llm::LlmConfig& cfg,
                                       const std::vector<std::vector<float>>& vectors,
                                       const std::vector<std::string>& texts, std::int64_t company_filter,
                                       const std::string& cache_key, const std::optional<std::string>& fingerprint,
                                       const std::function<RagKeywordLists()>& keyword) {
    // The trimmed name is used for both the matrix and the search, so stray spaces in the setting
    // cannot make them disagree.
    const std::string model = util::trim_ws_copy(cfg.embedModel);
    // The vectors are read once per process and kept while the chunks stay as
    // they are; every point is scored in the same pass over them.
    std::shared_ptr<const kb::VectorMatrix> matrix;
    // The first non-empty vector sets the dimension: sizes 0, 1024, 1024 give 1024. If all are
    // empty it stays 0 and no matrix is asked for.
    std::size_t dim = 0;
    for (const auto& v : vectors)
        if (!v.empty()) {
            dim = v.size();
            break;
        }
    if (dim && !cache_key.empty()) {
        // A fingerprint from the caller spares a second read, but it must describe the same store
        // as `c`, since it decides which cached vectors count as current.
        auto fp = fingerprint ? Result<std::string>(*fingerprint) : kb::chunks_fingerprint(c);
        if (fp.ok()) {
            auto m = kb::cached_matrix(cache_key, *fp, model, static_cast<uint32_t>(dim), [&] {
                return kb::load_vector_matrix(c, model, static_cast<uint32_t>(dim));
            });
            if (m.ok()) matrix = *m;
        }
    }
    // The search gets a bare pointer; the shared_ptr above keeps the matrix alive until it
    // returns, even if the cache lets go of it meanwhile.
    auto per_point =
        kb::hybrid_search_points(c, vectors, texts, kPointTopK, model, company_filter, matrix.get(), keyword);
    std::vector<kb::KbHit> out;
    // A failed point costs only its own hits. A chunk found by two points is appended twice;
    // nothing is merged here.
    for (auto& r : per_point) {
        if (!r.ok()) {
            spdlog::warn("[{}] RAG 单点检索失败，跳过该点: {}", kRagLog, r.error());
            continue;
        }
        for (auto& h : *r) out.push_back(std::move(h));
    }
    return out;
}

std::vector<kb::KbHit> rag_keyword_hits(const store::AppDb& db, const std::vector<RagPoint>& points,
                                        std::size_t knowledge_budget, std::int64_t company_filter) {
    auto terms = kb::query_terms(point_texts(points));
    // Without terms there is nothing to search, so the lock is not even taken.
    if (terms.empty()) return {};
    auto g = db.conn();
    if (!g.ok()) {
        spdlog::warn("[{}] 知识库关键词检索跳过（本地库加锁失败/锁中毒）", kRagLog);
        return {};
    }
    std::vector<kb::KbHit> all;
    for (const auto& term : terms) {
        auto r = kb::keyword_search(g->get(), term, kHitsPerTerm, company_filter);
        if (!r.ok()) {
            spdlog::warn("[{}] 知识库关键词检索失败，跳过「{}」：{}", kKbLog, term, r.error());
            continue;
        }
        for (std::size_t rank = 0; rank < r->size(); ++rank) {
            kb::KbHit h = std::move((*r)[rank]);
            h.source = kb::HitSource::Keyword;
            h.score = 0;
            // Reciprocal rank with the customary constant 60, counting ranks from one: the first
            // hit gets 1/61 (about 0.0164), the third 1/63 (about 0.0159). The score is set to 0
            // because no vector was compared, so order among these hits has to come from this
            // value.
            h.fused = 1.0f / static_cast<float>(rank + 60 + 1);
            all.push_back(std::move(h));
        }
    }
    return kb::select_hits(all, kMinVectorScore, knowledge_budget);
}

RagContext rag_retrieve(const llm::CallCtx& ctx, std::optional<std::int64_t> project, const store::AppDb& db,
                        const llm::LlmConfig& cfg, const std::vector<RagPoint>& points, std::size_t company_budget,
                        std::size_t knowledge_budget) {
    RagContext out;
    const std::vector<std::string> texts = point_texts(points);
    std::string project_block;
    store::company::CompanyAssets assets;
    std::int64_t filter = 0;
    {
        auto g = db.conn();
        if (!g.ok()) {
            spdlog::warn("[{}] 企业资产读取跳过（本地库加锁失败/锁中毒）", kRagLog);
            // Without the lock the whole context stays empty: the knowledge search is not tried
            // either.
            return out;
        }
        store::Conn& c = g->get();
        assets = store::company::company_assets_text(c, project, company_budget, texts);
        // Read under the same hold as the company data, so both see the same state of the project.
        filter = rag_company_filter(c, project);
        if (project) {
            join_into(project_block, store::facts::prompt_block(c, *project));
            join_into(project_block, store::team::prompt_block(c, *project));
            join_into(project_block, store::commit::prompt_block(c, *project));
        }
    }

    // Unset means "use keywords"; a set but empty list is a final answer. The test below is
    // therefore for presence, not for emptiness.
    std::optional<std::vector<kb::KbHit>> chosen;
    if (auto why = llm::embed_blocker(cfg)) {
        spdlog::info("[{}] 嵌入不可用，知识库改用关键词检索: {}", kRagLog, *why);
    } else {
        chosen = vector_knowledge(ctx, db, cfg, texts, knowledge_budget, filter);
    }
    if (!chosen) chosen = rag_keyword_hits(db, points, knowledge_budget, filter);

    join_into(out.context, project_block);
    join_into(out.context, assets.text);
    join_into(out.context, kb::hits_prompt_text(*chosen));
    out.has_company = !assets.text.empty();
    // Ids follow the order in which the hits were handed to the prompt text, so the two can be
    // matched by position.
    for (const auto& h : *chosen) out.sources.kb.push_back(h.chunk_id);
    out.sources.cert = std::move(assets.cert_ids);
    out.sources.perf = std::move(assets.performance_ids);
    out.sources.staff = std::move(assets.staff_ids);
    out.sources.finance = std::move(assets.finance_ids);
    return out;
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::llm {

commands::RagContext with_scene_rag(const CallCtx& ctx, CallScene scene, const RagRequest& req) {
    // A request without store or configuration yields an empty context, which callers see just as
    // if nothing had been found.
    if (!req.db || !req.config) return {};
    return commands::rag_retrieve(ctx.with_scene(scene), req.project, *req.db, *req.config, req.points,
                                  commands::kAssistCompanyBudget, commands::kAssistKnowledgeBudget);
}

}  // namespace telka_desktop_lib::llm
