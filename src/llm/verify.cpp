/*
 * Checks a model service and reports what is wrong with it. byok_verify picks a key, fetches the
 * model list through check_models and turns the body into findings with read_model_list; a failed
 * check travels as a CheckError inside a successful Result, while an error Result means the check
 * could not be run. The proxy setting must be stored before verifier() is called, because the
 * client is looked up by that setting. The two test commands send a real chat or embedding call,
 * and byok_diagnose only judges the saved settings and the loaded configuration.
 */
#include "llm/verify.hpp"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "json/json_read.hpp"
#include "client/endpoint.hpp"
#include "json/json_write.hpp"
#include "client/models.hpp"
#include "llm/chat.hpp"
#include "llm/embed.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "util/utf8.hpp"
#include "preset/catalog.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"

namespace telka_desktop_lib::llm::verify {

namespace json = ::telka_desktop_lib::ipc::json;

namespace {

constexpr const char* kLogTarget = "telka_desktop_lib::model_service";

// The public API hosts that often need a proxy from mainland networks.
constexpr const char* kOverseasHosts[] = {
    "api.openai.com", "api.anthropic.com", "generativelanguage.googleapis.com",
    "openrouter.ai",  "api.groq.com",      "api.x.ai",
};

// Model lists are small; a larger body is not read (it counts as empty).
constexpr std::size_t kModelListCap = std::size_t(32) << 20;

std::string official_base(LlmProtocol p) {
    return p == LlmProtocol::Anthropic ? preset::catalog::kAnthropicOfficialBase
                                       : preset::catalog::kOpenAiOfficialBase;
}

}  // namespace

// ---- CheckError ------------------------------------------------------------

CheckError CheckError::auth_failed(std::string detail) {
    // Each factory fills just the fields its kind uses and leaves the others at their defaults;
    // the JSON writer and display_text pick fields by kind in the same way, so a new kind needs a
    // case in both and in code().
    CheckError e;
    e.kind = Kind::AuthFailed;
    e.detail = std::move(detail);
    return e;
}

CheckError CheckError::not_found(std::string requested, std::optional<std::string> suggested) {
    CheckError e;
    e.kind = Kind::NotFound;
    e.requested_url = std::move(requested);
    e.suggested_url = std::move(suggested);
    return e;
}

CheckError CheckError::unreachable(bool proxy_hint) {
    CheckError e;
    e.kind = Kind::Unreachable;
    e.proxy_hint = proxy_hint;
    return e;
}

CheckError CheckError::missing_extra_field(std::string key) {
    CheckError e;
    e.kind = Kind::MissingExtraField;
    e.key = std::move(key);
    return e;
}

CheckError CheckError::malformed(std::string detail) {
    CheckError e;
    e.kind = Kind::Malformed;
    e.detail = std::move(detail);
    return e;
}

std::string CheckError::code() const {
    switch (kind) {
        case Kind::AuthFailed: return "auth_failed";
        case Kind::NotFound: return "not_found";
        case Kind::Unreachable: return "unreachable";
        case Kind::MissingExtraField: return "missing_extra_field";
        case Kind::Malformed: return "malformed";
    }
    // Reached only if kind holds a value outside the enum. The switch has no default, so a
    // compiler can warn when a new kind is not handled.
    return "malformed";
}

void vorla_json_write(json::Writer& w, const CheckError& e) {
    using Kind = CheckError::Kind;
    w.begin_object();
    w.key("code");
    w.value(e.code());
    switch (e.kind) {
        case Kind::AuthFailed:
        case Kind::Malformed:
            w.key("detail");
            w.value(e.detail);
            break;
        case Kind::NotFound:
            w.key("requested_url");
            w.value(e.requested_url);
            // The key is written even when there is no suggestion, so a not_found object always
            // has the same members.
            w.key("suggested_url");
            json::write_value(w, e.suggested_url);
            break;
        case Kind::Unreachable:
            w.key("proxy_hint");
            w.value(e.proxy_hint);
            break;
        case Kind::MissingExtraField:
            w.key("key");
            w.value(e.key);
            break;
    }
    w.end_object();
}

// The text for NotFound leaves out suggested_url; that value reaches the caller only through the
// JSON form.
std::string CheckError::display_text() const {
    switch (kind) {
        case Kind::AuthFailed: return "鉴权失败（密钥无效、已过期，或账号 / 地区无权访问）：" + detail;
        case Kind::NotFound: return "端点不存在：" + requested_url;
        case Kind::Unreachable:
            return std::string("无法连接到端点") + (proxy_hint ? "（国内访问该站点可能需要代理）" : "");
        case Kind::MissingExtraField: return "缺少该服务商要求的配置项：" + key;
        case Kind::Malformed: return "端点返回了无法解析的内容：" + detail;
    }
    return detail;
}

namespace {
void write_findings(json::Writer& w, const ModelCheckResult& r) {
    w.begin_object();
    w.key("latencyMs");
    w.value(uint64_t{r.latency_ms});
    w.key("models");
    json::write_value(w, r.models);
    w.key("dropped");
    // The count is taken from the same list that is written next, so the two cannot disagree.
    w.value(uint64_t(r.dropped_models.size()));
    w.key("droppedModels");
    json::write_value(w, r.dropped_models);
    w.key("modelInList");
    w.value(r.model_in_list);
    w.key("limits");
    json::write_value(w, r.limits);
    w.key("modelLimits");
    json::write_value(w, r.model_limits);
    w.end_object();
}
}  // namespace

// All four keys are written for success and failure alike. ok and actionable are computed from
// result and error at this point, so setting one of those two optionals is enough to keep the
// object consistent.
void vorla_json_write(json::Writer& w, const ModelCheck& c) {
    w.begin_object();
    w.key("ok");
    w.value(c.ok());
    w.key("result");
    if (c.result) write_findings(w, *c.result);
    else w.null();
    w.key("error");
    json::write_value(w, c.error);
    w.key("actionable");
    w.value(c.actionable());
    w.end_object();
}

// The quoted names are what readers of the JSON see, so a member can be renamed freely but a key
// cannot. They are camelCase, unlike the snake_case keys of CheckError.
VORLA_JSON_DEFINE_WRITE(Diagnosis, "Diagnosis",
                        json::req("chatReady", &Diagnosis::chat_ready),
                        json::req("embedReady", &Diagnosis::embed_ready),
                        json::req("embedBlocker", &Diagnosis::embed_blocker),
                        json::req("embedBaseUrl", &Diagnosis::embed_base_url),
                        json::req("visionReady", &Diagnosis::vision_ready),
                        json::req("visionBlocker", &Diagnosis::vision_blocker),
                        json::req("plaintextRisk", &Diagnosis::plaintext_risk),
                        json::req("embedPlaintextRisk", &Diagnosis::embed_plaintext_risk),
                        json::req("localEndpoint", &Diagnosis::local_endpoint),
                        json::req("proxyMode", &Diagnosis::proxy_mode),
                        json::req("proxyInvalid", &Diagnosis::proxy_invalid),
                        json::req("limits", &Diagnosis::limits))

// ---- the verification client -------------------------------------------------

Result<std::shared_ptr<HttpClient>> verifier() {
    ProxySetting setting = current_proxy_setting();
    // The slot is keyed by the proxy setting, so a client built for one proxy is not handed out
    // for another. The setting is read once and used for both the key and the client, which keeps
    // the two in step.
    auto client = verifier_client_slot().get_or_build(proxy_cache_key(setting), [&] {
        ClientOptions opts;
        opts.connect_timeout = std::chrono::seconds(10);
        return std::make_shared<HttpClient>(setting, opts);
    });
    if (!client)
        return err("模型服务验证器初始化失败: " +
                   CheckError::malformed("构造 HTTP 客户端失败: 无法创建客户端").display_text());
    return client;
}

// ---- helpers -----------------------------------------------------------------

std::string take_chars(std::string_view s, std::size_t n) { return util::take_chars(s, n); }

bool needs_proxy_hint(std::string_view address) {
    std::string a = util::lower_ascii(address);
    for (const char* h : kOverseasHosts)
        if (a.find(h) != std::string::npos) return true;
    return false;
}

std::optional<std::string> suggest_base_url(std::string_view base) {
    std::string b = util::trim_ws_copy(base);
    while (!b.empty() && b.back() == '/') b.pop_back();
    if (b.empty()) return std::nullopt;
    if (client::has_version_segment(b)) return std::nullopt;
    std::string with_slash = b + "/";
    if (with_slash.find("/v1beta/") != std::string::npos || with_slash.find("/v1/") != std::string::npos)
        return std::nullopt;
    return b + "/v1";
}

// Chooses the kind from the status alone; the body only supplies the detail. A 401 with
// {"error":{"message":" bad key "}} gives AuthFailed with "bad key", and a 500 with an empty body
// gives Malformed with "HTTP 500". A 404 drops the detail and carries the requested address and a
// suggested base instead.
CheckError classify_status_failure(long status, std::string_view body, std::string_view address,
                                   std::string_view base) {
    std::string detail;
    nlohmann::json j = json::parse_or_discarded(body);
    if (j.is_object()) {
        // The places are tried in order: error.message, error as a plain string, then a top-level
        // message. The first string found is final, so a blank error.message leads to the "HTTP
        // ..." text and not to the top-level message. pick points into j, which must outlive it.
        const nlohmann::json* pick = nullptr;
        auto e = j.find("error");
        if (e != j.end() && e->is_object()) {
            auto m = e->find("message");
            if (m != e->end() && m->is_string()) pick = &*m;
        }
        if (!pick && e != j.end() && e->is_string()) pick = &*e;
        if (!pick) {
            auto m = j.find("message");
            if (m != j.end() && m->is_string()) pick = &*m;
        }
        if (pick) {
            std::string t = util::trim_ws_copy(pick->get_ref<const std::string&>());
            // The cut counts characters, not bytes, so a long Chinese message is not split inside
            // a character.
            if (!t.empty()) detail = take_chars(t, 300);
        }
    }
    if (detail.empty()) detail = "HTTP " + std::to_string(status);
    if (status == 401 || status == 403) return CheckError::auth_failed(detail);
    if (status == 404) return CheckError::not_found(std::string(address), suggest_base_url(base));
    return CheckError::malformed(detail);
}

std::optional<CheckError> check_json_body(std::string_view body, std::string_view address, std::string_view base) {
    // Called for a 2xx answer: a body that is not JSON, such as a web page, is taken as a sign of
    // a wrong address, so the result is NotFound with a suggestion and not Malformed. An empty
    // body is not valid JSON either and ends the same way.
    if (nlohmann::json::accept(body.begin(), body.end())) return std::nullopt;
    return CheckError::not_found(std::string(address), suggest_base_url(base));
}

std::optional<CheckError> check_required_extras(std::string_view provider,
                                                const std::vector<std::pair<std::string, std::string>>& values) {
    const auto* p = preset::catalog::preset_by_id(provider);
    // A provider without a preset has no known requirements, so it passes.
    if (!p) return std::nullopt;
    for (const auto& f : p->extraFields) {
        if (!f.required) continue;
        // A field that is present but blank counts as missing. The first gap in the preset's order
        // is reported, one per call.
        bool given = std::any_of(values.begin(), values.end(), [&](const auto& kv) {
            return kv.first == f.key && !util::is_blank(kv.second);
        });
        if (!given) return CheckError::missing_extra_field(f.key);
    }
    return std::nullopt;
}

std::variant<std::string, CheckError> check_base_url(std::string_view base, std::string_view provider,
                                                     LlmProtocol protocol) {
    // A typed address wins, then the preset's own base address, then the official address of the
    // preset's protocol. If none applies, the failure names "base_url" as the missing field.
    std::string addr = util::trim_ws_copy(base);
    if (addr.empty()) {
        const auto* p = preset::catalog::preset_by_id(provider);
        if (p && p->baseUrl && !util::is_blank(*p->baseUrl)) {
            addr = *p->baseUrl;
        } else if (p) {
            std::string official = official_base(p->protocol);
            // The official address is used only if one of the preset's hosts occurs in it. Without
            // this test a provider with no address of its own would have its key sent to a
            // different service.
            for (const auto& h : p->matchHosts)
                if (!h.empty() && official.find(h) != std::string::npos) {
                    addr = official;
                    break;
                }
        }
        if (addr.empty()) return CheckError::missing_extra_field("base_url");
    }
    // The protocol argument decides this step, not the preset's protocol, so a typed address is
    // adjusted for Anthropic as well.
    if (protocol == LlmProtocol::Anthropic) return client::anthropic_base(addr);
    return addr;
}

std::variant<CheckSuccess, CheckError> check_models(const HttpClient& http, LlmProtocol protocol,
                                                    std::string_view provider, std::string_view base,
                                                    std::string_view api_key,
                                                    const std::vector<std::pair<std::string, std::string>>& extras) {
    // Both checks work without the network, so an incomplete configuration is reported before a
    // request is sent.
    if (auto e = check_required_extras(provider, extras)) return *e;
    auto b = check_base_url(base, provider, protocol);
    if (auto* e = std::get_if<CheckError>(&b)) return *e;
    // This refers to the string inside b, so b must stay unchanged until the function returns.
    const std::string& checked_base = std::get<std::string>(b);
    const std::string address = client::join_path(checked_base, "models");

    HttpRequest req;
    req.method = "GET";
    req.url = address;
    req.headers = auth_headers(protocol, api_key);
    req.content_type.clear();
    req.timeout = std::chrono::seconds(20);
    req.connect_timeout = std::chrono::seconds(10);
    req.max_body = kModelListCap;

    long status = 0;
    std::string body;
    bool body_ok = true;
    std::uint32_t latency = 0;
    const auto start = std::chrono::steady_clock::now();
    StreamHandlers h;
    h.on_head = [&](long st, const std::vector<HttpHeader>&) {
        // Latency is the time until the response head arrives, not until the list is read. It is
        // held between 0 and the 32-bit maximum before the narrowing cast, which would otherwise
        // wrap.
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        latency = ms > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                 : static_cast<std::uint32_t>(std::max<long long>(ms, 0));
        status = st;
        return true;
    };
    h.on_data = [&](std::string_view d) {
        // The size is tested before appending, so body never grows beyond the cap; a chunk that
        // would pass it marks the whole body as unread.
        if (body.size() + d.size() > kModelListCap) {
            body_ok = false;
            return false;
        }
        body.append(d);
        return true;
    };
    HttpOutcome o = http.send_streaming(req, h);
    if (auto* f = std::get_if<HttpFailure>(&o)) {
        // Without a head there is no status to judge, so this is the one path that yields
        // Unreachable. Once a head has come, the status kept by on_head is used even though the
        // transfer failed.
        if (!f->head_received) return CheckError::unreachable(needs_proxy_hint(address));
        body_ok = false;  // the head came, the body could not be read
    } else {
        status = std::get<HttpResponse>(o).status;
    }
    // A partial body must not be parsed or quoted. After clearing, a 401 reports just "HTTP 401",
    // and a 200 fails the JSON test below and becomes NotFound.
    if (!body_ok) body.clear();
    // Everything outside 200 to 299 is a failure, redirects included: a 301 without a usable
    // message becomes Malformed with "HTTP 301".
    if (status < 200 || status > 299) return classify_status_failure(status, body, address, checked_base);
    if (auto e = check_json_body(body, address, checked_base)) return *e;
    return CheckSuccess{latency, std::move(body)};
}

ModelCheckResult read_model_list(std::uint32_t latency_ms, std::string_view body, std::string_view model_in) {
    ModelCheckResult r;
    r.latency_ms = latency_ms;
    const std::string model = util::trim_ws_copy(model_in);
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const auto& raw : client::model_ids(body)) {
        std::string id = util::trim_ws_copy(raw);
        // insert reports false for an id seen before, so the first one stays and the service's
        // order is kept: "a", " a ", "b" gives "a", "b".
        if (id.empty() || !seen.insert(id).second) continue;
        ids.push_back(std::move(id));
    }
    for (const auto& id : ids) (client::is_chat_model(id) ? r.models : r.dropped_models).push_back(id);
    // If the filter rejects every id, the full list is offered and nothing counts as dropped, so
    // the user still has models to choose from.
    if (r.models.empty()) {
        r.models = ids;
        r.dropped_models.clear();
    }
    // False means that a model was chosen and a non-empty list lacks it. The test uses the
    // filtered list, so a chosen model that was moved to dropped_models also gives false.
    r.model_in_list = model.empty() || r.models.empty() ||
                      std::find(r.models.begin(), r.models.end(), model) != r.models.end();
    r.model_limits = client::model_limits_list(body);
    // limits stays empty when the chosen model has no entry; the first matching entry is used.
    for (const auto& [id, lim] : r.model_limits)
        if (id == model) {
            r.limits = lim;
            break;
        }
    return r;
}

bool saved_key_may_travel(std::string_view target_base, std::string_view saved_base) {
    std::string target = url_origin(util::trim_ws(target_base));
    if (target.empty() || target != url_origin(util::trim_ws(saved_base))) return false;
    // A key never crosses the network in clear text, except to this machine.
    if (target.starts_with("http://") && !is_local_endpoint(target_base)) return false;
    return true;
}

// ---- commands ----------------------------------------------------------------

Result<ModelCheck> byok_verify(const store::AppDb& db, std::string_view provider, std::string_view base_url,
                               std::optional<std::string_view> api_key, std::string_view model) {
    std::string key;
    {
        VORLA_TRY(auto guard, db.conn());
        VORLA_TRY(store::setting::LlmSettings saved, store::setting::load_llm_config(guard.get()));
        VORLA_TRY(std::optional<std::string> proxy_url, store::setting::get(guard.get(), "llm.proxyUrl"));
        // The saved proxy must be set here, before verifier() reads the current setting below;
        // otherwise the check could run through an earlier proxy.
        set_proxy_setting(parse_proxy_setting(saved.proxy_mode, proxy_url.value_or("")));
        // A typed key is used for the typed address as it is. The saved key is considered only
        // when none was typed, and if its origin test fails the key stays empty and the check goes
        // on without it.
        if (api_key && !util::is_blank(*api_key)) {
            key = util::trim_ws_copy(*api_key);
        } else {
            // Both sides are resolved with their provider before comparing, so an address field
            // left blank is judged by the address it stands for.
            std::string given = effective_base_url(provider, base_url);
            std::string stored = effective_base_url(saved.provider, saved.base_url);
            if (!given.empty() && saved_key_may_travel(given, stored)) {
                VORLA_TRY(std::optional<std::string> saved_key, store::setting::get(guard.get(), "llm.apiKey"));
                key = saved_key.value_or("");
            }
        }
    }  // the connection is released before any network traffic

    VORLA_TRY(std::shared_ptr<HttpClient> http, verifier());
    const LlmProtocol protocol = provider_protocol(provider, base_url);
    const std::string base = effective_base_url(provider, base_url);
    auto checked = check_models(*http, protocol, provider, base, key, {});
    ModelCheck mc;
    if (auto* e = std::get_if<CheckError>(&checked)) {
        spdlog::warn("[{}] 「获取模型」验证未通过：{}", kLogTarget, e->display_text());
        // The failure is returned as data, so ok() is false while the Result itself succeeds and
        // the caller can show the classified reason.
        mc.error = *e;
        return mc;
    }
    const auto& ok = std::get<CheckSuccess>(checked);
    mc.result = read_model_list(ok.latency_ms, ok.body, model);
    return mc;
}

Result<std::string> byok_test_connection(const CallCtx& ctx, const ConfigLoader& load) {
    VORLA_TRY(LlmConfig cfg, load());
    ChatRequest req;
    // Only the fact of an answer matters, so a small token limit is enough; at most 60 characters
    // of the reply are shown.
    req.max_tokens = 16;
    VORLA_TRY(ChatReply reply, chat(ctx.with_scene(CallScene::of("test")), cfg, {{"user", "ping，请回复 ok"}}, req));
    return "连通正常，模型回复：" + util::take_chars(util::trim_ws(reply.content), 60);
}

Result<std::string> byok_test_embedding(const CallCtx& ctx, const ConfigLoader& load) {
    VORLA_TRY(LlmConfig cfg, load());
    VORLA_TRY(auto vectors, embed(ctx.with_scene(CallScene::of("test")), cfg, {"知识库检索连通测试"}));
    // The call can succeed and still bring no usable vector. This test also makes reading
    // vectors[0] below valid, whose length is the dimension shown to the user.
    if (vectors.empty() || vectors[0].empty()) return err("嵌入服务返回空向量");
    return "嵌入正常：" + embed_address(cfg) + " 上的模型 " + util::trim_ws_copy(cfg.embedModel) + " 返回 " +
           std::to_string(vectors[0].size()) +
           " 维向量。换嵌入模型后请到「知识库」点「重建索引」，旧向量维度不同无法参与检索。";
}

bool proxy_address_invalid(std::string_view mode, std::string_view address) {
    // The address matters only in custom mode; in the other modes a leftover bad address is not
    // reported.
    if (mode != "custom") return false;
    std::string a = util::trim_ws_copy(address);
    if (a.empty()) return true;
    std::string low = util::lower_ascii(a);
    bool scheme_ok = false;
    for (const char* s : {"http://", "https://", "socks5://", "socks5h://"})
        if (low.starts_with(s)) scheme_ok = true;
    if (!scheme_ok) return true;
    return check_proxy_address(a).index() != 0;  // 0: the normalised address, 1: the refusal
}

Result<Diagnosis> byok_diagnose(const store::AppDb& db, const ConfigLoader& load) {
    store::setting::LlmSettings saved;
    std::string proxy_url;
    {
        // The connection is held only in this block, so load() does not run while this function
        // still has it.
        VORLA_TRY(auto guard, db.conn());
        VORLA_TRY(saved, store::setting::load_llm_config(guard.get()));
        VORLA_TRY(std::optional<std::string> p, store::setting::get(guard.get(), "llm.proxyUrl"));
        proxy_url = p.value_or("");
    }
    VORLA_TRY(LlmConfig cfg, load());
    // Chat needs an address, a model and a key; a blank key is accepted only when the address is a
    // local endpoint.
    const bool chat_ready = !util::is_blank(cfg.baseUrl) && !util::is_blank(cfg.model) &&
                            (!util::is_blank(cfg.apiKey) || is_local_endpoint(cfg.baseUrl));
    // A blocker text and readiness are two views of one value: no text means ready, so the flags
    // and the reasons cannot contradict each other.
    const std::optional<std::string> embed_block = embed_blocker(cfg);
    const std::optional<std::string> vision_block = vision_blocker(cfg);
    const std::string embed_base = embed_address(cfg);
    Diagnosis d;
    d.chat_ready = chat_ready;
    d.embed_ready = !embed_block.has_value();
    d.embed_blocker = embed_block.value_or("");
    d.embed_base_url = embed_base;
    d.vision_ready = !vision_block.has_value();
    d.vision_blocker = vision_block.value_or("");
    d.plaintext_risk = plaintext_risk(cfg.baseUrl);
    d.embed_plaintext_risk = plaintext_risk(embed_base);
    d.local_endpoint = is_local_endpoint(cfg.baseUrl);
    // The proxy fields come from the saved settings, while the endpoint fields above come from the
    // loaded configuration.
    d.proxy_mode = saved.proxy_mode;
    d.proxy_invalid = proxy_address_invalid(saved.proxy_mode, proxy_url);
    d.limits = cfg.limits;
    return d;
}

}  // namespace telka_desktop_lib::llm::verify
