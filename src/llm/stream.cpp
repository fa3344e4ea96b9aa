/*
 * Runs one streamed chat call from configuration check to logged result. chat_stream builds the
 * body, and each send feeds response chunks through an sse::StreamParser into
 * deliver_stream_events, which grows the reply and calls the sink. When the body has ended,
 * finish_stream_reply turns the parser's outcome into a ChatReply or an error text. The reply, the
 * parser and the stop error are locals that the stream handlers capture by reference, so a resend
 * with a reduced body reuses them.
 */
#include "llm/stream.hpp"
#include <nlohmann/json.hpp>

#include <limits>
#include <optional>

#include "client/endpoint.hpp"
#include "llm/call_log.hpp"
#include "llm/catalogue.hpp"
#include "llm/log.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "util/utf8.hpp"
#include "jobs/job.hpp"

namespace telka_desktop_lib::llm {

using ojson = nlohmann::ordered_json;

namespace {

constexpr const char* kEmptyStream = "模型流式响应没有返回任何内容";

std::string strip_trailing_hashes(std::string_view s) {
    while (!s.empty() && s.back() == '#') s.remove_suffix(1);
    return std::string(s);
}

std::string key_list(const std::vector<std::string>& keys) {
    std::string s = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) s += ", ";
        s += "\"" + keys[i] + "\"";
    }
    return s + "]";
}

bool is_cancel(const Result<ChatReply>& r) { return !r.ok() && store::job::is_cancelled_error(r.error()); }

}  // namespace

// Works on the text alone, ignoring ASCII case: "Invalid parameter: stream" matches through
// "stream" plus "invalid". The wording finish_stream_reply uses for a non-HTML body contains
// "text/event-stream", so it matches as well.
bool stream_unsupported(std::string_view error_text) {
    // Must come first: the web page error quotes the start of the page, which could itself contain
    // the words tested below. A wrong address is not a missing streaming feature.
    if (error_text.find("返回的是网页") != std::string_view::npos) return false;
    std::string t = util::lower_ascii(error_text);
    auto has = [&](std::string_view w) { return t.find(w) != std::string::npos; };
    if (has("stream") && (has("not support") || has("unsupported") || has("invalid"))) return true;
    return has("text/event-stream");
}

void remove_body_keys(ojson& body, const std::vector<std::string>& keys) {
    // erase by key throws on a JSON value that is not an object; on an object, an absent key is
    // simply ignored.
    if (!body.is_object()) return;
    for (const auto& k : keys) body.erase(k);
}

// Reasoning, tool-call, usage and finish events are passed over. Pieces delivered before an error
// stay in the reply and with the sink.
Status deliver_stream_events(const std::vector<sse::StreamEvent>& events, std::string& reply, const TextSink& sink) {
    using K = sse::StreamEvent::Kind;
    for (const auto& e : events) {
        if (e.kind == K::TextDelta && !e.text.empty()) {
            // Checked before appending, so the piece that crosses the cap is neither stored nor
            // shown. The cap is 33554432 bytes: with 33554430 held, a 2-byte piece still fits and
            // a 3-byte piece ends the call.
            if (reply.size() + e.text.size() > kStreamReplyCap)
                return err("模型流式响应过长（超过 " + std::to_string(kStreamReplyCap >> 20) + " MB），已停止接收");
            reply += e.text;
            if (sink) {
                Status s = sink(e.text);
                if (!s.ok()) return s;
            }
        } else if (e.kind == K::StreamError) {
            return err("模型服务返回错误：" + e.text);
        }
    }
    return {};
}

Result<ChatReply> finish_stream_reply(const std::string& reply, const sse::StreamOutcome& outcome) {
    using OK = sse::StreamOutcome::Kind;
    switch (outcome.kind) {
        case OK::Complete: {
            std::string finish = map_stop_reason(outcome.stop.name());
            if (reply.empty()) {
                // Only an empty reply makes "length" an error; a cut reply with text succeeds and
                // carries "length" in finish_reason.
                if (finish == "length") return err(truncation_text(0));
                return err(kEmptyStream);
            }
            ChatReply r;
            r.content = reply;
            r.finish_reason = finish;
            r.usage.prompt_tokens = outcome.input_tokens;
            r.usage.completion_tokens = outcome.output_tokens;
            // Widened to 64 bits before adding, then clamped: 4294967295 + 1 gives 4294967295
            // instead of wrapping to 0.
            std::uint64_t sum = std::uint64_t(outcome.input_tokens) + outcome.output_tokens;
            r.usage.total_tokens = sum > std::numeric_limits<std::uint32_t>::max()
                                       ? std::numeric_limits<std::uint32_t>::max()
                                       : static_cast<std::uint32_t>(sum);
            return r;
        }
        case OK::Truncated:
            if (reply.empty()) return err(kEmptyStream);
            // The partial text is not returned, though the sink has already received it piece by
            // piece.
            return err("模型流式响应在结束前中断，内容可能不完整（已收到约 " + std::to_string(util::utf8_length(reply)) +
                       " 字）。请检查网络后重试。");
        case OK::Failed:
            return err("模型服务返回错误：" + outcome.text);
        case OK::NotEventStream: {
            std::string head = util::take_chars(outcome.text, 200);
            // Line breaks become spaces so the quoted start stays on one line of the error text.
            for (char& c : head)
                if (c == '\r' || c == '\n') c = ' ';
            if (sse::looks_like_html(outcome.text))
                return err("模型服务返回的是网页而不是模型响应，接口地址（Base URL）的路径可能不对，请在「系统设置 · AI 模型」点「获取」检查。响应开头：" +
                           head);
            return err("模型服务没有按 text/event-stream 流式返回（网关可能忽略了 stream 参数），响应开头：" + head);
        }
    }
    return err(kEmptyStream);
}

Result<ChatReply> chat_stream(const CallCtx& ctx, const LlmConfig& cfg, const std::vector<ChatMessage>& messages,
                              const ChatRequest& req, const TextSink& sink) {
    // 1. Configuration checks (no call-log entry).
    if (util::is_blank(cfg.apiKey) && !is_local_endpoint(cfg.baseUrl)) return err(kNoApiKey);
    VORLA_TRY(std::string model, chosen_model(cfg, req));
    const bool anthropic = cfg.protocol == LlmProtocol::Anthropic;
    // A base URL of only blanks and hashes counts as missing: " ## " trims to "##", then strips to
    // nothing.
    if (strip_trailing_hashes(util::trim_ws(cfg.baseUrl)).empty()) return err(kNoBaseUrl);
    const std::string url = client::endpoint_url(cfg.baseUrl, anthropic ? "messages" : "chat/completions");
    if (url.empty()) return err(kNoBaseUrl);

    // 2. Request body: never a response format; usage asked for on OpenAI streams.
    ChatRequest opts = req;
    opts.json_mode = false;
    ojson body;
    if (anthropic) {
        body = anthropic_body(model, messages, opts, true);
    } else {
        body = openai_body(model, messages, opts, true);
        body.erase("response_format");
        body["stream_options"] = ojson{{"include_usage", true}};
    }
    const std::vector<std::string> extras = apply_preset_extras(body, cfg, model);
    const std::vector<std::string> secrets{cfg.apiKey, cfg.embedApiKey};

    // 3. Measurement.
    const auto start = ctx.clk().now();
    const std::uint64_t chars = message_chars(messages);

    // One send: a fresh parser per 2xx response; events go to the sink as each chunk arrives.
    std::optional<sse::StreamParser> parser;
    std::string reply;
    std::optional<std::string> stop_error;
    const sse::StreamProtocol sp = anthropic ? sse::StreamProtocol::Anthropic : sse::StreamProtocol::OpenAiCompatible;
    std::vector<sse::StreamEvent> events;
    StreamHandlers handlers;
    // Starting over here keeps text or an error from an earlier response out of the next one.
    // Pieces already given to the sink are not taken back.
    handlers.on_head = [&](long, const std::vector<HttpHeader>&) {
        parser.emplace(sp);
        reply.clear();
        stop_error.reset();
        return true;
    };
    handlers.on_data = [&](std::string_view chunk) {
        if (!parser) return true;
        events.clear();
        parser->feed(chunk, events);
        Status s = deliver_stream_events(events, reply, sink);
        if (!s.ok()) {
            // Kept aside because returning false only stops the read; the result below takes its
            // text from here.
            stop_error = s.error();
            return false;
        }
        // A cancel raised between chunks ends the read at once.
        return !ctx.cancelled();
    };
    // Captures body by reference, so keys erased below are gone from the next send.
    auto send = [&]() { return send_stream_with_retry(ctx, url, body, cfg.protocol, cfg.apiKey, handlers); };

    using SK = llm::StreamOutcome::Kind;
    // This is the transport's outcome, a different type from the sse::StreamOutcome that finish()
    // yields later.
    llm::StreamOutcome o = send();

    // 5. Fall-back: a service that refuses "stream_options".
    if (!anthropic && o.kind == SK::HttpError && body.contains("stream_options") &&
        client::rejects_stream_options(o.status, o.body)) {
        warn("服务端不支持 stream_options，去掉后重试一次（本次调用无 token 用量）：" + redact_secrets(o.text, secrets));
        body.erase("stream_options");
        // Replaces o, so the next fall-back judges the newest answer, and one call can go through
        // send() up to three times.
        o = send();
    }
    // 6. Fall-back: a service that refuses the preset extras.
    if (o.kind == SK::HttpError && !extras.empty() && (o.status == 400 || o.status == 422) &&
        !client::is_context_overflow(o.status, o.body)) {
        warn("服务端拒收关思考字段 " + key_list(extras) + "，去掉后重发一次：" + redact_secrets(o.text, secrets));
        remove_body_keys(body, extras);
        o = send();
        // Remembered only once the reduced body got past the HTTP status; another HttpError would
        // not show that the extras were to blame.
        if (o.kind == SK::Completed || o.kind == SK::Broken) remember_rejected_extras(cfg, model);
    }

    Result<ChatReply> result = err(kEmptyStream);
    // Tested before o.kind so the precise text wins over the transport's description of a read
    // that was stopped on purpose.
    if (stop_error) {
        result = err(*stop_error);  // the sink's own text, a stream error, or the reply cap
    } else if (o.kind == SK::Completed) {
        // Covers a completed exchange for which on_head never created a parser; finish() needs
        // one.
        if (!parser) parser.emplace(sp);
        auto [last, outcome] = parser->finish();
        // finish() can release events from a last line that had no line ending. They must reach
        // the reply before finish_stream_reply decides whether it is empty.
        Status s = deliver_stream_events(last, reply, sink);
        result = s.ok() ? finish_stream_reply(reply, outcome) : Result<ChatReply>(s.take_err());
    } else if (o.kind == SK::Broken) {
        if (o.failure.stopped && ctx.cancelled()) result = err(store::job::kCancelledMarker);
        else result = err("读取流式响应失败: " + o.failure.description);
    } else {
        result = err(o.text);  // HTTP status text, transport failure or cancel
    }
    // A cancel overrides even a complete reply, but not an error that had already stopped
    // delivery.
    if (ctx.cancelled() && !stop_error) result = err(store::job::kCancelledMarker);
    if (is_cancel(result)) return result;  // an abandoned call leaves no log entry
    log_call(ctx, "chat_stream", model, start, chars, result, secrets);
    return result;
}

}  // namespace telka_desktop_lib::llm
