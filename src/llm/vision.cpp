/*
 * Sends one question about an image and returns the reply text. Key, model and address are checked
 * first, then the request body is built in the shape of the configured protocol, and the outcome
 * is logged before it is returned.
 */
#include "llm/vision.hpp"
#include <nlohmann/json.hpp>

#include <cmath>

#include "client/endpoint.hpp"
#include "llm/call_log.hpp"
#include "llm/chat.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "jobs/job.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

using ojson = nlohmann::ordered_json;

Result<std::string> chat_vision(const CallCtx& ctx, const LlmConfig& cfg, std::string_view system,
                                std::string_view user, std::string_view image) {
    if (util::trim_ws_copy(cfg.apiKey).empty() && !is_local_endpoint(cfg.baseUrl)) return err(kNoApiKey);
    std::string model = util::trim_ws_copy(cfg.visionModel);
    // A blank vision model falls back to the chat model.
    if (model.empty()) model = util::trim_ws_copy(cfg.model);
    if (auto b = vision_blocker(cfg)) return err(*b);
    // base serves only the emptiness test, so an address made of "#" marks alone is refused;
    // endpoint_url receives the address with its marks.
    std::string base = util::trim_ws_copy(cfg.baseUrl);
    while (!base.empty() && base.back() == '#') base.pop_back();
    if (base.empty()) return err(kNoBaseUrl);
    const bool anthropic = cfg.protocol == LlmProtocol::Anthropic;
    std::string url = client::endpoint_url(cfg.baseUrl, anthropic ? "messages" : "chat/completions");

    auto start = ctx.clk().now();
    uint64_t chars = util::utf8_length(system) + util::utf8_length(user);
    ojson body;
    if (anthropic) {
        // Building this body can fail, and then the function returns before anything is sent or
        // logged.
        VORLA_TRY(ojson b, anthropic_vision_body(model, system, user, image));
        body = std::move(b);
    } else {
        double t = request_temperature(model, 0.1f);
        body["model"] = model;
        body["messages"] = ojson::array(
            {ojson{{"role", "system"}, {"content", std::string(system)}},
             ojson{{"role", "user"},
                   {"content", ojson::array({ojson{{"type", "text"}, {"text", std::string(user)}},
                                             ojson{{"type", "image_url"}, {"image_url", {{"url", std::string(image)}}}}})}}});
        body["max_tokens"] = 2048;
        // JSON has no NaN or infinity, so such a temperature is written as null.
        body["temperature"] = std::isfinite(t) ? ojson(t) : ojson(nullptr);
        body["stream"] = false;
    }
    Result<ChatReply> r = anthropic ? read_anthropic_reply(ctx, body, url, cfg.protocol, cfg.apiKey)
                                    : read_openai_reply(ctx, body, url, cfg.protocol, cfg.apiKey);
    // A cancelled call returns before log_call, so it leaves no entry there; other failures are
    // logged first.
    if (!r.ok() && store::job::is_cancelled_error(r.error())) return r.take_err();
    log_call(ctx, "vision", model, start, chars, r, {cfg.apiKey, cfg.embedApiKey});
    if (!r.ok()) return r.take_err();
    // A reply stopped by the token limit is an error although text arrived, so the caller never
    // takes half an answer as whole.
    if (util::lower_ascii(r->finish_reason) == "length") return err(truncation_text(util::utf8_length(r->content)));
    return std::move(r->content);
}

}  // namespace telka_desktop_lib::llm
