// Checking a model service before and after it is saved: the model-list
// verification of a configuration being typed (byok_verify), the connection
// and embedding tests of the saved one, and the readiness report that needs no
// network traffic.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/json_read.hpp"
#include "llm/config.hpp"
#include "llm/context.hpp"
#include "llm/http.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store {
class AppDb;
}

namespace telka_desktop_lib::llm::verify {

// One classified failure of a check.
struct CheckError {
    enum class Kind { AuthFailed, NotFound, Unreachable, MissingExtraField, Malformed };
    Kind kind = Kind::Malformed;
    std::string detail;                        // AuthFailed, Malformed
    std::string requested_url;                 // NotFound
    std::optional<std::string> suggested_url;  // NotFound
    bool proxy_hint = false;                   // Unreachable
    std::string key;                           // MissingExtraField

    static CheckError auth_failed(std::string detail);
    static CheckError not_found(std::string requested, std::optional<std::string> suggested);
    static CheckError unreachable(bool proxy_hint);
    static CheckError missing_extra_field(std::string key);
    static CheckError malformed(std::string detail);

    std::string code() const;
    std::string display_text() const;
};
// Written as "code" first, then the members of the kind.
VORLA_JSON_DECLARE_WRITE(CheckError)

struct CheckSuccess {
    std::uint32_t latency_ms = 0;
    std::string body;
};

// The findings of a fetched model list.
struct ModelCheckResult {
    std::uint32_t latency_ms = 0;
    std::vector<std::string> models;
    std::vector<std::string> dropped_models;
    bool model_in_list = true;
    std::optional<ModelLimits> limits;
    std::vector<std::pair<std::string, ModelLimits>> model_limits;
};

struct ModelCheck {
    std::optional<ModelCheckResult> result;
    std::optional<CheckError> error;

    bool ok() const { return result.has_value(); }
    bool actionable() const { return !error || error->kind != CheckError::Kind::Unreachable; }
};
// Written as ok, result (the findings, or null), error (or null), actionable.
VORLA_JSON_DECLARE_WRITE(ModelCheck)

// The readiness report of the saved configuration.
struct Diagnosis {
    bool chat_ready = false;
    bool embed_ready = false;
    std::string embed_blocker;
    std::string embed_base_url;
    bool vision_ready = false;
    std::string vision_blocker;
    bool plaintext_risk = false;
    bool embed_plaintext_risk = false;
    bool local_endpoint = false;
    std::string proxy_mode;
    bool proxy_invalid = false;
    ModelLimits limits;
};
VORLA_JSON_DECLARE_WRITE(Diagnosis)

// The shared verification client for the current proxy setting (10 s connect,
// 20 s whole request, no redirects).
Result<std::shared_ptr<HttpClient>> verifier();

// The first n characters (not bytes).
std::string take_chars(std::string_view s, std::size_t n);
// Whether an address points at one of the overseas public API hosts.
bool needs_proxy_hint(std::string_view address);
// base + "/v1" unless it already has a version segment (none for an empty base).
std::optional<std::string> suggest_base_url(std::string_view base);
CheckError classify_status_failure(long status, std::string_view body, std::string_view address,
                                   std::string_view base);
std::optional<CheckError> check_json_body(std::string_view body, std::string_view address, std::string_view base);
std::optional<CheckError> check_required_extras(std::string_view provider,
                                                const std::vector<std::pair<std::string, std::string>>& values);
std::variant<std::string, CheckError> check_base_url(std::string_view base, std::string_view provider,
                                                     LlmProtocol protocol);
// GET {base}/models with the protocol's authentication headers; one attempt.
std::variant<CheckSuccess, CheckError> check_models(const HttpClient& client, LlmProtocol protocol,
                                                    std::string_view provider, std::string_view base,
                                                    std::string_view api_key,
                                                    const std::vector<std::pair<std::string, std::string>>& extras);
// Reads a fetched model list into the findings for the chosen model.
ModelCheckResult read_model_list(std::uint32_t latency_ms, std::string_view body, std::string_view model);

// Whether a key saved for `saved_base` may be sent to `target_base`: the same
// origin (scheme, host and port), and never over plain http to a remote host.
bool saved_key_may_travel(std::string_view target_base, std::string_view saved_base);

// The command bodies.
Result<ModelCheck> byok_verify(const store::AppDb& db, std::string_view provider, std::string_view base_url,
                               std::optional<std::string_view> api_key, std::string_view model);
// Loads the effective model configuration (the commands pass the settings loader).
using ConfigLoader = std::function<Result<LlmConfig>()>;
Result<std::string> byok_test_connection(const CallCtx& ctx, const ConfigLoader& load);
Result<std::string> byok_test_embedding(const CallCtx& ctx, const ConfigLoader& load);
// Whether a custom proxy address can be used (scheme and the client's own check).
bool proxy_address_invalid(std::string_view mode, std::string_view address);
Result<Diagnosis> byok_diagnose(const store::AppDb& db, const ConfigLoader& load);

}  // namespace telka_desktop_lib::llm::verify
