#include "app_update/fetch.hpp"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "base/causes.hpp"

namespace telka_desktop_lib::app_update {

namespace {

void curl_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Sink {
    CURL* easy = nullptr;
    const FetchOptions* opt = nullptr;
    Bytes body;
    uint64_t received = 0;
    bool first = true;
    bool too_large = false;
    long bad_status = 0;
    std::optional<uint64_t> total;
    std::string data_error;  // the failure of on_data
};

size_t on_write(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Sink*>(user);
    size_t len = size * n;
    if (s->first) {
        s->first = false;
        long code = 0;
        curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200 || code > 299) {
            s->bad_status = code;
            return CURL_WRITEFUNC_ERROR;
        }
        curl_off_t cl = -1;
        curl_easy_getinfo(s->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl);
        if (cl >= 0) {
            s->total = uint64_t(cl);
            if (*s->total > s->opt->cap) {
                s->too_large = true;
                return CURL_WRITEFUNC_ERROR;
            }
            if (s->opt->keep_body) s->body.reserve(size_t(*s->total));
        }
    }
    if (s->received + len > s->opt->cap) {
        s->too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    s->received += len;
    if (s->opt->keep_body) s->body.append(data, len);
    if (s->opt->on_data) {
        if (Status st = s->opt->on_data(std::string_view(data, len)); !st.ok()) {
            s->data_error = st.error();
            return CURL_WRITEFUNC_ERROR;
        }
    }
    if (s->opt->on_chunk) s->opt->on_chunk(len, s->total);
    return len;
}

// Called by libcurl often while data flows and about once a second while none
// does, so a cancel ends a stalled transfer as well.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

std::string speed_text(uint64_t bytes_per_second) {
    if (bytes_per_second >= 1024) return std::to_string(bytes_per_second / 1024) + " KB/s";
    return std::to_string(bytes_per_second) + " B/s";
}

bool loopback_host(std::string_view host) { return host == "127.0.0.1" || host == "[::1]" || host == "::1"; }

}  // namespace

Status check_fetch_url(std::string_view url) {
    curl_init_once();
    std::unique_ptr<CURLU, UrlFree> u(curl_url());
    std::string text(url);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return err("地址格式不对");
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(u.get(), CURLUPART_HOST, &host, 0);
    std::string sc = scheme ? scheme : "", h = host ? host : "";
    curl_free(scheme);
    curl_free(host);
    if (sc == "https" && !h.empty()) return {};
    if (sc == "http" && loopback_host(h)) return {};
    return err("只允许 https 地址");
}

std::string url_file_name(std::string_view url) {
    size_t cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

Result<Bytes> fetch(std::string_view url, const FetchOptions& opt) {
    VORLA_CHECK(check_fetch_url(url));
    curl_init_once();
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) return err("无法建立网络连接");
    CURL* c = easy.get();
    std::string target(url);
    Sink sink;
    sink.easy = c;
    sink.opt = &opt;
    char errbuf[CURL_ERROR_SIZE] = {0};
    std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(nullptr, "Accept:"));
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "vorla-updater");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // Loopback is never sent through a proxy; everything else follows the
    // system's proxy variables, which libcurl reads itself.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,::1,localhost");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(opt.timeout.count()));
    if (opt.whole_request) {
        curl_easy_setopt(c, CURLOPT_TIMEOUT, long(opt.timeout.count()));
    } else {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, long(std::max<uint64_t>(opt.min_speed, 1)));
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(opt.timeout.count()));
    }
    if (opt.cancel) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, opt.cancel);
    }
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(opt.cap));
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    CURLcode rc = curl_easy_perform(c);
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    if (rc == CURLE_ABORTED_BY_CALLBACK && opt.cancel && opt.cancel->load()) return err(kFetchCancelled);
    if (!sink.data_error.empty()) return err(sink.data_error);
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) return err(opt.too_large_text);
    if (sink.bad_status) return err("服务器答复 HTTP " + std::to_string(sink.bad_status));
    if (rc == CURLE_OK && (code < 200 || code > 299)) return err("服务器答复 HTTP " + std::to_string(code));
    if (rc == CURLE_OK) return std::move(sink.body);
    if (rc == CURLE_PARTIAL_FILE) {
        std::string msg = "连接中断，只收到 " + std::to_string(sink.received);
        if (sink.total) msg += " / " + std::to_string(*sink.total);
        return err(msg + " 字节");
    }
    if (rc == CURLE_OPERATION_TIMEDOUT && !opt.whole_request && sink.received > 0)
        return err("下载太慢：" + std::to_string(opt.timeout.count()) + " 秒内平均不到 " + speed_text(opt.min_speed) +
                   "，已停止（收到 " + std::to_string(sink.received) +
                   (sink.total ? " / " + std::to_string(*sink.total) : std::string()) + " 字节），请检查网络后重试");
    if (rc == CURLE_OPERATION_TIMEDOUT) return err("网络超时");
    if (rc == CURLE_UNSUPPORTED_PROTOCOL) return err("只允许跳转到 https 地址");
    if (rc == CURLE_TOO_MANY_REDIRECTS) return err("跳转次数过多");
    // The user reads the Chinese cause; curl's English text goes to the log.
    spdlog::warn("[app_update] 下载失败（curl {}）：{}", static_cast<int>(rc), errbuf[0] ? errbuf : curl_easy_strerror(rc));
    return err(lib::transfer_cause(rc, target));
}

}  // namespace telka_desktop_lib::app_update
