/*
 * Runs chat_stream against a local fake model server and checks what the caller sees: pieces
 * passed to the sink, the final reply or error text, and the requests that were sent. Each test
 * queues replies for a path, makes the call through the fixture, then inspects the result and
 * often the recorded request bodies. Error texts are compared word for word, because
 * stream_unsupported draws its answer from the text alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "llm/http.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "llm/stream.hpp"
#include "jobs/job.hpp"
#include "support/fake_model_server.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::llm;
using test_support::FakeModelServer;
using test_support::Reply;
using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture object for each test, so queued replies and recorded requests
// never carry over. The home is declared before the server and is therefore created first and
// destroyed last.
class ChatStream : public ::testing::Test {
protected:
    // With a proxy in force the calls might not reach the fake server directly, so it is switched
    // off before each test.
    void SetUp() override { set_proxy_setting(ProxySetting::off()); }

    // Sets no API key; calls to the fake server work without one. Tests that need a broken setting
    // take this config and change one field.
    LlmConfig cfg(LlmProtocol p = LlmProtocol::OpenAiCompatible) {
        LlmConfig c;
        c.baseUrl = srv.base_url();
        c.model = p == LlmProtocol::Anthropic ? "claude-sonnet-4-5" : "test-model";
        c.protocol = p;
        return c;
    }

    // The reply starts as an error with an empty text until run replaces it. The pieces are filled
    // only by the default sink.
    struct Outcome {
        Result<ChatReply> reply = err("");
        std::vector<std::string> pieces;
    };

    // A sink passed in takes the place of the recording one, so o.pieces then stays empty and the
    // test must collect the pieces itself.
    Outcome run(const LlmConfig& c, TextSink sink = nullptr, const CallCtx& ctx = {}) {
        Outcome o;
        // Each piece is copied into a string, as the view is only borrowed. The lambda holds o by
        // reference, which works because chat_stream gets the sink as an argument and o lives
        // until run returns.
        TextSink s = sink ? sink : [&](std::string_view p) -> Status {
            o.pieces.emplace_back(p);
            return {};
        };
        o.reply = chat_stream(ctx, c, {{"user", "写一段售后服务方案"}}, ChatRequest{}, s);
        return o;
    }

    vorla_test::TempHome home;
    FakeModelServer srv;
};

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& p : v) s += p;
    return s;
}

}  // namespace

TEST_F(ChatStream, DeltasReachTheSinkBeforeTheStreamEnds) {
    std::vector<std::string> chunks = {
        "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"先想一想\"}}]}\n\n"};
    // The reasoning chunk goes out first and the text chunks follow 150 ms apart, so the first
    // visible piece must come at least one gap after the call began.
    for (auto c : test_support::openai_stream_chunks({"我方", "承诺", "两小时内响应"}, "stop", 30, 12)) chunks.push_back(c);
    srv.push("chat/completions", Reply::sse(chunks, 150ms));

    auto t0 = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point first{};
    std::vector<std::string> pieces;
    auto o = run(cfg(), [&](std::string_view p) -> Status {
        // Records the time of the first piece only, since the vector is still empty at that
        // moment.
        if (pieces.empty()) first = std::chrono::steady_clock::now();
        pieces.emplace_back(p);
        return {};
    });
    auto end = std::chrono::steady_clock::now();
    ASSERT_TRUE(o.reply.ok()) << o.reply.error();
    EXPECT_EQ(o.reply->content, "我方承诺两小时内响应");
    EXPECT_EQ(joined(pieces), "我方承诺两小时内响应");  // no reasoning text
    EXPECT_EQ(o.reply->finish_reason, "stop");
    EXPECT_EQ(o.reply->usage.prompt_tokens, 30u);
    EXPECT_EQ(o.reply->usage.completion_tokens, 12u);
    EXPECT_EQ(o.reply->usage.total_tokens, 42u);
    ASSERT_NE(first, std::chrono::steady_clock::time_point{});
    // A client that collected the whole body first would call the sink just before the end, giving
    // a difference near zero. The limits of 400 ms and 100 ms lie below three gaps (450 ms) and
    // one gap (150 ms), to leave room for timer jitter.
    EXPECT_GE(end - first, 400ms) << "the first piece arrived only at the end";
    EXPECT_GE(first - t0, 100ms);

    auto rq = srv.requests("chat/completions");
    ASSERT_EQ(rq.size(), 1u);
    auto body = rq[0].json();
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["stream_options"]["include_usage"], true);
    // The default ChatRequest sends 2048 as its output limit and asks for no response format.
    EXPECT_EQ(body["max_tokens"], 2048);
    EXPECT_FALSE(body.contains("response_format"));
}

TEST_F(ChatStream, AnthropicStream) {
    srv.push("messages", Reply::sse(test_support::anthropic_stream_chunks({"售后", "服务"}, "max_tokens", 25, 40)));
    auto o = run(cfg(LlmProtocol::Anthropic));
    ASSERT_TRUE(o.reply.ok()) << o.reply.error();
    EXPECT_EQ(o.reply->content, "售后服务");
    // The Anthropic reason "max_tokens" comes out as "length", so callers see one set of words for
    // both protocols.
    EXPECT_EQ(o.reply->finish_reason, "length");
    EXPECT_EQ(o.reply->usage.prompt_tokens, 25u);
    EXPECT_EQ(o.reply->usage.completion_tokens, 40u);
    EXPECT_EQ(srv.requests("messages")[0].json()["stream"], true);
}

// Each row pairs a way for a stream to go wrong with the exact text shown to the user, and says
// whether stream_unsupported must be true for that text.
TEST_F(ChatStream, EndTexts) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;
        bool unsupported;
    };
    // The CRLF in this page appears as a single space in the expected message, so the quoted start
    // of a response stays on one line.
    const std::string html = "<!DOCTYPE html>\r\n<html><body>网关首页</body></html>";
    const std::string plain = "{\"choices\":[{\"message\":{\"content\":\"hi\"},\"finish_reason\":\"stop\"}]}";
    // The truncated row counts characters, not bytes: four Chinese characters and "ab" make 6,
    // where UTF-8 bytes would give 14. In the reasoning-only row no visible text arrived before
    // the length limit, so the expected text is the truncation message for a count of 0.
    std::vector<Case> cases = {
        {"truncated",
         Reply::sse({"data: {\"choices\":[{\"delta\":{\"content\":\"我方承诺\"}}]}\n\n",
                     "data: {\"choices\":[{\"delta\":{\"content\":\"ab\"}}]}\n\n"}),
         "模型流式响应在结束前中断，内容可能不完整（已收到约 6 字）。请检查网络后重试。", false},
        {"html", Reply::text(200, html, "text/html"),
         "模型服务返回的是网页而不是模型响应，接口地址（Base URL）的路径可能不对，请在「系统设置 · AI 模型」点「获取」检查。响应开头："
         "<!DOCTYPE html> <html><body>网关首页</body></html>",
         false},
        {"plain json", Reply::text(200, plain, "application/json"),
         "模型服务没有按 text/event-stream 流式返回（网关可能忽略了 stream 参数），响应开头：" + plain, true},
        {"empty", Reply::text(200, "", "text/event-stream"), "模型流式响应没有返回任何内容", false},
        {"reasoning only",
         Reply::sse({"data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"想\"}}]}\n\n",
                     "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"length\"}]}\n\ndata: [DONE]\n\n"}),
         truncation_text(0), false},
        {"stream error", Reply::sse({"data: {\"error\":{\"message\":\"stream not supported\"}}\n\n"}),
         "模型服务返回错误：stream not supported", true},
    };
    for (auto& c : cases) {
        // One reply is queued just before each call, which keeps rows and replies paired.
        srv.push("chat/completions", c.reply);
        auto o = run(cfg());
        ASSERT_FALSE(o.reply.ok()) << c.name;
        EXPECT_EQ(o.reply.error(), c.error) << c.name;
        EXPECT_EQ(stream_unsupported(o.reply.error()), c.unsupported) << c.name;
    }
}

// A [DONE] marker without finish_reason counts as a normal stop. No usage object was sent, so the
// total is 0 and the call still succeeds.
TEST_F(ChatStream, EndMarkerWithoutFinishReasonIsStop) {
    srv.push("chat/completions", Reply::sse({"data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n", "data: [DONE]\n\n"}));
    auto o = run(cfg());
    ASSERT_TRUE(o.reply.ok()) << o.reply.error();
    EXPECT_EQ(o.reply->finish_reason, "stop");
    EXPECT_EQ(o.reply->usage.total_tokens, 0u);
}

// Some gateways refuse the stream_options field. The 400 reply naming it must lead to exactly one
// more request, without that field but still streaming; the price is that token usage stays 0
// here.
TEST_F(ChatStream, RejectedStreamOptionsFallBack) {
    srv.push("chat/completions",
             Reply::json(400, {{"error", {{"message", "Unrecognized request argument: stream_options"}}}}));
    srv.push("chat/completions",
             Reply::sse({"data: {\"choices\":[{\"delta\":{\"content\":\"ok\"},\"finish_reason\":\"stop\"}]}\n\n",
                         "data: [DONE]\n\n"}));
    auto o = run(cfg());
    ASSERT_TRUE(o.reply.ok()) << o.reply.error();
    EXPECT_EQ(o.reply->usage.total_tokens, 0u);
    auto rq = srv.requests("chat/completions");
    ASSERT_EQ(rq.size(), 2u);
    EXPECT_TRUE(rq[0].json().contains("stream_options"));
    EXPECT_FALSE(rq[1].json().contains("stream_options"));
    EXPECT_EQ(rq[1].json()["stream"], true);
}

TEST_F(ChatStream, SinkErrorEndsTheCallWithItsText) {
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"一", "二", "三", "四", "五"})));
    std::vector<std::string> got;
    auto o = run(cfg(), [&](std::string_view p) -> Status {
        got.emplace_back(p);
        // The third piece is stored before the error is returned, so three are expected. The
        // fourth and fifth must not reach the sink any more.
        if (got.size() == 3) return err("已停止生成");
        return {};
    });
    ASSERT_FALSE(o.reply.ok());
    EXPECT_EQ(o.reply.error(), "已停止生成");
    EXPECT_EQ(got, (std::vector<std::string>{"一", "二", "三"}));
}

TEST_F(ChatStream, CancelWhileNoBytesArrive) {
    // The server stays silent for 20 s, so there is no chunk whose arrival could trigger the
    // cancel check; the flag must be noticed while waiting.
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::Hang, 20s));
    std::atomic<bool> cancel{false};
    CallCtx ctx;
    ctx.cancel = &cancel;
    std::thread t([&] {
        std::this_thread::sleep_for(300ms);
        cancel = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    auto o = run(cfg(), nullptr, ctx);
    auto took = std::chrono::steady_clock::now() - t0;
    // Join before the first ASSERT: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    t.join();
    ASSERT_FALSE(o.reply.ok());
    EXPECT_TRUE(store::job::is_cancelled_error(o.reply.error()));
    // The flag is set after 300 ms, so 2 s leaves a wide margin yet is far below the 20 s the
    // server would hang.
    EXPECT_LT(took, 2s);
}

// Each config breaks one rule, and blanks count as missing: the model is a single space and the
// base URL is only a space and two hash signs. The last config has a key, so a missing key cannot
// be what stops it.
TEST_F(ChatStream, ConfigurationChecksSendNothing) {
    LlmConfig remote = cfg();
    remote.baseUrl = "https://api.example.com/v1";
    EXPECT_EQ(run(remote).reply.error(), kNoApiKey);
    LlmConfig no_model = cfg();
    no_model.model = " ";
    EXPECT_EQ(run(no_model).reply.error(), kNoModel);
    LlmConfig no_base = cfg();
    no_base.baseUrl = " ##";
    no_base.apiKey = "k";
    EXPECT_EQ(run(no_base).reply.error(), kNoBaseUrl);
    // All three calls must end before any request goes out, so the server has seen nothing.
    EXPECT_EQ(srv.total(), 0u);
}

// Letter case does not matter, and a refusal has to concern streaming: the message about an
// invalid API key is no match. The web page message stays false even with "stream unsupported" in
// it, since the base URL is the likely fault there.
TEST(StreamUnsupported, Rules) {
    struct Case { const char* text; bool want; };
    const Case cases[] = {
        {"模型服务返回错误：Stream mode is NOT SUPPORTED", true},
        {"模型服务返回 400：invalid value for stream", true},
        {"streaming unsupported here", true},
        {"模型服务没有按 text/event-stream 流式返回（网关可能忽略了 stream 参数），响应开头：{}", true},
        {"模型服务返回的是网页而不是模型响应 stream unsupported", false},
        {"模型服务返回 401：invalid api key", false},
    };
    for (const auto& c : cases) EXPECT_EQ(stream_unsupported(c.text), c.want) << c.text;
}
