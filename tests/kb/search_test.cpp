#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <thread>

#include "kb_env.hpp"
#include "store/kb/search.hpp"
#include "support/fake_model_server.hpp"

using nlohmann::json;
using kbtest::call;

namespace {

size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
    return n;
}

// Vectors that say how often 甲, 乙 and 丙 occur: the query's nearest chunk is predictable.
void counting_embeddings(test_support::FakeModelServer& srv, std::chrono::milliseconds delay = {}) {
    srv.set_default("embeddings", [delay](const test_support::Request& rq) {
        std::vector<std::vector<double>> vecs;
        const auto body = rq.json();  // kept alive for the loop
        for (const auto& t : body["input"]) {
            std::string s = t.get<std::string>();
            vecs.push_back({double(count_of(s, "甲")), double(count_of(s, "乙")), double(count_of(s, "丙")), 0.1});
        }
        return test_support::Reply::json(200, test_support::embeddings_body(vecs)).after(delay);
    });
}

json add_text(const std::string& name, const std::string& text) {
    auto p = kbtest::scratch() / name;
    std::ofstream(p, std::ios::binary) << text;
    auto r = call("kb_add_document", {{"filePath", p.string()}, {"companyId", nullptr}});
    EXPECT_TRUE(r.ok) << r.body;
    return r.ok ? json::parse(r.body) : json();
}

void sql(const std::string& s) {
    auto g = kbtest::env().state->db->conn();
    ASSERT_TRUE(g.ok());
    auto r = g->get().exec(s);
    ASSERT_TRUE(r.ok()) << r.error();
}

int64_t first_chunk_id(int64_t doc) {
    auto g = kbtest::env().state->db->conn();
    return g->get().query_i64("SELECT MIN(id) FROM kb_chunk WHERE doc_id=" + std::to_string(doc))->value_or(0);
}

std::string many_lines(const std::string& word, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += word + "第" + std::to_string(i) + "段的说明文字，用于检验重建过程。\n";
    return s;
}

}  // namespace

class KbSearch : public ::testing::Test {
protected:
    void SetUp() override {
        kbtest::reset_kb();
        kbtest::set_embedding("", "");
    }
};

TEST_F(KbSearch, ShortQueriesUseLikeAndOperatorsAreLiteral) {
    add_text("a.md", "甲甲甲 关于混凝土养护的规定");
    add_text("b.md", "乙乙乙 钢筋绑扎要求\n钢筋间距不大于200mm");
    add_text("c.md", "丙丙 特殊字符 a\"b*c OR NEAR col:umn 100%_done back\\slash");
    auto two = call("kb_search", {{"query", " 钢筋 "}}).json();
    ASSERT_EQ(two["hits"].size(), 1u);
    EXPECT_EQ(two["hits"][0]["docName"], "b.md");
    EXPECT_EQ(two["keywordHits"], 1);
    EXPECT_EQ(two["compared"], 0);
    EXPECT_EQ(two["hits"][0]["source"], "keyword");
    EXPECT_EQ(two["hits"][0]["score"], 0.0);

    for (std::string q : {"a\"b*c", "OR NEAR", "col:umn", "%_d", "%", "_", "\\"}) {
        auto r = call("kb_search", {{"query", q}});
        ASSERT_TRUE(r.ok) << q << ": " << r.body;
        auto j = r.json();
        ASSERT_EQ(j["hits"].size(), 1u) << q;
        EXPECT_EQ(j["hits"][0]["docName"], "c.md") << q;
    }
    EXPECT_EQ(call("kb_search", {{"query", "OR"}}).json()["hits"].size(), 1u);
    EXPECT_EQ(call("kb_search", {{"query", "混凝土 OR 钢筋"}}).json()["hits"].size(), 0u);
    auto blank = call("kb_search", {{"query", " \u3000 "}});
    EXPECT_EQ(blank.body, R"({"hits":[],"compared":0,"skippedDim":0,"skippedModel":0,"keywordHits":0,"skippedInvalid":0})");
}

TEST_F(KbSearch, BothListsFuseAndOtherModelsAreSkipped) {
    test_support::FakeModelServer srv;
    counting_embeddings(srv);
    kbtest::set_embedding(srv.base_url(), "count-embed");
    add_text("a.md", "甲甲甲 关于混凝土养护的规定");
    add_text("b.md", "乙乙乙 钢筋绑扎要求");
    add_text("c.md", "丙丙丙 模板支撑体系");
    auto r = call("kb_search", {{"query", "甲甲甲 关于混凝土"}, {"topK", 2}}).json();
    EXPECT_EQ(r["compared"], 3);
    EXPECT_EQ(r["keywordHits"], 1);
    ASSERT_EQ(r["hits"].size(), 2u);
    EXPECT_EQ(r["hits"][0]["docName"], "a.md");
    EXPECT_EQ(r["hits"][0]["source"], "both");
    EXPECT_FLOAT_EQ(r["hits"][0]["fused"].get<float>(), 2.0f / 61.0f);
    EXPECT_GT(r["hits"][0]["score"].get<float>(), 0.99f);
    EXPECT_EQ(r["hits"][1]["source"], "vector");
    EXPECT_FLOAT_EQ(r["hits"][1]["fused"].get<float>(), 1.0f / 62.0f);

    // A vector with a NaN is counted and left out.
    int64_t b = call("kb_list_docs", json::object()).json()[1]["id"];
    sql("UPDATE kb_chunk SET embedding=X'0000C07F0000803F0000803F0000803F' WHERE doc_id=" + std::to_string(b));
    telka_desktop_lib::store::kb::note_chunks_changed();  // the contract of writers outside the store
    auto nan = call("kb_search", {{"query", "乙乙乙"}}).json();
    EXPECT_EQ(nan["skippedInvalid"], 1);
    EXPECT_EQ(nan["compared"], 2);
    for (auto& h : nan["hits"]) EXPECT_TRUE(std::isfinite(h["score"].get<double>()));

    kbtest::set_embedding(srv.base_url(), "other-embed");
    auto other = call("kb_search", {{"query", "乙乙乙 钢筋"}}).json();
    EXPECT_EQ(other["compared"], 0);
    EXPECT_EQ(other["skippedModel"], 3);  // the model test comes before the value test
    ASSERT_EQ(other["hits"].size(), 1u);
    EXPECT_EQ(other["hits"][0]["source"], "keyword");
    EXPECT_FLOAT_EQ(other["hits"][0]["fused"].get<float>(), 1.0f / 61.0f);
    auto status = call("kb_index_status", json::object()).json();
    EXPECT_EQ(status["index"]["stale"], 3);
    EXPECT_EQ(status["index"]["current"], 0);
    EXPECT_EQ(status["index"]["models"].dump(), json::array({"count-embed"}).dump());
    EXPECT_EQ(status["embedReady"], true);
    EXPECT_EQ(status["embedBaseUrl"], srv.base_url());
    EXPECT_EQ(call("kb_index_status", json::object()).body,
              R"({"index":{"docs":3,"chunks":3,"vectorized":3,"current":0,"stale":3,"missing":0,"models":["count-embed"]},)"
              R"("embedReady":true,"embedBlocker":"","embedModel":"other-embed","embedBaseUrl":")" +
                  srv.base_url() + "\"}");
}

TEST(KbFusion, RanksAndSelection) {
    namespace kb = telka_desktop_lib::store::kb;
    auto hit = [](int64_t id, float score, const std::string& content) {
        kb::KbHit h;
        h.chunk_id = id;
        h.score = h.fused = score;
        h.content = content;
        h.source = kb::HitSource::Vector;
        return h;
    };
    kb::KbHit kw = hit(9, 0, "关键词");
    kw.source = kb::HitSource::Keyword;
    auto fused = kb::fuse({hit(1, 0.9f, "a"), hit(2, 0.8f, "b")}, {hit(2, 0, "b"), kw}, 5);
    ASSERT_EQ(fused.size(), 3u);
    EXPECT_EQ(fused[0].chunk_id, 2);
    EXPECT_EQ(fused[0].source, kb::HitSource::Both);
    EXPECT_FLOAT_EQ(fused[0].fused, 1.0f / 62 + 1.0f / 61);
    EXPECT_EQ(fused[1].chunk_id, 1);  // ties: the vector hit before the keyword-only one
    EXPECT_EQ(fused[2].chunk_id, 9);

    auto sel = kb::select_hits({hit(1, 0.34f, "短"), kw, hit(3, 0.9f, std::string(30, 'x')), hit(4, 0.5f, "yy")}, 0.35f, 5);
    ASSERT_EQ(sel.size(), 2u);
    EXPECT_EQ(sel[0].chunk_id, 4);
    EXPECT_EQ(sel[1].chunk_id, 9);
    kw.doc_name = "规范";
    kw.seq = 3;
    kw.section_path = "  ";
    EXPECT_EQ(kb::hits_prompt_text({kw}), "【来源：规范#3】\n关键词");
    EXPECT_EQ(kb::fts_phrase(" a\"b "), "\"a\"\"b\"");
    EXPECT_EQ(kb::like_pattern("\\%_"), "%\\\\\\%\\_%");
}

TEST_F(KbSearch, HealthDriftAndRebuild) {
    auto empty = call("kb_fts_health", json::object()).json();
    EXPECT_EQ(empty["ok"], true);
    EXPECT_EQ(empty["message"], "知识库还没有切片");
    auto d = add_text("h.md", "关于施工组织设计的总体要求和技术措施");
    auto good = call("kb_fts_health", json::object());
    ASSERT_TRUE(good.ok) << good.body;
    EXPECT_EQ(good.body, R"({"ok":true,"chunks":1,"probeHit":true,"message":"关键词索引正常"})");
    // Drift the index with the sqlite3 tool: the chunk's entry is taken out.
    int64_t cid = first_chunk_id(d["id"]);
    std::string db = kbtest::env().home->db().string();
    std::string cmd = "/usr/bin/sqlite3 '" + db + "' \"INSERT INTO kb_chunk_fts(kb_chunk_fts, rowid, content, section_path) "
                      "SELECT 'delete', id, content, section_path FROM kb_chunk WHERE id=" + std::to_string(cid) + "\"";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto bad = call("kb_fts_health", json::object()).json();
    EXPECT_EQ(bad["ok"], false);
    EXPECT_EQ(bad["probeHit"], false);
    auto rebuilt = call("kb_fts_rebuild", json::object());
    ASSERT_TRUE(rebuilt.ok) << rebuilt.body;
    EXPECT_EQ(rebuilt.body, "1");
    EXPECT_EQ(call("kb_fts_health", json::object()).json()["ok"], true);
}

TEST_F(KbSearch, RevectorizeRefusesWithoutModelAndRebuildsAll) {
    auto r = call("kb_revectorize", {{"docId", nullptr}, {"onProgress", "__CHANNEL__:1"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("无法重建索引：", 0), 0u) << r.body;
    add_text("one.md", many_lines("甲", 3));
    add_text("two.md", many_lines("乙", 3));
    test_support::FakeModelServer srv;
    counting_embeddings(srv);
    kbtest::set_embedding(srv.base_url(), "count-embed");
    std::vector<std::string> events;
    auto ok = call("kb_revectorize", {{"docId", nullptr}, {"onProgress", "__CHANNEL__:1"}}, &events);
    ASSERT_TRUE(ok.ok) << ok.body;
    EXPECT_EQ(ok.body, R"({"cancelled":false,"docs":2,"chunks":2,"failed":0,"model":"count-embed","error":""})");
    ASSERT_GE(events.size(), 4u);
    auto first = json::parse(events.front()), start = json::parse(events[1]), last = json::parse(events.back());
    EXPECT_EQ(first["phase"], "scanning");
    EXPECT_EQ(start["phase"], "embedding");
    EXPECT_EQ(start["percent"], 1);
    EXPECT_EQ(last["phase"], "done");
    EXPECT_EQ(last["message"], "已重建 2 篇文档、2 段索引");
    for (auto& d : call("kb_list_docs", json::object()).json()) EXPECT_EQ(d["status"], "ready");
    auto missing = call("kb_revectorize", {{"docId", 99999}, {"onProgress", "__CHANNEL__:1"}});
    EXPECT_EQ(missing.body, "文档不存在");
    EXPECT_EQ(call("kb_revectorize_cancel", {{"docId", 7}}).body, "false");
}

TEST_F(KbSearch, CancelMidDocumentKeepsEarlierDocumentsAndTheCurrentOneUntouched) {
    test_support::FakeModelServer srv;
    counting_embeddings(srv);
    kbtest::set_embedding(srv.base_url(), "old-embed");
    // Three documents of two batches each; the newest is rebuilt first.
    auto d1 = add_text("d1.md", many_lines("甲", 600));
    auto d2 = add_text("d2.md", many_lines("乙", 600));
    auto d3 = add_text("d3.md", many_lines("丙", 600));
    ASSERT_GT(d2["chunkCount"].get<int>(), 16);
    ASSERT_LE(d2["chunkCount"].get<int>(), 32);
    counting_embeddings(srv, std::chrono::milliseconds(300));
    kbtest::set_embedding(srv.base_url(), "new-embed");
    srv.clear_journal();
    auto job = std::async(std::launch::async, [] {
        return call("kb_revectorize", {{"docId", nullptr}, {"onProgress", "__CHANNEL__:1"}});
    });
    // Document 3 takes two calls; the third call is document 2's first batch.
    ASSERT_TRUE(srv.wait_for_requests(3, std::chrono::seconds(20)));
    auto busy = call("kb_revectorize", {{"docId", nullptr}, {"onProgress", "__CHANNEL__:1"}});
    EXPECT_EQ(busy.body, "知识库正在重建索引，请等待完成或点「停止」");
    EXPECT_EQ(call("kb_revectorize_cancel", {{"docId", nullptr}}).body, "true");
    auto out = job.get();
    ASSERT_TRUE(out.ok) << out.body;
    EXPECT_EQ(out.body, R"({"cancelled":true,"docs":0,"chunks":0,"failed":0,"model":"new-embed","error":""})");
    auto models_of = [](const json& d) {
        auto g = kbtest::env().state->db->conn();
        return g->get()
            .query_text("SELECT group_concat(DISTINCT embed_model) FROM kb_chunk WHERE doc_id=" + std::to_string(d["id"].get<int64_t>()))
            ->value_or("");
    };
    EXPECT_EQ(models_of(d3), "new-embed");
    EXPECT_EQ(models_of(d2), "old-embed");
    EXPECT_EQ(models_of(d1), "old-embed");
    auto docs = call("kb_list_docs", json::object()).json();
    for (auto& d : docs) EXPECT_EQ(d["status"], "ready");
    EXPECT_EQ(srv.count("embeddings"), 3u);
}
