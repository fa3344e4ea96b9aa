// Retrieval for generation: keyword terms, the knowledge budget, the vector
// path with its call scene, the company filter and the project blocks.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/llm_config.hpp"
#include "commands/rag.hpp"
#include "llm/http.hpp"
#include "store/kb/kb.hpp"
#include "store/kb/points.hpp"
#include "store/kb/vectors.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
namespace kb = telka_desktop_lib::store::kb;

namespace ragtest {

std::string repeat(const std::string& unit, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += unit;
    return s;
}

struct Rag : ::testing::Test {
    test_support::FakeModelServer srv;
    store::AppDb& db() { return vorla_test::CommandEnv::shared().db(); }

    void SetUp() override {
        llm::set_proxy_setting(llm::ProxySetting::off());
        vorla_test::CommandEnv::flush_call_log();
        auto g = db().conn();
        ASSERT_TRUE(g.value()
                        ->exec("DELETE FROM kb_chunk; DELETE FROM kb_doc; DELETE FROM llm_call_log; "
                               "DELETE FROM tender_project; DELETE FROM staff; DELETE FROM company_profile; "
                               "DELETE FROM setting WHERE key LIKE 'bid.%';")
                        .ok());
        kb::clear_matrix_cache();
        kb::note_chunks_changed();
    }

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
        if (!vectors.empty()) EXPECT_TRUE(kb::save_embeddings(g.value().get(), *id, vectors, model).ok());
        if (company) EXPECT_TRUE(kb::set_doc_company(g.value().get(), *id, company).ok());
        EXPECT_TRUE(kb::set_doc_status(g.value().get(), *id, "ready", static_cast<int64_t>(chunks.size())).ok());
        kb::note_chunks_changed();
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
    for (int i = 0; i < 13; ++i) texts.push_back("检索词语" + std::to_string(100 + i));
    auto terms = kb::query_terms(texts);
    ASSERT_EQ(terms.size(), 12u);
    EXPECT_EQ(terms.front(), "检索词语100");
    EXPECT_EQ(terms.back(), "检索词语111");
}

TEST_F(Rag, KeywordBudgetTakesFirstAndThirdHit) {
    configure("");  // no embedding model: keyword retrieval
    auto a = add_doc("甲.txt", {"甲乙丙丁" + ragtest::repeat("文", 996)});
    auto b = add_doc("乙.txt", {"戊己庚辛" + ragtest::repeat("字", 1996)});
    auto c = add_doc("丙.txt", {"壬癸子丑" + ragtest::repeat("句", 896)});
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"甲乙丙丁 戊己庚辛 壬癸子丑", ""}}, 1200,
                                      2500);
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{a[0], c[0]}));
    EXPECT_NE(ctx.context.find("【来源：甲.txt#0】"), std::string::npos);
    EXPECT_NE(ctx.context.find("【来源：丙.txt#0】"), std::string::npos);
    EXPECT_EQ(ctx.context.find("戊己庚辛"), std::string::npos);
    EXPECT_TRUE(ctx.sources.scoring.empty());
    EXPECT_EQ(srv.count("embeddings"), 0u);
}

TEST_F(Rag, NoPointsNoKnowledge) {
    configure("");
    add_doc("甲.txt", {"甲乙丙丁 施工组织设计"});
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {}, 1200, 2500);
    EXPECT_TRUE(ctx.sources.kb.empty());
    EXPECT_EQ(ctx.context, "");
}

TEST_F(Rag, VectorPathScoresEveryPointAndLogsTheScene) {
    configure("fake-embed");
    srv.set_default("embeddings", [](const test_support::Request& rq) {
        std::vector<std::vector<double>> v;
        for (size_t i = 0; i < rq.json()["input"].size(); ++i) v.push_back(i % 2 ? std::vector<double>{0, 1, 0, 0}
                                                                                  : std::vector<double>{1, 0, 0, 0});
        return test_support::Reply::json(200, test_support::embeddings_body(v));
    });
    auto ids = add_doc("库.txt", {"第一段 内容甲", "第二段 内容乙", "第三段 内容丙"}, std::nullopt,
                       {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, "fake-embed");
    std::vector<commands::RagPoint> points;
    for (int i = 0; i < 18; ++i) points.push_back({"查询" + std::to_string(i), ""});
    auto cfg = config();
    llm::RagRequest req{std::nullopt, &db(), &cfg, points};
    auto ctx = llm::with_scene_rag({}, llm::CallScene::of("expand"), req);
    // Points alternate between the first two chunks; the third (cosine 0) never passes.
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{ids[0], ids[1]}));
    EXPECT_EQ(srv.count("embeddings"), 2u);  // 18 texts in batches of 16
    auto rows = log_rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) EXPECT_EQ(r.first, "expand");
}

TEST_F(Rag, EmbeddingFailureFallsBackToKeywords) {
    configure("fake-embed");
    srv.set_default("embeddings", [](const test_support::Request&) {
        return test_support::Reply::json(400, {{"error", {{"message", "bad input"}}}});
    });
    auto ids = add_doc("库.txt", {"施工组织设计 总体部署", "别的内容"}, std::nullopt, {{1, 0, 0, 0}, {0, 1, 0, 0}},
                       "fake-embed");
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"第三章 施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{ids[0]}));
}

TEST_F(Rag, CompanyFilterKeepsOtherBiddersOut) {
    configure("");
    int64_t ours = add_company("本公司", "91110000000000001A");
    int64_t other = add_company("别家公司", "91110000000000002B");
    auto general = add_doc("通用.txt", {"施工组织设计 通用做法"});
    auto mine = add_doc("本公司.txt", {"施工组织设计 本公司做法"}, ours);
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
        EXPECT_EQ(commands::rag_company_filter(g.value().get(), std::nullopt), 0);
    }
    auto ctx = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(ctx.sources.kb, (std::vector<int64_t>{g0[0]}));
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
        ASSERT_TRUE(store::setting::set(g.value().get(), "bid.team." + std::to_string(project),
                                        R"([{"role":"资料员","staffId":null}])", false)
                        .ok());
    }
    add_doc("库.txt", {"施工组织设计 总体部署"});
    auto ctx = commands::rag_retrieve({}, project, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(ctx.context.rfind("【本项目拟派人员", 0), 0u) << ctx.context;
    EXPECT_NE(ctx.context.find("\n\n【来源：库.txt#0】"), std::string::npos);
    auto none = commands::rag_retrieve({}, std::nullopt, db(), config(), {{"施工组织设计", ""}}, 1200, 2500);
    EXPECT_EQ(none.context.find("拟派人员"), std::string::npos);
}
