#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "llm/catalogue.hpp"
#include "commands/llm_config.hpp"
#include "commands/llm_tools.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "support/command_env.hpp"
#include "support/json_doc.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::llm;
using ojson = nlohmann::ordered_json;

namespace {

class ProfileCommands : public ::testing::Test {
protected:
    void save(const std::string& k, const std::string& v, bool seal = false) {
        auto g = db->conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(store::setting::set(g->get(), k, v, seal).ok());
    }
    vorla_test::CommandEnv env;
    store::AppDb* db = &env.db();
};

}  // namespace

TEST_F(ProfileCommands, ExportStoredConfigurationWithoutKey) {
    save("llm.provider", "deepseek");
    save("llm.baseUrl", "");
    save("llm.model", "deepseek-flash");
    save("llm.apiKey", "sk-secret-value-123", true);
    auto r = llm_tools::export_ai_profile(*db);
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string label = catalogue_entry("deepseek")->label;
    EXPECT_EQ(*r, "{\n  \"data\": {\n    \"apiKey\": \"\",\n    \"baseURL\": \"https://api.deepseek.com/v1\",\n"
                  "    \"model\": \"deepseek-flash\",\n    \"name\": \"" + label + "\",\n    \"provider\": \"openai\"\n"
                  "  },\n  \"kind\": \"ai.profile\",\n  \"v\": 1\n}");
    EXPECT_EQ(r->find("sk-secret"), std::string::npos);

    ojson back = test_support::as_doc(llm_tools::parse_ai_profile(*r));
    EXPECT_EQ(back["ok"], true);
    ASSERT_EQ(back["items"].size(), 1u);
    EXPECT_EQ(back["bundle"], false);
    EXPECT_EQ(back["skipped"], 0);
    EXPECT_EQ(back["items"][0]["apiKey"], "");
    EXPECT_EQ(back["items"][0]["provider"], "deepseek");
    EXPECT_EQ(back["items"][0]["modelFallback"], false);
}

TEST_F(ProfileCommands, ExportNeedsAddressAndModel) {
    const char* text = "请先在「系统设置 · AI 模型」填好接口地址与对话模型并保存，再分享";
    save("llm.provider", "deepseek");
    EXPECT_EQ(llm_tools::export_ai_profile(*db).error(), text);  // no model
    save("llm.provider", "custom");
    save("llm.model", "m");
    EXPECT_EQ(llm_tools::export_ai_profile(*db).error(), text);  // no address
    save("llm.provider", "mystery");
    save("llm.baseUrl", "https://relay.example.com/v1");
    auto r = llm_tools::export_ai_profile(*db);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_NE(r->find("\"name\": \"自定义端点\""), std::string::npos);
    EXPECT_NE(r->find("\"provider\": \"openai\""), std::string::npos);
}

TEST_F(ProfileCommands, ParseItems) {
    ojson empty = test_support::as_doc(llm_tools::parse_ai_profile(""));
    EXPECT_EQ(empty.dump(), R"({"ok":false,"items":[],"skipped":0,"bundle":false,"error":{"code":"empty"}})");

    ojson a = test_support::as_doc(llm_tools::parse_ai_profile(R"({"kind":"ai.profile","data":{"name":"A","provider":"anthropic"}})"));
    ASSERT_EQ(a["items"].size(), 1u);
    const auto& it = a["items"][0];
    std::vector<std::string> keys;
    for (auto k = it.begin(); k != it.end(); ++k) keys.push_back(k.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "provider", "protocol", "rawProvider", "baseUrl", "apiKey", "model",
                                              "modelFallback"}));
    EXPECT_EQ(it["baseUrl"], "https://api.anthropic.com/v1");
    EXPECT_EQ(it["provider"], "anthropic_official");
    EXPECT_EQ(it["protocol"], "anthropic");
    EXPECT_EQ(it["model"], catalogue_entry("anthropic_official")->model);
    EXPECT_EQ(it["modelFallback"], true);

    ojson relay = test_support::as_doc(llm_tools::parse_ai_profile(
        R"({"kind":"ai.profile","data":{"provider":"claude","baseURL":"https://relay.example.com","model":"claude-x"}})"));
    EXPECT_EQ(relay["items"][0]["provider"], "claude_code");
    ojson oai = test_support::as_doc(llm_tools::parse_ai_profile(R"({"kind":"ai.profile","data":{"provider":"openai","model":"gpt-5"}})"));
    EXPECT_EQ(oai["items"][0]["baseUrl"], "https://api.openai.com/v1");
    EXPECT_EQ(oai["items"][0]["provider"], "openai_official");
    ojson custom = test_support::as_doc(llm_tools::parse_ai_profile(
        R"({"kind":"ai.profile","data":{"baseURL":"https://relay.example.com/v1","model":"m"}})"));
    EXPECT_EQ(custom["items"][0]["provider"], "custom");

    ojson bundle = test_support::as_doc(llm_tools::parse_ai_profile(
        R"({"kind":"ai.profile.bundle","data":{"profiles":[{"name":"1"},{"name":"2"},{"name":"3"},{"name":"o","authType":"oauth"}]}})"));
    EXPECT_EQ(bundle["items"].size(), 3u);
    EXPECT_EQ(bundle["skipped"], 1);
    EXPECT_EQ(bundle["bundle"], true);
    ojson oauth = test_support::as_doc(llm_tools::parse_ai_profile(
        R"({"kind":"ai.profile.bundle","data":{"profiles":[{"authType":"oauth"},{"authType":"oauth"}]}})"));
    EXPECT_EQ(oauth.dump(), R"({"ok":false,"items":[],"skipped":0,"bundle":false,"error":{"code":"empty_bundle","skipped":2}})");
}

TEST_F(ProfileCommands, SavedConfigurationLoads) {
    save("llm.provider", "deepseek");
    save("llm.model", "deepseek-flash");
    save("llm.apiKey", "sk-1", true);
    save("llm.proxyMode", "off");
    auto c = commands::load_llm_config(*db);
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(c->baseUrl, "https://api.deepseek.com/v1");
    EXPECT_EQ(c->apiKey, "sk-1");
    EXPECT_EQ(c->protocol, LlmProtocol::OpenAiCompatible);
}
