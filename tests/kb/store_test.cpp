#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <random>

#include "kb_env.hpp"
#include "store/database/migrations.hpp"
#include "store/kb/kb.hpp"
#include "store/kb/search.hpp"
#include "store/kb/vectors.hpp"

namespace tdl = telka_desktop_lib;
namespace kb = tdl::store::kb;

namespace {

tdl::store::Conn fresh_db(const std::string& name) {
    auto dir = kbtest::scratch() / "db";
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / name);
    auto c = tdl::store::open_and_migrate_at(dir / name);
    EXPECT_TRUE(c.ok()) << c.error();
    return std::move(*c);
}

int64_t scalar(tdl::store::Conn& c, const std::string& sql) { return c.query_i64(sql)->value_or(-1); }

}  // namespace

TEST(KbStore, ChunksGetSeqTimesUuidsAndCharacterCounts) {
    auto c = fresh_db("a.db");
    auto id = kb::insert_doc(c, "规范", "/x");
    ASSERT_TRUE(id.ok()) << id.error();
    ASSERT_TRUE(kb::insert_chunks(c, *id, {{"中文ab", ""}, {"二", "p"}, {"三", "q"}}).ok());
    EXPECT_EQ(scalar(c, "SELECT token_count FROM kb_chunk WHERE seq=0"), 4);
    EXPECT_EQ(scalar(c, "SELECT COUNT(DISTINCT created_at) FROM kb_chunk"), 1);
    EXPECT_EQ(scalar(c, "SELECT COUNT(DISTINCT uuid) FROM kb_chunk"), 3);
    EXPECT_EQ(scalar(c, "SELECT MAX(seq) FROM kb_chunk"), 2);
    EXPECT_EQ(kb::get_doc(c, *id + 1).error(), "文档不存在");

    std::vector<float> big(1024, 0.5f);
    ASSERT_TRUE(kb::save_embeddings(c, *id, {big, {1, 2}}, "  m1 ").ok());
    EXPECT_EQ(scalar(c, "SELECT LENGTH(embedding) FROM kb_chunk WHERE seq=0"), 4096);
    EXPECT_EQ(scalar(c, "SELECT embed_dim FROM kb_chunk WHERE seq=0"), 1024);
    EXPECT_EQ(*c.query_text("SELECT embed_model FROM kb_chunk WHERE seq=1"), std::optional<std::string>("m1"));
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM kb_chunk WHERE seq=2 AND embedding IS NULL"), 1);
}

TEST(KbStore, AFailingChunkInsertKeepsNoneOfTheDrafts) {
    auto c = fresh_db("b.db");
    auto id = kb::insert_doc(c, "d", "");
    ASSERT_TRUE(c.exec("CREATE TRIGGER boom BEFORE INSERT ON kb_chunk WHEN new.content='坏' "
                       "BEGIN SELECT RAISE(ABORT, 'no'); END").ok());
    auto r = kb::insert_chunks(c, *id, {{"好", ""}, {"坏", ""}, {"好", ""}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("插入切片失败: ", 0), 0u);
    EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM kb_chunk"), 0);
}

TEST(KbVectors, MatrixSkipsCountsAndScoresSeveralQueriesInOnePass) {
    auto c = fresh_db("v.db");
    auto a = kb::insert_doc(c, "a", ""), b = kb::insert_doc(c, "b", "");
    // kb_doc.company_id has no foreign key: the filter needs no company rows.
    ASSERT_TRUE(c.exec("UPDATE kb_doc SET company_id=8 WHERE id=" + std::to_string(*b)).ok());
    ASSERT_TRUE(kb::insert_chunks(c, *a, {{"x", ""}, {"y", ""}, {"z", ""}, {"w", ""}}).ok());
    ASSERT_TRUE(kb::insert_chunks(c, *b, {{"u", ""}, {"v", ""}}).ok());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(kb::save_embeddings(c, *a, {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {nan, 1, 1}}, "m").ok());
    ASSERT_TRUE(kb::save_embeddings(c, *b, {{1, 1, 0}, {1, 1}}, "m").ok());
    ASSERT_TRUE(c.exec("UPDATE kb_chunk SET embed_model='other' WHERE doc_id=" + std::to_string(*a) + " AND seq=1").ok());

    auto m = kb::load_vector_matrix(c, "m", 3);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(m->size(), 3u);  // x, z (zero vector), u
    std::vector<std::vector<float>> qs{{1, 0, 0}, {0, 0, 1}, {1, 1}};
    kb::ScanCounts counts;
    auto out = kb::score_queries(*m, qs, 10, std::nullopt, &counts);
    EXPECT_EQ(counts.compared, 3u);
    EXPECT_EQ(counts.skipped_dim, 1u);
    EXPECT_EQ(counts.skipped_model, 1u);
    EXPECT_EQ(counts.skipped_invalid, 1u);
    ASSERT_EQ(out.size(), 3u);
    ASSERT_EQ(out[0].size(), 3u);
    EXPECT_FLOAT_EQ(out[0][0].score, 1.0f);
    EXPECT_NEAR(out[0][1].score, std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(out[0][2].score, 0.0f);  // the zero vector scores 0, no error
    // Query 2 is orthogonal to everything: equal scores keep row order.
    ASSERT_EQ(out[1].size(), 3u);
    EXPECT_LT(out[1][0].row, out[1][1].row);
    EXPECT_TRUE(out[2].empty());  // a query of another length scores nothing

    // Company 7 sees general documents only; company 8 also its own.
    auto only_general = kb::score_queries(*m, qs, 10, 7, &counts);
    EXPECT_EQ(counts.compared, 2u);
    EXPECT_EQ(counts.skipped_dim, 0u);
    EXPECT_EQ(only_general[0].size(), 2u);
    kb::score_queries(*m, qs, 1, 8, &counts);
    EXPECT_EQ(counts.compared, 3u);

    // The whole hybrid search on the same connection, without a kept matrix.
    auto r = kb::hybrid_search(c, {1, 0, 0}, "zz", 2, "m", std::nullopt);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->compared, 3u);
    EXPECT_EQ(r->skipped_invalid, 1u);
    ASSERT_EQ(r->hits.size(), 2u);
    EXPECT_EQ(r->hits[0].content, "x");
    EXPECT_FLOAT_EQ(r->hits[0].fused, 1.0f / 61);
}

// Several queries scored together give each query the very scores and order
// of its own scan, and every score is the bits of the plain cosine: lengths
// with and without a tail, an odd row count, a matrix large enough to be split
// over threads, and query counts around the group size (full threes, two
// or one query left over).
TEST(KbVectors, ScoresOfQueriesTogetherAreTheBitsOfSingleScans) {
    struct Case {
        uint32_t dim;
        size_t rows, queries, keep;
    };
    const std::vector<Case> cases = {{37, 11, 1, 11}, {64, 9, 7, 4},    {1000, 301, 13, 7}, {1000, 2101, 8, 5},
                                     {45, 20, 5, 3},  {96, 57, 4, 6}, {1024, 33, 6, 9},  {1000, 2101, 3, 4}};
    std::mt19937 rng(7);
    std::normal_distribution<float> nd(0.f, 1.f);
    for (const auto& cs : cases) {
        SCOPED_TRACE(std::to_string(cs.dim) + "x" + std::to_string(cs.rows) + " q" + std::to_string(cs.queries));
        auto c = fresh_db("blocks-" + std::to_string(cs.rows) + ".db");
        auto doc = kb::insert_doc(c, "d", "");
        ASSERT_TRUE(doc.ok());
        std::vector<kb::ChunkDraft> drafts(cs.rows, kb::ChunkDraft{"t", ""});
        ASSERT_TRUE(kb::insert_chunks(c, *doc, drafts).ok());
        std::vector<std::vector<float>> vecs(cs.rows, std::vector<float>(cs.dim));
        for (auto& v : vecs)
            for (auto& x : v) x = nd(rng);
        ASSERT_TRUE(kb::save_embeddings(c, *doc, vecs, "m").ok());
        auto m = kb::load_vector_matrix(c, "m", cs.dim);
        ASSERT_TRUE(m.ok()) << m.error();
        ASSERT_EQ(m->size(), cs.rows);

        std::vector<std::vector<float>> qs(cs.queries, std::vector<float>(cs.dim));
        for (auto& q : qs)
            for (auto& x : q) x = nd(rng);
        qs.push_back(std::vector<float>(cs.dim + 1, 1.f));  // another length: scores nothing
        auto together = kb::score_queries(*m, qs, cs.keep, std::nullopt);
        ASSERT_EQ(together.size(), qs.size());
        EXPECT_TRUE(together.back().empty());
        for (size_t q = 0; q < cs.queries; ++q) {
            auto alone = kb::score_queries(*m, std::vector<std::vector<float>>{qs[q]}, cs.keep, std::nullopt);
            // The reference: every row's cosine, best first, equal scores in row order.
            std::vector<kb::ScoredRow> ref;
            for (size_t r = 0; r < cs.rows; ++r)
                ref.push_back({r, kb::cosine(std::span<const float>(m->row(r), cs.dim), qs[q])});
            std::sort(ref.begin(), ref.end(), [](const kb::ScoredRow& a, const kb::ScoredRow& b) {
                return a.score > b.score || (a.score == b.score && a.row < b.row);
            });
            ref.resize(cs.keep);
            ASSERT_EQ(together[q].size(), cs.keep);
            ASSERT_EQ(alone[0].size(), cs.keep);
            for (size_t k = 0; k < cs.keep; ++k) {
                EXPECT_EQ(together[q][k].row, ref[k].row) << "query " << q << " rank " << k;
                EXPECT_EQ(together[q][k].score, ref[k].score) << "query " << q << " rank " << k;
                EXPECT_EQ(alone[0][k].row, ref[k].row) << "query " << q << " rank " << k;
                EXPECT_EQ(alone[0][k].score, ref[k].score) << "query " << q << " rank " << k;
            }
        }
    }
}

TEST(KbVectors, FingerprintIsChunkCountAndHighestId) {
    auto c = fresh_db("fp.db");
    EXPECT_EQ(kb::chunks_fingerprint(c).value(), "0:0");
    auto a = kb::insert_doc(c, "a", "");
    ASSERT_TRUE(kb::insert_chunks(c, *a, {{"x", ""}, {"y", ""}, {"z", ""}}).ok());
    const int64_t top = scalar(c, "SELECT MAX(id) FROM kb_chunk");
    EXPECT_EQ(kb::chunks_fingerprint(c).value(), "3:" + std::to_string(top));
    ASSERT_TRUE(c.exec("DELETE FROM kb_chunk WHERE id=" + std::to_string(top - 1)).ok());
    EXPECT_EQ(kb::chunks_fingerprint(c).value(), "2:" + std::to_string(top));
}

TEST(KbVectors, KeptMatrixReloadsWhenChunksChangeOutsideTheStore) {
    auto c = fresh_db("cache.db");
    auto a = kb::insert_doc(c, "a", "");
    ASSERT_TRUE(kb::insert_chunks(c, *a, {{"x", ""}}).ok());
    ASSERT_TRUE(kb::save_embeddings(c, *a, {{1, 0}}, "m").ok());
    kb::clear_matrix_cache();
    int loads = 0;
    auto get = [&] {
        auto fp = kb::chunks_fingerprint(c);
        EXPECT_TRUE(fp.ok());
        auto m = kb::cached_matrix("cache.db", *fp, "m", 2, [&] {
            ++loads;
            return kb::load_vector_matrix(c, "m", 2);
        });
        EXPECT_TRUE(m.ok());
        return m.ok() ? (*m)->size() : size_t(0);
    };
    EXPECT_EQ(get(), 1u);
    EXPECT_EQ(get(), 1u);
    EXPECT_EQ(loads, 1);
    // A row written by plain SQL (as a package import does) still refreshes the matrix.
    ASSERT_TRUE(c.exec("INSERT INTO kb_chunk(doc_id, seq, content, embedding, embed_model, embed_dim) VALUES (" +
                       std::to_string(*a) + ", 1, 'y', X'0000803F00000000', 'm', 2)").ok());
    EXPECT_EQ(get(), 2u);
    EXPECT_EQ(loads, 2);
    // A vector save through the store raises the generation.
    ASSERT_TRUE(kb::save_embeddings(c, *a, {{0, 1}}, "m").ok());
    EXPECT_EQ(get(), 2u);
    EXPECT_EQ(loads, 3);
    kb::clear_matrix_cache();
}
