// The model HTTP client (libcurl), the process-wide proxy setting and the
// client cache.
//
// One client serves all model traffic for the life of the process; it is rebuilt
// only when the proxy setting changes, so its kept-alive connections serve the
// retries and the many calls of long generation. Requests are plain records;
// a request either answers a whole response (`send`) or hands the body over in
// chunks as it arrives (`send_streaming`, for event streams). Every request is
// bounded: an overall time-out, a body cap, and a cancel flag checked at least
// every 100 ms. Redirects are never followed (they would carry key headers to
// another address), TLS peers are always verified against the system CA bundle,
// and only http and https are spoken.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace telka_desktop_lib::llm {

// ---- proxy setting ---------------------------------------------------------

struct ProxySetting {
    enum class Mode { System, Off, Custom };
    Mode mode = Mode::System;
    std::string address;  // Custom only, trimmed

    static ProxySetting system() { return {}; }
    static ProxySetting off() { return {Mode::Off, {}}; }
    static ProxySetting custom(std::string a) { return {Mode::Custom, std::move(a)}; }
    bool operator==(const ProxySetting& o) const { return mode == o.mode && address == o.address; }
};

// "custom" with a non-blank address gives Custom; "off" gives Off; anything else
// (exact, lower-case comparison after trimming the mode) gives System.
ProxySetting parse_proxy_setting(std::string_view mode, std::string_view address);
// Makes the setting current; a changed setting empties both client slots.
void set_proxy_setting(const ProxySetting& s);
ProxySetting current_proxy_setting();
// "system", "off" or "custom:" + address.
std::string proxy_cache_key(const ProxySetting& s);
// Checks a custom proxy address: the normalised address for libcurl, or the
// reason it is refused. Accepted schemes: http, https, socks5, socks5h (none: http).
std::variant<std::string, std::string> check_proxy_address(std::string_view address);

// The host of an address, lower-cased (ASCII), possibly empty: after "://",
// before the first "/", after the last "@", inside [] for IPv6, port dropped.
std::string url_host(std::string_view address);
// "scheme://host:port" in lower case with the scheme's default port filled in
// (http 80, https 443); empty when the address has no host. An address without
// a scheme counts as http.
std::string url_origin(std::string_view address);

// ---- requests and responses ------------------------------------------------

// Body caps. Chat replies and model lists: 32 MiB; embeddings: 128 MiB.
inline constexpr size_t kChatBodyCap = size_t(32) << 20;
inline constexpr size_t kEmbedBodyCap = size_t(128) << 20;

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method = "POST";
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;
    std::string content_type = "application/json";
    std::chrono::milliseconds timeout{0};          // whole exchange; 0: none
    std::chrono::milliseconds connect_timeout{0};  // 0: the client's own (or libcurl's)
    size_t max_body = kChatBodyCap;
    const std::atomic<bool>* cancel = nullptr;  // set: the exchange stops within 100 ms
};

struct HttpResponse {
    long status = 0;
    std::vector<HttpHeader> headers;  // of the final response, in arrival order
    std::string body;                 // empty for send_streaming

    // First header of that name (ASCII case-insensitive).
    std::optional<std::string> header(std::string_view name) const;
};

// Why an exchange ended without a whole response.
struct HttpFailure {
    std::string description;     // the client's own wording (no credentials)
    bool timed_out = false;      // the overall or connect time-out struck
    bool request_sent = false;   // the whole request went out before the failure
    bool head_received = false;  // a response status line had arrived
    bool too_large = false;      // the body passed its cap
    bool cancelled = false;      // the cancel flag stopped it
    bool stopped = false;        // a stream handler asked to stop (not an error of the peer)
};

using HttpOutcome = std::variant<HttpResponse, HttpFailure>;

// Handlers of a streamed body. on_head runs once when the response head is
// complete; on_data for each piece of the (decoded) body. Returning false from
// either stops the exchange (the failure then has `stopped`).
struct StreamHandlers {
    std::function<bool(long status, const std::vector<HttpHeader>& headers)> on_head;
    std::function<bool(std::string_view chunk)> on_data;
};

struct ClientOptions {
    std::chrono::milliseconds connect_timeout{0};  // 0: libcurl's default
    std::chrono::seconds idle_keep{90};            // idle pooled connections kept this long
    size_t idle_per_host = 4;                      // at most this many idle handles kept
};

class HttpClient {
public:
    explicit HttpClient(ProxySetting setting, ClientOptions opts = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Reads the whole body (up to req.max_body).
    HttpOutcome send(const HttpRequest& req) const;
    // Hands the body to the handlers; the answered response has an empty body.
    HttpOutcome send_streaming(const HttpRequest& req, const StreamHandlers& h) const;

    const ProxySetting& setting() const { return setting_; }
    // The proxy actually applied: a rejected custom address falls back to System.
    const ProxySetting& effective_setting() const { return effective_; }
    // The proxy a request to `url` goes through (the custom address, or the
    // environment's in the system mode); empty when it goes direct or when
    // that cannot be told.
    std::string proxy_for(const std::string& url) const;

private:
    struct Pool;
    HttpOutcome perform(const HttpRequest& req, const StreamHandlers* h) const;

    ProxySetting setting_;
    ProxySetting effective_;
    std::string proxy_url_;  // normalised custom address
    ClientOptions opts_;
    std::unique_ptr<Pool> pool_;
};

// The shared model client for the current proxy setting. Never fails.
std::shared_ptr<HttpClient> http_client();

// A cache slot of one client keyed by the proxy cache key. The model slot is
// used by http_client(); the verifier keeps its own client (other time-outs) in
// verifier_client_slot(). A proxy change empties both.
class ClientSlot {
public:
    // The cached client when built for `key`, else a new one made by `build`
    // and stored (a client stored meanwhile by another thread wins).
    std::shared_ptr<HttpClient> get_or_build(const std::string& key,
                                             const std::function<std::shared_ptr<HttpClient>()>& build);
    void clear();
    // Counts clients built through this slot (tests observe rebuilds).
    size_t builds() const { return builds_.load(); }

private:
    mutable std::shared_mutex mu_;
    std::string key_;
    std::shared_ptr<HttpClient> client_;
    std::atomic<size_t> builds_{0};
};

ClientSlot& model_client_slot();
ClientSlot& verifier_client_slot();

}  // namespace telka_desktop_lib::llm
