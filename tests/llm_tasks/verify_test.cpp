#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "llm/http.hpp"
#include "llm/verify.hpp"
#include "store/database/migrations.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "support/fake_model_server.hpp"
#include "support/command_env.hpp"
#include "support/json_doc.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::llm::verify;
using telka_desktop_lib::llm::LlmProtocol;
using test_support::FakeModelServer;
using test_support::Reply;
using ojson = nlohmann::ordered_json;

namespace {

class Verify : public ::testing::Test {
protected:
    void SetUp() override {
        save("llm.proxyMode", "off");
    }

    void save(const std::string& key, const std::string& value, bool seal = false) {
        auto g = db->conn();
        ASSERT_TRUE(g.ok());
        auto s = store::setting::set(g->get(), key, value, seal);
        ASSERT_TRUE(s.ok()) << s.error();
    }

    ojson verify(const std::string& provider, const std::string& base, std::optional<std::string> key,
                 const std::string& model) {
        std::optional<std::string_view> k;
        if (key) k = *key;
        auto r = byok_verify(*db, provider, base, k, model);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? test_support::as_doc(*r) : ojson();
    }

    vorla_test::CommandEnv env;
    store::AppDb* db = &env.db();
    FakeModelServer srv;
};

}  // namespace

TEST_F(Verify, ExampleModelList) {
    srv.push("models", Reply::json(200, {{"data", {{{"id", "gpt-5"}}, {{"id", "text-embedding-3-small"}}, {{"id", "gpt-5"}}}}}));
    ojson j = verify("openai_compatible_custom", srv.base_url(), "sk-test", " gpt-5 ");
    ASSERT_TRUE(j["result"].is_object());
    EXPECT_TRUE(j["result"]["latencyMs"].is_number_unsigned());
    j["result"]["latencyMs"] = 0;
    EXPECT_EQ(j.dump(),
              R"({"ok":true,"result":{"latencyMs":0,"models":["gpt-5"],"dropped":1,"droppedModels":["text-embedding-3-small"],"modelInList":true,"limits":null,"modelLimits":[]},"error":null,"actionable":true})");
    auto rq = srv.requests("models");
    ASSERT_EQ(rq.size(), 1u);
    EXPECT_EQ(rq[0].method, "GET");
    EXPECT_EQ(rq[0].path, "/v1/models");
    EXPECT_EQ(rq[0].header("authorization").value_or(""), "Bearer sk-test");
}

TEST_F(Verify, OnlyEmbeddingModelsAreAllKept) {
    srv.push("models", Reply::json(200, {{"data", {{{"id", "text-embedding-3-small"}}, {{"id", "bge-m3"}}}}}));
    ojson j = verify("openai_compatible_custom", srv.base_url(), "k", "x");
    EXPECT_EQ(j["result"]["models"], ojson::array({"text-embedding-3-small", "bge-m3"}));
    EXPECT_EQ(j["result"]["dropped"], 0);
    EXPECT_EQ(j["result"]["modelInList"], false);
}

TEST_F(Verify, FailureKinds) {
    const std::string long_msg(400, 'x');
    struct Case {
        const char* name;
        Reply reply;
        std::string base;
        std::string error_json;
    };
    const std::string origin = srv.origin();
    std::vector<Case> cases = {
        {"401", Reply::json(401, {{"error", {{"message", "  Incorrect API key provided  "}}}}), srv.base_url(),
         R"({"code":"auth_failed","detail":"Incorrect API key provided"})"},
        {"403", Reply::text(403, "forbidden", "text/plain"), srv.base_url(), R"({"code":"auth_failed","detail":"HTTP 403"})"},
        {"404 without version", Reply::text(404, "no", "text/plain"), origin,
         R"({"code":"not_found","requested_url":")" + origin + R"(/models","suggested_url":")" + origin + R"(/v1"})"},
        {"404 with version", Reply::text(404, "no", "text/plain"), srv.base_url(),
         R"({"code":"not_found","requested_url":")" + srv.base_url() + R"(/models","suggested_url":null})"},
        {"html 200", Reply::text(200, "<!doctype html><html></html>", "text/html"), origin,
         R"({"code":"not_found","requested_url":")" + origin + R"(/models","suggested_url":")" + origin + R"(/v1"})"},
        {"500", Reply::json(500, {{"message", "upstream down"}}), srv.base_url(), R"({"code":"malformed","detail":"upstream down"})"},
        {"429", Reply::json(429, {{"error", long_msg}}), srv.base_url(),
         R"({"code":"malformed","detail":")" + std::string(300, 'x') + R"("})"},
        {"502 no message", Reply::text(502, "bad gateway", "text/plain"), srv.base_url(), R"({"code":"malformed","detail":"HTTP 502"})"},
    };
    for (auto& c : cases) {
        srv.push("*", c.reply);
        ojson j = verify("openai_compatible_custom", c.base, "k", "m");
        EXPECT_EQ(j["ok"], false) << c.name;
        EXPECT_TRUE(j["result"].is_null()) << c.name;
        EXPECT_EQ(j["error"].dump(), c.error_json) << c.name;
        EXPECT_EQ(j["actionable"], true) << c.name;
    }
}

TEST_F(Verify, ClosedPortIsUnreachable) {
    std::string base = "http://127.0.0.1:" + std::to_string(test_support::closed_loopback_port()) + "/v1";
    ojson j = verify("openai_compatible_custom", base, "k", "m");
    EXPECT_EQ(j.dump(), R"({"ok":false,"result":null,"error":{"code":"unreachable","proxy_hint":false},"actionable":false})");
}

TEST_F(Verify, MissingAddressSendsNothing) {
    for (const char* provider : {"openai_compatible_custom", "codex", "no-such-provider"}) {
        ojson j = verify(provider, "  ", "k", "m");
        EXPECT_EQ(j["error"].dump(), R"({"code":"missing_extra_field","key":"base_url"})") << provider;
    }
    EXPECT_EQ(srv.total(), 0u);
}

TEST_F(Verify, SavedKeyOnlyForItsOrigin) {
    save("llm.provider", "openai_compatible_custom");
    save("llm.baseUrl", srv.base_url());
    save("llm.apiKey", "sk-saved-key", true);
    // Blank key, same address: the saved key goes along.
    verify("openai_compatible_custom", srv.base_url() + "/", std::nullopt, "m");
    verify("openai_compatible_custom", srv.base_url(), "  ", "m");
    // Another origin (same port, other host name): no key at all.
    std::string other = "http://localhost:" + std::to_string(srv.port()) + "/v1";
    verify("openai_compatible_custom", other, std::nullopt, "m");
    auto rq = srv.requests("models");
    ASSERT_EQ(rq.size(), 3u);
    EXPECT_EQ(rq[0].header("authorization").value_or(""), "Bearer sk-saved-key");
    EXPECT_EQ(rq[1].header("authorization").value_or(""), "Bearer sk-saved-key");
    EXPECT_FALSE(rq[2].header("authorization").has_value());
}

TEST_F(Verify, AnthropicBaseWithHash) {
    srv.push("*", Reply::json(200, {{"data", {{{"id", "claude-sonnet-4-5"}}}}}));
    ojson j = verify("claude_code", srv.origin() + "/relay#", "sk-ant", "claude-sonnet-4-5");
    EXPECT_EQ(j["ok"], true) << j.dump();
    auto rq = srv.journal();
    ASSERT_EQ(rq.size(), 1u);
    EXPECT_EQ(rq[0].path, "/relay/models");
    EXPECT_EQ(rq[0].header("anthropic-version").value_or(""), "2023-06-01");
    EXPECT_EQ(rq[0].header("x-api-key").value_or(""), "sk-ant");
}

TEST(VerifyRules, SavedKeyMayTravel) {
    struct Case { const char* target; const char* saved; bool ok; };
    const Case cases[] = {
        {"https://api.example.com/v1", "https://api.example.com/v1/", true},
        {"https://API.example.com:443/v1", "https://api.example.com/other", true},
        {"https://api.example.com/v1", "https://api.example.com:8443/v1", false},
        {"http://api.example.com/v1", "https://api.example.com/v1", false},
        {"http://api.example.com/v1", "http://api.example.com/v1", false},  // remote over plain http
        {"http://127.0.0.1:11434/v1", "http://127.0.0.1:11434/v1", true},
        {"https://evil.example.com/v1", "https://api.example.com/v1", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(saved_key_may_travel(c.target, c.saved), c.ok) << c.target << " vs " << c.saved;
}

TEST(VerifyRules, SuggestAndProxyHint) {
    EXPECT_EQ(suggest_base_url(" https://x.example.com/ ").value_or(""), "https://x.example.com/v1");
    EXPECT_FALSE(suggest_base_url("https://x.example.com/v2").has_value());
    EXPECT_FALSE(suggest_base_url("https://x.example.com/v1beta/models").has_value());
    EXPECT_FALSE(suggest_base_url("https://x.example.com/v1/openai").has_value());
    EXPECT_FALSE(suggest_base_url("  ").has_value());
    EXPECT_TRUE(needs_proxy_hint("https://API.OpenAI.com/v1/models"));
    EXPECT_TRUE(needs_proxy_hint("https://generativelanguage.googleapis.com/v1beta/models"));
    EXPECT_FALSE(needs_proxy_hint("https://api.deepseek.com/v1/models"));
    EXPECT_EQ(CheckError::unreachable(true).display_text(), "无法连接到端点（国内访问该站点可能需要代理）");
    EXPECT_EQ(CheckError::not_found("u", std::nullopt).display_text(), "端点不存在：u");
}

TEST(VerifyRules, ProxyChangeBuildsANewVerifier) {
    using namespace telka_desktop_lib::llm;
    set_proxy_setting(ProxySetting::off());
    auto a = verifier();
    ASSERT_TRUE(a.ok());
    size_t builds = verifier_client_slot().builds();
    auto again = verifier();
    EXPECT_EQ(verifier_client_slot().builds(), builds);
    set_proxy_setting(ProxySetting::custom("http://127.0.0.1:9"));
    auto b = verifier();
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(verifier_client_slot().builds(), builds + 1);
    EXPECT_NE(a->get(), b->get());
    set_proxy_setting(ProxySetting::off());
}
