#include "store/records/setting.hpp"
#include <nlohmann/json.hpp>

#include <spdlog/spdlog.h>

#include "json/json_write.hpp"
#include "store/security/crypto.hpp"
#include "store/database/mod.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::setting {

namespace {
constexpr const char* kTarget = "telka_desktop_lib::store::setting";

// Reads one key. `opened` false answers a sealed row as absent without opening it.
Result<std::optional<std::string>> read_row(Conn& conn, std::string_view key, bool open_sealed, bool* was_sealed) {
    VORLA_TRY(Stmt st, conn.prepare("SELECT value, enc FROM setting WHERE key=?"));
    st.bind(1, key);
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<std::string>();
    if (st.is_null(0)) return std::optional<std::string>();
    VORLA_TRY(std::string value, st.text(0));
    auto enc = st.i64_opt(1);
    if (enc && *enc == 1) {
        if (was_sealed) *was_sealed = true;
        if (!open_sealed || value.empty()) return std::optional<std::string>();
        auto opened = crypto::open_field(value);
        if (!opened) {
            spdlog::warn("[{}] 设置项 {} 解密失败，按未配置处理（重新填写即可）: {}", kTarget, key, opened.error());
            return std::optional<std::string>();
        }
        return std::optional<std::string>(std::move(opened).value());
    }
    return std::optional<std::string>(std::move(value));
}

bool non_empty(const std::optional<std::string>& v) { return v && !v->empty(); }
}  // namespace

Result<std::optional<std::string>> get(Conn& conn, std::string_view key) {
    return read_row(conn, key, true, nullptr);
}

Result<SetReport> set_reporting(Conn& conn, std::string_view key, std::string_view value, bool seal) {
    SetReport report;
    std::string stored;
    if (seal && !value.empty()) {
        VORLA_TRY(crypto::Sealed sealed, crypto::seal_field_reporting(value));
        stored = std::move(sealed.text);
        report.seal_fell_back = sealed.fell_back;
    } else {
        stored = std::string(value);
    }
    auto st = conn.prepare(
        "INSERT INTO setting(key,value,enc,updated_at) VALUES(?,?,?,?) ON CONFLICT(key) DO UPDATE SET "
        "value=excluded.value, enc=excluded.enc, updated_at=excluded.updated_at");
    if (!st) return err("写设置失败: " + st.error());
    st->bind_all(key, stored, static_cast<int64_t>(seal ? 1 : 0), util::now_rfc3339());
    if (auto r = st->run(); !r) return err("写设置失败: " + r.error());
    return report;
}

Status set(Conn& conn, std::string_view key, std::string_view value, bool seal) {
    VORLA_TRY(SetReport r, set_reporting(conn, key, value, seal));
    (void)r;
    return {};
}

Result<std::optional<uint32_t>> get_u32(Conn& conn, bool enabled, std::string_view key) {
    if (!enabled) return std::optional<uint32_t>();
    VORLA_TRY(auto v, get(conn, key));
    if (!v) return std::optional<uint32_t>();
    std::string_view t = util::trim_ws(*v);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::optional<uint32_t>();
    uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::optional<uint32_t>();
        n = n * 10 + static_cast<uint64_t>(c - '0');
        if (n > 4294967295ULL) return std::optional<uint32_t>();
    }
    if (n == 0) return std::optional<uint32_t>();
    return std::optional<uint32_t>(static_cast<uint32_t>(n));
}

Result<std::string> get_opt(Conn& conn, bool enabled, std::string_view key) {
    if (!enabled) return std::string();
    VORLA_TRY(auto v, get(conn, key));
    return v.value_or(std::string());
}

VORLA_JSON_DEFINE_WRITE(LlmSettings, "LlmSettings",
                        json::req("provider", &LlmSettings::provider),
                        json::req("baseUrl", &LlmSettings::base_url),
                        json::req("model", &LlmSettings::model),
                        json::req("embedModel", &LlmSettings::embed_model),
                        json::req("visionModel", &LlmSettings::vision_model),
                        json::req("apiKeySet", &LlmSettings::api_key_set),
                        json::req("embedBaseUrl", &LlmSettings::embed_base_url),
                        json::req("embedApiKeySet", &LlmSettings::embed_api_key_set),
                        json::req("proxyMode", &LlmSettings::proxy_mode),
                        json::req("proxyUrlSet", &LlmSettings::proxy_url_set),
                        json::req("proxyUrlHint", &LlmSettings::proxy_url_hint),
                        json::req("contextWindow", &LlmSettings::context_window),
                        json::req("maxOutput", &LlmSettings::max_output),
                        json::req("contextWindowSource", &LlmSettings::context_window_source),
                        json::req("maxOutputSource", &LlmSettings::max_output_source))

Result<LlmSettings> load_llm_config(Conn& conn) {
    LlmSettings s;
    VORLA_TRY(auto proxy_url, get(conn, "llm.proxyUrl"));
    VORLA_TRY(auto model, get(conn, "llm.model"));
    VORLA_TRY(auto limits_model, get(conn, "llm.limitsModel"));
    const bool limits_belong = non_empty(limits_model) && model && *limits_model == *model;
    VORLA_TRY(s.context_window, get_u32(conn, limits_belong, "llm.contextWindow"));
    VORLA_TRY(s.max_output, get_u32(conn, limits_belong, "llm.maxOutput"));
    VORLA_TRY(auto provider, get(conn, "llm.provider"));
    VORLA_TRY(auto base_url, get(conn, "llm.baseUrl"));
    VORLA_TRY(s.context_window_source, get_opt(conn, s.context_window.has_value(), "llm.contextWindowSource"));
    VORLA_TRY(s.max_output_source, get_opt(conn, s.max_output.has_value(), "llm.maxOutputSource"));
    VORLA_TRY(auto embed_model, get(conn, "llm.embedModel"));
    VORLA_TRY(auto vision_model, get(conn, "llm.visionModel"));
    {
        VORLA_TRY(auto key, get(conn, "llm.apiKey"));
        s.api_key_set = non_empty(key);
    }
    VORLA_TRY(auto embed_base_url, get(conn, "llm.embedBaseUrl"));
    {
        VORLA_TRY(auto key, get(conn, "llm.embedApiKey"));
        s.embed_api_key_set = non_empty(key);
    }
    VORLA_TRY(auto proxy_mode, get(conn, "llm.proxyMode"));
    s.proxy_url_set = non_empty(proxy_url);
    s.proxy_url_hint = proxy_url ? proxy_url_hint(*proxy_url) : std::string();
    s.model = model.value_or("");
    s.provider = provider.value_or("");
    s.base_url = base_url.value_or("");
    s.embed_model = embed_model.value_or("");
    s.vision_model = vision_model.value_or("");
    s.embed_base_url = embed_base_url.value_or("");
    s.proxy_mode = non_empty(proxy_mode) ? *proxy_mode : std::string("system");
    return s;
}

Status save_model_limit(Conn& conn, std::string_view value_key, std::string_view source_key,
                        std::optional<uint32_t> value, std::string_view source) {
    if (value && *value > 0) {
        VORLA_CHECK(set(conn, value_key, std::to_string(*value), false));
        return set(conn, source_key, util::trim_ws(source) == "endpoint" ? "endpoint" : "user", false);
    }
    VORLA_CHECK(set(conn, value_key, "", false));
    return set(conn, source_key, "", false);
}

std::string proxy_url_hint(std::string_view url) {
    std::string_view t = util::trim_ws(url);
    if (t.empty()) return std::string();
    if (auto p = t.find("://"); p != std::string_view::npos) {
        std::string_view scheme = t.substr(0, p);
        std::string_view rest = t.substr(p + 3);
        if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
        return std::string(scheme) + "://" + std::string(rest);
    }
    if (auto at = t.rfind('@'); at != std::string_view::npos) return std::string(t.substr(at + 1));
    return std::string(t);
}

bool send_staff_names(Conn& conn) {
    auto v = get(conn, "ai.sendStaffNames");
    if (!v) return false;  // an unreadable setting is no consent
    if (!v->has_value()) return true;
    std::string_view t = util::trim_ws(**v);
    return !(t == "0" || t == "false");
}

bool front_end_may_write(std::string_view key) {
    auto starts = [&](std::string_view p) { return key.size() > p.size() && key.substr(0, p.size()) == p; };
    return starts("ui.") || starts("param.") || key == "ai.sendStaffNames";
}

Result<nlohmann::json> command_get(const AppDb& db, std::string_view key) {
    VORLA_TRY(auto guard, db.conn());
    bool sealed = false;
    VORLA_TRY(auto v, read_row(*guard, key, false, &sealed));
    if (!v || sealed) return nlohmann::json();
    return nlohmann::json(*v);
}

Result<nlohmann::json> command_set(const AppDb& db, std::string_view key, std::string_view value) {
    if (!front_end_may_write(key))
        return err(std::string(kMsgKeyNotWritable) + std::string(key) + kMsgKeyNotWritableTail);
    VORLA_TRY(auto guard, db.conn());
    VORLA_CHECK(set(*guard, key, value, false));
    return nlohmann::json();
}

}  // namespace telka_desktop_lib::store::setting
