#include <gtest/gtest.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <thread>

#include "llm/http.hpp"
#include "llm/log.hpp"
#include "llm_support.hpp"
#include "support/fake_model_server.hpp"
#include "support/test_proxy.hpp"

using namespace telka_desktop_lib::llm;
using test_support::FakeModelServer;
using test_support::Reply;
using namespace std::chrono_literals;

namespace {

HttpRequest post(const std::string& url, std::string body = "{}") {
    HttpRequest r;
    r.url = url;
    r.body = std::move(body);
    r.timeout = 10s;
    return r;
}

HttpResponse ok(const HttpOutcome& o) {
    if (o.index() != 0) ADD_FAILURE() << std::get<HttpFailure>(o).description;
    if (o.index() != 0) return {};
    return std::get<HttpResponse>(o);
}

// Keeps proxy variables of the environment out of (or put into) one test.
struct EnvGuard {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    EnvGuard() {
        for (const char* n : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"}) {
            const char* v = std::getenv(n);
            saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(n);
        }
    }
    ~EnvGuard() {
        for (auto& [n, v] : saved) {
            if (v)
                ::setenv(n.c_str(), v->c_str(), 1);
            else
                ::unsetenv(n.c_str());
        }
    }
};

}  // namespace

TEST(FakeServer, AnswersDefaultsAndJournalsRequests) {
    FakeModelServer srv;
    HttpClient c(ProxySetting::off());
    HttpRequest r = post(srv.base_url() + "/chat/completions", R"({"model":"m","messages":[]})");
    r.headers.push_back({"Authorization", "Bearer k1"});
    auto resp = ok(c.send(r));
    EXPECT_EQ(resp.status, 200);
    auto j = nlohmann::json::parse(resp.body);
    EXPECT_EQ(j["choices"][0]["message"]["content"], "ok");
    ASSERT_EQ(srv.count("chat/completions"), 1u);
    auto rq = srv.requests("chat/completions")[0];
    EXPECT_EQ(rq.method, "POST");
    EXPECT_EQ(rq.path, "/v1/chat/completions");
    EXPECT_EQ(rq.header("authorization").value_or(""), "Bearer k1");
    EXPECT_EQ(rq.json()["model"], "m");

    HttpRequest g;
    g.method = "GET";
    g.url = srv.base_url() + "/models";
    g.timeout = 5s;
    auto m = ok(c.send(g));
    EXPECT_EQ(nlohmann::json::parse(m.body)["data"][0]["id"], "fake-chat");
}

TEST(FakeServer, ScriptedRepliesInOrderWithHeaders) {
    FakeModelServer srv;
    srv.push("embeddings", Reply::json(503, {{"error", {{"message", "busy"}}}}).header("Retry-After", "2"));
    srv.push("*", Reply::text(418, "teapot"));
    HttpClient c(ProxySetting::off());
    auto a = ok(c.send(post(srv.base_url() + "/embeddings")));
    EXPECT_EQ(a.status, 503);
    EXPECT_EQ(a.header("retry-after").value_or(""), "2");
    auto b = ok(c.send(post(srv.base_url() + "/embeddings")));
    EXPECT_EQ(b.status, 418);
    EXPECT_EQ(b.body, "teapot");
    auto d = ok(c.send(post(srv.base_url() + "/embeddings", R"({"input":["ab","c"]})")));
    EXPECT_EQ(nlohmann::json::parse(d.body)["data"].size(), 2u);
}

TEST(HttpClient, ReusesOneConnectionForSequentialRequests) {
    FakeModelServer srv;
    HttpClient c(ProxySetting::off());
    for (int i = 0; i < 20; ++i) ok(c.send(post(srv.base_url() + "/chat/completions")));
    EXPECT_EQ(srv.total(), 20u);
    EXPECT_EQ(srv.connections(), 1);
}

TEST(HttpClient, StreamsBodyInChunks) {
    FakeModelServer srv;
    srv.push("chat/completions", Reply::sse({"data: a\n\n", "data: b\n\n", "data: [DONE]\n\n"}, 20ms));
    HttpClient c(ProxySetting::off());
    long head_status = 0;
    std::string got;
    int pieces = 0;
    StreamHandlers h;
    h.on_head = [&](long st, const std::vector<HttpHeader>&) {
        head_status = st;
        return true;
    };
    h.on_data = [&](std::string_view d) {
        got.append(d);
        ++pieces;
        return true;
    };
    auto o = c.send_streaming(post(srv.base_url() + "/chat/completions"), h);
    ASSERT_EQ(o.index(), 0u);
    EXPECT_EQ(std::get<HttpResponse>(o).status, 200);
    EXPECT_EQ(head_status, 200);
    EXPECT_EQ(got, "data: a\n\ndata: b\n\ndata: [DONE]\n\n");
    EXPECT_GE(pieces, 2);
}

TEST(HttpClient, StreamHandlerCanStop) {
    FakeModelServer srv;
    srv.push("chat/completions", Reply::sse({"data: a\n\n", "data: b\n\n"}, 200ms));
    HttpClient c(ProxySetting::off());
    StreamHandlers h;
    h.on_data = [&](std::string_view) { return false; };
    auto o = c.send_streaming(post(srv.base_url() + "/chat/completions"), h);
    ASSERT_EQ(o.index(), 1u);
    EXPECT_TRUE(std::get<HttpFailure>(o).stopped);
    EXPECT_TRUE(std::get<HttpFailure>(o).head_received);
}

TEST(HttpClient, TimeoutAfterRequestSentIsMarkedSent) {
    FakeModelServer srv;
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::Hang, 3s));
    HttpClient c(ProxySetting::off());
    HttpRequest r = post(srv.base_url() + "/chat/completions", std::string(5000, 'x'));
    r.timeout = 300ms;
    auto o = c.send(r);
    ASSERT_EQ(o.index(), 1u);
    const auto& f = std::get<HttpFailure>(o);
    EXPECT_TRUE(f.timed_out);
    EXPECT_TRUE(f.request_sent);
    EXPECT_FALSE(f.head_received);
}

TEST(HttpClient, ConnectFailureIsNotSent) {
    int port = test_support::free_loopback_port();
    HttpClient c(ProxySetting::off());
    llm_test::WarnCapture log;
    auto o = c.send(post("http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions"));
    ASSERT_EQ(o.index(), 1u);
    const auto& f = std::get<HttpFailure>(o);
    EXPECT_FALSE(f.request_sent);
    EXPECT_FALSE(f.timed_out);
    // The user reads the Chinese cause with the address; curl's English text is only logged.
    EXPECT_EQ(f.description, "连接失败：127.0.0.1:" + std::to_string(port) +
                                 " 拒绝了连接或无法到达，请确认服务已启动、地址和端口填写正确");
    // curl's own words (its code and the failing call) are kept for the log.
    EXPECT_TRUE(log.any_contains("curl " + std::to_string(CURLE_COULDNT_CONNECT) + "：")) << ::testing::PrintToString(log.lines());
}

// A proxy that is not running, set by hand or in the environment, is named as
// the cause; a host the no_proxy list spares is reached directly, and its
// failure names no proxy.
TEST(HttpClient, ConnectFailureThroughADeadProxyNamesTheProxy) {
    EnvGuard env;
    const int service = test_support::free_loopback_port();
    const std::string proxy = "127.0.0.1:" + std::to_string(test_support::free_loopback_port());
    const std::string url = "http://127.0.0.1:" + std::to_string(service) + "/v1/chat/completions";
    const std::string want = "连接代理失败：代理 " + proxy + " 拒绝了连接或无法到达（要访问的是 127.0.0.1:" +
                             std::to_string(service) + "），请确认代理已启动，或在设置中改正代理地址、关闭代理";
    {
        HttpClient c(ProxySetting::custom("http://" + proxy));
        auto o = c.send(post(url));
        ASSERT_EQ(o.index(), 1u);
        EXPECT_EQ(std::get<HttpFailure>(o).description, want);
    }
    ::setenv("http_proxy", ("http://" + proxy).c_str(), 1);
    {
        HttpClient c(ProxySetting::system());
        auto o = c.send(post(url));
        ASSERT_EQ(o.index(), 1u);
        EXPECT_EQ(std::get<HttpFailure>(o).description, want);
    }
    ::setenv("no_proxy", "127.0.0.1", 1);
    {
        HttpClient c(ProxySetting::system());
        auto o = c.send(post(url));
        ASSERT_EQ(o.index(), 1u);
        EXPECT_EQ(std::get<HttpFailure>(o).description.find("代理"), std::string::npos)
            << std::get<HttpFailure>(o).description;
    }
}

TEST(HttpClient, CutBodyIsAReadFailureAfterTheHead) {
    FakeModelServer srv;
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::CutBody));
    HttpClient c(ProxySetting::off());
    auto o = c.send(post(srv.base_url() + "/chat/completions"));
    ASSERT_EQ(o.index(), 1u);
    EXPECT_TRUE(std::get<HttpFailure>(o).head_received);
}

TEST(HttpClient, BodyCapStopsReading) {
    FakeModelServer srv;
    srv.push("models", Reply::text(200, std::string(3 << 20, 'a')));
    HttpClient c(ProxySetting::off());
    HttpRequest r = post(srv.base_url() + "/models");
    r.max_body = 1 << 20;
    auto o = c.send(r);
    ASSERT_EQ(o.index(), 1u);
    const auto& f = std::get<HttpFailure>(o);
    EXPECT_TRUE(f.too_large);
    EXPECT_NE(f.description.find("1 MiB"), std::string::npos);
}

TEST(HttpClient, CancelFlagStopsAHangingRequestQuickly) {
    FakeModelServer srv;
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::Hang, 10s));
    HttpClient c(ProxySetting::off());
    std::atomic<bool> cancel{false};
    HttpRequest r = post(srv.base_url() + "/chat/completions");
    r.timeout = 20s;
    r.cancel = &cancel;
    std::thread t([&] {
        std::this_thread::sleep_for(150ms);
        cancel = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    auto o = c.send(r);
    t.join();
    ASSERT_EQ(o.index(), 1u);
    EXPECT_TRUE(std::get<HttpFailure>(o).cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
}

TEST(HttpClient, RedirectIsNotFollowed) {
    FakeModelServer srv, other;
    srv.push("chat/completions",
             Reply::text(307, "").header("Location", other.base_url() + "/chat/completions"));
    HttpClient c(ProxySetting::off());
    HttpRequest r = post(srv.base_url() + "/chat/completions");
    r.headers.push_back({"Authorization", "Bearer secret"});
    auto resp = ok(c.send(r));
    EXPECT_EQ(resp.status, 307);
    EXPECT_EQ(other.total(), 0u);
}

TEST(HttpClient, OnlyHttpAndHttpsAreSpoken) {
    HttpClient c(ProxySetting::off());
    auto o = c.send(post("file:///etc/passwd"));
    ASSERT_EQ(o.index(), 1u);
}

TEST(ProxySettingParse, Table) {
    struct Case {
        const char* mode;
        const char* addr;
        ProxySetting want;
    } cases[] = {
        {"custom", " http://127.0.0.1:3128 ", ProxySetting::custom("http://127.0.0.1:3128")},
        {"custom", "   ", ProxySetting::system()},
        {"Custom", "http://p:1", ProxySetting::system()},
        {" off ", "http://p:1", ProxySetting::off()},
        {"system", "http://p:1", ProxySetting::system()},
        {"", "", ProxySetting::system()},
        {"none", "", ProxySetting::system()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_proxy_setting(c.mode, c.addr), c.want) << c.mode << "|" << c.addr;
    }
    EXPECT_EQ(proxy_cache_key(ProxySetting::system()), "system");
    EXPECT_EQ(proxy_cache_key(ProxySetting::off()), "off");
    EXPECT_EQ(proxy_cache_key(ProxySetting::custom("socks5h://h:1")), "custom:socks5h://h:1");
}

TEST(ProxySettingParse, AddressCheck) {
    EXPECT_EQ(check_proxy_address("127.0.0.1:8080").index(), 0u);
    EXPECT_EQ(std::get<0>(check_proxy_address("127.0.0.1:8080")), "http://127.0.0.1:8080");
    for (const char* ok_addr : {"http://u:p@h:1", "https://h:443", "SOCKS5://h:1080", "socks5h://h:1080"})
        EXPECT_EQ(check_proxy_address(ok_addr).index(), 0u) << ok_addr;
    for (const char* bad : {"ftp://h:21", "http://", "http://h :1", "socks4://h:1"})
        EXPECT_EQ(check_proxy_address(bad).index(), 1u) << bad;
}

TEST(UrlHelpers, HostAndOrigin) {
    EXPECT_EQ(url_host(" https://user:pw@API.Example.COM:8443/v1/x "), "api.example.com");
    EXPECT_EQ(url_host("http://[::1]:11434/v1"), "::1");
    EXPECT_EQ(url_host("localhost:1234/v1"), "localhost");
    EXPECT_EQ(url_host(""), "");
    EXPECT_EQ(url_origin("https://API.example.com/v1"), "https://api.example.com:443");
    EXPECT_EQ(url_origin("http://127.0.0.1:8000/v1"), "http://127.0.0.1:8000");
    EXPECT_EQ(url_origin("HTTP://u:p@h/x"), "http://h:80");
    EXPECT_EQ(url_origin("http://[::1]:5/v1"), "http://[::1]:5");
    EXPECT_EQ(url_origin(""), "");
}

TEST(ClientCache, RebuiltOnlyWhenTheProxySettingChanges) {
    set_proxy_setting(ProxySetting::system());
    model_client_slot().clear();
    size_t b0 = model_client_slot().builds();
    auto c1 = http_client();
    auto c2 = http_client();
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(model_client_slot().builds(), b0 + 1);
    set_proxy_setting(ProxySetting::off());
    auto c3 = http_client();
    EXPECT_NE(c3, c1);
    EXPECT_EQ(c3->setting(), ProxySetting::off());
    set_proxy_setting(ProxySetting::off());  // unchanged: nothing rebuilt
    EXPECT_EQ(http_client(), c3);
    set_proxy_setting(ProxySetting::system());
    http_client();
    EXPECT_EQ(model_client_slot().builds(), b0 + 3);
    // A request in flight keeps its client: the old handle still works.
    EXPECT_EQ(c1->setting(), ProxySetting::system());
}

TEST(ClientCache, InvalidCustomAddressFallsBackToSystem) {
    HttpClient c(ProxySetting::custom("ftp://nowhere:21"));
    EXPECT_EQ(c.effective_setting(), ProxySetting::system());
}

TEST(Proxy, CustomModeGoesThroughARealProxy) {
    if (!test_support::TestProxy::available()) GTEST_SKIP() << "tinyproxy missing";
    EnvGuard env;
    FakeModelServer srv;
    test_support::TestProxy proxy;
    HttpClient c(ProxySetting::custom(proxy.url()));
    auto r = ok(c.send(post(srv.base_url() + "/chat/completions")));
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(srv.total(), 1u);
    EXPECT_NE(srv.journal()[0].header("via").value_or("").find("tinyproxy"), std::string::npos);
}

TEST(Proxy, SystemModeUsesTheEnvironmentAndOffIgnoresIt) {
    if (!test_support::TestProxy::available()) GTEST_SKIP() << "tinyproxy missing";
    EnvGuard env;
    FakeModelServer srv;
    test_support::TestProxy proxy;
    ::setenv("http_proxy", proxy.url().c_str(), 1);
    {
        HttpClient sys(ProxySetting::system());
        ok(sys.send(post(srv.base_url() + "/chat/completions")));
        ASSERT_EQ(srv.total(), 1u);
        EXPECT_TRUE(srv.journal()[0].header("via").has_value());
    }
    {
        HttpClient off(ProxySetting::off());
        ok(off.send(post(srv.base_url() + "/chat/completions")));
        ASSERT_EQ(srv.total(), 2u);
        EXPECT_FALSE(srv.journal()[1].header("via").has_value());
    }
    // A proxy in the environment that is not running: Off still reaches the server.
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(test_support::free_loopback_port())).c_str(), 1);
    HttpClient off2(ProxySetting::off());
    ok(off2.send(post(srv.base_url() + "/chat/completions")));
    EXPECT_EQ(srv.total(), 3u);
}

TEST(Redact, RemovesKeysTokensAndUrlCredentials) {
    std::string t = "bad key sk-abcdef1234567890 for Bearer xyz.123 at http://bob:pw@proxy:3128/x and mykey-1";
    std::string r = redact_secrets(t, {"mykey-1"});
    EXPECT_EQ(r.find("sk-abcdef1234567890"), std::string::npos);
    EXPECT_EQ(r.find("xyz.123"), std::string::npos);
    EXPECT_EQ(r.find("bob:pw"), std::string::npos);
    EXPECT_EQ(r.find("mykey-1"), std::string::npos);
    EXPECT_NE(r.find("http://***@proxy:3128/x"), std::string::npos) << r;
    EXPECT_EQ(redact_secrets("模型服务返回 400：temperature is not supported"),
              "模型服务返回 400：temperature is not supported");
}
