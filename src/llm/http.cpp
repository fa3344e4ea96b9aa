#include "llm/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/causes.hpp"
#include "llm/log.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

namespace {


void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---- process-wide proxy setting ----
std::shared_mutex g_setting_mu;
ProxySetting g_setting;  // System until the first configuration is loaded

}  // namespace

// ---- proxy -----------------------------------------------------------------

ProxySetting parse_proxy_setting(std::string_view mode, std::string_view address) {
    std::string_view m = util::trim_ascii_ws(mode);
    std::string_view a = util::trim_ascii_ws(address);
    if (m == "custom" && !a.empty()) return ProxySetting::custom(std::string(a));
    if (m == "off") return ProxySetting::off();
    return ProxySetting::system();
}

void set_proxy_setting(const ProxySetting& s) {
    {
        std::shared_lock<std::shared_mutex> lk(g_setting_mu);
        if (g_setting == s) return;
    }
    {
        std::unique_lock<std::shared_mutex> lk(g_setting_mu);
        g_setting = s;
    }
    model_client_slot().clear();
    verifier_client_slot().clear();
}

ProxySetting current_proxy_setting() {
    std::shared_lock<std::shared_mutex> lk(g_setting_mu);
    return g_setting;
}

std::string proxy_cache_key(const ProxySetting& s) {
    switch (s.mode) {
        case ProxySetting::Mode::System: return "system";
        case ProxySetting::Mode::Off: return "off";
        case ProxySetting::Mode::Custom: return "custom:" + s.address;
    }
    return "system";
}

std::variant<std::string, std::string> check_proxy_address(std::string_view address) {
    using R = std::variant<std::string, std::string>;
    std::string a(util::trim_ascii_ws(address));
    if (a.empty()) return R(std::in_place_index<1>, "代理地址为空");
    std::string scheme = "http";
    auto p = a.find("://");
    if (p == std::string::npos) {
        a = "http://" + a;
    } else {
        scheme = util::lower_ascii(a.substr(0, p));
        a = scheme + a.substr(p);
    }
    if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h")
        return R(std::in_place_index<1>, "不支持的代理协议「" + scheme + "」（可用 http、https、socks5、socks5h）");
    for (char c : a) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return R(std::in_place_index<1>, "代理地址含空白或控制字符");
    }
    global_init();
    CURLU* u = curl_url();
    if (!u) return R(std::in_place_index<1>, "内存不足");
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, a.c_str(), CURLU_NON_SUPPORT_SCHEME);
    std::string why;
    if (rc != CURLUE_OK) {
        why = std::string("无法解析代理地址：") + curl_url_strerror(rc);
    } else {
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host) why = "代理地址缺少主机名";
        if (host) curl_free(host);
    }
    curl_url_cleanup(u);
    if (!why.empty()) return R(std::in_place_index<1>, why);
    return R(std::in_place_index<0>, a);
}

std::string url_host(std::string_view address) {
    std::string_view s = util::trim_ascii_ws(address);
    if (auto p = s.find("://"); p != std::string_view::npos) s = s.substr(p + 3);
    if (auto p = s.find('/'); p != std::string_view::npos) s = s.substr(0, p);
    if (auto p = s.rfind('@'); p != std::string_view::npos) s = s.substr(p + 1);
    std::string_view host;
    if (!s.empty() && s.front() == '[') {
        auto e = s.find(']');
        host = e == std::string_view::npos ? s.substr(1) : s.substr(1, e - 1);
    } else {
        auto c = s.find(':');
        host = c == std::string_view::npos ? s : s.substr(0, c);
    }
    return util::lower_ascii(host);
}

std::string url_origin(std::string_view address) {
    std::string_view s = util::trim_ascii_ws(address);
    std::string scheme = "http";
    if (auto p = s.find("://"); p != std::string_view::npos) {
        scheme = util::lower_ascii(s.substr(0, p));
        s = s.substr(p + 3);
    }
    std::string host = url_host(s);
    if (host.empty()) return "";
    if (auto p = s.find_first_of("/?#"); p != std::string_view::npos) s = s.substr(0, p);
    if (auto p = s.rfind('@'); p != std::string_view::npos) s = s.substr(p + 1);
    std::string port;
    if (!s.empty() && s.front() == '[') {
        auto e = s.find(']');
        if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == ':') port = std::string(s.substr(e + 2));
    } else if (auto c = s.find(':'); c != std::string_view::npos) {
        port = std::string(s.substr(c + 1));
    }
    if (port.empty()) port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return scheme + "://" + h + (port.empty() ? "" : ":" + port);
}

// ---- response --------------------------------------------------------------

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& h : headers)
        if (util::iequals_ascii(h.name, name)) return h.value;
    return std::nullopt;
}

// ---- client ----------------------------------------------------------------

// Idle transfer handles, each a multi handle (which owns the connection cache)
// with its easy handle. A request takes the most recently returned one, so a
// warm connection serves it; at most `idle_per_host` are kept.
struct HttpClient::Pool {
    struct Handle {
        CURLM* multi = nullptr;
        CURL* easy = nullptr;
        std::chrono::steady_clock::time_point idle_since;
    };
    std::mutex mu;
    std::vector<Handle> idle;
    size_t max_idle = 4;
    std::chrono::seconds idle_keep{90};

    static void destroy(Handle& h) {
        if (h.easy) curl_easy_cleanup(h.easy);
        if (h.multi) curl_multi_cleanup(h.multi);
        h.easy = nullptr;
        h.multi = nullptr;
    }

    Handle take() {
        std::vector<Handle> stale;
        Handle out;
        {
            std::lock_guard<std::mutex> lk(mu);
            auto now = std::chrono::steady_clock::now();
            // Handles idle past the keep time hold only dead connections.
            auto it = std::remove_if(idle.begin(), idle.end(), [&](const Handle& h) {
                return now - h.idle_since > idle_keep;
            });
            stale.assign(it, idle.end());
            idle.erase(it, idle.end());
            if (!idle.empty()) {
                out = idle.back();
                idle.pop_back();
            }
        }
        for (auto& h : stale) destroy(h);
        if (!out.easy) {
            out.multi = curl_multi_init();
            out.easy = curl_easy_init();
            if (out.multi) curl_multi_setopt(out.multi, CURLMOPT_MAXCONNECTS, 2L);
        }
        return out;
    }

    void give_back(Handle h) {
        h.idle_since = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lk(mu);
            if (idle.size() < max_idle) {
                idle.push_back(h);
                return;
            }
        }
        destroy(h);
    }

    ~Pool() {
        for (auto& h : idle) destroy(h);
    }
};

HttpClient::HttpClient(ProxySetting setting, ClientOptions opts)
    : setting_(std::move(setting)), effective_(setting_), opts_(opts), pool_(std::make_unique<Pool>()) {
    global_init();
    pool_->max_idle = std::max<size_t>(1, opts_.idle_per_host);
    pool_->idle_keep = opts_.idle_keep;
    if (setting_.mode == ProxySetting::Mode::Custom) {
        auto r = check_proxy_address(setting_.address);
        if (r.index() == 0) {
            proxy_url_ = std::get<0>(r);
        } else {
            warn("代理地址无效（本次回落系统设置）: " + std::get<1>(r));
            effective_ = ProxySetting::system();
        }
    }
}

HttpClient::~HttpClient() = default;

namespace {

struct Transfer {
    const HttpRequest* req = nullptr;
    const StreamHandlers* handlers = nullptr;
    long status = 0;
    std::vector<HttpHeader> headers;
    bool head_complete = false;
    std::string body;
    bool too_large = false;
    bool stopped = false;
};

size_t on_header(char* data, size_t size, size_t n, void* ud) {
    auto* t = static_cast<Transfer*>(ud);
    size_t len = size * n;
    std::string_view line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        // A new response head (after a 1xx, or the first one).
        t->headers.clear();
        t->head_complete = false;
        t->status = 0;
        auto sp = line.find(' ');
        if (sp != std::string_view::npos) {
            long code = 0;
            for (size_t i = sp + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
                code = code * 10 + (line[i] - '0');
            t->status = code;
        }
        return len;
    }
    if (line.empty()) {
        if (t->status >= 200 && !t->head_complete) {
            t->head_complete = true;
            if (t->handlers && t->handlers->on_head && !t->handlers->on_head(t->status, t->headers)) {
                t->stopped = true;
                return 0;
            }
        }
        return len;
    }
    if (auto c = line.find(':'); c != std::string_view::npos) {
        t->headers.push_back({std::string(util::trim_ascii_ws(line.substr(0, c))), std::string(util::trim_ascii_ws(line.substr(c + 1)))});
    }
    return len;
}

size_t on_body(char* data, size_t size, size_t n, void* ud) {
    auto* t = static_cast<Transfer*>(ud);
    size_t len = size * n;
    if (t->handlers) {
        if (t->handlers->on_data && !t->handlers->on_data(std::string_view(data, len))) {
            t->stopped = true;
            return 0;
        }
        return len;
    }
    if (t->body.size() + len > t->req->max_body) {
        t->too_large = true;
        return 0;
    }
    t->body.append(data, len);
    return len;
}

std::string mib(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The user reads the Chinese cause; curl's own text, which names the failing call in English,
// goes to the log beside it.
std::string describe(CURLcode rc, const char* errbuf, const std::string& url, const std::string& proxy) {
    std::string detail = (errbuf && *errbuf) ? errbuf : curl_easy_strerror(rc);
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    std::string cause = redact_secrets(lib::transfer_cause(rc, url, proxy));
    warn(cause + "；curl " + std::to_string(static_cast<int>(rc)) + "：" + redact_secrets(detail));
    return cause;
}

const char* env_value(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The proxy libcurl takes from the environment for `url` in the system mode, in
// its own order: http_proxy (lower case only) for http, https_proxy or
// HTTPS_PROXY for https, then all_proxy or ALL_PROXY. Empty when none is set,
// and when a no_proxy list is: which hosts it spares is libcurl's reckoning
// (names, suffixes, address ranges), and a message must not name a proxy the
// request did not take.
std::string environment_proxy(const std::string& url) {
    if (env_value("no_proxy") || env_value("NO_PROXY")) return {};
    const bool https = util::lower_ascii(url.substr(0, 8)) == "https://";
    const char* v = https ? (env_value("https_proxy") ? env_value("https_proxy") : env_value("HTTPS_PROXY"))
                          : env_value("http_proxy");
    if (!v) v = env_value("all_proxy") ? env_value("all_proxy") : env_value("ALL_PROXY");
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string HttpClient::proxy_for(const std::string& url) const {
    switch (effective_.mode) {
        case ProxySetting::Mode::Off: return {};
        case ProxySetting::Mode::Custom: return proxy_url_;
        case ProxySetting::Mode::System: return environment_proxy(url);
    }
    return {};
}

HttpOutcome HttpClient::send(const HttpRequest& req) const { return perform(req, nullptr); }

HttpOutcome HttpClient::send_streaming(const HttpRequest& req, const StreamHandlers& h) const {
    return perform(req, &h);
}

HttpOutcome HttpClient::perform(const HttpRequest& req, const StreamHandlers* h) const {
    Pool::Handle hd = pool_->take();
    if (!hd.easy || !hd.multi) {
        Pool::destroy(hd);
        HttpFailure f;
        f.description = "网络错误（无法创建 HTTP 会话）";
        return f;
    }
    CURL* e = hd.easy;
    curl_easy_reset(e);

    Transfer t;
    t.req = &req;
    t.handlers = h;
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_MAXAGE_CONN, static_cast<long>(opts_.idle_keep.count()));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    if (req.timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));
    auto ct = req.connect_timeout.count() > 0 ? req.connect_timeout : opts_.connect_timeout;
    if (ct.count() > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ct.count()));

    switch (effective_.mode) {
        case ProxySetting::Mode::System: break;  // libcurl reads the proxy environment variables
        case ProxySetting::Mode::Off:
            curl_easy_setopt(e, CURLOPT_PROXY, "");
            curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
            break;
        case ProxySetting::Mode::Custom:
            curl_easy_setopt(e, CURLOPT_PROXY, proxy_url_.c_str());
            curl_easy_setopt(e, CURLOPT_NOPROXY, "");
            break;
    }

    if (req.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (req.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
    }

    curl_slist* hl = nullptr;
    for (const auto& hh : req.headers) hl = curl_slist_append(hl, (hh.name + ": " + hh.value).c_str());
    if (req.method != "GET" && !req.content_type.empty())
        hl = curl_slist_append(hl, ("Content-Type: " + req.content_type).c_str());
    hl = curl_slist_append(hl, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, hl);

    bool cancelled = false;
    CURLcode rc = CURLE_OK;
    CURLMcode mc = curl_multi_add_handle(hd.multi, e);
    if (mc != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
    } else {
        int running = 1;
        for (;;) {
            mc = curl_multi_perform(hd.multi, &running);
            if (mc != CURLM_OK) {
                rc = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) break;
            if (req.cancel && req.cancel->load(std::memory_order_acquire)) {
                cancelled = true;
                break;
            }
            curl_multi_poll(hd.multi, nullptr, 0, 100, nullptr);
        }
        if (!cancelled && mc == CURLM_OK) {
            int left = 0;
            rc = CURLE_OK;
            while (CURLMsg* m = curl_multi_info_read(hd.multi, &left)) {
                if (m->msg == CURLMSG_DONE && m->easy_handle == e) rc = m->data.result;
            }
        }
        curl_multi_remove_handle(hd.multi, e);
    }

    curl_off_t uploaded = 0;
    long req_size = 0;
    curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(e, CURLINFO_REQUEST_SIZE, &req_size);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(hl);
    pool_->give_back(hd);

    if (!cancelled && rc == CURLE_OK) {
        HttpResponse r;
        r.status = t.status;
        r.headers = std::move(t.headers);
        r.body = std::move(t.body);
        return r;
    }
    HttpFailure f;
    f.head_received = t.head_complete;
    f.request_sent = req_size > 0 && uploaded >= static_cast<curl_off_t>(req.body.size());
    if (cancelled) {
        f.cancelled = true;
        f.description = "已取消";
    } else if (t.too_large) {
        f.too_large = true;
        f.description = "响应内容超过 " + mib(req.max_body) + " 上限，已停止读取";
    } else if (t.stopped) {
        f.stopped = true;
        f.description = "已停止读取";
    } else {
        f.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
        f.description = describe(rc, errbuf, req.url, proxy_for(req.url));
    }
    return f;
}

// ---- client cache ----------------------------------------------------------

std::shared_ptr<HttpClient> ClientSlot::get_or_build(const std::string& key,
                                                     const std::function<std::shared_ptr<HttpClient>()>& build) {
    {
        std::shared_lock<std::shared_mutex> lk(mu_);
        if (client_ && key_ == key) return client_;
    }
    // Built without holding the lock; two threads that miss at once may both
    // build, and the second to store takes the first one's client.
    auto fresh = build();
    builds_.fetch_add(1);
    std::unique_lock<std::shared_mutex> lk(mu_);
    if (client_ && key_ == key) return client_;
    key_ = key;
    client_ = fresh;
    return fresh;
}

void ClientSlot::clear() {
    std::unique_lock<std::shared_mutex> lk(mu_);
    client_.reset();
    key_.clear();
}

ClientSlot& model_client_slot() {
    static ClientSlot s;
    return s;
}

ClientSlot& verifier_client_slot() {
    static ClientSlot s;
    return s;
}

std::shared_ptr<HttpClient> http_client() {
    ProxySetting s = current_proxy_setting();
    return model_client_slot().get_or_build(proxy_cache_key(s), [&] { return std::make_shared<HttpClient>(s); });
}

}  // namespace telka_desktop_lib::llm
