// The retry loops of model requests, the user-facing texts of failed
// exchanges, and the one-time fall-backs that resend without a refused key.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/config.hpp"
#include "llm/context.hpp"
#include "llm/http.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

inline constexpr const char* kChatLabel = "模型服务";
inline constexpr const char* kEmbedLabel = "嵌入服务";

// The authentication headers of the protocol (none for a blank OpenAI key).
std::vector<HttpHeader> auth_headers(LlmProtocol protocol, std::string_view api_key);

struct RawReply {
    long status = 0;
    std::string body;
    std::string location;  // the Location header of a redirect, as sent
};

struct SendOptions {
    std::chrono::milliseconds timeout{180000};
    const char* label = kChatLabel;
    size_t max_body = kChatBodyCap;
};

// Up to three attempts: transport failures (not a time-out after the whole
// request went out) and 429/5xx are retried with back-off on the context's clock.
// A cancel answers the job-cancel marker.
Result<RawReply> send_with_retry(const CallCtx& ctx, const std::string& url, const nlohmann::ordered_json& body,
                                 LlmProtocol protocol, std::string_view api_key, const SendOptions& opt);

// Outcome of the streaming loop. Completed: a 2xx stream was read to its end
// (its body went to the handlers). Broken: a 2xx stream failed part-way (the
// failure says how). HttpError: a non-2xx status with `text` from
// status_error_text and the raw body. Error: transport failure or cancel (`text`).
struct StreamOutcome {
    enum class Kind { Completed, Broken, HttpError, Error } kind = Kind::Error;
    long status = 0;
    std::string text;
    std::string body;
    HttpFailure failure;
};

// The streaming loop: a fixed 600-second time-out over the whole stream, label
// "模型服务", the sampling fall-back applied to the (mutable) body before
// giving up on a non-retried status.
StreamOutcome send_stream_with_retry(const CallCtx& ctx, const std::string& url, nlohmann::ordered_json& body,
                                     LlmProtocol protocol, std::string_view api_key, const StreamHandlers& handlers);

// The body is outside bytes: it is read as valid UTF-8 (GBK when declared or
// valid) and any configured key the server echoed back is redacted. A redirect
// (3xx) says what it means, with the place `location` points to when it can be
// shown (an http(s) address or a path, without user information or query).
std::string status_error_text(std::string_view label, long status, std::string_view body,
                              const std::vector<std::string>& keys = {}, std::string_view location = {});
bool mentions_response_format(std::string_view error_text);
// The failure of a request that got no usable answer from the service: no connection, no reply in
// time, a transfer broken off. The address or the server is at fault then, never the model.
std::string transport_failure_text(std::string_view label, std::string_view cause);
std::string broken_reply_text(std::string_view cause);
bool is_transport_failure(std::string_view error_text);
// Removes the sampling keys the service refused (logging it); true when any was removed.
bool drop_rejected_sampling(nlohmann::ordered_json& body, long status, std::string_view resp_body);
std::string truncation_text(uint64_t chars);

// Retry-After in whole seconds (rounded up), when usable.
std::optional<uint64_t> retry_after_seconds(const std::optional<std::string>& header);

}  // namespace telka_desktop_lib::llm
