// Embedding services answering what no index can hold, through vorla-cli on a
// fresh data folder, each import under an address-space limit with its peak
// memory and time measured: 400,000 numbers per text for a document of 42,000
// characters (kept, that was 130 MB of database), and a second batch of
// another length than the first. Each is refused with the service named, the
// document stays without vectors and the database small and whole; the same
// document against the service's ordinary answer gets its vectors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/sanitizer_bounds.hpp"

namespace embed_vectors_t {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint64_t kImportAddressSpace = 3ULL << 30;

// An embeddings reply of `texts` vectors of `dims` numbers, written as text
// (some 5 bytes a number) rather than built as a document in this process.
std::string reply_body(size_t texts, size_t dims) {
    std::string number = "0.25,";
    std::string vector;
    vector.reserve(dims * number.size());
    for (size_t k = 0; k < dims; ++k) vector += number;
    if (!vector.empty()) vector.pop_back();
    std::string body = R"({"object":"list","data":[)";
    for (size_t i = 0; i < texts; ++i) {
        if (i) body += ',';
        body += R"({"object":"embedding","index":)" + std::to_string(i) + R"(,"embedding":[)" + vector + "]}";
    }
    return body + R"(],"model":"fake-embed","usage":{"prompt_tokens":1,"total_tokens":1}})";
}

// A knowledge document of some 42,000 characters: numbered clauses of a
// tender's instructions to bidders.
fs::path clauses_file(const fs::path& dir, const std::string& name) {
    std::string text = "# 投标人须知\n\n";
    for (int i = 1; text.size() < 42000 * 3; ++i) {
        text += "## 第 " + std::to_string(i) + " 条\n\n投标人应按招标文件第 " + std::to_string(i) +
                " 条的要求编制投标文件，载明投标报价、工期、质量标准和项目负责人，并对所提交资料的真实性负责。"
                "逾期送达或者未按要求密封的投标文件，招标人不予受理。\n\n";
    }
    fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

}  // namespace embed_vectors_t

TEST(HostileEmbeddings, VectorsBeyondTheCapOrOfTwoLengthsAreRefusedWithinBounds) {
    using namespace embed_vectors_t;
    test_support::FakeModelServer srv;
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "made";
    fs::create_directories(dir);
    auto set = env.call("byok_set_config", json{{"input", {{"provider", "custom"}, {"baseUrl", srv.base_url()},
                                                           {"model", "fake-chat"}, {"embedModel", "fake-embed"},
                                                           {"proxyMode", "off"}}}});
    ASSERT_TRUE(set.ok) << set.body;
    const std::string service = "嵌入服务（" + srv.base_url() + "，模型 fake-embed）";

    struct Case {
        const char* name;
        std::vector<std::string> replies;  // the first batches' answers; later ones the service's own
        const char* refusal;               // in the log; empty: the vectors are kept
    };
    const Case cases[] = {
        {"400,000 numbers per text", {reply_body(16, 400000)}, "返回的向量有 400000 维，超过上限 8192 维"},
        {"a second batch of another length", {reply_body(16, 4), reply_body(16, 3)},
         "前后返回的向量长短不一（4 维与 3 维），响应无法使用"},
        {"the service's ordinary answer", {}, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        srv.clear_journal();
        for (const auto& body : c.replies)
            srv.push("embeddings", test_support::Reply::text(200, body, "application/json"));
        const fs::path doc = clauses_file(dir, "须知" + std::to_string(n++) + ".md");
        auto r = env.cli_bounded(kImportAddressSpace, "kb_add_document",
                                 json{{"filePath", doc.string()}, {"confirmCost", true}}.dump());
        std::cerr << c.name << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        ASSERT_EQ(r.code, 0) << r.out.substr(0, 600) << r.err.substr(0, 1200);
        EXPECT_LT(r.seconds, vorla_test::time_bound(30.0));
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(256ULL << 20));
        const json answer = json::parse(r.out);
        const int64_t id = answer["id"].get<int64_t>();
        const std::string chunks = env.one("SELECT COUNT(*) FROM kb_chunk WHERE doc_id = " + std::to_string(id));
        ASSERT_GT(std::stoi(chunks), 16) << "the document fills more than one batch";
        const std::string kept =
            env.one("SELECT COUNT(*) FROM kb_chunk WHERE embedding IS NOT NULL AND doc_id = " + std::to_string(id));
        if (*c.refusal) {
            EXPECT_EQ(answer["status"], "chunked");
            EXPECT_NE(r.err.find(service + c.refusal), std::string::npos) << r.err.substr(0, 1200);
            EXPECT_EQ(kept, "0");
            EXPECT_EQ(srv.count("embeddings"), c.replies.size()) << "the import went on after the refusal";
        } else {
            EXPECT_EQ(answer["status"], "ready");
            EXPECT_EQ(kept, chunks);
        }
        EXPECT_LT(std::stoll(env.one("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()")),
                  8LL << 20);
        EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
    }
}
