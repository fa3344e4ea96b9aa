// The key-value settings of the business database (table `setting`). Sealed
// values are opened on reading, so back-end callers always see plain text; the
// front end never receives a sealed value (see the commands below).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class AppDb;
}

namespace telka_desktop_lib::store::setting {

// One key's value, opened when sealed; nullopt when absent (or sealed and unreadable).
Result<std::optional<std::string>> get(Conn& conn, std::string_view key);
// Inserts or replaces one key; with `seal` a non-empty value is stored sealed.
Status set(Conn& conn, std::string_view key, std::string_view value, bool seal);

struct SetReport {
    // The value was sealed with the older installation-derived key because no
    // credential store could be used; the caller tells the user
    // (crypto::kFallbackNotice).
    bool seal_fell_back = false;
};
Result<SetReport> set_reporting(Conn& conn, std::string_view key, std::string_view value, bool seal);

// A positive unsigned 32-bit decimal setting ("+5" and blanks allowed); 0 and
// anything unreadable count as absent. Not read at all when `enabled` is off.
Result<std::optional<uint32_t>> get_u32(Conn& conn, bool enabled, std::string_view key);
// A text setting, empty when absent or when `enabled` is off.
Result<std::string> get_opt(Conn& conn, bool enabled, std::string_view key);

// The stored model settings, secrets reduced to presence flags.
struct LlmSettings {
    std::string provider;
    std::string base_url;
    std::string model;
    std::string embed_model;
    std::string vision_model;
    bool api_key_set = false;
    std::string embed_base_url;
    bool embed_api_key_set = false;
    std::string proxy_mode = "system";
    bool proxy_url_set = false;
    std::string proxy_url_hint;
    std::optional<uint32_t> context_window;
    std::optional<uint32_t> max_output;
    std::string context_window_source;
    std::string max_output_source;
};
// camelCase keys in declaration order: provider, baseUrl, model, embedModel,
// visionModel, apiKeySet, embedBaseUrl, embedApiKeySet, proxyMode, proxyUrlSet,
// proxyUrlHint, contextWindow, maxOutput, contextWindowSource, maxOutputSource.
VORLA_JSON_DECLARE_WRITE(LlmSettings)

Result<LlmSettings> load_llm_config(Conn& conn);

// Writes a model-limit pair (value key + source key); absent or 0 clears both.
Status save_model_limit(Conn& conn, std::string_view value_key, std::string_view source_key,
                        std::optional<uint32_t> value, std::string_view source);

// The proxy address without its credentials, for display.
std::string proxy_url_hint(std::string_view url);

// Whether staff names may go into prompts (`ai.sendStaffNames`); true unless "0"/"false"
// or the setting cannot be read.
bool send_staff_names(Conn& conn);

// ---- front-end access

// Keys the front end may write through setting_set. Everything else (the
// `llm.` group and every sealed key among them) is the back end's own and is
// written through its validating commands.
bool front_end_may_write(std::string_view key);
// Refusal: this prefix, the key, then kMsgKeyNotWritableTail.
inline constexpr const char* kMsgKeyNotWritable = "不允许通过通用设置接口修改「";
inline constexpr const char* kMsgKeyNotWritableTail = "」：模型等后端设置须经各自的设置命令保存";

// setting_get: the value as a string, or null when absent or sealed.
Result<nlohmann::json> command_get(const AppDb& db, std::string_view key);
// setting_set: never seals; refuses keys the front end does not own.
Result<nlohmann::json> command_set(const AppDb& db, std::string_view key, std::string_view value);

}  // namespace telka_desktop_lib::store::setting
