#include "llm/chat.hpp"
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

#include "json/json_read.hpp"
#include "client/endpoint.hpp"
#include "llm/call_log.hpp"
#include "llm/catalogue.hpp"
#include "llm/log.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "jobs/job.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

using ojson = nlohmann::ordered_json;
using nlohmann::json;

namespace {


std::string strip_hashes(std::string s) {
    while (!s.empty() && s.back() == '#') s.pop_back();
    return s;
}

ojson temperature_json(double t) { return std::isfinite(t) ? ojson(t) : ojson(nullptr); }

uint32_t u32_of(const json& o, const char* k) {
    if (!o.is_object()) return 0;
    auto it = o.find(k);
    if (it == o.end()) return 0;
    if (it->is_number_unsigned()) return static_cast<uint32_t>(it->get<uint64_t>());
    if (it->is_number_integer()) {
        int64_t v = it->get<int64_t>();
        return v < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(v));
    }
    return 0;
}

Result<json> parse_reply(const std::string& body) {
    auto j = ipc::json::parse_document(body);
    if (!j.ok()) return err("解析响应失败: " + util::outside_text(j.error()));
    return j;
}

}  // namespace

uint64_t message_chars(const std::vector<ChatMessage>& messages) {
    uint64_t n = 0;
    for (const auto& m : messages) n += util::utf8_length(m.content);
    return n;
}

Result<std::string> chosen_model(const LlmConfig& cfg, const ChatRequest& req) {
    if (req.model && !util::trim_ws_copy(*req.model).empty()) return *req.model;
    if (cfg.model.empty() || util::trim_ws_copy(cfg.model).empty()) return err(kNoModel);
    return cfg.model;
}

double request_temperature(std::string_view model, float t) {
    std::string m = util::lower_ascii(util::trim_ws_copy(model));
    if (auto p = m.rfind('/'); p != std::string::npos) m = m.substr(p + 1);
    for (const char* fam : {"kimi-k3", "kimi-k2.5", "kimi-k2.6"})
        if (m.rfind(fam, 0) == 0) return 1.0;
    if (!std::isfinite(t)) return static_cast<double>(t);
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, t);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

std::chrono::milliseconds request_timeout(const ojson& body) {
    if (body.is_object()) {
        auto it = body.find("max_tokens");
        if (it != body.end() && (it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0))) {
            uint64_t n = it->get<uint64_t>();
            if (n >= 8000) {
                uint64_t s = std::min<uint64_t>(n / 8000 * 180 + (n % 8000) * 180 / 8000, 600);
                return std::chrono::seconds(s);
            }
        }
    }
    return std::chrono::seconds(180);
}

ojson openai_body(const std::string& model, const std::vector<ChatMessage>& messages, const ChatRequest& req,
                  bool stream) {
    ojson msgs = ojson::array();
    for (const auto& m : messages) msgs.push_back(ojson{{"role", m.role}, {"content", m.content}});
    ojson b;
    b["model"] = model;
    b["messages"] = std::move(msgs);
    b["temperature"] = temperature_json(request_temperature(model, req.temperature.value_or(0.7f)));
    b["max_tokens"] = req.max_tokens.value_or(2048);
    b["stream"] = stream;
    if (req.json_mode && supports_json_mode(model)) b["response_format"] = ojson{{"type", "json_object"}};
    return b;
}

ojson anthropic_body(const std::string& model, const std::vector<ChatMessage>& messages, const ChatRequest& req,
                     bool stream) {
    std::vector<std::string> system;
    ojson msgs = ojson::array();
    for (const auto& m : messages) {
        if (util::iequals_ascii(m.role, "system")) {
            system.push_back(m.content);
            continue;
        }
        msgs.push_back(ojson{{"role", util::iequals_ascii(m.role, "assistant") ? "assistant" : "user"}, {"content", m.content}});
    }
    if (!msgs.empty() && msgs[0]["role"] == "assistant")
        msgs.insert(msgs.begin(), ojson{{"role", "user"}, {"content", "请继续。"}});
    ojson b;
    b["model"] = model;
    b["max_tokens"] = req.max_tokens.value_or(2048);
    b["messages"] = std::move(msgs);
    b["stream"] = stream;
    std::string sys;
    for (size_t i = 0; i < system.size(); ++i) {
        if (i) sys += "\n\n";
        sys += system[i];
    }
    if (!util::trim_ws_copy(sys).empty()) b["system"] = sys;
    return b;
}

Result<ojson> anthropic_vision_body(const std::string& model, std::string_view system, std::string_view prompt,
                                    std::string_view image) {
    std::string ref = util::trim_ws_copy(image);
    ojson block;
    if (ref.rfind("data:", 0) == 0) {
        std::string rest = ref.substr(5);
        auto comma = rest.find(',');
        if (comma == std::string::npos) return err("图片 data URI 缺少逗号分隔的载荷部分");
        std::string header = rest.substr(0, comma);
        std::string payload = rest.substr(comma + 1);
        std::string media = util::trim_ws_copy(header.substr(0, header.find(';')));
        if (payload.empty() || media.empty()) return err("图片 data URI 缺少 MIME 类型或 base64 载荷");
        if (util::lower_ascii(header).find("base64") == std::string::npos)
            return err("Anthropic 只接受 base64 编码的图片，当前是：" + header);
        block = ojson{{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", media}, {"data", payload}}}};
    } else if (ref.rfind("http://", 0) == 0 || ref.rfind("https://", 0) == 0) {
        block = ojson{{"type", "image"}, {"source", {{"type", "url"}, {"url", ref}}}};
    } else {
        return err("图片既不是 data URI 也不是 http(s) 地址，无法发给 Anthropic");
    }
    ojson b;
    b["model"] = model;
    b["max_tokens"] = 2048;
    b["messages"] = ojson::array(
        {ojson{{"role", "user"}, {"content", ojson::array({block, ojson{{"type", "text"}, {"text", prompt}}})}}});
    b["stream"] = false;
    if (!util::trim_ws_copy(system).empty()) b["system"] = std::string(system);
    return b;
}

TokenUsage openai_usage(const json& reply) {
    TokenUsage u;
    if (!reply.is_object()) return u;
    auto it = reply.find("usage");
    if (it == reply.end() || !it->is_object()) return u;
    u.prompt_tokens = u32_of(*it, "prompt_tokens");
    u.completion_tokens = u32_of(*it, "completion_tokens");
    uint32_t t = u32_of(*it, "total_tokens");
    u.total_tokens = t > 0 ? t : u.prompt_tokens + u.completion_tokens;
    return u;
}

std::string map_stop_reason(std::string_view r) {
    if (r == "end_turn" || r == "stop_sequence") return "stop";
    if (r == "max_tokens") return "length";
    if (r == "tool_use") return "tool_calls";
    return std::string(r);
}

Result<ChatReply> read_openai_reply(const CallCtx& ctx, ojson body, const std::string& url, LlmProtocol protocol,
                                    std::string_view key) {
    SendOptions opt;
    opt.timeout = request_timeout(body);
    VORLA_TRY(RawReply raw, send_with_retry(ctx, url, body, protocol, key, opt));
    if (raw.status < 200 || raw.status > 299) {
        if (drop_rejected_sampling(body, raw.status, raw.body)) {
            opt.timeout = request_timeout(body);
            VORLA_TRY(RawReply again, send_with_retry(ctx, url, body, protocol, key, opt));
            raw = std::move(again);
        }
        if (raw.status < 200 || raw.status > 299) return err(status_error_text(kChatLabel, raw.status, raw.body, {std::string(key)}, raw.location));
    }
    VORLA_TRY(json j, parse_reply(raw.body));
    const json* content = nullptr;
    const json* choice = nullptr;
    if (j.is_object() && j.contains("choices") && j["choices"].is_array() && !j["choices"].empty()) {
        choice = &j["choices"][0];
        if (choice->is_object() && choice->contains("message") && (*choice)["message"].is_object()) {
            const json& msg = (*choice)["message"];
            if (msg.contains("content") && msg["content"].is_string()) content = &msg["content"];
        }
    }
    if (!content) return err("模型响应缺少 choices[0].message.content");
    ChatReply r;
    r.content = content->get<std::string>();
    if (choice->contains("finish_reason") && (*choice)["finish_reason"].is_string())
        r.finish_reason = (*choice)["finish_reason"].get<std::string>();
    r.usage = openai_usage(j);
    return r;
}

Result<ChatReply> read_anthropic_reply(const CallCtx& ctx, const ojson& body, const std::string& url,
                                       LlmProtocol protocol, std::string_view key) {
    SendOptions opt;
    opt.timeout = request_timeout(body);
    VORLA_TRY(RawReply raw, send_with_retry(ctx, url, body, protocol, key, opt));
    if (raw.status < 200 || raw.status > 299) return err(status_error_text(kChatLabel, raw.status, raw.body, {std::string(key)}, raw.location));
    VORLA_TRY(json j, parse_reply(raw.body));
    std::string stop;
    if (j.is_object() && j.contains("stop_reason") && j["stop_reason"].is_string())
        stop = j["stop_reason"].get<std::string>();
    std::string text;
    if (j.is_object() && j.contains("content") && j["content"].is_array()) {
        for (const auto& b : j["content"]) {
            if (!b.is_object()) continue;
            if (b.value("type", json()) != "text") continue;
            auto t = b.find("text");
            if (t != b.end() && t->is_string()) text += t->get<std::string>();
        }
    }
    if (text.empty()) {
        if (stop == "refusal") return err("模型拒绝了本次请求（stop_reason=refusal）：请调整提示词内容后重试");
        if (stop == "max_tokens") return err(truncation_text(0));
        return err("模型响应的 content 里没有任何 text 块（stop_reason=" + stop + "）");
    }
    ChatReply r;
    r.content = std::move(text);
    r.finish_reason = map_stop_reason(stop);
    if (j.contains("usage") && j["usage"].is_object()) {
        r.usage.prompt_tokens = u32_of(j["usage"], "input_tokens");
        r.usage.completion_tokens = u32_of(j["usage"], "output_tokens");
    }
    uint64_t sum = uint64_t(r.usage.prompt_tokens) + r.usage.completion_tokens;
    r.usage.total_tokens = static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
    return r;
}

Result<ChatReply> chat(const CallCtx& ctx, const LlmConfig& cfg, const std::vector<ChatMessage>& messages,
                       const ChatRequest& req) {
    if (util::trim_ws_copy(cfg.apiKey).empty() && !is_local_endpoint(cfg.baseUrl)) return err(kNoApiKey);
    VORLA_TRY(std::string model, chosen_model(cfg, req));
    if (strip_hashes(util::trim_ws_copy(cfg.baseUrl)).empty()) return err(kNoBaseUrl);
    const bool anthropic = cfg.protocol == LlmProtocol::Anthropic;
    std::string url = client::endpoint_url(cfg.baseUrl, anthropic ? "messages" : "chat/completions");
    if (url.empty()) return err(kNoBaseUrl);

    auto start = ctx.clk().now();
    uint64_t chars = message_chars(messages);
    ojson body = anthropic ? anthropic_body(model, messages, req, false) : openai_body(model, messages, req, false);
    std::vector<std::string> extras = apply_preset_extras(body, cfg, model);
    const std::vector<std::string> secrets{cfg.apiKey, cfg.embedApiKey};

    auto send = [&](const ojson& b) {
        return anthropic ? read_anthropic_reply(ctx, b, url, cfg.protocol, cfg.apiKey)
                         : read_openai_reply(ctx, b, url, cfg.protocol, cfg.apiKey);
    };
    auto cancelled = [](const Result<ChatReply>& r) {
        return !r.ok() && store::job::is_cancelled_error(r.error());
    };

    Result<ChatReply> r = send(body);
    if (!anthropic && !r.ok() && !cancelled(r) && body.contains("response_format") &&
        mentions_response_format(r.error())) {
        warn("服务端不支持 response_format，去掉后重试一次：" + redact_secrets(r.error(), secrets));
        body.erase("response_format");
        r = send(body);
    }
    if (!r.ok() && !cancelled(r) && !extras.empty()) {
        const std::string& e = r.error();
        bool bad_request = e.find("返回 400") != std::string::npos || e.find("返回 422") != std::string::npos;
        if (bad_request && e.find("输入超出模型上下文窗口") == std::string::npos) {
            std::string names = "[";
            for (size_t i = 0; i < extras.size(); ++i) names += (i ? ", \"" : "\"") + extras[i] + "\"";
            names += "]";
            warn("服务端拒收关思考字段 " + names + "，去掉后重发一次：" + redact_secrets(e, secrets));
            for (const auto& k : extras) body.erase(k);
            r = send(body);
            if (r.ok()) remember_rejected_extras(cfg, model);
        }
    }
    if (cancelled(r)) return r;
    log_call(ctx, "chat", model, start, chars, r, secrets);
    return r;
}

Result<ChatReply> chat_untruncated(const CallCtx& ctx, const LlmConfig& cfg, const std::vector<ChatMessage>& messages,
                                   const ChatRequest& req) {
    VORLA_TRY(ChatReply r, chat(ctx, cfg, messages, req));
    if (util::iequals_ascii(r.finish_reason, "length")) return err(truncation_text(util::utf8_length(r.content)));
    return r;
}

}  // namespace telka_desktop_lib::llm
