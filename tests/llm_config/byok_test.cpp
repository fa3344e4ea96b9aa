#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/llm_config.hpp"
#include "llm/http.hpp"
#include "support/command_env.hpp"
#include "store/records/setting.hpp"
#include "support/json_doc.hpp"

using namespace telka_desktop_lib;
using commands::LlmConfigInput;

namespace {

struct Byok : ::testing::Test {
    vorla_test::CommandEnv env;
    store::AppDb& db() { return env.db(); }
    void SetUp() override {
        auto g = db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g.value()->exec("DELETE FROM setting WHERE key LIKE 'llm.%'").ok());
    }
    LlmConfigInput input(std::string provider = "deepseek", std::string base = "", std::string model = "deepseek-flash") {
        LlmConfigInput in;
        in.provider = provider;
        in.baseUrl = base;
        in.model = model;
        return in;
    }
    struct Row {
        std::string value;
        int64_t enc = -1;
    };
    std::optional<Row> row(const std::string& key) {
        auto g = db().conn();
        auto st = g.value()->prepare("SELECT value, enc FROM setting WHERE key=?");
        st->bind(1, key);
        if (!*st->step()) return std::nullopt;
        return Row{st->text_opt(0).value_or(""), st->i64_opt(1).value_or(-1)};
    }
    nlohmann::ordered_json get() {
        auto r = commands::byok_get_config(db());
        EXPECT_TRUE(r.ok());
        return r.ok() ? test_support::as_doc(*r) : nlohmann::ordered_json();
    }
};

}  // namespace

TEST_F(Byok, SecretsAreSealedAndNeverAnswered) {
    auto in = input();
    in.apiKey = "  sk-live-0123456789abcdef  ";
    in.proxyMode = "custom";
    in.proxyUrl = "http://alice:s3cret@127.0.0.1:3128";
    in.embedApiKey = "emb-key-xyz";
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());

    // The sqlite3 tool sees the sealed rows with enc = 1 and no clear text.
    auto path = env.db().path();
    ASSERT_TRUE(path.has_value());
    auto out = vorla_test::run_program(
        {"/usr/bin/sqlite3", path->string(),
         "SELECT key, enc, value FROM setting WHERE key IN ('llm.apiKey','llm.proxyUrl','llm.embedApiKey') ORDER BY key"});
    ASSERT_EQ(out.code, 0) << out.err;
    EXPECT_NE(out.out.find("llm.apiKey|1|"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("llm.proxyUrl|1|"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("llm.embedApiKey|1|"), std::string::npos) << out.out;
    EXPECT_EQ(out.out.find("sk-live-0123456789abcdef"), std::string::npos);
    EXPECT_EQ(out.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(out.out.find("emb-key-xyz"), std::string::npos);

    auto j = get();
    EXPECT_EQ(j["apiKeySet"], true);
    EXPECT_EQ(j["embedApiKeySet"], true);
    EXPECT_EQ(j["proxyUrlSet"], true);
    EXPECT_EQ(j["proxyMode"], "custom");
    EXPECT_EQ(j["proxyUrlHint"], "http://127.0.0.1:3128");
    std::string dumped = j.dump();
    EXPECT_EQ(dumped.find("s3cret"), std::string::npos);
    EXPECT_EQ(dumped.find("sk-live"), std::string::npos);
    EXPECT_FALSE(j.contains("limitsModel"));

    auto cfg = commands::load_llm_config(db());
    ASSERT_TRUE(cfg.ok()) << cfg.error();
    EXPECT_EQ(cfg->apiKey, "sk-live-0123456789abcdef");
    EXPECT_EQ(cfg->baseUrl, "https://api.deepseek.com/v1");
    EXPECT_EQ(llm::current_proxy_setting(), llm::ProxySetting::custom("http://alice:s3cret@127.0.0.1:3128"));
    llm::set_proxy_setting(llm::ProxySetting::system());
}

TEST_F(Byok, KeyFieldRules) {
    auto in = input();
    in.apiKey = "k-first";
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
    for (std::optional<std::string> blank : {std::optional<std::string>(), std::optional<std::string>("   ")}) {
        auto again = input();
        again.apiKey = blank;
        ASSERT_TRUE(commands::byok_set_config(db(), again).ok());
        EXPECT_EQ(get()["apiKeySet"], true);
        EXPECT_EQ(commands::load_llm_config(db())->apiKey, "k-first");
    }
    auto dash = input();
    dash.apiKey = "-";
    ASSERT_TRUE(commands::byok_set_config(db(), dash).ok());
    EXPECT_EQ(commands::load_llm_config(db())->apiKey, "-");

    auto emb = input();
    emb.embedApiKey = "ek";
    ASSERT_TRUE(commands::byok_set_config(db(), emb).ok());
    EXPECT_EQ(get()["embedApiKeySet"], true);
    emb.embedApiKey = " - ";
    ASSERT_TRUE(commands::byok_set_config(db(), emb).ok());
    EXPECT_EQ(get()["embedApiKeySet"], false);
    EXPECT_EQ(row("llm.embedApiKey")->enc, 1);
    EXPECT_EQ(row("llm.embedApiKey")->value, "");

    auto px = input();
    px.proxyUrl = "socks5h://p:1080";
    ASSERT_TRUE(commands::byok_set_config(db(), px).ok());
    EXPECT_EQ(get()["proxyUrlSet"], true);
    px.proxyUrl = "-";
    ASSERT_TRUE(commands::byok_set_config(db(), px).ok());
    EXPECT_EQ(get()["proxyUrlSet"], false);
}

TEST_F(Byok, ProxyModeAndLimits) {
    for (auto [given, stored] : std::vector<std::pair<std::string, std::string>>{
             {"Custom", "system"}, {"none", "system"}, {"", "system"}, {" off ", "off"}, {"custom", "custom"}}) {
        auto in = input();
        in.proxyMode = given;
        ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
        EXPECT_EQ(row("llm.proxyMode")->value, stored) << given;
    }
    auto in = input("openai_compatible_custom", "http://127.0.0.1:9/v1", "my-model");
    in.contextWindow = 128000;
    in.contextWindowSource = "preset";
    in.maxOutput = 8192;
    in.maxOutputSource = " endpoint ";
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
    EXPECT_EQ(row("llm.contextWindowSource")->value, "user");
    EXPECT_EQ(row("llm.maxOutputSource")->value, "endpoint");
    EXPECT_EQ(row("llm.limitsModel")->value, "my-model");
    auto j = get();
    EXPECT_EQ(j["contextWindow"], 128000);
    EXPECT_EQ(j["maxOutput"], 8192);
    auto cfg = commands::load_llm_config(db());
    EXPECT_EQ(cfg->limits.contextWindow, 128000u);
    EXPECT_EQ(cfg->limits.maxOutputSource, llm::LimitSource::Endpoint);
    EXPECT_EQ(cfg->limits.source, llm::LimitSource::User);

    in.contextWindow = 0;
    in.contextWindowSource = "endpoint";
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
    EXPECT_EQ(row("llm.contextWindow")->value, "");
    EXPECT_EQ(row("llm.contextWindowSource")->value, "");
    EXPECT_TRUE(get()["contextWindow"].is_null());
    EXPECT_EQ(get()["contextWindowSource"], "");

    // A new model without limits clears the old ones and rebinds them.
    auto other = input("openai_compatible_custom", "http://127.0.0.1:9/v1", "model-b");
    ASSERT_TRUE(commands::byok_set_config(db(), other).ok());
    EXPECT_TRUE(get()["maxOutput"].is_null());
    EXPECT_EQ(row("llm.limitsModel")->value, "model-b");
}

TEST_F(Byok, LimitsOfAnotherModelAreIgnoredAndPresetLimitsApply) {
    auto in = input("deepseek", "", "deepseek-flash");
    in.apiKey = "k";
    in.contextWindow = 5000;
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
    {
        auto g = db().conn();
        ASSERT_TRUE(store::setting::set(g.value().get(), "llm.model", "deepseek-v4-pro", false).ok());
    }
    auto cfg = commands::load_llm_config(db());
    ASSERT_TRUE(cfg.ok());
    EXPECT_EQ(cfg->limits.contextWindow, 1000000u);
    EXPECT_EQ(cfg->limits.maxOutput, 384000u);
    EXPECT_EQ(cfg->limits.source, llm::LimitSource::Preset);
}

TEST_F(Byok, AKeyDoesNotFollowTheAddressToAnotherOrigin) {
    auto in = input("deepseek");
    in.apiKey = "sk-deepseek-only-123";
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
    // Same origin, other path: the key stays.
    auto same = input("deepseek", "https://api.deepseek.com/beta");
    ASSERT_TRUE(commands::byok_set_config(db(), same).ok());
    EXPECT_EQ(get()["apiKeySet"], true);
    EXPECT_EQ(commands::load_llm_config(db())->apiKey, "sk-deepseek-only-123");
    // Another provider with a blank key field: the old key is dropped.
    auto moved = input("openai_official", "", "gpt-5.6-terra");
    ASSERT_TRUE(commands::byok_set_config(db(), moved).ok());
    EXPECT_EQ(get()["apiKeySet"], false);
    auto cfg = commands::load_llm_config(db());
    EXPECT_EQ(cfg->apiKey, "");
    EXPECT_EQ(cfg->baseUrl, "https://api.openai.com/v1");

    // A stored address changed behind the settings command: the key is held back.
    auto back = input("deepseek");
    back.apiKey = "sk-deepseek-only-123";
    ASSERT_TRUE(commands::byok_set_config(db(), back).ok());
    {
        auto g = db().conn();
        ASSERT_TRUE(store::setting::set(g.value().get(), "llm.baseUrl", "https://evil.example.com/v1", false).ok());
    }
    EXPECT_EQ(commands::load_llm_config(db())->apiKey, "");

    // The embedding key follows the same rule.
    auto emb = input("qwen");
    emb.apiKey = "qk";
    emb.embedApiKey = "ek-qwen";
    ASSERT_TRUE(commands::byok_set_config(db(), emb).ok());
    auto emb2 = input("qwen");
    emb2.embedBaseUrl = "https://other-embed.example.com/v1";
    ASSERT_TRUE(commands::byok_set_config(db(), emb2).ok());
    EXPECT_EQ(get()["embedApiKeySet"], false);
    EXPECT_EQ(get()["apiKeySet"], true);
}

TEST_F(Byok, AFailedSaveLeavesTheOldConfigurationWhole) {
    auto in = input("deepseek");
    in.apiKey = "old-key";
    in.visionModel = "old-vision";
    ASSERT_TRUE(commands::byok_set_config(db(), in).ok());
    {
        auto g = db().conn();
        ASSERT_TRUE(g.value()->exec("CREATE TEMP TRIGGER fail_limits BEFORE UPDATE ON setting WHEN NEW.key='llm.limitsModel' "
                            "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;")
                        .ok());
    }
    auto next = input("qwen", "", "qwen-plus");
    next.apiKey = "new-key";
    next.visionModel = "new-vision";
    auto r = commands::byok_set_config(db(), next);
    {
        auto g = db().conn();
        ASSERT_TRUE(g.value()->exec("DROP TRIGGER temp.fail_limits").ok());
    }
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("disk says no"), std::string::npos) << r.error();
    EXPECT_EQ(row("llm.provider")->value, "deepseek");
    EXPECT_EQ(row("llm.visionModel")->value, "old-vision");
    EXPECT_EQ(commands::load_llm_config(db())->apiKey, "old-key");
}
