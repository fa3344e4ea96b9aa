// Retrieval for generation: keyword terms, the knowledge budget, the vector
// path with its call scene, the company filter and the project blocks.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/llm_config.hpp"
#include "commands/rag.hpp"
#include "llm/http.hpp"
#include "store/kb/kb.hpp"
#include "store/kb/points.hpp"
#include "store/kb/search.hpp"
#include "store/kb/vectors.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
namespace kb = telka_desktop_lib::store::kb;

namespace ragtest {

// Builds chunks of a known length: with a one-character unit, n is the number of characters added,
// whatever their size in bytes.
std::string repeat(const std::string& unit, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += unit;
    return s;
}

// Fixture for retrieval. These tests look at the knowledge base as a whole, so SetUp empties the
// shared tables instead of relying on fresh ids. A test then calls configure(), adds documents and
// retrieves with config().
struct Rag : ::testing::Test {
    test_support::FakeModelServer srv;
    store::AppDb& db() { return vorla_test::CommandEnv::shared().db(); }

    void SetUp() override {
        llm::set_proxy_setting(llm::ProxySetting::off());
        // Has to come before the DELETE: log entries still waiting from an earlier test would
        // otherwise be written afterwards and be counted by log_rows().
        vorla_test::CommandEnv::flush_call_log();
        auto g = db().conn();
        // Chunks go before the documents they belong to. Of the settings, those under "bid." are
        // removed, which covers the team setting that one test stores.
        ASSERT_TRUE(g.value()
                        ->exec("DELETE FROM kb_chunk; DELETE FROM kb_doc; DELETE FROM llm_call_log; "
                               "DELETE FROM tender_project; DELETE FROM staff; DELETE FROM company_profile; "
                               "DELETE FROM setting WHERE key LIKE 'bid.%';")
                        .ok());
        // The rows were deleted with plain SQL, so the vectors kept in memory are dropped
        // separately; a search could otherwise work from chunks that no longer exist.
        kb::clear_matrix_cache();
        kb::note_chunks_changed();
    }

    // The embedding model decides the retrieval path: an empty name means keywords alone, and
    // "fake-embed" makes the retrieval ask the fake service for vectors. The tests call this
    // before config(), which reads back what was stored here.
    void configure(const std::string& embed_model) {
        nlohmann::json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"},
                             {"embedModel", embed_model}, {"proxyMode", "off"}};
        auto r = vorla_test::CommandEnv::shared().call("byok_set_config", nlohmann::json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
    }
    llm::LlmConfig config() {
        auto c = commands::load_llm_config(db());
        EXPECT_TRUE(c.ok()) << c.error();
        return *c;
    }

    // One document with the given chunks; answers the chunk ids in order.
    std::vector<int64_t> add_doc(const std::string& name, const std::vector<std::string>& chunks,
                                 std::optional<int64_t> company = std::nullopt,
                                 const std::vector<std::vector<float>>& vectors = {}, const std::string& model = "") {
        auto g = db().conn();
        auto id = kb::insert_doc(g.value().get(), name, "/nowhere/" + name);
        EXPECT_TRUE(id.ok()) << id.error();
        std::vector<kb::ChunkDraft> drafts;
        for (const auto& c : chunks) drafts.push_back({c, ""});
        EXPECT_TRUE(kb::insert_chunks(g.value().get(), *id, drafts).ok());
        // One vector per chunk, in chunk order, stored under a model name. The tests pass the same
        // name as the configured model. Without vectors a chunk can be found by its words alone.
        if (!vectors.empty()) EXPECT_TRUE(kb::save_embeddings(g.value().get(), *id, vectors, model).ok());
        // A document left without a company counts as general and is open to searches for any
        // bidder.
        if (company) EXPECT_TRUE(kb::set_doc_company(g.value().get(), *id, company).ok());
        EXPECT_TRUE(kb::set_doc_status(g.value().get(), *id, "ready", static_cast<int64_t>(chunks.size())).ok());
        // Follows the last write, so that the next search takes the new chunks and vectors into
        // account.
        kb::note_chunks_changed();
        // Ordering by seq makes position i of the answer the id of the i-th chunk passed in, which
        // the expectations rely on.
        auto st = g.value()->prepare("SELECT id FROM kb_chunk WHERE doc_id=? ORDER BY seq");
        st->bind(1, *id);
        std::vector<int64_t> ids;
        while (*st->step()) ids.push_back(*st->i64(0));
        return ids;
    }

    int64_t add_company(const std::string& name, const std::string& code) {
        auto g = db().conn();
        store::company::CompanyInput in;
        in.name = name;
        in.credit_code = code;
        auto id = store::company::create_company(g.value().get(), in);
        EXPECT_TRUE(id.ok()) << id.error();
        return *id;
    }

    std::vector<std::pair<std::string, std::string>> log_rows() {
        // Entries may still be waiting to be written, so they are flushed before the table is
        // read.
        vorla_test::CommandEnv::flush_call_log();
        auto g = db().conn();
        auto st = g.value()->prepare("SELECT scene, kind FROM llm_call_log ORDER BY id");
        std::vector<std::pair<std::string, std::string>> out;
        while (*st->step()) out.emplace_back(*st->text_opt(0), *st->text_opt(1));
        return out;
    }
};

}  // namespace ragtest

using ragtest::Rag;

TEST(RagTerms, ListNumbersAndChapterHeadingsAreStripped) {
    struct Case {
        std::string text;
        std::vector<std::string> terms;
    };
    // The cases show three rules. A leading number or chapter mark is cut off, with or without a
    // space behind it: "1.2.3质量保证措施" gives "质量保证措施". A text that is nothing but such a mark gives
    // no term. Of the rest, pieces that are too short, too long or not plain words are dropped,
    // and a repeated term is kept once.
    const std::vector<Case> cases = {
        {"第三章 施工组织设计", {"施工组织设计"}},
        {"（一）项目概况", {"项目概况"}},
        {"(二)质量保证措施", {"质量保证措施"}},
        {"一、项目概况", {"项目概况"}},
        {"1.2.3质量保证措施", {"质量保证措施"}},
        {"3、安全文明施工", {"安全文明施工"}},
        {"第一章", {}},
        {"第二部分", {}},
        {"工期：120天", {}},
        {"一二三四五六七八九十一二三四五六七", {}},  // 17 characters
        {"第十二节进度计划安排", {"进度计划安排"}},
        {"施工组织设计 施工组织设计", {"施工组织设计"}},
        {"abc 总体 施工方案编制", {"施工方案编制"}},
    };
    for (const auto& c : cases) EXPECT_EQ(kb::query_terms({c.text}), c.terms) << c.text;
}

TEST(RagTerms, AtMostTwelveTerms) {
    std::vector<std::string> texts;
    // Thirteen distinct texts with one term each, ending in 100 to 112. The first twelve are kept
    // in order, so the last one kept ends in 111 and 112 is dropped.
    for (int i = 0; i < 13; ++i) texts.push_back("检索词语" + std::to_string(100 + i));
    auto terms = kb::query_terms(texts);
    ASSERT_EQ(terms.size(), 12u);
    EXPECT_EQ(terms.front(), "检索词语100");
    EXPECT_EQ(terms.back(), "检索词语111");
}

TEST_F(Rag, KeywordBudgetTakesFirstAndThirdHit) {
    configure("");  // no embedding model: keyword retrieval
    // The chunks are 1000, 2000 and 900 characters long, four marker characters plus the filling.
    // With a budget of 2500 the first fits, the second would make 3000 and is passed over, and the
    // third brings the total to 1900. A hit that is too long must not end the selection.
    auto a = add_doc("甲.txt", {"甲乙丙丁" + ragtest::repeat("文", 996)});
    auto b = add_doc("乙.txt", {"戊己庚辛" + ragtest::repeat("字", 1996)});
    auto c = add_doc("丙.txt", {"壬癸子丑" + ragtest::repeat("句", 896)});
    // Each of the three words occurs in a single document, so all three are hits and the budget
    // alone decides.
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"甲乙丙丁 戊己庚辛 壬癸子丑", ""}}, 1200,
                                      2500);
    // The answer keeps the order of the hits, with the skipped one left out.
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{a[0], c[0]}));
    EXPECT_NE(ctx.context.find("【来源：甲.txt#0】"), std::string::npos);
    EXPECT_NE(ctx.context.find("【来源：丙.txt#0】"), std::string::npos);
    EXPECT_EQ(ctx.context.find("戊己庚辛"), std::string::npos);
    EXPECT_TRUE(ctx.sources.scoring.empty());
    // With no embedding model configured, the service must not be asked for vectors at all.
    EXPECT_EQ(srv.count("embeddings"), 0u);
}

TEST_F(Rag, NoPointsNoKnowledge) {
    configure("");
    // The document could be found, so an empty result comes from the missing points and not from
    // an empty knowledge base.
    add_doc("甲.txt", {"甲乙丙丁 施工组织设计"});
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {}, 1200, 2500);
    EXPECT_TRUE(ctx.sources.kb.empty());
    EXPECT_EQ(ctx.context, "");
}

TEST_F(Rag, VectorPathScoresEveryPointAndLogsTheScene) {
    configure("fake-embed");
    // Answers by position in the batch: even places get the first axis, odd places the second.
    // Since the first batch holds 16 texts, an even number, the alternation carries on into the
    // second.
    srv.set_default("embeddings", [](const test_support::Request& rq) {
        std::vector<std::vector<double>> v;
        for (size_t i = 0; i < rq.json()["input"].size(); ++i) v.push_back(i % 2 ? std::vector<double>{0, 1, 0, 0}
                                                                                  : std::vector<double>{1, 0, 0, 0});
        return test_support::Reply::json(200, test_support::embeddings_body(v));
    });
    // Unit vectors along three different axes, so a point matches one chunk with cosine 1 and the
    // others with 0.
    auto ids = add_doc("库.txt", {"第一段 内容甲", "第二段 内容乙", "第三段 内容丙"}, std::nullopt,
                       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, "fake-embed");
    std::vector<commands::RagPoint> points;
    // The query texts share no words with the chunks, so the hits can come from the vectors alone.
    for (int i = 0; i < 18; ++i) points.push_back({"查询" + std::to_string(i), ""});
    // Kept in a named variable because the request below holds its address; it has to live until
    // the call returns.
    auto cfg = config();
    llm::RagRequest req{std::nullopt, &db(), &cfg, points};
    auto ctx = llm::with_scene_rag({}, llm::CallScene::of("expand"), req);
    // Points alternate between the first two chunks; the third (cosine 0) never passes.
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{ids[0], ids[1]}));
    EXPECT_EQ(srv.count("embeddings"), 2u);  // 18 texts in batches of 16
    auto rows = log_rows();
    // SetUp emptied the log, so the two rows are the two embedding batches, and both must carry
    // the scene given to the call.
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) EXPECT_EQ(r.first, "expand");
}

TEST_F(Rag, EmbeddingFailureFallsBackToKeywords) {
    configure("fake-embed");
    // The chunks do have vectors, but the query gets none. Retrieval has to carry on with words
    // instead of failing or returning nothing.
    srv.set_default("embeddings", [](const test_support::Request&) {
        return test_support::Reply::json(400, {{"error", {{"message", "bad input"}}}});
    });
    auto ids = add_doc("库.txt", {"施工组织设计 总体部署", "别的内容"}, std::nullopt, {{1, 0, 0, 0}, {0, 1, 0, 0}},
                       "fake-embed");
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"第三章 施工组织设计", ""}}, 1200, 2500);
    // The chapter mark is cut from the query, and the remaining "施工组织设计" occurs in the first chunk
    // alone.
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{ids[0]}));
}

TEST_F(Rag, CompanyFilterKeepsOtherBiddersOut) {
    configure("");
    // Created first, and expected below as the company that is used when no project is given.
    int64_t ours = add_company("本公司", "91110000000000001A");
    int64_t other = add_company("别家公司", "91110000000000002B");
    auto general = add_doc("通用.txt", {"施工组织设计 通用做法"});
    auto mine = add_doc("本公司.txt", {"施工组织设计 本公司做法"}, ours);
    // Its text matches the query just as well as the other two, so nothing but the company filter
    // can keep it out.
    add_doc("别家.txt", {"施工组织设计 别家做法"}, other);
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{general[0], mine[0]}));
    auto g = db().conn();
    EXPECT_EQ(commands::rag_company_filter(g.value().get(), std::nullopt), ours);
}

TEST_F(Rag, NoCompanySearchesGeneralDocumentsOnly) {
    configure("");
    auto g0 = add_doc("通用.txt", {"施工组织设计 通用做法"});
    {
        auto g = db().conn();
        // SetUp deleted the company profiles, and the filter then answers 0 rather than an error.
        EXPECT_EQ(commands::rag_company_filter(g.value().get(), std::nullopt), 0);
    }
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{g0[0]}));
    // Lets the caller tell a search without a company from one that merely found nothing of the
    // company's own.
    EXPECT_FALSE(ctx.has_company);
}

TEST_F(Rag, ProjectBlocksComeFirst) {
    configure("");
    int64_t project = 0;
    {
        auto g = db().conn();
        store::tender::ProjectInput in;
        in.name = "某道路工程";
        auto id = store::tender::create_project(g.value().get(), in, std::nullopt);
        ASSERT_TRUE(id.ok()) << id.error();
        project = *id;
        // The team is stored as a setting whose key ends in the project id. The entry names a role
        // with no staff member chosen, and that is enough to produce the block.
        ASSERT_TRUE(store::setting::set(g.value().get(), "bid.team." + std::to_string(project),
                                        R"([{"role":"资料员","staffId":null}])", false)
                        .ok());
    }
    add_doc("库.txt", {"施工组织设计 总体部署"});
    auto ctx = commands::rag_retrieve({}, project, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    // A prefix test: the project block has to open the context, with a blank line between it and
    // the knowledge that follows.
    EXPECT_EQ(ctx.context.rfind("【本项目拟派人员", 0), 0u) << ctx.context;
    EXPECT_NE(ctx.context.find("\n\n【来源：库.txt#0】"), std::string::npos);
    // The same query without a project, to show that the block comes from the project and not from
    // the knowledge base.
    auto none = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(none.context.find("拟派人员"), std::string::npos);
}

namespace ragtest {

// Vectors that count 甲, 乙 and 丙 in the text, so each point's nearest chunks are known.
void counting_embeddings(test_support::FakeModelServer& srv) {
    // A text becomes its counts of the three characters plus a constant: "甲乙双方进度计划" gives 1, 1, 0,
    // 0.1. The constant keeps the vector from being all zero when none of the characters occurs,
    // since a zero vector has no direction to compare.
    srv.set_default("embeddings", [](const test_support::Request& rq) {
        auto count = [](const std::string& s, const std::string& w) {
            double n = 0;
            for (size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + w.size())) ++n;
            return n;
        };
        std::vector<std::vector<double>> v;
        const auto body = rq.json();
        for (const auto& t : body["input"]) {
            std::string s = t.get<std::string>();
            v.push_back({count(s, "甲"), count(s, "乙"), count(s, "丙"), 0.1});
        }
        return test_support::Reply::json(200, test_support::embeddings_body(v));
    });
}

// Must give the same numbers as counting_embeddings, because the tests compare searches that use
// these vectors directly with retrievals that get theirs from the service.
std::vector<float> counts_of(const std::string& s) {
    auto count = [&](const std::string& w) {
        float n = 0;
        for (size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + w.size())) ++n;
        return n;
    };
    return {count("甲"), count("乙"), count("丙"), 0.1f};
}

// Used both as keyword queries and as the source of the vectors. The first three lean to one axis
// each; the last lies between the first two.
const std::vector<std::string> kPointTexts = {"甲方施工组织设计", "乙方质量保证措施", "丙方安全文明施工",
                                              "甲乙双方进度计划"};

// Chunks whose words and vectors disagree: a point's keyword list and vector
// list overlap only in part, so the fused order depends on both.
std::vector<int64_t> add_mixed_doc(Rag& t) {
    // For the first point, the chunk at index 1 has the right words but a vector at right angles
    // to it, while the chunk at index 2 has other words and a vector of almost the same direction,
    // with a cosine near 0.99.
    return t.add_doc("混合.txt",
                     {"甲方施工组织设计 总体部署", "甲方施工组织设计 进度安排", "乙方质量保证措施 体系文件",
                      "其他内容一", "丙方安全文明施工 现场措施", "其他内容二", "甲乙双方进度计划 横道图",
                      "其他内容三", "乙方质量保证措施 检验", "其他内容四"},
                     std::nullopt,
                     {{1, 0, 0, 0}, {0, 0, 1, 0}, {0.9f, 0.1f, 0, 0}, {0, 1, 0, 0}, {0.2f, 0.2f, 0.9f, 0},
                      {0.5f, 0.5f, 0, 0}, {0, 0.3f, 0.7f, 0}, {0.7f, 0.6f, 0.1f, 0}, {0, 0, 0, 1},
                      {0.3f, 0.9f, 0.2f, 0}},
                     "fake-embed");
}

// Chunks with no vector: only a keyword list can find them.
std::vector<int64_t> add_unvectored_doc(Rag& t) {
    return t.add_doc("附录.txt", {"甲方施工组织设计 附录", "乙方质量保证措施 附录"});
}

// The parts of a hit in which two search routes must agree. The scores are compared exactly, so
// both routes have to do the same arithmetic and not merely reach the same order.
struct Brief {
    int64_t id;
    kb::HitSource source;
    float score, fused;
    bool operator==(const Brief&) const = default;
};

std::vector<Brief> briefs(const std::vector<kb::KbHit>& hits) {
    std::vector<Brief> out;
    for (const auto& h : hits) out.push_back({h.chunk_id, h.source, h.score, h.fused});
    return out;
}

}  // namespace ragtest

// The points' keyword lists are searched beside the scan; every point still
// fuses the same two lists as its own single hybrid search, in point order.
TEST_F(Rag, EveryPointFusesLikeItsOwnHybridSearch) {
    configure("fake-embed");
    ragtest::counting_embeddings(srv);
    ragtest::add_mixed_doc(*this);
    ragtest::add_unvectored_doc(*this);
    std::vector<commands::RagPoint> points;
    for (const auto& t : ragtest::kPointTexts) points.push_back({t, ""});

    // Hits are collected point after point and may name a chunk more than once; select_hits turns
    // them into the expected final list.
    std::vector<kb::KbHit> expected_all;
    bool both = false, keyword_only = false, vector_only = false;
    {
        auto g = db().conn();
        for (const auto& t : ragtest::kPointTexts) {
            // The vectors come from counts_of, so these reference searches send no request and
            // leave the embedding count below untouched.
            auto r = kb::hybrid_search(g.value().get(), ragtest::counts_of(t), t, 3, "fake-embed", 0);
            ASSERT_TRUE(r.ok()) << r.error();
            for (const auto& h : r->hits) {
                both |= h.source == kb::HitSource::Both;
                keyword_only |= h.source == kb::HitSource::Keyword;
                vector_only |= h.source == kb::HitSource::Vector;
                expected_all.push_back(h);
            }
        }
    }
    // Guards the test itself: if the data gave hits of one kind only, the comparison would pass
    // without showing anything about fusion.
    ASSERT_TRUE(both && keyword_only && vector_only) << "the case must exercise fusion";
    std::vector<int64_t> expected;
    // Uses the same budget of 6000 as the retrieval below; with different budgets the two lists
    // could differ for that reason alone.
    for (const auto& h : kb::select_hits(expected_all, 0.35f, 6000)) expected.push_back(h.chunk_id);
    ASSERT_GE(expected.size(), 4u);

    for (int round = 0; round < 3; ++round) {  // cold matrix, then kept matrix
        auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), points, 1200, 6000);
        EXPECT_EQ(ctx.sources.kb, expected) << "round " << round;
    }
    // The four points fit into one batch, so there is one request per round.
    EXPECT_EQ(srv.count("embeddings"), 3u);
}

TEST_F(Rag, KeywordListsGivenLaterMatchListsSearchedInPlace) {
    configure("fake-embed");
    auto ids = ragtest::add_mixed_doc(*this);
    ragtest::add_unvectored_doc(*this);
    std::vector<std::vector<float>> vecs;
    for (const auto& t : ragtest::kPointTexts) vecs.push_back(ragtest::counts_of(t));
    // The entry is emptied, not removed: vectors and texts are matched by position, so both lists
    // must keep four entries.
    vecs[2].clear();  // a point without a vector searches by keyword only
    auto g = db().conn();
    // A reference into the connection held by g, so g has to stay alive through the three searches
    // below.
    store::Conn& c = g.value().get();

    auto in_place = kb::hybrid_search_points(c, vecs, ragtest::kPointTexts, 3, "fake-embed", 0);
    int calls = 0;
    // The callback supplies the keyword lists for all points at once, and the count shows that it
    // runs a single time rather than once per point. It uses the same limit of 3 and the same
    // company as the search; otherwise the lists would differ.
    auto given = kb::hybrid_search_points(c, vecs, ragtest::kPointTexts, 3, "fake-embed", 0, nullptr, [&] {
        ++calls;
        return kb::point_keyword_lists(c, ragtest::kPointTexts, 3, 0);
    });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(in_place.size(), 4u);
    ASSERT_EQ(given.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(in_place[i].ok()) << in_place[i].error();
        ASSERT_TRUE(given[i].ok()) << given[i].error();
        EXPECT_EQ(ragtest::briefs(*given[i]), ragtest::briefs(*in_place[i])) << "point " << i;
        EXPECT_FALSE(in_place[i]->empty()) << "point " << i;
    }
    // The point without a vector answers its keyword list alone.
    ASSERT_EQ(given[2]->size(), 1u);
    // Of the twelve chunks, the one at index 4 alone contains "丙方安全文明施工".
    EXPECT_EQ((*given[2])[0].chunk_id, ids[4]);
    EXPECT_EQ((*given[2])[0].source, kb::HitSource::Keyword);

    // A keyword list that failed is that point's error only.
    auto one_failed = kb::hybrid_search_points(c, vecs, ragtest::kPointTexts, 3, "fake-embed", 0, nullptr, [&] {
        // The lists are real except for the second, which is replaced by an error. That point does
        // have a vector, yet it reports the error instead of falling back to its vector hits, and
        // its neighbours are not affected.
        auto lists = kb::point_keyword_lists(c, ragtest::kPointTexts, 3, 0);
        lists[1] = err(std::string("关键词检索失败"));
        return lists;
    });
    ASSERT_EQ(one_failed.size(), 4u);
    EXPECT_TRUE(one_failed[0].ok());
    // Fatal, since error() may be read only from a failed result.
    ASSERT_FALSE(one_failed[1].ok());
    EXPECT_EQ(one_failed[1].error(), "关键词检索失败");
    EXPECT_TRUE(one_failed[2].ok());
    EXPECT_TRUE(one_failed[3].ok());
}
