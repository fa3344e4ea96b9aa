#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ipc/dispatch.hpp"
#include "llm/http.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
using nlohmann::json;

namespace {

struct Answer {
    bool ok = false;
    std::string body;
};

Answer call(const std::string& name, const json& args) {
    auto& env = vorla_test::CommandEnv::shared();
    EXPECT_TRUE(env.dispatcher().registry().has(name)) << name;
    auto o = env.call(name, args);
    return {o.ok, std::move(o.body)};
}

}  // namespace

TEST(LlmHandlers, SettingsProvidersEmbedAndLog) {
    test_support::FakeModelServer srv;
    auto providers = call("list_llm_providers", json::object());
    ASSERT_TRUE(providers.ok) << providers.body;
    EXPECT_EQ(json::parse(providers.body).size(), 24u);

    json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"}, {"embedModel", "fake-embed"},
               {"apiKey", nullptr}, {"proxyMode", "off"}, {"contextWindow", nullptr}, {"unknownKey", 1}};
    auto set = call("byok_set_config", {{"input", input}});
    ASSERT_TRUE(set.ok) << set.body;
    EXPECT_TRUE(set.body == "null" || set.body.find("notice") != std::string::npos) << set.body;
    auto get = call("byok_get_config", json::object());
    ASSERT_TRUE(get.ok);
    EXPECT_EQ(json::parse(get.body)["baseUrl"], srv.base_url());

    for (const json& bad : {json{{"provider", "x"}, {"baseUrl", ""}}, json{{"provider", "x"}, {"baseUrl", ""}, {"model", "m"}, {"contextWindow", -1}},
                            json{{"provider", "x"}, {"baseUrl", ""}, {"model", "m"}, {"maxOutput", 5000000000LL}},
                            json{{"provider", nullptr}, {"baseUrl", ""}, {"model", "m"}}}) {
        auto r = call("byok_set_config", {{"input", bad}});
        EXPECT_FALSE(r.ok) << bad.dump();
        EXPECT_EQ(r.body.rfind("invalid args `input` for command `byok_set_config`: ", 0), 0u) << r.body;
    }
    EXPECT_EQ(json::parse(call("byok_get_config", json::object()).body)["baseUrl"], srv.base_url());

    ASSERT_TRUE(call("llm_log_clear", json::object()).ok);
    auto emb = call("llm_embed", {{"texts", {"a", "bb"}}});
    ASSERT_TRUE(emb.ok) << emb.body;
    auto v = json::parse(emb.body);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1][0], 2);
    vorla_test::CommandEnv::flush_call_log();
    auto log = json::parse(call("llm_log_list", {{"limit", 5}}).body);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["scene"], "kb");
    EXPECT_EQ(log[0]["kind"], "embed");
    auto sum = json::parse(call("llm_usage_summary", {{"days", 7}}).body);
    EXPECT_EQ(sum["days"], 7);
    EXPECT_EQ(sum["totalCalls"], 1);
    EXPECT_EQ(call("llm_log_prune", {{"days", 0}, {"maxRows", 0}}).body, "0");
    EXPECT_EQ(call("llm_log_clear", json::object()).body, "1");
    auto wrong = call("llm_embed", {{"texts", "not a list"}});
    EXPECT_FALSE(wrong.ok);
    llm::set_proxy_setting(llm::ProxySetting::system());
}
