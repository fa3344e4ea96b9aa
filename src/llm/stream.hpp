// Streaming chat: one request with streaming switched on, every piece of reply
// text handed to the caller's sink as it arrives, the whole reply (or one error
// text) at the end. The event-stream bytes are read by llm::sse::StreamParser.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/chat.hpp"
#include "llm/config.hpp"
#include "llm/context.hpp"
#include "llm/sse.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::llm {

// Called with one non-empty piece of reply text at a time, never concurrently.
// An error answered here ends the call at once with exactly that text.
using TextSink = std::function<Status(std::string_view piece)>;

// The accumulated reply is capped so an endless stream cannot exhaust memory.
inline constexpr std::size_t kStreamReplyCap = std::size_t(32) << 20;

// Raising ctx.cancel abandons the call promptly (also while no bytes arrive):
// the exchange is dropped, the job-cancel marker is answered and no call-log
// entry is written.
Result<ChatReply> chat_stream(const CallCtx& ctx, const LlmConfig& cfg, const std::vector<ChatMessage>& messages,
                              const ChatRequest& req, const TextSink& sink);

// Whether an error of chat_stream means the service does not stream, so the
// caller may repeat the request through llm::chat.
bool stream_unsupported(std::string_view error_text);

// Removes each listed key from a JSON object body; other values are left alone.
void remove_body_keys(nlohmann::ordered_json& body, const std::vector<std::string>& keys);

// Hands text events to the sink (appending them to `reply`); the first error
// (a stream error, the sink's own error, or the reply cap) ends delivery.
Status deliver_stream_events(const std::vector<sse::StreamEvent>& events, std::string& reply, const TextSink& sink);

// Turns the end of the stream into the reply or its error text.
Result<ChatReply> finish_stream_reply(const std::string& reply, const sse::StreamOutcome& outcome);

}  // namespace telka_desktop_lib::llm
