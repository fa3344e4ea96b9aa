#include "store/database/rows.hpp"
#include "store/kb/search.hpp"

#include <algorithm>
#include <unordered_map>

#include <spdlog/spdlog.h>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::kb {

namespace {

constexpr const char* kHitColumns = "c.id, c.doc_id, d.name, c.seq, c.content, c.section_path";

Result<std::vector<KbHit>> read_hits(Stmt& st) {
    return collect_rows<KbHit>(st, [](const Stmt& row) { return next_hit_row(row); });
}

int64_t limit_of(size_t n) { return static_cast<int64_t>(std::min<size_t>(n, INT64_MAX)); }

}  // namespace

std::string fts_phrase(std::string_view query) {
    return "\"" + util::replace_all(util::trim_ws(query), "\"", "\"\"") + "\"";
}

std::string like_pattern(std::string_view query) {
    std::string t = util::trim_ws_copy(query);
    t = util::replace_all(t, "\\", "\\\\");
    t = util::replace_all(t, "%", "\\%");
    t = util::replace_all(t, "_", "\\_");
    return "%" + t + "%";
}

Result<KbHit> next_hit_row(const Stmt& st) {
    KbHit h;
    VORLA_TRY(h.chunk_id, st.i64(0));
    VORLA_TRY(h.doc_id, st.i64(1));
    VORLA_TRY(h.doc_name, st.text(2));
    VORLA_TRY(h.seq, st.i64(3));
    VORLA_TRY(h.content, st.text(4));
    VORLA_TRY(h.section_path, st.text(5));
    h.source = HitSource::Keyword;
    return h;
}

Result<std::vector<KbHit>> fts_search(Conn& c, std::string_view query, size_t limit, std::optional<int64_t> company) {
    VORLA_TRY(Stmt st, c.prepare(std::string("SELECT ") + kHitColumns +
                                 ", bm25(kb_chunk_fts) AS rank FROM kb_chunk_fts f JOIN kb_chunk c ON c.id=f.rowid "
                                 "JOIN kb_doc d ON d.id=c.doc_id WHERE kb_chunk_fts MATCH ?1 AND "
                                 "(?3 IS NULL OR d.company_id IS NULL OR d.company_id = ?3) ORDER BY rank LIMIT ?2"));
    st.bind(1, fts_phrase(query)).bind(2, limit_of(limit)).bind(3, company);
    return read_hits(st);
}

Result<std::vector<KbHit>> keyword_search(Conn& c, std::string_view query, size_t limit,
                                          std::optional<int64_t> company) {
    std::string_view q = util::trim_ws(query);
    if (q.empty()) return std::vector<KbHit>{};
    if (limit == 0) limit = 1;
    if (util::utf8_length(q) >= 3) {
        auto r = fts_search(c, q, limit, company);
        if (r.ok()) return r;
        spdlog::warn("[{}] FTS5 关键词检索失败，退化为 LIKE：{}", kLogTarget, r.error());
    }
    VORLA_TRY(Stmt st, c.prepare(std::string("SELECT ") + kHitColumns +
                                 ", 0.0 AS rank FROM kb_chunk c JOIN kb_doc d ON d.id=c.doc_id WHERE c.content LIKE ?1 "
                                 "ESCAPE '\\' AND (?3 IS NULL OR d.company_id IS NULL OR d.company_id = ?3) "
                                 "ORDER BY c.id LIMIT ?2"));
    st.bind(1, like_pattern(q)).bind(2, limit_of(limit)).bind(3, company);
    return read_hits(st);
}

size_t candidate_count(size_t top_k) { return std::max<size_t>(std::max<size_t>(top_k, 1) * 3, 10); }

Result<std::vector<KbHit>> hits_by_ids(Conn& c, const std::vector<int64_t>& ids) {
    std::vector<KbHit> out;
    if (ids.empty()) return out;
    std::string sql = std::string("SELECT ") + kHitColumns +
                      " FROM kb_chunk c JOIN kb_doc d ON d.id=c.doc_id WHERE c.id IN (";
    for (size_t i = 0; i < ids.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    VORLA_TRY(Stmt st, c.prepare(sql));
    for (size_t i = 0; i < ids.size(); ++i) st.bind(static_cast<int>(i + 1), ids[i]);
    VORLA_TRY(auto rows, read_hits(st));
    std::unordered_map<int64_t, size_t> at;
    for (size_t i = 0; i < rows.size(); ++i) at[rows[i].chunk_id] = i;
    for (int64_t id : ids) {
        auto it = at.find(id);
        if (it != at.end()) out.push_back(rows[it->second]);
    }
    return out;
}

Result<std::vector<KbHit>> vector_hits(Conn& c, const VectorMatrix& m, const std::vector<float>& query,
                                       size_t limit, std::optional<int64_t> company, ScanCounts* counts) {
    std::vector<std::vector<float>> qs{query};
    auto scored = score_queries(m, qs, limit, company, counts);
    std::vector<int64_t> ids;
    for (const auto& s : scored[0]) ids.push_back(m.rows[s.row].chunk_id);
    VORLA_TRY(auto hits, hits_by_ids(c, ids));
    std::unordered_map<int64_t, float> score;
    for (const auto& s : scored[0]) score[m.rows[s.row].chunk_id] = s.score;
    for (auto& h : hits) {
        h.source = HitSource::Vector;
        h.score = h.fused = score[h.chunk_id];
    }
    return hits;
}

std::vector<KbHit> fuse(std::vector<KbHit> vector_list, const std::vector<KbHit>& keyword_list, size_t top_k) {
    struct Entry {
        KbHit hit;
        std::optional<size_t> vrank, krank;
    };
    std::vector<Entry> merged;
    std::unordered_map<int64_t, size_t> at;
    for (size_t i = 0; i < vector_list.size(); ++i) {
        at.emplace(vector_list[i].chunk_id, merged.size());
        merged.push_back({std::move(vector_list[i]), i, std::nullopt});
    }
    for (size_t i = 0; i < keyword_list.size(); ++i) {
        auto it = at.find(keyword_list[i].chunk_id);
        if (it != at.end()) {
            auto& e = merged[it->second];
            if (e.krank) continue;
            e.hit.source = HitSource::Both;
            e.krank = i;
        } else {
            at.emplace(keyword_list[i].chunk_id, merged.size());
            merged.push_back({keyword_list[i], std::nullopt, i});
        }
    }
    for (auto& e : merged) {
        float f = 0;
        if (e.vrank) f += 1.0f / static_cast<float>(*e.vrank + 60 + 1);
        if (e.krank) f += 1.0f / static_cast<float>(*e.krank + 60 + 1);
        e.hit.fused = f;
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) { return a.hit.fused > b.hit.fused; });
    std::vector<KbHit> out;
    for (size_t i = 0; i < merged.size() && i < top_k; ++i) out.push_back(std::move(merged[i].hit));
    return out;
}

Result<KbSearchResult> hybrid_search(Conn& c, const std::vector<float>& query_vec, std::string_view query,
                                     size_t top_k, std::string_view model, std::optional<int64_t> company,
                                     const VectorMatrix* matrix) {
    if (top_k == 0) top_k = 1;
    const size_t cand = candidate_count(top_k);
    std::string name = util::trim_ws_copy(model);
    KbSearchResult res;
    std::vector<KbHit> vlist;
    if (!query_vec.empty()) {
        VectorMatrix own;
        if (!matrix || matrix->model != name || matrix->dim != query_vec.size()) {
            VORLA_TRY(own, load_vector_matrix(c, name, static_cast<uint32_t>(query_vec.size())));
            matrix = &own;
        }
        ScanCounts counts;
        VORLA_TRY(vlist, vector_hits(c, *matrix, query_vec, cand, company, &counts));
        res.compared = counts.compared;
        res.skipped_dim = counts.skipped_dim;
        res.skipped_model = counts.skipped_model;
        res.skipped_invalid = counts.skipped_invalid;
    }
    VORLA_TRY(auto klist, keyword_search(c, query, cand, company));
    res.keyword_hits = klist.size();
    if (query_vec.empty()) {
        // Keyword only: the list in its own order; nothing is fused.
        if (klist.size() > top_k) klist.resize(top_k);
        res.hits = std::move(klist);
    } else {
        res.hits = fuse(std::move(vlist), klist, top_k);
    }
    return res;
}

std::vector<KbHit> select_hits(const std::vector<KbHit>& hits, float min_vector_score, size_t char_budget) {
    std::vector<KbHit> sorted = hits;
    std::stable_sort(sorted.begin(), sorted.end(), [](const KbHit& a, const KbHit& b) { return a.fused > b.fused; });
    std::vector<KbHit> out;
    std::vector<int64_t> seen;
    size_t used = 0;
    for (auto& h : sorted) {
        if (h.source == HitSource::Vector && h.score < min_vector_score) continue;
        if (std::find(seen.begin(), seen.end(), h.chunk_id) != seen.end()) continue;
        seen.push_back(h.chunk_id);
        size_t n = util::utf8_length(h.content);
        if (used + n > char_budget) continue;
        used += n;
        out.push_back(std::move(h));
    }
    return out;
}

std::string hits_prompt_text(const std::vector<KbHit>& hits) {
    std::string out;
    for (size_t i = 0; i < hits.size(); ++i) {
        const auto& h = hits[i];
        std::string path = util::trim_ws_copy(h.section_path);
        std::string label = path.empty() ? h.doc_name + "#" + std::to_string(h.seq)
                                         : h.doc_name + " · " + path + "#" + std::to_string(h.seq);
        if (i) out += "\n\n";
        out += "【来源：" + label + "】\n" + util::trim_ws_copy(h.content);
    }
    return out;
}

}  // namespace telka_desktop_lib::store::kb
