#include "store/kb/vectors.hpp"

#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "store/kb/kb.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::kb {

namespace {

typedef float v8f __attribute__((vector_size(32)));

// One query's scan is bound by memory bandwidth, several queries' by arithmetic:
// wide registers and fused multiply-add where the CPU has them (every kernel has
// the same clones, so scores of queries taken together stay the bits of single calls).
// Loads go through memcpy (rows need not be 32-byte aligned).
__attribute__((target_clones("arch=x86-64-v3", "avx2", "default"))) float dot_kernel(const float* a, const float* b, size_t n) {
    v8f s0 = {}, s1 = {}, s2 = {}, s3 = {};
    v8f x0, x1, x2, x3, y0, y1, y2, y3;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::memcpy(&x0, a + i, 32);
        std::memcpy(&y0, b + i, 32);
        std::memcpy(&x1, a + i + 8, 32);
        std::memcpy(&y1, b + i + 8, 32);
        std::memcpy(&x2, a + i + 16, 32);
        std::memcpy(&y2, b + i + 16, 32);
        std::memcpy(&x3, a + i + 24, 32);
        std::memcpy(&y3, b + i + 24, 32);
        s0 += x0 * y0;
        s1 += x1 * y1;
        s2 += x2 * y2;
        s3 += x3 * y3;
    }
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&x0, a + i, 32);
        std::memcpy(&y0, b + i, 32);
        s0 += x0 * y0;
    }
    s0 = (s0 + s1) + (s2 + s3);
    float s = 0;
    for (int k = 0; k < 8; ++k) s += s0[k];
    for (; i < n; ++i) s += a[i] * b[i];
    return s;
}

// One row against three queries, read front to back: twelve sums (three
// queries by dot_kernel's four accumulators, same order and tail, so the same
// bits) and the row's four vectors fill the sixteen registers; the queries are
// read from memory by the multiply-adds. Sequential rows keep the prefetcher
// ahead, which a scan bound by memory bandwidth needs.
__attribute__((target_clones("arch=x86-64-v3", "avx2", "default"))) void dot_triple_kernel(
    const float* a, const float* q0, const float* q1, const float* q2, size_t n, float* out) {
    v8f a0 = {}, a1 = {}, a2 = {}, a3 = {};
    v8f b0 = {}, b1 = {}, b2 = {}, b3 = {};
    v8f c0 = {}, c1 = {}, c2 = {}, c3 = {};
    v8f x0, x1, x2, x3, y;
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        std::memcpy(&x0, a + i, 32);
        std::memcpy(&x1, a + i + 8, 32);
        std::memcpy(&x2, a + i + 16, 32);
        std::memcpy(&x3, a + i + 24, 32);
#define VORLA_TRIPLE_STEP(acc, q)      \
    std::memcpy(&y, q + i, 32);        \
    acc##0 += x0 * y;                  \
    std::memcpy(&y, q + i + 8, 32);    \
    acc##1 += x1 * y;                  \
    std::memcpy(&y, q + i + 16, 32);   \
    acc##2 += x2 * y;                  \
    std::memcpy(&y, q + i + 24, 32);   \
    acc##3 += x3 * y;
        VORLA_TRIPLE_STEP(a, q0)
        VORLA_TRIPLE_STEP(b, q1)
        VORLA_TRIPLE_STEP(c, q2)
#undef VORLA_TRIPLE_STEP
    }
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&x0, a + i, 32);
        std::memcpy(&y, q0 + i, 32);
        a0 += x0 * y;
        std::memcpy(&y, q1 + i, 32);
        b0 += x0 * y;
        std::memcpy(&y, q2 + i, 32);
        c0 += x0 * y;
    }
    a0 = (a0 + a1) + (a2 + a3);
    b0 = (b0 + b1) + (b2 + b3);
    c0 = (c0 + c1) + (c2 + c3);
    float sa = 0, sb = 0, sc = 0;
    for (int k = 0; k < 8; ++k) {
        sa += a0[k];
        sb += b0[k];
        sc += c0[k];
    }
    for (; i < n; ++i) {
        sa += a[i] * q0[i];
        sb += a[i] * q1[i];
        sc += a[i] * q2[i];
    }
    out[0] = sa;
    out[1] = sb;
    out[2] = sc;
}

float norm_of(const float* a, size_t n) { return std::sqrt(dot_kernel(a, a, n)); }

bool passes(const std::optional<int64_t>& row_company, const std::optional<int64_t>& filter) {
    return !filter || !row_company || *row_company == *filter;
}

// "a ranks above b": higher score, or the same score read earlier.
struct Better {
    bool operator()(const ScoredRow& a, const ScoredRow& b) const {
        return a.score > b.score || (a.score == b.score && a.row < b.row);
    }
};

void push_keep(std::vector<ScoredRow>& heap, ScoredRow s, size_t keep) {
    Better better;
    if (heap.size() < keep) {
        heap.push_back(s);
        std::push_heap(heap.begin(), heap.end(), better);
    } else if (keep > 0 && better(s, heap.front())) {
        std::pop_heap(heap.begin(), heap.end(), better);
        heap.back() = s;
        std::push_heap(heap.begin(), heap.end(), better);
    }
}

void scan_range(const VectorMatrix& m, const std::vector<std::vector<float>>& qs, const std::vector<float>& qnorms,
                const std::vector<bool>& qok, size_t begin, size_t end, size_t keep,
                const std::optional<int64_t>& company, std::vector<std::vector<ScoredRow>>& heaps) {
    std::vector<const float*> q;
    std::vector<size_t> usable;
    for (size_t k = 0; k < qs.size(); ++k)
        if (qok[k]) {
            usable.push_back(k);
            q.push_back(qs[k].data());
        }
    const size_t nu = usable.size();
    if (nu == 0) return;
    auto finish = [&](size_t r, size_t k, float dot) {
        const size_t at = usable[k];
        const float rn = m.norms[r];
        float score = 0;
        if (rn != 0 && qnorms[at] != 0) {
            score = dot / (qnorms[at] * rn);
            if (!std::isfinite(score)) score = 0;
        }
        push_keep(heaps[at], {r, score}, keep);
    };
    const size_t row_bytes = size_t(m.dim) * sizeof(float);
    for (size_t r = begin; r < end; ++r) {
        if (!passes(m.rows[r].company_id, company)) continue;
        // The next row is asked for while this one is scored: with several
        // queries the arithmetic would otherwise leave the memory bus idle.
        if (nu > 1 && r + 1 < end) {
            const char* next = reinterpret_cast<const char*>(m.row(r + 1));
            for (size_t off = 0; off < row_bytes; off += 64) __builtin_prefetch(next + off);
        }
        // Queries in threes (the row stays in the first-level cache between
        // them); two left over go as a three repeating the last (the scan is
        // bound by reading the row, not by the extra sum), one alone.
        const float* row = m.row(r);
        size_t k = 0;
        for (; k + 2 <= nu; k += 3) {
            const size_t cnt = std::min<size_t>(3, nu - k);
            float out[3];
            dot_triple_kernel(row, q[k], q[k + 1], q[k + cnt - 1], m.dim, out);
            for (size_t j = 0; j < cnt; ++j) finish(r, k + j, out[j]);
        }
        if (k < nu) finish(r, k, dot_kernel(row, q[k], m.dim));
    }
}

struct Cache {
    std::mutex mu;
    std::string db_key;
    std::string fingerprint;
    std::shared_ptr<const VectorMatrix> matrix;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

bool all_finite(std::span<const float> v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

float cosine(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return 0;
    float na = dot_kernel(a.data(), a.data(), a.size()), nb = dot_kernel(b.data(), b.data(), b.size());
    if (na == 0 || nb == 0) return 0;
    float s = dot_kernel(a.data(), b.data(), a.size()) / (std::sqrt(na) * std::sqrt(nb));
    return std::isfinite(s) ? s : 0;
}

Result<VectorMatrix> load_vector_matrix(Conn& c, std::string_view model, uint32_t dim) {
    VectorMatrix m;
    m.model = util::trim_ws_copy(model);
    m.dim = dim;
    m.generation = chunks_generation();
    VORLA_TRY(auto count, c.query_i64("SELECT COUNT(*) FROM kb_chunk WHERE embedding IS NOT NULL"));
    size_t expect = count ? static_cast<size_t>(std::max<int64_t>(*count, 0)) : 0;
    m.rows.reserve(expect);
    m.norms.reserve(expect);
    m.data.reserve(expect * dim);
    VORLA_TRY(Stmt st, c.prepare("SELECT c.id, d.company_id, c.embedding, c.embed_model FROM kb_chunk c "
                                 "JOIN kb_doc d ON d.id=c.doc_id WHERE c.embedding IS NOT NULL ORDER BY c.id"));
    std::vector<float> tmp(dim);
    for (;;) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        VORLA_TRY(int64_t id, st.i64(0));
        std::optional<int64_t> company = st.i64_opt(1);
        sqlite3_stmt* raw = st.raw();
        const void* blob = sqlite3_column_blob(raw, 2);
        size_t bytes = static_cast<size_t>(sqlite3_column_bytes(raw, 2));
        if (bytes < 4 || bytes / 4 != dim) {
            m.skipped.push_back({company, VectorMatrix::Skip::Dim});
            continue;
        }
        if (!m.model.empty()) {
            auto name = st.text_opt(3).value_or("");
            if (util::trim_ws(name) != m.model) {
                m.skipped.push_back({company, VectorMatrix::Skip::Model});
                continue;
            }
        }
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(tmp.data(), blob, static_cast<size_t>(dim) * 4);
        } else {
            auto* p = static_cast<const uint8_t*>(blob);
            for (uint32_t i = 0; i < dim; ++i) {
                uint32_t bits = uint32_t(p[i * 4]) | uint32_t(p[i * 4 + 1]) << 8 | uint32_t(p[i * 4 + 2]) << 16 |
                                uint32_t(p[i * 4 + 3]) << 24;
                std::memcpy(&tmp[i], &bits, 4);
            }
        }
        float n = norm_of(tmp.data(), dim);
        if (!all_finite(tmp) || !std::isfinite(n)) {
            m.skipped.push_back({company, VectorMatrix::Skip::Invalid});
            continue;
        }
        m.rows.push_back({id, company});
        m.norms.push_back(n);
        m.data.insert(m.data.end(), tmp.begin(), tmp.end());
    }
    return m;
}

std::vector<std::vector<ScoredRow>> score_queries(const VectorMatrix& m, std::span<const std::vector<float>> queries,
                                                  size_t keep, std::optional<int64_t> company, ScanCounts* counts) {
    const size_t nq = queries.size();
    std::vector<std::vector<float>> qs(queries.begin(), queries.end());
    std::vector<float> qnorms(nq, 0);
    std::vector<bool> qok(nq, false);
    for (size_t q = 0; q < nq; ++q) {
        qok[q] = qs[q].size() == m.dim && all_finite(qs[q]);
        if (qok[q]) {
            qnorms[q] = norm_of(qs[q].data(), m.dim);
            if (!std::isfinite(qnorms[q])) qok[q] = false;
        }
    }
    if (counts) {
        *counts = {};
        for (const auto& r : m.rows)
            if (passes(r.company_id, company)) ++counts->compared;
        for (const auto& s : m.skipped) {
            if (!passes(s.company_id, company)) continue;
            if (s.kind == VectorMatrix::Skip::Dim) ++counts->skipped_dim;
            else if (s.kind == VectorMatrix::Skip::Model) ++counts->skipped_model;
            else ++counts->skipped_invalid;
        }
    }
    // Large matrices are split over the cores (up to eight, the calling thread
    // among them). The rows go in slices of about four megabytes, each taken by
    // whichever thread is free: on a busy machine a thread that loses its core
    // holds up the answer by one slice, not by a fixed share. Each thread keeps
    // its own best rows; the merge below orders them the same whoever took what.
    const size_t n = m.size();
    size_t threads = 1;
    if (n * m.dim >= (size_t(1) << 21)) {
        threads = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
        threads = std::min(threads, n);
    }
    std::vector<std::vector<std::vector<ScoredRow>>> parts(threads, std::vector<std::vector<ScoredRow>>(nq));
    const size_t slice = std::max<size_t>(64, (size_t(1) << 20) / std::max<uint32_t>(m.dim, 1));
    const size_t slices = (n + slice - 1) / slice;
    std::atomic<size_t> next{0};
    auto work = [&](size_t t) {
        for (size_t s = next.fetch_add(1); s < slices; s = next.fetch_add(1))
            scan_range(m, qs, qnorms, qok, s * slice, std::min(n, (s + 1) * slice), keep, company, parts[t]);
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (auto& th : pool) th.join();
    std::vector<std::vector<ScoredRow>> out(nq);
    for (size_t q = 0; q < nq; ++q) {
        std::vector<ScoredRow> all;
        for (auto& p : parts) all.insert(all.end(), p[q].begin(), p[q].end());
        std::sort(all.begin(), all.end(), Better());
        if (all.size() > keep) all.resize(keep);
        out[q] = std::move(all);
    }
    return out;
}

Result<std::string> chunks_fingerprint(Conn& c) {
    // Two statements: a bare COUNT(*) is counted from the b-tree pages and
    // MAX(id) is one seek, while asking both at once decodes every index entry.
    VORLA_TRY(auto n, c.query_i64("SELECT COUNT(*) FROM kb_chunk"));
    VORLA_TRY(auto max_id, c.query_i64("SELECT COALESCE(MAX(id),0) FROM kb_chunk"));
    return std::to_string(n.value_or(0)) + ":" + std::to_string(max_id.value_or(0));
}

Result<std::shared_ptr<const VectorMatrix>> cached_matrix(const std::string& db_key, const std::string& fingerprint,
                                                          std::string_view model, uint32_t dim,
                                                          const std::function<Result<VectorMatrix>()>& load) {
    auto& c = cache();
    std::lock_guard lk(c.mu);
    std::string name = util::trim_ws_copy(model);
    if (c.matrix && c.db_key == db_key && c.fingerprint == fingerprint && c.matrix->model == name &&
        c.matrix->dim == dim && c.matrix->generation == chunks_generation())
        return c.matrix;
    c.matrix.reset();  // the old matrix's memory goes before the new one is read
    VORLA_TRY(VectorMatrix m, load());
    c.db_key = db_key;
    c.fingerprint = fingerprint;
    c.matrix = std::make_shared<const VectorMatrix>(std::move(m));
    return c.matrix;
}

void clear_matrix_cache() {
    auto& c = cache();
    std::lock_guard lk(c.mu);
    c.matrix.reset();
}

}  // namespace telka_desktop_lib::store::kb
