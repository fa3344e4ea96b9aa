#include "llm/retry.hpp"
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "json/json_read.hpp"
#include "client/endpoint.hpp"
#include "llm/log.hpp"
#include "jobs/job.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

using ojson = nlohmann::ordered_json;

namespace {

std::string secs(std::chrono::milliseconds d) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", static_cast<double>(d.count()) / 1000.0);
    return b;
}

std::chrono::milliseconds backoff(int n) { return std::chrono::milliseconds(800LL << (n - 1)); }

bool retryable_status(long s) { return s == 429 || (s >= 500 && s <= 599); }

std::string quoted_list(const std::vector<std::string>& ks) {
    std::string s = "[";
    for (size_t i = 0; i < ks.size(); ++i) {
        if (i) s += ", ";
        s += "\"" + ks[i] + "\"";
    }
    return s + "]";
}

HttpRequest make_request(const CallCtx& ctx, const std::string& url, const ojson& body, LlmProtocol protocol,
                         std::string_view key, std::chrono::milliseconds timeout, size_t max_body) {
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.headers = auth_headers(protocol, key);
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    r.timeout = timeout;
    r.max_body = max_body;
    r.cancel = ctx.cancel;
    return r;
}

}  // namespace

std::vector<HttpHeader> auth_headers(LlmProtocol protocol, std::string_view api_key) {
    std::string k = util::trim_ws_copy(api_key);
    std::vector<HttpHeader> h;
    if (protocol == LlmProtocol::Anthropic) {
        h.push_back({"anthropic-version", "2023-06-01"});
        if (!k.empty()) h.push_back({"x-api-key", k});
    } else if (!k.empty()) {
        h.push_back({"Authorization", "Bearer " + k});
    }
    return h;
}

std::optional<uint64_t> retry_after_seconds(const std::optional<std::string>& header) {
    if (!header) return std::nullopt;
    for (char c : *header) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(u == '\t' || (u >= 0x20 && u <= 0x7E))) return std::nullopt;
    }
    std::string t = util::trim_ws_copy(*header);
    if (t.empty()) return std::nullopt;
    bool dot = false, digit = false;
    for (char c : t) {
        if (c == '.') {
            if (dot) return std::nullopt;
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    if (v > 1e12) v = 1e12;
    return static_cast<uint64_t>(std::ceil(v));
}

Result<RawReply> send_with_retry(const CallCtx& ctx, const std::string& url, const ojson& body, LlmProtocol protocol,
                                 std::string_view api_key, const SendOptions& opt) {
    const std::vector<std::string> keys{std::string(api_key)};
    const std::string label = opt.label;
    for (int n = 1;; ++n) {
        if (ctx.cancelled()) return err(store::job::kCancelledMarker);
        auto client = http_client();
        HttpOutcome o = client->send(make_request(ctx, url, body, protocol, api_key, opt.timeout, opt.max_body));
        if (auto* f = std::get_if<HttpFailure>(&o)) {
            if (f->cancelled) return err(store::job::kCancelledMarker);
            std::string desc = redact_secrets(f->description, keys);
            if (f->head_received) return err(broken_reply_text(desc));
            // A time-out after the whole request went out is not sent again:
            // the service may already have run (and billed) it.
            if (n >= 3 || (f->timed_out && f->request_sent)) return err(transport_failure_text(label, desc));
            auto wait = backoff(n);
            warn("请求" + label + "失败（第 " + std::to_string(n) + " 次：" + desc + "），" + secs(wait) + "s 后重试");
            if (!ctx.clk().sleep_for(wait, ctx.cancel)) return err(store::job::kCancelledMarker);
            continue;
        }
        auto& r = std::get<HttpResponse>(o);
        if (retryable_status(r.status) && n <= 2) {
            auto ra = retry_after_seconds(r.header("Retry-After"));
            std::chrono::milliseconds wait =
                ra ? std::chrono::milliseconds(std::min<uint64_t>(*ra, 20) * 1000) : backoff(n);
            warn(label + "返回 " + std::to_string(r.status) + "（第 " + std::to_string(n) + " 次），" + secs(wait) +
                 "s 后重试");
            if (!ctx.clk().sleep_for(wait, ctx.cancel)) return err(store::job::kCancelledMarker);
            continue;
        }
        return RawReply{r.status, std::move(r.body), r.header("Location").value_or("")};
    }
}

StreamOutcome send_stream_with_retry(const CallCtx& ctx, const std::string& url, ojson& body, LlmProtocol protocol,
                                     std::string_view api_key, const StreamHandlers& handlers) {
    const std::vector<std::string> keys{std::string(api_key)};
    const std::string label = kChatLabel;
    StreamOutcome out;
    for (int n = 1;; ++n) {
        if (ctx.cancelled()) {
            out.kind = StreamOutcome::Kind::Error;
            out.text = store::job::kCancelledMarker;
            return out;
        }
        bool pass_through = false;
        std::string err_body;
        StreamHandlers wrap;
        wrap.on_head = [&](long status, const std::vector<HttpHeader>& hs) {
            pass_through = status >= 200 && status <= 299;
            if (pass_through && handlers.on_head) return handlers.on_head(status, hs);
            return true;
        };
        wrap.on_data = [&](std::string_view d) {
            if (pass_through) return handlers.on_data ? handlers.on_data(d) : true;
            if (err_body.size() + d.size() > kChatBodyCap) return false;  // an error body has no use past the cap
            err_body.append(d);
            return true;
        };
        auto client = http_client();
        HttpRequest req = make_request(ctx, url, body, protocol, api_key, std::chrono::seconds(600), kChatBodyCap);
        req.headers.push_back({"Accept", "text/event-stream"});
        HttpOutcome o = client->send_streaming(req, wrap);
        if (auto* f = std::get_if<HttpFailure>(&o)) {
            if (f->cancelled) {
                out.kind = StreamOutcome::Kind::Error;
                out.text = store::job::kCancelledMarker;
                return out;
            }
            if (f->head_received && pass_through) {
                out.kind = StreamOutcome::Kind::Broken;
                out.failure = *f;
                out.failure.description = redact_secrets(f->description, keys);
                out.text = broken_reply_text(out.failure.description);
                return out;
            }
            if (!f->head_received) {
                std::string desc = redact_secrets(f->description, keys);
                if (n >= 3 || (f->timed_out && f->request_sent)) {
                    out.kind = StreamOutcome::Kind::Error;
                    out.text = transport_failure_text(label, desc);
                    return out;
                }
                auto wait = backoff(n);
                warn("请求" + label + "失败（第 " + std::to_string(n) + " 次：" + desc + "），" + secs(wait) +
                     "s 后重试");
                if (!ctx.clk().sleep_for(wait, ctx.cancel)) {
                    out.kind = StreamOutcome::Kind::Error;
                    out.text = store::job::kCancelledMarker;
                    return out;
                }
                continue;
            }
            // An error response whose body could not be read whole: empty body.
            err_body.clear();
        }
        long status = 0;
        std::optional<std::string> retry_after;
        std::string location;
        if (auto* r = std::get_if<HttpResponse>(&o)) {
            status = r->status;
            retry_after = r->header("Retry-After");
            location = r->header("Location").value_or("");
        }
        if (status == 0) {
            // Head arrived but the transfer failed before we learned more.
            out.kind = StreamOutcome::Kind::Error;
            out.text = transport_failure_text(label, redact_secrets(std::get<HttpFailure>(o).description, keys));
            return out;
        }
        if (status >= 200 && status <= 299) {
            out.kind = StreamOutcome::Kind::Completed;
            out.status = status;
            return out;
        }
        if (retryable_status(status) && n <= 2) {
            auto ra = retry_after_seconds(retry_after);
            std::chrono::milliseconds wait =
                ra ? std::chrono::milliseconds(std::min<uint64_t>(*ra, 20) * 1000) : backoff(n);
            warn(label + "返回 " + std::to_string(status) + "（第 " + std::to_string(n) + " 次），" + secs(wait) +
                 "s 后重试");
            if (!ctx.clk().sleep_for(wait, ctx.cancel)) {
                out.kind = StreamOutcome::Kind::Error;
                out.text = store::job::kCancelledMarker;
                return out;
            }
            continue;
        }
        if (n < 3 && drop_rejected_sampling(body, status, err_body)) continue;
        out.kind = StreamOutcome::Kind::HttpError;
        out.status = status;
        out.body = err_body;
        out.text = status_error_text(label, status, err_body, keys, location);
        return out;
    }
}

namespace {
std::string status_error_text_raw(std::string_view label, long status, std::string_view raw_body,
                                  std::string_view location);
}  // namespace

std::string status_error_text(std::string_view label, long status, std::string_view body,
                              const std::vector<std::string>& keys, std::string_view location) {
    return redact_secrets(status_error_text_raw(label, status, body, location), keys);
}

namespace {

// Where a redirect points, in a form fit for a message: an http(s) address as
// scheme, host, port and path, or a path on the same service; user
// information, query and fragment (which may carry tokens) are dropped, and a
// place with blanks, control or non-ASCII characters, another scheme or more
// than 200 characters is not shown at all.
std::string shown_location(std::string_view loc) {
    loc = util::trim_ascii_ws(loc);
    if (loc.empty() || loc.size() > 2000) return {};
    for (char c : loc) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F) return {};
    }
    std::string_view rest = loc.substr(0, loc.find_first_of("?#"));
    std::string out;
    if (rest.substr(0, 1) == "/" && rest.substr(0, 2) != "//") {
        out = std::string(rest);
    } else {
        auto p = rest.find("://");
        if (p == std::string_view::npos) return {};
        std::string scheme = util::lower_ascii(rest.substr(0, p));
        if (scheme != "http" && scheme != "https") return {};
        std::string_view after = rest.substr(p + 3);
        const size_t slash = after.find('/');
        std::string_view authority = after.substr(0, slash);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (authority.empty()) return {};
        out = scheme + "://" + std::string(authority) +
              (slash == std::string_view::npos ? std::string() : std::string(after.substr(slash)));
    }
    if (out.size() > 200) return {};
    return out;
}

// A 3xx: the client follows no redirect (the key and the request would go to
// the other place), so the reason is nearly always the address in the settings.
std::string redirect_text(const std::string& lab, const std::string& st, std::string_view location) {
    const std::string where = shown_location(location);
    std::string s = lab + "返回 " + st + "：服务要求把请求转到";
    s += where.empty() ? std::string(location.empty() ? "别的地址（未给出新地址）" : "别的地址")
                       : "「" + where + "」";
    return s + "，本程序不跟随重定向（以免把密钥和请求内容带到别处）。多半是接口地址（Base URL）不对，例如 http "
               "应为 https、少了或多了 /v1、服务已换域名，请在「系统设置 · AI 模型」核对地址后点「获取」检查";
}

std::string status_error_text_raw(std::string_view label, long status, std::string_view raw_body,
                                  std::string_view location) {
    const std::string decoded = util::outside_text(raw_body);
    std::string_view body = decoded;
    std::string detail;
    bool found = false;
    {
        auto j = ipc::json::parse_or_discarded(body);
        if (j.is_object()) {
            auto e = j.find("error");
            if (e != j.end() && e->is_object()) {
                auto m = e->find("message");
                if (m != e->end() && m->is_string()) {
                    detail = m->get<std::string>();
                    found = true;
                }
            }
        }
    }
    if (!found) detail = util::take_chars(body, 300);
    std::string lab(label);
    std::string st = std::to_string(status);
    if (status >= 300 && status <= 399) return redirect_text(lab, st, location);
    if (status == 401 || status == 402 || status == 403) {
        const char* text = status == 402 ? "账户余额不足，请到服务商控制台充值，或换一把有余额的密钥"
                                         : "密钥不被服务商接受，请在「系统设置 · AI 模型」检查 API Key";
        return std::string("模型账户不可用：") + text + "（" + lab + "返回 " + st + "：" + detail + "）";
    }
    if (status == 404 || status == 405) {
        std::string ex = util::take_chars(detail, 120);
        std::string clean;
        size_t i = 0;
        // Control characters (C0, DEL and C1) become blanks.
        while (i < ex.size()) {
            unsigned char c = static_cast<unsigned char>(ex[i]);
            if (c < 0x20 || c == 0x7F) {
                clean += ' ';
                ++i;
            } else if (c == 0xC2 && i + 1 < ex.size() && static_cast<unsigned char>(ex[i + 1]) >= 0x80 &&
                       static_cast<unsigned char>(ex[i + 1]) <= 0x9F) {
                clean += ' ';
                i += 2;
            } else {
                clean += ex[i++];
            }
        }
        return lab + "返回 " + st + "：接口地址（Base URL）的路径可能不对，请在「系统设置 · AI 模型」点「获取」检查。响应开头：" +
               clean;
    }
    std::string s = lab + "返回 " + st + "：" + detail;
    if (client::is_context_overflow(status, body)) return "输入超出模型上下文窗口（" + s + "）";
    return s;
}

}  // namespace

namespace {
constexpr std::string_view kBrokenReply = "读取响应失败: ";
}  // namespace

std::string transport_failure_text(std::string_view label, std::string_view cause) {
    return "请求" + std::string(label) + "失败: " + std::string(cause);
}

std::string broken_reply_text(std::string_view cause) { return std::string(kBrokenReply) + std::string(cause); }

bool is_transport_failure(std::string_view error_text) {
    error_text = util::trim_ws(error_text);
    if (error_text.starts_with(kBrokenReply)) return true;
    // "请求{label}失败: ", whatever the label.
    if (!error_text.starts_with("请求")) return false;
    auto colon = error_text.find("失败: ");
    return colon != std::string_view::npos && colon <= 40;
}

bool mentions_response_format(std::string_view error_text) {
    std::string l = util::lower_ascii(error_text);
    return l.find("response_format") != std::string::npos || l.find("response format") != std::string::npos;
}

bool drop_rejected_sampling(ojson& body, long status, std::string_view resp_body) {
    if (!client::rejects_sampling_params(status, resp_body)) return false;
    if (!body.is_object()) return false;
    std::vector<std::string> removed;
    for (const char* k : {"temperature", "top_p", "presence_penalty", "frequency_penalty"}) {
        if (body.contains(k)) {
            body.erase(k);
            removed.push_back(k);
        }
    }
    if (removed.empty()) return false;
    std::string model = body.contains("model") && body["model"].is_string() ? body["model"].get<std::string>() : "";
    warn("模型 " + model + " 不接受采样参数 " + quoted_list(removed) + "，去掉后重发一次：返回 " +
         std::to_string(status) + "：" + redact_secrets(util::take_chars(util::outside_text(resp_body), 200)));
    return true;
}

std::string truncation_text(uint64_t n) {
    std::string head = "模型输出被截断(finish_reason=length)";
    if (n <= 49)
        return head + "：几乎没写出正文（约 " + std::to_string(n) +
               " 字）就顶到了输出上限，多半是模型的「思考 / 推理」过程占满了输出额度。请在「系统设置 · AI "
               "模型」换用非思考（非推理）模型，或在服务商控制台关闭该模型的深度思考后重试。";
    return head + "：本次只写出约 " + std::to_string(n) +
           " 字就顶到了输出上限，后半部分内容会缺失。请缩小单次生成范围（如逐章生成），或在「系统设置 · AI "
           "模型」换用输出上限更大的模型。";
}

}  // namespace telka_desktop_lib::llm
