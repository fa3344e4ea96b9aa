/*
 * Turns the stored model settings into the configuration of a call, and saves a new set of
 * settings over the old one. Both directions share one rule: a saved key is tied to the origin of
 * the address it was entered for. Loading withholds a key whose origin no longer matches, and
 * saving erases such a key unless a new one was typed. Loading also sets the process-wide proxy,
 * so it is more than a read.
 */
#include "commands/llm_config.hpp"

#include "llm/http.hpp"
#include "store/security/crypto.hpp"
#include "store/records/setting.hpp"
#include "store/database/sqlite.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace setting = store::setting;

namespace {

// The address embeddings really go to: the separate one if it holds more than white space, else
// the chat address. Loading and saving must both use this function, or the origins they compare
// would differ.
std::string embed_address_of(std::string_view embed_base, std::string_view effective_base) {
    std::string a = util::trim_ws_copy(embed_base);
    return a.empty() ? util::trim_ws_copy(effective_base) : a;
}

// A setting that was never stored reads as an empty text, so callers need not tell the two apart;
// a failed read is still an error.
Result<std::string> get_text(store::Conn& c, std::string_view key) {
    VORLA_TRY(auto v, setting::get(c, key));
    return v.value_or("");
}

}  // namespace

Result<llm::LlmConfig> load_llm_config(const store::AppDb& db) {
    VORLA_TRY(auto guard, db.conn());
    store::Conn& c = guard.get();
    VORLA_TRY(setting::LlmSettings s, setting::load_llm_config(c));
    VORLA_TRY(std::string api_key, get_text(c, "llm.apiKey"));
    VORLA_TRY(std::string embed_key, get_text(c, "llm.embedApiKey"));
    VORLA_TRY(std::string proxy_url, get_text(c, "llm.proxyUrl"));
    VORLA_TRY(std::string key_origin, get_text(c, kApiKeyOrigin));
    VORLA_TRY(std::string embed_key_origin, get_text(c, kEmbedApiKeyOrigin));

    // The reads that can fail stand above this line, so a failed load leaves the current proxy as
    // it was.
    llm::set_proxy_setting(llm::parse_proxy_setting(s.proxy_mode, proxy_url));

    llm::LlmConfig cfg;
    cfg.protocol = llm::provider_protocol(s.provider, s.base_url);
    // Must be set before the key checks below, which compare against this resolved address and not
    // against the text the user stored.
    cfg.baseUrl = llm::effective_base_url(s.provider, s.base_url);
    cfg.model = s.model;
    cfg.embedModel = s.embed_model;
    cfg.visionModel = s.vision_model;
    cfg.embedBaseUrl = s.embed_base_url;
    // A key goes only to the origin it was saved for.
    cfg.apiKey = (key_origin.empty() || key_origin == llm::url_origin(cfg.baseUrl)) ? api_key : "";
    // The embedding key is checked against the embedding address, which may be the chat address.
    // An empty origin counts as a match, for keys saved before origins were kept.
    cfg.embedApiKey =
        (embed_key_origin.empty() || embed_key_origin == llm::url_origin(embed_address_of(cfg.embedBaseUrl, cfg.baseUrl)))
            ? embed_key
            : "";
    // The stored limits go in together with their sources, and resolve_limits settles the final
    // values for this address, protocol and model.
    llm::StoredLimits stored;
    stored.contextWindow = s.context_window;
    stored.maxOutput = s.max_output;
    stored.contextWindowSource = s.context_window_source;
    stored.maxOutputSource = s.max_output_source;
    cfg.limits = llm::resolve_limits(stored, cfg.baseUrl, cfg.protocol, cfg.model);
    return cfg;
}

Result<setting::LlmSettings> byok_get_config(const store::AppDb& db) {
    VORLA_TRY(auto guard, db.conn());
    return setting::load_llm_config(guard.get());
}

Result<std::optional<std::string>> byok_set_config(const store::AppDb& db, const LlmConfigInput& in) {
    VORLA_TRY(auto guard, db.conn());
    store::Conn& c = guard.get();

    // What the stored keys are bound to before this save (older saves kept no
    // origin: the address they were saved with stands in for it).
    VORLA_TRY(setting::LlmSettings old, setting::load_llm_config(c));
    VORLA_TRY(std::string old_key_origin, get_text(c, kApiKeyOrigin));
    VORLA_TRY(std::string old_embed_origin, get_text(c, kEmbedApiKeyOrigin));
    // The old addresses are resolved the same way as the new ones below, so that a mere change of
    // spelling in the settings is not judged by raw text but by origin.
    std::string old_base = llm::effective_base_url(old.provider, old.base_url);
    if (old_key_origin.empty()) old_key_origin = llm::url_origin(old_base);
    if (old_embed_origin.empty()) old_embed_origin = llm::url_origin(embed_address_of(old.embed_base_url, old_base));

    const std::string provider = util::trim_ws_copy(in.provider);
    const std::string base = util::trim_ws_copy(in.baseUrl);
    const std::string model = util::trim_ws_copy(in.model);
    const std::string embed_base = util::trim_ws_copy(in.embedBaseUrl);
    const std::string new_base = llm::effective_base_url(provider, base);
    const std::string new_origin = llm::url_origin(new_base);
    const std::string new_embed_origin = llm::url_origin(embed_address_of(embed_base, new_base));
    const std::string mode = util::trim_ws_copy(in.proxyMode);
    // Anything but "off" or "custom", including an empty text, is stored as "system".
    const std::string proxy_mode = mode == "off" ? "off" : mode == "custom" ? "custom" : "system";
    // Missing and blank secrets both end up empty here, which the branches below read as "not
    // typed".
    const std::string api_key = in.apiKey ? util::trim_ws_copy(*in.apiKey) : "";
    const std::string embed_key = in.embedApiKey ? util::trim_ws_copy(*in.embedApiKey) : "";
    const std::string proxy_url = in.proxyUrl ? util::trim_ws_copy(*in.proxyUrl) : "";

    bool fell_back = false;
    // Writes one setting and remembers whether sealing fell back. The flag is only ever raised, so
    // a later write that seals normally does not hide an earlier fallback.
    auto put = [&](std::string_view key, std::string_view value, bool seal) -> Status {
        VORLA_TRY(setting::SetReport r, setting::set_reporting(c, key, value, seal));
        fell_back = fell_back || r.seal_fell_back;
        return {};
    };

    // BEGIN IMMEDIATE takes the write lock at once, so a busy database shows up here and not
    // halfway through the writes. Each early return below leaves before the commit.
    VORLA_TRY(store::Tx tx, store::Tx::begin(c, "BEGIN IMMEDIATE"));
    VORLA_CHECK(put("llm.provider", provider, false));
    VORLA_CHECK(put("llm.baseUrl", base, false));
    VORLA_CHECK(put("llm.model", model, false));
    VORLA_CHECK(put("llm.embedModel", util::trim_ws_copy(in.embedModel), false));
    VORLA_CHECK(put("llm.visionModel", util::trim_ws_copy(in.visionModel), false));
    VORLA_CHECK(put("llm.embedBaseUrl", embed_base, false));
    // A typed key is written along with its new origin in the same transaction, so key and origin
    // cannot drift apart.
    if (!api_key.empty()) {
        VORLA_CHECK(put("llm.apiKey", api_key, true));
        VORLA_CHECK(put(kApiKeyOrigin, new_origin, false));
    } else if (old.api_key_set && old_key_origin != new_origin) {
        // The address moved to another origin and no key was typed: the old
        // key must not follow it there.
        VORLA_CHECK(put("llm.apiKey", "", true));
        VORLA_CHECK(put(kApiKeyOrigin, "", false));
    }
    VORLA_CHECK(put("llm.proxyMode", proxy_mode, false));
    // Blank keeps the stored proxy address, "-" erases it, and other text replaces it. It is
    // sealed like the keys.
    if (!proxy_url.empty()) VORLA_CHECK(put("llm.proxyUrl", proxy_url == "-" ? "" : proxy_url, true));
    if (!embed_key.empty()) {
        // Here too "-" means erase, and the origin is emptied with the key.
        bool clear = embed_key == "-";
        VORLA_CHECK(put("llm.embedApiKey", clear ? "" : embed_key, true));
        VORLA_CHECK(put(kEmbedApiKeyOrigin, clear ? "" : new_embed_origin, false));
    } else if (old.embed_api_key_set && old_embed_origin != new_embed_origin) {
        // This can happen without the embedding fields being touched: with a blank embedding
        // address, moving the chat address to another origin moves the embedding origin as well,
        // and the old embedding key is dropped.
        VORLA_CHECK(put("llm.embedApiKey", "", true));
        VORLA_CHECK(put(kEmbedApiKeyOrigin, "", false));
    }
    VORLA_CHECK(setting::save_model_limit(c, "llm.contextWindow", "llm.contextWindowSource", in.contextWindow,
                                          in.contextWindowSource));
    VORLA_CHECK(setting::save_model_limit(c, "llm.maxOutput", "llm.maxOutputSource", in.maxOutput, in.maxOutputSource));
    // Same trimmed name as llm.model, recording which model the limits just saved belong to.
    VORLA_CHECK(put("llm.limitsModel", model, false));
    VORLA_CHECK(tx.commit());
    // Reached only after the commit: the fallback is a notice about a successful save, not an
    // error.
    if (fell_back) return std::optional<std::string>(store::crypto::kFallbackNotice);
    return std::optional<std::string>();
}

}  // namespace telka_desktop_lib::commands
