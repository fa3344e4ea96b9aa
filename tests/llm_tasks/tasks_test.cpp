#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "llm/http.hpp"
#include "llm/readiness.hpp"
#include "llm/tasks.hpp"
#include "llm/verify.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "support/fake_model_server.hpp"
#include "support/command_env.hpp"
#include "support/json_doc.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::llm;
using test_support::FakeModelServer;
using test_support::Reply;
using ojson = nlohmann::ordered_json;

namespace {

class ModelTasks : public ::testing::Test {
protected:
    void SetUp() override { set_proxy_setting(ProxySetting::off()); }

    LlmConfig cfg() const {
        LlmConfig c;
        c.baseUrl = srv.base_url();
        c.model = "test-model";
        c.embedModel = "bge-m3";
        return c;
    }

    tasks::ConfigLoader loader() {
        return [this]() -> Result<LlmConfig> {
            ++loads;
            return cfg();
        };
    }

    std::string repeat(const std::string& unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += unit;
        return s;
    }

    vorla_test::TempHome home;
    FakeModelServer srv;
    int loads = 0;
};

}  // namespace

TEST_F(ModelTasks, BlankTextMakesNoCall) {
    for (const char* blank : {"", "  \n\t", "\u3000\u3000 "}) {
        auto r = tasks::llm_chat({}, loader(), tasks::ChatTask::Shrink, blank);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "没有可处理的内容");
    }
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(srv.total(), 0u);
}

TEST_F(ModelTasks, MessagesAndOptionsPerTask) {
    const std::string long_text = "\u3000 " + repeat("标", 7000) + "\n第二行 \n";
    struct Case { tasks::ChatTask t; std::string prefix; double temp; int max; std::size_t chars; };
    const Case cases[] = {
        {tasks::ChatTask::Shrink, "精简下面这段投标文字：\n\n", 0.3, 1500, 6000},
        {tasks::ChatTask::Rewrite, "重写下面这段投标文字：\n\n", 0.5, 2000, 6000},
        {tasks::ChatTask::Dedup, "改写下面这段投标文字，使其与原文不雷同：\n\n", 0.7, 1500, 6000},
        {tasks::ChatTask::ComplianceAdvice, "请针对以下情况给出交标前优化建议：\n", 0.4, 1500, 7004},
    };
    for (const auto& c : cases) {
        srv.clear_journal();
        srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("改好的正文")));
        auto r = tasks::llm_chat({}, loader(), c.t, long_text);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, "改好的正文");
        auto rq = srv.requests("chat/completions");
        ASSERT_EQ(rq.size(), 1u);
        auto body = rq[0].json();
        ASSERT_EQ(body["messages"].size(), 2u);
        EXPECT_EQ(body["messages"][0]["role"], "system");
        EXPECT_EQ(body["messages"][0]["content"], prompts::chat_task_system_prompt(c.t));
        std::string user = body["messages"][1]["content"];
        ASSERT_TRUE(user.starts_with(c.prefix));
        std::string sent = user.substr(c.prefix.size());
        std::string expected = repeat("标", 7000) + "\n第二行";
        if (c.chars == 6000) expected = repeat("标", 6000);
        EXPECT_EQ(sent, expected);
        EXPECT_NEAR(body["temperature"].get<double>(), c.temp, 1e-6);
        EXPECT_EQ(body["max_tokens"], c.max);
        EXPECT_FALSE(body.contains("response_format"));
    }
}

TEST_F(ModelTasks, CutReplyAndConfigErrorsPassThrough) {
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("半截", "length")));
    auto r = tasks::llm_chat({}, loader(), tasks::ChatTask::Rewrite, "正文");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("finish_reason=length"), std::string::npos) << r.error();
    auto failing = []() -> Result<LlmConfig> { return err("本地数据库不可用"); };
    auto f = tasks::llm_chat({}, failing, tasks::ChatTask::Rewrite, "正文");
    EXPECT_EQ(f.error(), "本地数据库不可用");
}

TEST_F(ModelTasks, ConnectionTest) {
    std::string reply = "  " + repeat("好", 80) + "  ";
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body(reply, "length")));
    auto r = verify::byok_test_connection({}, loader());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "连通正常，模型回复：" + repeat("好", 60));
    auto body = srv.requests("chat/completions")[0].json();
    EXPECT_EQ(body["max_tokens"], 16);
    EXPECT_EQ(body["messages"][0]["content"], "ping，请回复 ok");

    auto remote = [&]() -> Result<LlmConfig> {
        LlmConfig c = cfg();
        c.baseUrl = "https://api.example.com/v1";
        return c;
    };
    EXPECT_EQ(verify::byok_test_connection({}, remote).error(), kNoApiKey);
}

TEST_F(ModelTasks, EmbeddingTest) {
    std::vector<double> v(1024, 0.5);
    srv.push("embeddings", Reply::json(200, test_support::embeddings_body({v})));
    auto r = verify::byok_test_embedding({}, loader());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "嵌入正常：" + srv.base_url() +
                      " 上的模型 bge-m3 返回 1024 维向量。换嵌入模型后请到「知识库」点「重建索引」，旧向量维度不同无法参与检索。");
    EXPECT_EQ(srv.requests("embeddings")[0].json()["input"], nlohmann::json::array({"知识库检索连通测试"}));
    srv.push("embeddings", Reply::json(200, {{"data", nlohmann::json::array()}}));
    auto e = verify::byok_test_embedding({}, loader());
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(), "嵌入服务返回空向量");
}

TEST(Diagnose, ProxyAddressRules) {
    struct Case { const char* mode; const char* addr; bool invalid; };
    const Case cases[] = {
        {"custom", "", true},        {"custom", "  ", true},
        {"custom", "127.0.0.1:7890", true}, {"custom", "ftp://proxy:21", true},
        {"custom", "socks5h://127.0.0.1:1080", false}, {"custom", "HTTP://proxy.lan:3128", false},
        {"system", "", false},       {"off", "garbage", false},
    };
    for (const auto& c : cases) EXPECT_EQ(verify::proxy_address_invalid(c.mode, c.addr), c.invalid) << c.mode << " " << c.addr;
}

TEST(Diagnose, ReportShape) {
    vorla_test::CommandEnv env;
    store::AppDb& db = env.db();
    {
        auto g = db.conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(store::setting::set(g->get(), "llm.proxyMode", "custom", false).ok());
        ASSERT_TRUE(store::setting::set(g->get(), "llm.proxyUrl", "socks5h://127.0.0.1:1080", true).ok());
    }
    struct Case { std::string base; std::string key; std::string model; bool chat; bool local; bool risk; };
    const Case cases[] = {
        {"http://127.0.0.1:11434/v1", "", "qwen3", true, true, false},
        {"http://api.example.com/v1", "sk-x", "m", true, false, true},
        {"  ", "sk-x", "m", false, false, false},
        {"https://api.example.com/v1", "", "m", false, false, false},
    };
    for (const auto& k : cases) {
        auto load = [&]() -> Result<LlmConfig> {
            LlmConfig cfg;
            cfg.baseUrl = k.base;
            cfg.apiKey = k.key;
            cfg.model = k.model;
            return cfg;
        };
        auto r = test_support::as_doc(verify::byok_diagnose(db, load));
        ASSERT_TRUE(r.ok()) << r.error();
        const ojson& j = *r;
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"chatReady", "embedReady", "embedBlocker", "embedBaseUrl", "visionReady",
                                                  "visionBlocker", "plaintextRisk", "embedPlaintextRisk", "localEndpoint",
                                                  "proxyMode", "proxyInvalid", "limits"}));
        EXPECT_EQ(j["chatReady"], k.chat) << k.base;
        EXPECT_EQ(j["localEndpoint"], k.local) << k.base;
        EXPECT_EQ(j["plaintextRisk"], k.risk) << k.base;
        EXPECT_EQ(j["embedPlaintextRisk"], k.risk) << k.base;
        EXPECT_EQ(j["embedBaseUrl"], k.base == "  " ? std::string() : k.base);
        EXPECT_EQ(j["proxyMode"], "custom");
        EXPECT_EQ(j["proxyInvalid"], false);
        EXPECT_TRUE(j["embedBlocker"].is_string());
        EXPECT_TRUE(j["limits"].is_object());
    }
}
