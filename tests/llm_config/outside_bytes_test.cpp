// Refusal texts built from what a model server sent stay valid UTF-8, keep no
// echoed key, and the call log they land in always lists.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "ipc/app_state.hpp"
#include "ipc/dispatch.hpp"
#include "llm/http.hpp"
#include "llm/retry.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/test_proxy.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;
using test_support::FakeModelServer;
using test_support::Reply;

namespace outside_bytes_test {

const std::string kGbkGateway = "\xcd\xf8\xb9\xd8\xb4\xed\xce\xf3";  // 网关错误
const std::string kKey = "sk-echoed-secret-7788";

class OutsideBytes : public ::testing::Test {
protected:
    void SetUp() override {
        llm::set_proxy_setting(llm::ProxySetting::off());
        save("llm.provider", "openai_compatible_custom");
        save("llm.baseUrl", srv.base_url());
        save("llm.model", "test-model");
        save("llm.proxyMode", "off");
        save("llm.apiKey", kKey, true);
    }
    void TearDown() override { llm::set_proxy_setting(llm::ProxySetting::system()); }
    void save(const std::string& k, const std::string& v, bool seal = false) {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(store::setting::set(g->get(), k, v, seal).ok());
    }
    ipc::Outcome chat() { return env.call("llm_chat", R"({"task":"shrink","text":"原文"})"); }
    vorla_test::CommandEnv env;
    FakeModelServer srv;
};

TEST_F(OutsideBytes, RefusalsFromHostileRepliesAreValidTextAndTheLogStillLists) {
    struct Case {
        const char* what;
        Reply reply;
        int pushes;  // retried statuses are answered as often as they are asked
        std::string must_contain;
    };
    const std::string gbk_page =
        "<html><head><meta charset=\"gbk\"></head><body>502 " + kGbkGateway + "</body></html>";
    std::vector<Case> cases{
        {"a GBK 502 page", Reply::text(502, gbk_page, "text/html; charset=gbk"), 3, "网关错误"},
        {"a 200 reply with a raw 0xFF byte", Reply::text(200, "{\"choices\":[{\"message\":{\"content\":\"a\xff\"}}]}",
                                                          "application/json"),
         1, "解析响应失败"},
        {"a key echoed in an error body",
         Reply::json(400, {{"error", {{"message", "invalid api key " + kKey + " for this model"}}}}), 1, "***"},
        {"a key echoed in a GBK body", Reply::text(400, "key " + kKey + " " + kGbkGateway, "text/plain"), 1,
         "网关错误"},
    };
    const vorla_test::CallLogInto rows_here(env);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < c.pushes; ++i) srv.push("chat/completions", c.reply);
        auto o = chat();
        EXPECT_FALSE(o.ok) << o.body;
        EXPECT_TRUE(util::utf8_valid(o.body)) << o.body;
        EXPECT_NE(o.body.find(c.must_contain), std::string::npos) << o.body;
        EXPECT_EQ(o.body.find(kKey), std::string::npos) << o.body;
        EXPECT_NO_THROW((void)nlohmann::json::parse(ipc::answer_envelope(false, o.body)));
    }
    vorla_test::CommandEnv::flush_call_log();
    auto log = env.call("llm_log_list", R"({"limit":10})");
    ASSERT_TRUE(log.ok) << log.body;
    auto rows = nlohmann::json::parse(log.body);
    ASSERT_EQ(rows.size(), cases.size());
    for (const auto& r : rows) {
        EXPECT_EQ(r["ok"], false);
        EXPECT_EQ(r["error"].get<std::string>().find(kKey), std::string::npos);
    }
}

// Through vorla-cli: a redirect says what it means and where it points (no
// user information or query of the place shown), and a proxy that is not
// running is named as the cause, with the model's address beside it.
TEST_F(OutsideBytes, ARedirectAndADeadProxyAreNamedThroughTheCli) {
    auto cli_chat = [&] { return env.cli("llm_chat", R"({"task":"shrink","text":"原文"})"); };
    struct Case {
        const char* what;
        Reply reply;
        std::string want;
        std::string never;
    };
    const std::string advice = "，本程序不跟随重定向（以免把密钥和请求内容带到别处）。多半是接口地址（Base URL）不对";
    std::vector<Case> cases{
        {"302 to another host",
         Reply::text(302, "<html>moved</html>", "text/html")
             .header("Location", "https://user:pw@other.example.cn/v1/chat/completions?token=abc#x"),
         "模型服务返回 302：服务要求把请求转到「https://other.example.cn/v1/chat/completions」" + advice, "token=abc"},
        {"301 to a path", Reply::text(301, "").header("Location", "/api/v1/chat/completions"),
         "模型服务返回 301：服务要求把请求转到「/api/v1/chat/completions」" + advice, "pw@"},
        {"302 without a place", Reply::text(302, ""), "模型服务返回 302：服务要求把请求转到别的地址（未给出新地址）" + advice,
         "转到「"},
        {"307 to another scheme", Reply::text(307, "").header("Location", "javascript:alert(1)"),
         "模型服务返回 307：服务要求把请求转到别的地址" + advice, "javascript"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        srv.push("chat/completions", c.reply);
        auto r = cli_chat();
        EXPECT_GT(r.code, 0);
        EXPECT_NE(r.err.find(c.want), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.never), std::string::npos) << r.err;
    }

    const int dead = test_support::free_loopback_port();
    save("llm.proxyMode", "custom");
    save("llm.proxyUrl", "http://proxyuser:proxypass@127.0.0.1:" + std::to_string(dead));
    const size_t before = srv.total();
    auto r = cli_chat();
    EXPECT_GT(r.code, 0);
    const std::string model_at = srv.base_url().substr(std::string("http://").size());
    EXPECT_NE(r.err.find("请求模型服务失败: 连接代理失败：代理 127.0.0.1:" + std::to_string(dead) +
                         " 拒绝了连接或无法到达（要访问的是 " + model_at.substr(0, model_at.find('/')) + "）"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("proxypass"), std::string::npos) << r.err;
    EXPECT_EQ(srv.total(), before);  // nothing reached the model past the dead proxy
}

TEST_F(OutsideBytes, ALegacyRowWithBadBytesDoesNotFailTheList) {
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g->get()
                        .exec("INSERT INTO llm_call_log(at,scene,kind,model,ok,error) VALUES "
                              "('2026-01-01T00:00:00Z','chat','chat',CAST(X'6DFF' AS TEXT),0,"
                              "CAST(X'626164FF20626F6479' AS TEXT))")
                        .ok());
    }
    auto log = env.call("llm_log_list", R"({"limit":10})");
    ASSERT_TRUE(log.ok) << log.body;
    auto rows = nlohmann::json::parse(log.body);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["error"], "bad\xEF\xBF\xBD body");
    EXPECT_EQ(rows[0]["model"], "m\xEF\xBF\xBD");
    auto usage = env.call("llm_usage_summary", R"({"days":3650})");
    EXPECT_TRUE(usage.ok) << usage.body;
}

TEST(StatusErrorText, DecodesTheBodyAndRedactsTheKeys) {
    struct Case {
        const char* what;
        long status;
        std::string body;
        std::string want;
    };
    const std::vector<Case> cases{
        {"GBK gateway page", 502, kGbkGateway, "对话接口返回 502：网关错误"},
        {"raw byte", 500, "oops \xff", "对话接口返回 500：oops \xEF\xBF\xBD"},
        {"echoed key in the message", 400, R"({"error":{"message":"bad key )" + kKey + R"("}})",
         "对话接口返回 400：bad key ***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string t = llm::status_error_text("对话接口", c.status, c.body, {kKey});
        EXPECT_EQ(t, c.want);
        EXPECT_TRUE(util::utf8_valid(t));
    }
}

}  // namespace outside_bytes_test
