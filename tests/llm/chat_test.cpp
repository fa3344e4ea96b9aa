/*
 * Drives the chat client against a fake model server on the loopback interface and checks both the
 * result and the requests that really went out. A test queues replies for a path, makes the call,
 * then reads the server's journal and the waits noted by the fake clock. Retries and fallbacks
 * take the queued replies in order, so the number of replies and requests belongs to what is
 * tested. When nothing is queued, the server answers with a usable chat reply. The plain TEST
 * cases check the helpers for URLs, timeouts and error texts without a server.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/endpoint.hpp"
#include "llm/catalogue.hpp"
#include "llm/chat.hpp"
#include "llm/http.hpp"
#include "llm/retry.hpp"
#include "llm_support.hpp"
#include "jobs/job.hpp"
#include "support/fake_model_server.hpp"
#include "support/test_proxy.hpp"

using namespace telka_desktop_lib::llm;
using namespace telka_desktop_lib;
using llm_test::FakeClock;
using llm_test::WarnCapture;
using test_support::FakeModelServer;
using test_support::Reply;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// googletest builds a new fixture for each test, so the queue, the journal and the waits start
// empty. ctx keeps a plain pointer to clock, and both are members here, so the clock lives as long
// as the context that uses it.
struct ChatFixture : ::testing::Test {
    FakeModelServer srv;
    FakeClock clock;
    CallCtx ctx;
    void SetUp() override {
        // The proxy setting is not part of ctx and would carry over from one test to the next.
        // Turning it off lets requests to the loopback server go there directly.
        set_proxy_setting(ProxySetting::off());
        ctx.clock = &clock;
    }
    std::vector<ChatMessage> msgs() { return {{"system", "sys"}, {"user", "你好"}}; }
    // Builds the usual error object, with the text under error.message. status_error_text picks
    // that text out, so it is what the expected messages below quote.
    json error_body(const std::string& msg) { return json{{"error", {{"message", msg}}}}; }
};

}  // namespace

TEST_F(ChatFixture, OpenAiRequestAndReply) {
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("答复", "stop", 12, 7)));
    auto cfg = llm_test::openai_cfg(srv.base_url());
    ChatRequest req;
    req.temperature = 0.2f;
    auto r = chat(ctx, cfg, msgs(), req);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->content, "答复");
    EXPECT_EQ(r->finish_reason, "stop");
    EXPECT_EQ(r->usage.prompt_tokens, 12u);
    EXPECT_EQ(r->usage.completion_tokens, 7u);
    EXPECT_EQ(r->usage.total_tokens, 19u);
    auto rq = srv.requests("chat/completions").at(0);
    EXPECT_EQ(rq.path, "/v1/chat/completions");
    EXPECT_EQ(rq.header("authorization").value_or(""), "Bearer sk-test-key-1");
    auto b = rq.json();
    EXPECT_EQ(b["model"], "fake-chat");
    EXPECT_EQ(b["messages"].size(), 2u);
    EXPECT_EQ(b["messages"][1]["content"], "你好");
    // The text is compared, not the number. 0.2f widened directly to double would be sent as
    // 0.20000000298..., so the value has to be converted to its short decimal form first.
    EXPECT_EQ(b["temperature"].dump(), "0.2");
    // The request sets no output limit, so this is the default one.
    EXPECT_EQ(b["max_tokens"], 2048);
    EXPECT_EQ(b["stream"], false);
    EXPECT_FALSE(b.contains("response_format"));
    EXPECT_FALSE(b.contains("thinking"));  // 127.0.0.1 matches no preset with extras
}

TEST_F(ChatFixture, AnthropicRequestAndReply) {
    json reply = test_support::anthropic_body("甲", "end_turn", 9, 4);
    // A tool_use block is placed between two text blocks. The client has to skip it and join the
    // texts without a separator, which gives the two characters expected below.
    reply["content"].push_back(json{{"type", "tool_use"}, {"id", "t"}});
    reply["content"].push_back(json{{"type", "text"}, {"text", "乙"}});
    srv.push("messages", Reply::json(200, reply));
    auto cfg = llm_test::openai_cfg(srv.origin());  // no version segment: "/v1" is added
    cfg.protocol = LlmProtocol::Anthropic;
    ChatRequest req;
    req.temperature = 0.3f;
    req.json_mode = true;
    // System messages are recognised in either letter case, taken out of the list and joined with
    // a blank line. What remains starts with the assistant, so a user message is put in front of
    // it, and the unknown role "tool" is sent as user. Four messages in, three out.
    std::vector<ChatMessage> m{{"System", "s1"}, {"assistant", "先前"}, {"system", "s2"}, {"tool", "x"}};
    auto r = chat(ctx, cfg, m, req);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->content, "甲乙");
    EXPECT_EQ(r->finish_reason, "stop");
    EXPECT_EQ(r->usage.total_tokens, 13u);
    auto rq = srv.requests("messages").at(0);
    EXPECT_EQ(rq.path, "/v1/messages");
    EXPECT_EQ(rq.header("x-api-key").value_or(""), "sk-test-key-1");
    EXPECT_EQ(rq.header("anthropic-version").value_or(""), "2023-06-01");
    // The key travels in x-api-key under this protocol, and the bearer header must be absent.
    EXPECT_FALSE(rq.header("authorization").has_value());
    auto b = rq.json();
    EXPECT_EQ(b["system"], "s1\n\ns2");
    ASSERT_EQ(b["messages"].size(), 3u);
    EXPECT_EQ(b["messages"][0], (json{{"role", "user"}, {"content", "请继续。"}}));
    EXPECT_EQ(b["messages"][1]["role"], "assistant");
    EXPECT_EQ(b["messages"][2]["role"], "user");
    // Both temperature and json_mode were set on the request above, but neither is passed on under
    // the Anthropic protocol.
    EXPECT_FALSE(b.contains("temperature"));
    EXPECT_FALSE(b.contains("response_format"));
    EXPECT_EQ(b["thinking"], (json{{"type", "disabled"}}));  // relay address guesses claude_code
}

// Three attempts are made in total, with a wait after each of the first two. The wait starts at
// 800 ms and doubles, and the injected clock records it so the test can check the exact values.
TEST_F(ChatFixture, RetriesTwice503ThenSucceedsWithBackoff) {
    WarnCapture cap;
    srv.push("chat/completions", Reply::json(503, error_body("busy")));
    srv.push("chat/completions", Reply::json(503, error_body("busy")));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("third")));
    auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->content, "third");
    EXPECT_EQ(srv.count("chat/completions"), 3u);
    ASSERT_EQ(clock.waits.size(), 2u);
    EXPECT_EQ(clock.waits[0], 800ms);
    EXPECT_EQ(clock.waits[1], 1600ms);
    EXPECT_TRUE(cap.any_contains("模型服务返回 503（第 1 次），0.8s 后重试"));
    EXPECT_TRUE(cap.any_contains("模型服务返回 503（第 2 次），1.6s 后重试"));
}

TEST_F(ChatFixture, RetryAfterHeaderRules) {
    // A Retry-After in seconds replaces the normal wait. 30 is cut to 20 s, and 1.2 is rounded up
    // to 2 s so the client does not return too early. The date form and a negative number are not
    // used, which leaves the first normal wait of 800 ms.
    struct Case {
        const char* header;
        std::chrono::milliseconds want;
    } cases[] = {{"30", 20s}, {"1.2", 2s}, {"Wed, 21 Oct 2026 07:28:00 GMT", 800ms}, {" 3 ", 3s}, {"-1", 800ms}};
    for (const auto& c : cases) {
        // The clock is shared by the cases of this loop, so old waits must go before the size
        // check. The server queue needs no reset, since each successful case uses up both of its
        // replies.
        clock.waits.clear();
        srv.push("chat/completions", Reply::json(429, error_body("slow")).header("Retry-After", c.header));
        srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("x")));
        auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(clock.waits.size(), 1u) << c.header;
        EXPECT_EQ(clock.waits[0], c.want) << c.header;
    }
}

TEST_F(ChatFixture, ThreeTimes429GivesTheGenericText) {
    for (int i = 0; i < 3; ++i) srv.push("chat/completions", Reply::json(429, error_body("rate limited")));
    // A fourth reply that would succeed is waiting in the queue. The call must still fail, which
    // shows that it stops after three attempts and does not merely run out of replies.
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("never")));
    auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "模型服务返回 429：rate limited");
    EXPECT_EQ(srv.count("chat/completions"), 3u);
}

TEST_F(ChatFixture, StatusesThatAreNotRetried) {
    // 408 belongs to this group although it reports a timeout. The message "nope" names no
    // optional field, so none of the fallbacks that drop a field and send again applies to the 400
    // either.
    for (int st : {400, 408, 401, 404, 422}) {
        // Empties the journal so that the count below covers this status alone.
        srv.clear_journal();
        srv.push("chat/completions", Reply::json(st, error_body("nope")));
        auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(srv.count("chat/completions"), 1u) << st;
    }
    EXPECT_TRUE(clock.waits.empty());
}

TEST_F(ChatFixture, AccountTextFor401WithFullMessage) {
    // The message is longer than the 300 characters at which the 500 case in StatusErrorText is
    // cut. Account errors keep it whole.
    std::string msg(400, 'k');
    srv.push("chat/completions", Reply::json(401, error_body("Incorrect key " + msg)));
    auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "模型账户不可用：密钥不被服务商接受，请在「系统设置 · AI 模型」检查 API Key（模型服务返回 401：Incorrect key " +
                             msg + "）");
}

TEST(StatusErrorText, Table) {
    std::string html = "<html>\n<body>" + std::string(5000, 'p') + "</body></html>";
    // The excerpt is 120 characters long. The line break is turned into a space, so the opening
    // tags take 13 characters, and 107 of the filler letters follow.
    std::string excerpt = std::string("<html> <body>") + std::string(107, 'p');
    // The status picks the advice first: 402 is about the balance, 401 and 403 are about the key,
    // and 404 with an HTML page is about the address path. For 400 and 422 the text decides
    // whether it is an overflow. The label appears in the quoted part, so the same function serves
    // chat and embeddings.
    struct Case {
        const char* label;
        long status;
        std::string body;
        std::string want;
    } cases[] = {
        {"模型服务", 402, R"({"error":{"message":"no money"}})",
         "模型账户不可用：账户余额不足，请到服务商控制台充值，或换一把有余额的密钥（模型服务返回 402：no money）"},
        {"嵌入服务", 403, "forbidden",
         "模型账户不可用：密钥不被服务商接受，请在「系统设置 · AI 模型」检查 API Key（嵌入服务返回 403：forbidden）"},
        {"模型服务", 404, html,
         "模型服务返回 404：接口地址（Base URL）的路径可能不对，请在「系统设置 · AI 模型」点「获取」检查。响应开头：" + excerpt},
        {"模型服务", 413, "", "输入超出模型上下文窗口（模型服务返回 413：）"},
        {"模型服务", 400, R"({"error":{"message":"max_tokens too large for context length"}})",
         "输入超出模型上下文窗口（模型服务返回 400：max_tokens too large for context length）"},
        {"模型服务", 400, R"({"error":{"message":"max_tokens must be <= 8192"}})", "模型服务返回 400：max_tokens must be <= 8192"},
        {"模型服务", 500, std::string(400, 'e'), "模型服务返回 500：" + std::string(300, 'e')},
        {"模型服务", 422, "请求内容过长", "输入超出模型上下文窗口（模型服务返回 422：请求内容过长）"},
    };
    for (const auto& c : cases) EXPECT_EQ(status_error_text(c.label, c.status, c.body), c.want) << c.status;
}

TEST(ContextOverflow, Table) {
    // 413 is enough by itself, even with an empty body. For 400 and 422 the text has to say so,
    // and a 500 is not an overflow whatever its text says.
    EXPECT_TRUE(client::is_context_overflow(413, ""));
    EXPECT_FALSE(client::is_context_overflow(500, "context length"));
    EXPECT_TRUE(client::is_context_overflow(400, "This model's maximum context length is 8192"));
    EXPECT_TRUE(client::is_context_overflow(422, "Prompt is too long"));
    // A complaint about the output limit alone is not an overflow, because shortening the input
    // would not help. The next case also names max_tokens but speaks of the input length, and so
    // it counts.
    EXPECT_FALSE(client::is_context_overflow(400, "max_completion_tokens is too large"));
    EXPECT_TRUE(client::is_context_overflow(400, "max_tokens plus input exceeds; input length 9000"));
    EXPECT_FALSE(client::is_context_overflow(400, "bad temperature"));
    EXPECT_TRUE(client::rejects_sampling_params(400, "Unsupported parameter: 'temperature'"));
    EXPECT_FALSE(client::rejects_sampling_params(500, "temperature"));
    // The text names temperature, but the cause is the context length. Overflow has to win, or the
    // request would be sent again without its sampling keys and fail the same way.
    EXPECT_FALSE(client::rejects_sampling_params(400, "temperature: context length exceeded"));
    EXPECT_TRUE(client::rejects_stream_options(422, "Unknown field stream_options"));
    EXPECT_FALSE(client::rejects_stream_options(500, "stream_options"));
}

TEST_F(ChatFixture, RejectedSamplingKeysAreDroppedOnce) {
    WarnCapture cap;
    srv.push("chat/completions", Reply::json(400, error_body("Unsupported value: 'temperature' does not support 0.7")));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("fine")));
    // The refusal names only temperature, yet top_p is dropped with it. One resend is allowed for
    // this reason, so a second refusal over top_p could not be repaired.
    nlohmann::ordered_json body{{"model", "o9"}, {"messages", json::array()}, {"temperature", 0.7}, {"top_p", 0.9},
                                {"max_tokens", 10}};
    auto r = read_openai_reply(ctx, body, srv.base_url() + "/chat/completions", LlmProtocol::OpenAiCompatible, "k");
    ASSERT_TRUE(r.ok()) << r.error();
    auto reqs = srv.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_TRUE(reqs[0].json().contains("top_p"));
    EXPECT_FALSE(reqs[1].json().contains("temperature"));
    EXPECT_FALSE(reqs[1].json().contains("top_p"));
    EXPECT_TRUE(cap.any_contains("模型 o9 不接受采样参数 [\"temperature\", \"top_p\"]，去掉后重发一次：返回 400："));

    // A second refusal of the same kind is reported, not retried again.
    srv.clear_journal();
    // Both replies refuse the same field. The first leads to one resend, and the second is
    // returned as the error after two requests. That the resend happens at all shows a default
    // ChatRequest carries sampling keys.
    srv.push("chat/completions", Reply::json(400, error_body("temperature unsupported")));
    srv.push("chat/completions", Reply::json(400, error_body("temperature unsupported")));
    auto r2 = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
    ASSERT_FALSE(r2.ok());
    EXPECT_EQ(r2.error(), "模型服务返回 400：temperature unsupported");
    EXPECT_EQ(srv.count("chat/completions"), 2u);
}

// Like the sampling keys, response_format is an optional field: when the server refuses it, the
// client drops it and sends the request once more.
TEST_F(ChatFixture, ResponseFormatFallBack) {
    WarnCapture cap;
    srv.push("chat/completions", Reply::json(400, error_body("response_format is not supported")));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("{}")));
    auto cfg = llm_test::openai_cfg(srv.base_url());
    // JSON mode is asked for only when the model name is known to support it. A name without that
    // support would send no response_format, and there would be nothing to fall back from.
    cfg.model = "Qwen2.5-72B-Instruct";
    ChatRequest req;
    req.json_mode = true;
    auto r = chat(ctx, cfg, msgs(), req);
    ASSERT_TRUE(r.ok()) << r.error();
    auto reqs = srv.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].json()["response_format"], (json{{"type", "json_object"}}));
    EXPECT_FALSE(reqs[1].json().contains("response_format"));
    EXPECT_TRUE(cap.any_contains("服务端不支持 response_format，去掉后重试一次："));
}

TEST_F(ChatFixture, ExtrasFallBackIsRememberedPerAddressAndModel) {
    WarnCapture cap;
    // An address whose path names a preset's host guesses that preset.
    auto cfg = llm_test::openai_cfg(srv.origin() + "/api.deepseek.com/v1");
    // The memory of refused extras is not part of the fixture and outlasts the test. A model name
    // of its own keeps this refusal away from other tests and theirs away from this one.
    cfg.model = "m-extras-1";
    srv.push("chat/completions", Reply::json(400, error_body("unknown field: thinking")));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("ok")));
    auto r = chat(ctx, cfg, msgs(), {});
    ASSERT_TRUE(r.ok()) << r.error();
    auto reqs = srv.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].json()["thinking"], (json{{"type", "disabled"}}));
    EXPECT_FALSE(reqs[1].json().contains("thinking"));
    EXPECT_TRUE(cap.any_contains("服务端拒收关思考字段 [\"thinking\"]，去掉后重发一次："));

    // Remembered: the same address (with a trailing "/") and model get no extras.
    srv.clear_journal();
    auto cfg2 = cfg;
    // The memory key drops trailing slashes, so this address must meet the entry stored a moment
    // ago. No reply is queued, and the server's default answer is enough.
    cfg2.baseUrl += "/";
    ASSERT_TRUE(chat(ctx, cfg2, msgs(), {}).ok());
    EXPECT_FALSE(srv.requests("chat/completions").at(0).json().contains("thinking"));
    // Another model on the same address still gets them.
    srv.clear_journal();
    auto cfg3 = cfg;
    // The model name is part of the memory key as well. One model refusing the field says nothing
    // about another one behind the same address.
    cfg3.model = "m-extras-2";
    ASSERT_TRUE(chat(ctx, cfg3, msgs(), {}).ok());
    EXPECT_TRUE(srv.requests("chat/completions").at(0).json().contains("thinking"));
}

// The request carries the preset's extras, but an overflow has nothing to do with them. Dropping
// them would cost a useless second request and would store a refusal that never took place, so a
// single request is expected.
TEST_F(ChatFixture, ExtrasAreKeptOnContextOverflow) {
    auto cfg = llm_test::openai_cfg(srv.origin() + "/api.deepseek.com/v1");
    // A separate model name makes sure that no remembered refusal strips the extras before this
    // request is sent.
    cfg.model = "m-extras-overflow";
    srv.push("chat/completions", Reply::json(400, error_body("maximum context length exceeded")));
    auto r = chat(ctx, cfg, msgs(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("输入超出模型上下文窗口", 0), 0u);
    EXPECT_EQ(srv.count("chat/completions"), 1u);
}

TEST_F(ChatFixture, TransportFailuresAreRetriedThenReported) {
    WarnCapture cap;
    // Nothing is expected to listen on this port, so the connection fails before a request is
    // delivered. Repeating is harmless in that case, and the client uses its three attempts with
    // two waits.
    int port = test_support::free_loopback_port();
    auto r = chat(ctx, llm_test::openai_cfg("http://127.0.0.1:" + std::to_string(port) + "/v1"), msgs(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("请求模型服务失败: ", 0), 0u) << r.error();
    ASSERT_EQ(clock.waits.size(), 2u);
    EXPECT_EQ(clock.waits[1], 1600ms);
    EXPECT_TRUE(cap.any_contains("请求模型服务失败（第 1 次："));
}

// Once the request is delivered the model may already be working on it, and sending it again could
// run and bill the same work twice. This is the opposite of the refused connection above, where no
// server had seen the request.
TEST_F(ChatFixture, TimeoutAfterTheRequestWentOutIsNotRetried) {
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::Hang, 3s));
    SendOptions opt;
    // The limit is real time and is not governed by the fake clock. It must stay well below the 3
    // s the server hangs, or the call would not time out.
    opt.timeout = 300ms;
    auto r = send_with_retry(ctx, srv.base_url() + "/chat/completions", {{"model", "x"}},
                             LlmProtocol::OpenAiCompatible, "k", opt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("请求模型服务失败: ", 0), 0u) << r.error();
    EXPECT_EQ(srv.count("chat/completions"), 1u);
    EXPECT_TRUE(clock.waits.empty());
}

// The reply has begun but its body breaks off. As with the timeout, the server has already done
// the work, so the failure is reported under its own text and not retried.
TEST_F(ChatFixture, UnreadableBodyIsNotRetried) {
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::CutBody));
    auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("读取响应失败: ", 0), 0u) << r.error();
    EXPECT_EQ(srv.count("chat/completions"), 1u);
}

TEST_F(ChatFixture, CancelDuringBackoffEndsTheCall) {
    // ctx holds only a pointer to the flag, so the flag has to outlive the call.
    std::atomic<bool> cancel{false};
    ctx.cancel = &cancel;
    // The clock raises the flag when the client starts its first wait. The call must notice that
    // after the wait and give up before a second request, with an error that the job code
    // recognises as a cancellation.
    clock.cancel_on_wait = &cancel;
    srv.push("chat/completions", Reply::json(503, error_body("busy")));
    auto r = chat(ctx, llm_test::openai_cfg(srv.base_url()), msgs(), {});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(store::job::is_cancelled_error(r.error()));
    EXPECT_EQ(srv.count("chat/completions"), 1u);
}

TEST_F(ChatFixture, ConfigurationChecksComeBeforeAnyRequest) {
    // A key made of spaces counts as missing for a remote address. The vision readiness check is
    // looser and accepts a blank key that is stored.
    auto remote = llm_test::openai_cfg("https://api.example.com/v1", "  ");
    auto r = chat(ctx, remote, msgs(), {});
    EXPECT_EQ(r.error(), "未配置 API Key，请在「系统设置 · AI 模型」填写（指向本机模型服务时可留空）");
    auto nomodel = llm_test::openai_cfg(srv.base_url());
    nomodel.model = "";
    EXPECT_EQ(chat(ctx, nomodel, msgs(), {}).error(), "未配置模型名");
    // A trailing "#" is a marker and not part of the address. With the markers removed nothing
    // remains, so this counts as no address.
    auto nobase = llm_test::openai_cfg("##");
    EXPECT_EQ(chat(ctx, nobase, msgs(), {}).error(), "未配置模型服务地址(base_url)");
    // None of the three failures may have reached the network. A check moved behind the sending
    // step would show up here.
    EXPECT_EQ(srv.total(), 0u);

    // A local endpoint needs no key and gets no authentication header.
    auto local = llm_test::openai_cfg(srv.base_url(), "");
    ASSERT_TRUE(chat(ctx, local, msgs(), {}).ok());
    EXPECT_FALSE(srv.journal().at(0).header("authorization").has_value());
    // The request's model overrides the configured one.
    ChatRequest req;
    req.model = "override-m";
    ASSERT_TRUE(chat(ctx, local, msgs(), req).ok());
    EXPECT_EQ(srv.journal().at(1).json()["model"], "override-m");
}

TEST_F(ChatFixture, ReplyShapes) {
    auto cfg = llm_test::openai_cfg(srv.base_url());
    // A missing choice and a null content give the same error, even when finish_reason is present.
    // A body that is not JSON has an error of its own.
    srv.push("chat/completions", Reply::json(200, json{{"choices", json::array()}}));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {}).error(), "模型响应缺少 choices[0].message.content");
    srv.push("chat/completions",
             Reply::json(200, json{{"choices", json::array({json{{"message", {{"content", nullptr}}},
                                                                 {"finish_reason", "tool_calls"}}})}}));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {}).error(), "模型响应缺少 choices[0].message.content");
    srv.push("chat/completions", Reply::text(200, "not json"));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {}).error().rfind("解析响应失败: ", 0), 0u);
    // An empty string is valid content, unlike null. The absent finish_reason and usage become an
    // empty string and zeros instead of errors.
    srv.push("chat/completions", Reply::json(200, json{{"choices", json::array({json{{"message", {{"content", ""}}}}})}}));
    auto empty = chat(ctx, cfg, msgs(), {});
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->content, "");
    EXPECT_EQ(empty->finish_reason, "");
    EXPECT_EQ(empty->usage.total_tokens, 0u);
    auto body = test_support::openai_chat_body("x", "stop", 3, 4);
    // Some servers send a total of 0 next to real counts. The total is then rebuilt from the
    // parts: 3 + 4 = 7.
    body["usage"]["total_tokens"] = 0;
    srv.push("chat/completions", Reply::json(200, body));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {})->usage.total_tokens, 7u);
}

TEST_F(ChatFixture, AnthropicReplyWithoutText) {
    auto cfg = llm_test::openai_cfg(srv.base_url());
    cfg.protocol = LlmProtocol::Anthropic;
    json refusal = test_support::anthropic_body("", "refusal");
    // The same reply without text is used three times, and only stop_reason changes. A refusal and
    // a cut reply have messages of their own, and another reason is quoted in the general text.
    // The count of 0 says that nothing was written before the cut.
    refusal["content"] = json::array();
    srv.push("messages", Reply::json(200, refusal));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {}).error(), "模型拒绝了本次请求（stop_reason=refusal）：请调整提示词内容后重试");
    refusal["stop_reason"] = "max_tokens";
    srv.push("messages", Reply::json(200, refusal));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {}).error(), truncation_text(0));
    refusal["stop_reason"] = "pause_turn";
    srv.push("messages", Reply::json(200, refusal));
    EXPECT_EQ(chat(ctx, cfg, msgs(), {}).error(), "模型响应的 content 里没有任何 text 块（stop_reason=pause_turn）");
}

TEST_F(ChatFixture, UntruncatedRefusesCutReplies) {
    auto cfg = llm_test::openai_cfg(srv.base_url());
    // Each of these characters takes three bytes in UTF-8, so the text is 90 bytes long. The
    // message must say 30, which shows that characters are counted and not bytes.
    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "字";
    // The finish reason is compared in either letter case. With only 30 characters the message
    // says that hardly anything was written, and with the 120 below it gives the length reached.
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body(thirty, "LENGTH")));
    auto a = chat_untruncated(ctx, cfg, msgs(), {});
    EXPECT_EQ(a.error(), truncation_text(30));
    EXPECT_NE(a.error().find("几乎没写出正文（约 30 字）"), std::string::npos);
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body(std::string(120, 'a'), "length")));
    auto b = chat_untruncated(ctx, cfg, msgs(), {});
    EXPECT_NE(b.error().find("本次只写出约 120 字"), std::string::npos);
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("whole", "stop")));
    EXPECT_TRUE(chat_untruncated(ctx, cfg, msgs(), {}).ok());
}

TEST(ChatHelpers, EndpointUrls) {
    // An address that already ends in a known endpoint is not extended twice: the suffix is
    // removed before the wanted path is added. For messages a missing version segment is filled in
    // as v1. A trailing "#" turns that off, so the gateway address gets the path directly.
    struct Case {
        const char* base;
        const char* path;
        const char* want;
    } cases[] = {
        {"https://h/v1", "chat/completions", "https://h/v1/chat/completions"},
        {" https://h/v1/ ", "chat/completions", "https://h/v1/chat/completions"},
        {"https://h/v1/chat/completions", "chat/completions", "https://h/v1/chat/completions"},
        {"https://h/v1/chat/completions", "messages", "https://h/v1/messages"},
        {"https://h/api/chat/completions", "messages", "https://h/api/v1/messages"},
        {"https://h", "messages", "https://h/v1/messages"},
        {"https://h/v1", "messages", "https://h/v1/messages"},
        {"https://h/gateway#", "messages", "https://h/gateway/messages"},
        {"https://h/v1/messages", "messages", "https://h/v1/messages"},
    };
    for (const auto& c : cases) EXPECT_EQ(client::endpoint_url(c.base, c.path), c.want) << c.base << " " << c.path;
    EXPECT_EQ(client::join_path("https://h/v1/chat/completions", "embeddings"), "https://h/v1/embeddings");
    EXPECT_EQ(client::join_path("https://h/v1/#", "models"), "https://h/v1/models");
    // A version segment is a small v followed by digits only. Further letters or a capital V do
    // not count.
    EXPECT_TRUE(client::has_version_segment("https://h/v12/"));
    EXPECT_FALSE(client::has_version_segment("https://h/v1beta"));
    EXPECT_FALSE(client::has_version_segment("https://h/V1"));
    // The suffix is removed only where it follows an address. Here the text is nothing but the
    // suffix, and it is left alone.
    EXPECT_EQ(client::strip_endpoint_suffix("chat/completions"), "chat/completions");
}

TEST(ChatHelpers, TemperatureTimeoutsAndStopReasons) {
    // These Kimi versions get a fixed temperature of 1.0, whatever was asked for. The name is
    // matched after trimming, in either letter case and behind a vendor prefix, while plain
    // kimi-k2 keeps the caller's value.
    EXPECT_EQ(request_temperature("vendor/Kimi-K2.5-Instruct", 0.2f), 1.0);
    EXPECT_EQ(request_temperature(" kimi-k3 ", 0.2f), 1.0);
    // Compared with the double 0.2, so a plain cast from float, which gives 0.20000000298...,
    // would fail.
    EXPECT_EQ(request_temperature("kimi-k2", 0.2f), 0.2);
    EXPECT_EQ(request_temperature("gpt", 0.7f), 0.7);
    using oj = nlohmann::ordered_json;
    // The timeout grows with the output limit at 180 s per 8000 tokens and stays between 180 s and
    // 600 s. 16000 gives 360 s, 9000 gives 202.5 s cut to 202 s, and 40000 would give 900 s and is
    // held at 600 s. A limit that is missing or not a number gets the minimum.
    EXPECT_EQ(request_timeout(oj{{"max_tokens", 16000}}), 360s);
    EXPECT_EQ(request_timeout(oj{{"max_tokens", 40000}}), 600s);
    EXPECT_EQ(request_timeout(oj{{"max_tokens", 4096}}), 180s);
    EXPECT_EQ(request_timeout(oj{{"max_tokens", 8000}}), 180s);
    EXPECT_EQ(request_timeout(oj{{"max_tokens", 9000}}), 202s);
    EXPECT_EQ(request_timeout(oj{{"max_tokens", "9000"}}), 180s);
    EXPECT_EQ(request_timeout(oj::object()), 180s);
    // Anthropic reasons are translated to the OpenAI words, so later code has to know one set
    // only. A reason without a counterpart, such as refusal, passes through unchanged.
    EXPECT_EQ(map_stop_reason("end_turn"), "stop");
    EXPECT_EQ(map_stop_reason("stop_sequence"), "stop");
    EXPECT_EQ(map_stop_reason("max_tokens"), "length");
    EXPECT_EQ(map_stop_reason("tool_use"), "tool_calls");
    EXPECT_EQ(map_stop_reason("refusal"), "refusal");
    EXPECT_EQ(map_stop_reason(""), "");
}

TEST(ChatHelpers, AnthropicVisionBody) {
    // The data URI is taken apart: the type between "data:" and ";" becomes media_type, and the
    // part after the comma becomes data. The prefix itself must not be sent.
    auto ok = anthropic_vision_body("m", "", "读图", "data:image/png;base64,QUJD");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ((*ok)["messages"][0]["content"][0],
              (nlohmann::ordered_json{{"type", "image"},
                                      {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", "QUJD"}}}}));
    // An empty system prompt leaves the field out instead of sending an empty one.
    EXPECT_FALSE(ok->contains("system"));
    // Each broken form has its own message: no comma, no type, a payload not marked as base64, and
    // a local path, which the service could not open. They are found while the body is built,
    // before a request is made.
    EXPECT_EQ(anthropic_vision_body("m", "", "p", "data:image/png;base64").error(), "图片 data URI 缺少逗号分隔的载荷部分");
    EXPECT_EQ(anthropic_vision_body("m", "", "p", "data:;base64,QQ==").error(), "图片 data URI 缺少 MIME 类型或 base64 载荷");
    EXPECT_EQ(anthropic_vision_body("m", "", "p", "data:image/png,QQ").error(),
              "Anthropic 只接受 base64 编码的图片，当前是：image/png");
    EXPECT_EQ(anthropic_vision_body("m", "", "p", "/tmp/a.png").error(),
              "图片既不是 data URI 也不是 http(s) 地址，无法发给 Anthropic");
    auto url = anthropic_vision_body("m", "sys", "p", "https://x/a.png");
    EXPECT_EQ((*url)["messages"][0]["content"][0]["source"]["type"], "url");
    EXPECT_EQ((*url)["system"], "sys");
}

TEST_F(ChatFixture, StreamingLoopHandsTheBodyOverAndAppliesTheSamplingFallBack) {
    srv.push("chat/completions", Reply::json(400, error_body("temperature not supported")));
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"a", "b"})));
    nlohmann::ordered_json body{{"model", "m"}, {"temperature", 0.5}, {"stream", true}};
    std::string got;
    StreamHandlers h;
    // The handler collects the raw bytes through a reference to got, so the same handler serves
    // both calls and got has to be emptied between them.
    h.on_data = [&](std::string_view d) {
        got.append(d);
        return true;
    };
    auto o = send_stream_with_retry(ctx, srv.base_url() + "/chat/completions", body, LlmProtocol::OpenAiCompatible,
                                    "k", h);
    EXPECT_EQ(o.kind, StreamOutcome::Kind::Completed);
    EXPECT_NE(got.find("[DONE]"), std::string::npos);
    // The loop takes the body by reference and removes the refused key in place. A later call with
    // the same body, as below, starts without it.
    EXPECT_FALSE(body.contains("temperature"));
    EXPECT_EQ(srv.count("chat/completions"), 2u);

    // A refusal of stream_options is not repaired inside this loop. The caller gets the status,
    // the readable text and the raw body, and can decide from them whether to send again without
    // the field.
    srv.push("chat/completions", Reply::json(422, error_body("Unknown field stream_options")));
    got.clear();
    auto o2 = send_stream_with_retry(ctx, srv.base_url() + "/chat/completions", body, LlmProtocol::OpenAiCompatible,
                                     "k", h);
    EXPECT_EQ(o2.kind, StreamOutcome::Kind::HttpError);
    EXPECT_EQ(o2.status, 422);
    EXPECT_EQ(o2.text, "模型服务返回 422：Unknown field stream_options");
    EXPECT_NE(o2.body.find("stream_options"), std::string::npos);
    // The body of an error reply must not reach on_data, or its JSON would be mixed into the
    // streamed answer.
    EXPECT_TRUE(got.empty());
}
