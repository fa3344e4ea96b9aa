#include "app_update/updater.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

#include "app_update/fetch.hpp"
#include "app_update/minisign.hpp"
#include "app_update/version.hpp"
#include "base/app_dir.hpp"
#include "json/json_read.hpp"

#ifndef VORLA_UPDATE_FEED_URL
#define VORLA_UPDATE_FEED_URL ""
#endif
#ifndef VORLA_UPDATE_PUBKEY
#define VORLA_UPDATE_PUBKEY ""
#endif

namespace telka_desktop_lib::app_update {

namespace feedfmt {

struct Platform {
    std::string url;
    std::string signature;
};
VORLA_JSON_RECORD(Platform, "Platform", ipc::json::req("url", &Platform::url),
                  ipc::json::req("signature", &Platform::signature))

struct Feed {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::map<std::string, Platform> platforms;
};
VORLA_JSON_RECORD(Feed, "Feed", ipc::json::req("version", &Feed::version), ipc::json::req("notes", &Feed::notes),
                  ipc::json::req("pub_date", &Feed::pub_date), ipc::json::req("platforms", &Feed::platforms))

}  // namespace feedfmt

namespace {

std::mutex g_cfg_mu;
std::optional<UpdaterConfig> g_override;
bool g_test_allowed = false;
bool g_automation = false;

bool digits(std::string_view s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "2024-05-01T08:00:00Z", fractions and offsets allowed.
bool rfc3339(std::string_view s) {
    if (!digits(s, 0, 4) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' || !digits(s, 8, 2))
        return false;
    if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return false;
    if (!digits(s, 11, 2) || s[13] != ':' || !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) return false;
    size_t i = 19;
    if (i < s.size() && s[i] == '.') {
        ++i;
        size_t st = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == st) return false;
    }
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) return i + 1 == s.size();
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        return i + 6 == s.size() && digits(s, i + 1, 2) && s[i + 3] == ':' && digits(s, i + 4, 2);
    return false;
}

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

UpdaterConfig built_in_config() {
    return UpdaterConfig{VORLA_UPDATE_FEED_URL, VORLA_UPDATE_PUBKEY, kAppVersion, false};
}

void allow_test_settings(bool automation) {
    std::lock_guard lk(g_cfg_mu);
    g_test_allowed = true;
    g_automation = automation;
}

void set_config_override(std::optional<UpdaterConfig> cfg) {
    std::lock_guard lk(g_cfg_mu);
    g_override = std::move(cfg);
}

UpdaterConfig current_config() {
    std::lock_guard lk(g_cfg_mu);
    if (g_override) return *g_override;
    UpdaterConfig cfg = built_in_config();
    if (g_test_allowed) {
        std::string feed = env_or_empty("VORLA_TEST_UPDATE_FEED");
        std::string key = env_or_empty("VORLA_TEST_UPDATE_PUBKEY");
        if (!feed.empty()) cfg.feed_url = feed;
        if (!key.empty()) cfg.pubkey = key;
        if (g_automation && feed.empty()) cfg.feed_blocked = true;
    }
    return cfg;
}

Result<Updater> Updater::build(UpdaterConfig cfg, std::chrono::seconds timeout) {
    if (cfg.feed_blocked) return err("自动化运行不连接正式更新源");
    if (cfg.feed_url.empty()) return err("未配置更新地址");
    if (auto st = check_fetch_url(cfg.feed_url); !st.ok()) return err("更新地址不可用（" + st.error() + "）");
    if (cfg.pubkey.empty()) return err("未配置更新公钥");
    if (auto k = parse_public_key(cfg.pubkey); !k.ok()) return err("更新公钥不可用（" + k.error() + "）");
    if (!parse_version(cfg.running_version)) return err("当前版本号不对");
    Updater u;
    u.cfg_ = std::move(cfg);
    u.timeout_ = timeout;
    return u;
}

Result<UpdateHandle> parse_feed(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
    if (i == text.size() || text[i] != '{') return err("更新信息格式不对（应为 JSON 对象）");
    auto feed = ipc::json::read_text<feedfmt::Feed>(text);
    if (!feed.ok()) return err("更新信息格式不对（" + feed.error() + "）");
    if (!parse_version(feed->version)) return err("更新信息的版本号不对（" + feed->version + "）");
    if (feed->pub_date && !rfc3339(*feed->pub_date)) return err("更新信息的发布时间不对（" + *feed->pub_date + "）");
    UpdateHandle h;
    h.version = feed->version;
    h.notes = feed->notes;
    h.date = feed->pub_date;
    auto it = feed->platforms.find(kPlatform);
    if (it != feed->platforms.end()) {
        h.url = it->second.url;
        h.signature = it->second.signature;
    }
    return h;
}

Result<std::optional<UpdateHandle>> Updater::check() const {
    FetchOptions opt;
    opt.timeout = timeout_;
    opt.whole_request = true;
    opt.cap = kFeedCap;
    opt.too_large_text = "更新信息过大";
    VORLA_TRY(Bytes body, fetch(cfg_.feed_url, opt));
    VORLA_TRY(UpdateHandle h, parse_feed(body));
    if (!version_newer(h.version, cfg_.running_version)) return std::optional<UpdateHandle>{};
    if (h.url.empty()) return err(std::string("更新信息中没有 ") + kPlatform + " 的安装包");
    if (auto st = check_fetch_url(h.url); !st.ok()) return err("更新包地址不可用（" + st.error() + "）");
    if (auto s = parse_signature(h.signature); !s.ok()) return err("更新包签名格式不对（" + s.error() + "）");
    h.pubkey = cfg_.pubkey;
    h.timeout = timeout_;
    return std::optional<UpdateHandle>(std::move(h));
}

Status verify_package(const UpdateHandle& h, std::string_view running_version, std::string_view bytes,
                      const std::array<uint8_t, 64>* digest) {
    auto key = parse_public_key(h.pubkey);
    if (!key.ok()) return err("签名校验失败（" + key.error() + "）");
    auto sig = parse_signature(h.signature);
    if (!sig.ok()) return err("签名校验失败（" + sig.error() + "）");
    Status st = digest && sig->prehashed ? verify_digest(*key, *sig, *digest) : verify(*key, *sig, bytes);
    if (!st.ok()) return err("签名校验失败（" + st.error() + "）");
    // The feed itself is not signed: the signed comment ties these bytes to
    // one version and one file name, so an older signed package cannot be
    // offered under a newer version.
    std::string want = "version:" + h.version + " file:" + url_file_name(h.url);
    if (sig->trusted_comment != want)
        return err("签名校验失败（签名注释为“" + sig->trusted_comment + "”，应为“" + want + "”）");
    if (!version_newer(h.version, running_version)) return err("签名校验失败（版本 " + h.version + " 不高于当前版本）");
    return {};
}

Result<PackageFile> download_package(const UpdateHandle& h, std::string_view running_version, const ChunkFn& on_chunk,
                                     const std::atomic<bool>* cancel) {
    VORLA_TRY(std::filesystem::path dir, store::app_data_dir());
    VORLA_TRY(PackageFile file, PackageFile::create(dir));
    FetchOptions opt;
    opt.timeout = h.timeout;
    opt.whole_request = false;
    opt.min_speed = kMinDownloadSpeed;
    opt.cap = kPackageCap;
    opt.too_large_text = "更新包过大";
    opt.keep_body = false;
    opt.cancel = cancel;
    // A prehashed signature lets the package be hashed while it arrives, so
    // checking it afterwards costs next to nothing; a signature over the whole
    // file reads the file back.
    auto sig = parse_signature(h.signature);
    bool stream = sig.ok() && sig->prehashed;
    Blake2b512 hasher;
    opt.on_chunk = on_chunk;
    opt.on_data = [&](std::string_view piece) -> Status {
        if (stream) hasher.update(piece);
        return file.append(piece);
    };
    VORLA_TRY(Bytes none, fetch(h.url, opt));
    (void)none;
    std::array<uint8_t, 64> digest{};
    bool have = stream && hasher.finish(digest);
    if (have) {
        VORLA_CHECK(verify_package(h, running_version, {}, &digest));
    } else {
        VORLA_TRY(MappedPackage mapped, file.map());
        VORLA_CHECK(verify_package(h, running_version, mapped.bytes(), nullptr));
    }
    return file;
}

}  // namespace telka_desktop_lib::app_update
