#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "ipc/dispatch.hpp"
#include "ipc/app_state.hpp"
#include "llm/http.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "support/fake_model_server.hpp"
#include "support/command_env.hpp"

using namespace telka_desktop_lib;
using test_support::FakeModelServer;
using test_support::Reply;

namespace {

class Llm2Commands : public ::testing::Test {
protected:
    void SetUp() override {
        llm::set_proxy_setting(llm::ProxySetting::off());
    }
    void save(const std::string& k, const std::string& v, bool seal = false) {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(store::setting::set(g->get(), k, v, seal).ok());
    }
    ipc::Outcome call(const std::string& name, const std::string& args) { return env.call(name, args); }
    vorla_test::CommandEnv env;
    FakeModelServer srv;
};

}  // namespace

TEST_F(Llm2Commands, TaskNamesAreCaseSensitive) {
    auto o = call("llm_chat", R"({"task":"Shrink","text":"x"})");
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.body.starts_with("invalid args `task` for command `llm_chat`: ")) << o.body;
    for (const char* name : {"shrink", "rewrite", "dedup", "complianceAdvice"})
        EXPECT_NE(o.body.find(name), std::string::npos) << o.body;
    auto blank = call("llm_chat", R"({"task":"shrink","text":" \u3000 "})");
    EXPECT_FALSE(blank.ok);
    EXPECT_EQ(blank.body, "没有可处理的内容");
}

TEST_F(Llm2Commands, ChatTaskAndConnectionTestThroughTheSavedSettings) {
    save("llm.provider", "openai_compatible_custom");
    save("llm.baseUrl", srv.base_url());
    save("llm.model", "test-model");
    save("llm.proxyMode", "off");
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("精简后的正文")));
    auto o = call("llm_chat", R"({"task":"shrink","text":"原文"})");
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, "\"精简后的正文\"");
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("ok")));
    auto t = call("byok_test_connection", "{}");
    ASSERT_TRUE(t.ok) << t.body;
    EXPECT_EQ(t.body, "\"连通正常，模型回复：ok\"");
    auto d = call("byok_diagnose", "{}");
    ASSERT_TRUE(d.ok) << d.body;
    auto j = nlohmann::json::parse(d.body);
    EXPECT_EQ(j["chatReady"], true);
    EXPECT_EQ(j["localEndpoint"], true);
}

TEST_F(Llm2Commands, VerifyAndProfileCommands) {
    srv.push("models", Reply::json(200, {{"data", {{{"id", "gpt-5"}}}}}));
    auto v = call("byok_verify", R"({"provider":"openai_compatible_custom","baseUrl":")" + srv.base_url() +
                                     R"(","apiKey":null,"model":"gpt-5"})");
    ASSERT_TRUE(v.ok) << v.body;
    auto j = nlohmann::json::parse(v.body);
    EXPECT_EQ(j["ok"], true);
    EXPECT_EQ(j["result"]["models"], nlohmann::json::array({"gpt-5"}));
    auto missing = call("byok_verify", R"({"provider":"codex","baseUrl":"","model":"m"})");
    ASSERT_TRUE(missing.ok) << missing.body;
    EXPECT_EQ(nlohmann::json::parse(missing.body)["error"]["code"], "missing_extra_field");

    auto p = call("byok_parse_ai_profile", R"({"text":""})");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.body, R"({"ok":false,"items":[],"skipped":0,"bundle":false,"error":{"code":"empty"}})");
    auto bad = call("byok_parse_ai_profile", R"({"text":5})");
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.body.starts_with("invalid args `text` for command `byok_parse_ai_profile`")) << bad.body;
    auto e = call("byok_export_ai_profile", "{}");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.body, "请先在「系统设置 · AI 模型」填好接口地址与对话模型并保存，再分享");
}
