#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "../llm/llm_support.hpp"
#include "commands/llm_log.hpp"
#include "llm/chat.hpp"
#include "llm/embed.hpp"
#include "llm/http.hpp"
#include "llm/retry.hpp"
#include "llm/vision.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"
#include "support/json_doc.hpp"
#include "support/sanitizer_bounds.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::llm;
using test_support::FakeModelServer;
using test_support::Reply;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

struct LogRow {
    std::string scene, kind, model, error;
    std::optional<int64_t> project;
    int64_t duration = 0, prompt = 0, completion = 0, total = 0, chars = 0, ok = -1;
};

struct CallLog : ::testing::Test {
    FakeModelServer srv;
    llm_test::FakeClock clock;
    CallCtx ctx;
    store::AppDb& db() { return vorla_test::CommandEnv::shared().db(); }
    void SetUp() override {
        set_proxy_setting(ProxySetting::off());
        ctx.clock = &clock;
        vorla_test::CommandEnv::flush_call_log();
        auto g = db().conn();
        ASSERT_TRUE(g.value()->exec("DELETE FROM llm_call_log; DELETE FROM tender_project;").ok());
    }
    std::vector<LogRow> rows() {
        vorla_test::CommandEnv::flush_call_log();
        auto g = db().conn();
        auto st = g.value()->prepare(
            "SELECT scene,kind,model,project_id,duration_ms,prompt_tokens,completion_tokens,total_tokens,input_chars,ok,"
            "error FROM llm_call_log ORDER BY id");
        std::vector<LogRow> out;
        while (*st->step()) {
            LogRow r;
            r.scene = *st->text_opt(0);
            r.kind = *st->text_opt(1);
            r.model = *st->text_opt(2);
            r.project = st->i64_opt(3);
            r.duration = *st->i64_opt(4);
            r.prompt = *st->i64_opt(5);
            r.completion = *st->i64_opt(6);
            r.total = *st->i64_opt(7);
            r.chars = *st->i64_opt(8);
            r.ok = *st->i64_opt(9);
            r.error = *st->text_opt(10);
            out.push_back(r);
        }
        return out;
    }
};

}  // namespace

TEST_F(CallLog, EveryChatLeavesOneRowWithSceneAndTokens) {
    srv.push("chat/completions", Reply::json(503, {{"error", {{"message", "busy"}}}}));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("好", "stop", 21, 8)));
    auto scoped = ctx.with_scene(CallScene::of("parse", 42));
    auto r = chat(scoped, llm_test::openai_cfg(srv.base_url()), {{"system", "abc"}, {"user", "你好吗"}}, {});
    ASSERT_TRUE(r.ok()) << r.error();
    auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);  // retries add no rows
    EXPECT_EQ(rs[0].scene, "parse");
    EXPECT_EQ(rs[0].project, 42);
    EXPECT_EQ(rs[0].kind, "chat");
    EXPECT_EQ(rs[0].model, "fake-chat");
    EXPECT_EQ(rs[0].prompt, 21);
    EXPECT_EQ(rs[0].completion, 8);
    EXPECT_EQ(rs[0].total, 29);
    EXPECT_EQ(rs[0].chars, 6);
    EXPECT_EQ(rs[0].ok, 1);
    EXPECT_EQ(rs[0].duration, 800);  // the injected clock advanced by the back-off only

    // Without a scene: "other", no project.
    ASSERT_TRUE(chat(ctx, llm_test::openai_cfg(srv.base_url()), {{"user", "x"}}, {}).ok());
    rs = rows();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[1].scene, "other");
    EXPECT_FALSE(rs[1].project.has_value());
}

TEST_F(CallLog, FailuresAreRowsWithACutRedactedErrorButRefusalsBeforeSendingAreNot) {
    std::string long_msg = "bad key sk-abcdefghijklmnop1234 " + std::string(400, 'x');
    srv.push("chat/completions", Reply::json(401, {{"error", {{"message", long_msg}}}}));
    auto cfg = llm_test::openai_cfg(srv.base_url(), "sk-abcdefghijklmnop1234");
    auto r = chat(ctx, cfg, {{"user", "hi"}}, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("模型账户不可用", 0), 0u);
    auto nomodel = cfg;
    nomodel.model = "";
    EXPECT_FALSE(chat(ctx, nomodel, {{"user", "hi"}}, {}).ok());
    auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].ok, 0);
    EXPECT_EQ(util::utf8_length(rs[0].error), 300u);
    EXPECT_EQ(rs[0].error.find("sk-abcdefghijklmnop1234"), std::string::npos);
    EXPECT_EQ(rs[0].total, 0);
}

TEST_F(CallLog, CutRepliesCountAsFailedOnlyWhenBlank) {
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("   ", "length", 5, 100)));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body(std::string(500, 'a'), "length")));
    auto cfg = llm_test::openai_cfg(srv.base_url());
    ASSERT_TRUE(chat(ctx, cfg, {{"user", "x"}}, {}).ok());
    ASSERT_TRUE(chat(ctx, cfg, {{"user", "x"}}, {}).ok());
    auto rs = rows();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].ok, 0);
    EXPECT_EQ(rs[0].error, truncation_text(0));
    EXPECT_EQ(rs[0].completion, 100);
    EXPECT_EQ(rs[1].ok, 1);
}

TEST_F(CallLog, EmbeddingsAnswerOneVectorPerTextAndLogOneRow) {
    auto cfg = llm_test::openai_cfg(srv.base_url());
    cfg.embedModel = "fake-embed";
    std::vector<std::string> texts{std::string(10, 'a'), std::string(20, 'b'), "三十个字" + std::string(26, 'c')};
    auto scoped = ctx.with_scene(CallScene::of("kb"));
    auto v = embed(scoped, cfg, texts);
    ASSERT_TRUE(v.ok()) << v.error();
    ASSERT_EQ(v->size(), 3u);
    EXPECT_EQ((*v)[1][0], 20.0f);
    auto rq = srv.requests("embeddings").at(0);
    EXPECT_EQ(rq.json()["input"].size(), 3u);
    EXPECT_EQ(rq.json()["model"], "fake-embed");
    EXPECT_EQ(rq.header("authorization").value_or(""), "Bearer sk-test-key-1");
    auto rs = rows();
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(rs[0].kind, "embed");
    EXPECT_EQ(rs[0].scene, "kb");
    EXPECT_EQ(rs[0].chars, 60);
    EXPECT_GT(rs[0].prompt, 0);

    // Empty list: no request, no row.
    ASSERT_TRUE(embed(ctx, cfg, {})->empty());
    EXPECT_EQ(srv.count("embeddings"), 1u);
    // 401 names the embedding service and leaves a failed row.
    srv.push("embeddings", Reply::json(401, {{"error", {{"message", "no"}}}}));
    auto bad = embed(ctx, cfg, {"t"});
    EXPECT_EQ(bad.error(), "模型账户不可用：密钥不被服务商接受，请在「系统设置 · AI 模型」检查 API Key（嵌入服务返回 401：no）");
    rs = rows();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[1].kind, "embed");
    EXPECT_EQ(rs[1].ok, 0);
}

TEST_F(CallLog, EmbeddingReplyShapes) {
    auto cfg = llm_test::openai_cfg(srv.base_url());
    cfg.embedModel = "e";
    struct Case {
        json body;
        std::string err;  // empty: success
    } cases[] = {
        {json{{"data", json::array({json{{"embedding", {0, 1}}}})}}, ""},
        {json{{"data", json::array({json{{"embedding", {1.5, "x"}}}})}}, "嵌入向量中含有非数字元素，嵌入服务的响应无法使用"},
        {json{{"data", json::array({json{{"embedding", nullptr}}})}}, "嵌入项缺少 embedding 向量"},
        {json{{"data", json::object()}}, "嵌入响应缺少 data 数组"},
        {json::array(), "嵌入响应缺少 data 数组"},
        // Longer than any real service answers, and of two lengths in one reply.
        {json{{"data", json::array({json{{"embedding", std::vector<double>(8193, 0.5)}}})}},
         "嵌入服务（" + srv.base_url() + "，模型 e）返回的向量有 8193 维，超过上限 8192 维，响应无法使用；请检查嵌入模型设置"},
        {json{{"data", json::array({json{{"embedding", {0, 1}}}, json{{"embedding", {0, 1, 2}}}})}},
         "嵌入服务（" + srv.base_url() + "，模型 e）返回的向量长短不一（2 维与 3 维），响应无法使用"},
        // More vectors than the three texts sent.
        {json{{"data", json::array({json{{"embedding", {0, 1}}}, json{{"embedding", {0, 1}}}, json{{"embedding", {0, 1}}},
                                    json{{"embedding", {0, 1}}}})}},
         "嵌入服务（" + srv.base_url() + "，模型 e）返回的向量多于所送的 3 段文本，响应无法使用"},
        // A member given twice counts as its last, as in the reply parsed whole.
        {json::parse(R"({"data":[{"embedding":[9]}],"data":[{"embedding":[0,1],"embedding":[0,1]}]})"), ""},
        {json::parse(R"({"data":[{"embedding":[0,1]}],"data":{}})"), "嵌入响应缺少 data 数组"},
    };
    for (const auto& c : cases) {
        srv.push("embeddings", Reply::json(200, c.body));
        auto r = embed(ctx, cfg, {"a", "b", "c"});
        if (c.err.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
            ASSERT_EQ(r->size(), 1u);  // fewer vectors than texts is not an error here
            EXPECT_EQ((*r)[0], (std::vector<float>{0.0f, 1.0f}));
        } else {
            EXPECT_EQ(r.error(), c.err);
        }
    }
    srv.push("embeddings", Reply::text(200, "{oops"));
    EXPECT_EQ(embed(ctx, cfg, {"a"}).error().rfind("解析响应失败: ", 0), 0u);
    EXPECT_EQ(vectors_json({{0.1f, 1.0f, std::numeric_limits<float>::infinity()}, {}}), "[[0.1,1,null],[]]");
}

// A reply of 57 MiB (the body cap is 128 MiB) of one vector of 30 million numbers is refused by
// its length without being built as a document (114 MiB of it took 2.1 GB): the reader stays near the
// size of the reply. Measured in a child process, whose peak is its own.
TEST(EmbeddingReply, HugeReplyIsReadWithinItsOwnSize) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string body = R"({"data":[{"embedding":[)";
        body.reserve(61u << 20);
        for (int i = 0; i < 30'000'000; ++i) body += "0,";
        body += "0]}]}";
        TokenUsage usage;
        auto r = read_embedding_reply(body, usage, "嵌入服务", 1);
        bool ok = !r.ok() && r.error() == "嵌入服务返回的向量有 30000001 维，超过上限 8192 维，响应无法使用；请检查嵌入模型设置";
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    struct rusage use {};
    ASSERT_EQ(::wait4(pid, &status, 0, &use), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not refused by its length";
    std::cerr << "peak " << (use.ru_maxrss >> 10) << " MiB\n";
    EXPECT_LT(static_cast<uint64_t>(use.ru_maxrss) * 1024, vorla_test::rss_bound(400ULL << 20)) << use.ru_maxrss;
}

TEST_F(CallLog, EmbeddingKeyIsBorrowedOnlyForTheSameOriginOrALocalEndpoint) {
    FakeModelServer other;
    auto cfg = llm_test::openai_cfg("https://api.example.com/v1", "chat-key-1234");
    cfg.embedModel = "e";
    cfg.embedBaseUrl = other.base_url();  // local endpoint: the chat key may go along
    ASSERT_TRUE(embed(ctx, cfg, {"a"}).ok());
    EXPECT_EQ(other.journal().at(0).header("authorization").value_or(""), "Bearer chat-key-1234");
    // A remote embedding address on another origin gets no borrowed key.
    auto remote = llm_test::openai_cfg("https://api.example.com/v1", "chat-key-1234");
    remote.embedModel = "e";
    remote.embedBaseUrl = "https://embed.example.org/v1";
    EXPECT_EQ(embed(ctx, remote, {"a"}).error(),
              "嵌入服务未配置 API Key：请在「系统设置 · AI 模型 · 嵌入服务」填写（指向本机模型服务时可留空）");
}

TEST_F(CallLog, VisionRequestsCarryTheImageAndLogOneRow) {
    const std::string uri = "data:image/png;base64,iVBORw0KGgo=";
    auto cfg = llm_test::openai_cfg(srv.base_url());
    cfg.visionModel = "qwen-vl-max";
    std::string sys(100, 's'), user(50, 'u');
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("识别结果")));
    auto r = chat_vision(ctx.with_scene(CallScene::of("ocr", 7)), cfg, sys, user, uri);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "识别结果");
    auto b = srv.requests("chat/completions").at(0).json();
    EXPECT_EQ(b["model"], "qwen-vl-max");
    EXPECT_EQ(b["messages"][0], (json{{"role", "system"}, {"content", sys}}));
    EXPECT_EQ(b["messages"][1]["content"][0], (json{{"type", "text"}, {"text", user}}));
    EXPECT_EQ(b["messages"][1]["content"][1], (json{{"type", "image_url"}, {"image_url", {{"url", uri}}}}));
    EXPECT_EQ(b["max_tokens"], 2048);
    EXPECT_EQ(b["temperature"].dump(), "0.1");
    EXPECT_FALSE(b.contains("thinking"));

    auto an = cfg;
    an.protocol = LlmProtocol::Anthropic;
    srv.push("messages", Reply::json(200, test_support::anthropic_body("A")));
    ASSERT_TRUE(chat_vision(ctx, an, "", user, uri).ok());
    auto ab = srv.requests("messages").at(0).json();
    EXPECT_EQ(ab["messages"][0]["content"][0],
              (json{{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", "iVBORw0KGgo="}}}}));
    EXPECT_FALSE(ab.contains("system"));
    EXPECT_FALSE(ab.contains("thinking"));

    auto rs = rows();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].kind, "vision");
    EXPECT_EQ(rs[0].scene, "ocr");
    EXPECT_EQ(rs[0].project, 7);
    EXPECT_EQ(rs[0].chars, 150);
    EXPECT_EQ(rs[0].model, "qwen-vl-max");
}

TEST_F(CallLog, VisionRefusalsAndCutReplies) {
    auto cfg = llm_test::openai_cfg(srv.base_url());
    cfg.model = "deepseek-chat";  // text-only, no vision model set
    EXPECT_NE(chat_vision(ctx, cfg, "", "u", "data:image/png;base64,QQ==").error().find("「deepseek-chat」不支持看图"),
              std::string::npos);
    cfg.visionModel = "glm-4v";
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body(std::string(60, 'x'), "LENGTH")));
    EXPECT_EQ(chat_vision(ctx, cfg, "", "u", "data:image/png;base64,QQ==").error(), truncation_text(60));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("", "length")));
    EXPECT_EQ(chat_vision(ctx, cfg, "", "u", "data:image/png;base64,QQ==").error(), truncation_text(0));
    auto rs = rows();
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].ok, 1);
    EXPECT_EQ(rs[1].ok, 0);
}

TEST_F(CallLog, ListClearPruneAndSummary) {
    {
        auto g = db().conn();
        auto& c = g.value().get();
        ASSERT_TRUE(c.exec("INSERT INTO tender_project(id,name) VALUES(5,'工程甲')").ok() ||
                    c.exec("INSERT INTO tender_project(id,name,created_at,updated_at) VALUES(5,'工程甲','','')").ok());
        std::string now = util::now_rfc3339();
        auto ins = [&](const char* scene, std::optional<int64_t> p, int tokens, int ok, const std::string& at) {
            auto st = c.prepare(
                "INSERT INTO llm_call_log(at,scene,kind,model,project_id,total_tokens,prompt_tokens,ok) "
                "VALUES(?,?,'chat','m',?,?,?,?)");
            st->bind_all(at, scene, p, tokens, tokens, ok);
            ASSERT_TRUE(st->run().ok());
        };
        ins("parse", 5, 100, 1, now);
        ins("gen", 17, 50, 0, now);
        ins("kb", std::nullopt, 10, 1, now);
        ins("gen", 5, 1, 1, "2000-01-01T00:00:00+00:00");
    }
    auto list = test_support::as_doc(commands::llm_log_list(db(), 0));
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 1u);
    auto first = (*list)[0];
    std::vector<std::string> keys;
    for (auto& [k, v] : first.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "at", "scene", "kind", "model", "projectId", "durationMs",
                                              "promptTokens", "completionTokens", "totalTokens", "inputChars", "ok",
                                              "error"}));
    EXPECT_EQ(first["projectId"], 5);
    EXPECT_EQ(test_support::as_doc(commands::llm_log_list(db(), 10000))->size(), 4u);
    EXPECT_EQ(test_support::as_doc(commands::llm_log_list(db(), std::nullopt))->size(), 4u);

    auto sum = test_support::as_doc(commands::llm_usage_summary(db(), std::nullopt));
    ASSERT_TRUE(sum.ok()) << sum.error();
    EXPECT_EQ((*sum)["days"], 30);
    EXPECT_EQ((*sum)["totalCalls"], 3);
    EXPECT_EQ((*sum)["totalFailed"], 1);
    EXPECT_EQ((*sum)["totalTokens"], 160);
    auto by_project = (*sum)["byProject"];
    ASSERT_EQ(by_project.size(), 3u);
    EXPECT_EQ(by_project[0]["key"], "5");
    EXPECT_EQ(by_project[0]["label"], "工程甲");
    EXPECT_EQ(by_project[1]["label"], "项目 #17（已删除）");
    EXPECT_EQ(by_project[2]["key"], "0");
    EXPECT_EQ(by_project[2]["label"], "未关联项目");
    EXPECT_EQ((*sum)["byScene"][0]["key"], "parse");
    EXPECT_EQ((*sum)["byDay"].size(), 1u);
    EXPECT_EQ((*test_support::as_doc(commands::llm_usage_summary(db(), 0)))["days"], 1);
    EXPECT_EQ((*test_support::as_doc(commands::llm_usage_summary(db(), 1000)))["days"], 365);
    std::vector<std::string> skeys;
    for (auto& [k, v] : sum->items()) skeys.push_back(k);
    EXPECT_EQ(skeys, (std::vector<std::string>{"days", "totalCalls", "totalFailed", "totalTokens", "byDay", "byProject",
                                               "byScene"}));

    EXPECT_EQ(*commands::llm_log_prune(db(), 0, 0), 0);
    EXPECT_EQ(*commands::llm_log_prune(db(), std::nullopt, std::nullopt), 1);  // the row of the year 2000
    EXPECT_EQ(*commands::llm_log_prune(db(), 0, 2), 1);
    EXPECT_EQ(*commands::llm_log_clear(db()), 2);
}

TEST(EmbedNumbers, EachNumberIsTheShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* want;
    };
    const Case cases[] = {
        {1e-7f, "1e-7"},       {-1e-7f, "-1e-7"},      {1.5e-10f, "1.5e-10"}, {1e20f, "1e20"},
        {3.4028235e38f, "3.4028235e38"}, {1e-45f, "1e-45"}, {0.1f, "0.1"},    {-0.25f, "-0.25"},
        {1.0f, "1"},           {0.0f, "0"},            {123456.0f, "123456"}, {0.0012345f, "0.0012345"},
    };
    for (const auto& c : cases) {
        std::string text = telka_desktop_lib::llm::vectors_json({{c.value}});
        EXPECT_EQ(text, std::string("[[") + c.want + "]]") << c.want;
        std::string inner = text.substr(2, text.size() - 4);
        EXPECT_EQ(std::strtof(inner.c_str(), nullptr), c.value) << inner;
    }
}
