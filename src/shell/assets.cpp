#include "shell/assets.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

#include <algorithm>
#include <cctype>

#include <openssl/sha.h>

namespace telka_desktop_lib::shell {

namespace {

std::string sha256_base64(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return util::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), SHA256_DIGEST_LENGTH));
}

}  // namespace

AssetTable::AssetTable(const AssetEntry* entries, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].path)
            entries_.push_back({entries[i].path,
                                std::string_view(reinterpret_cast<const char*>(entries[i].data), entries[i].size)});
    std::vector<const Asset*> scripts;
    for (const auto& a : entries_)
        if (a.path.ends_with(".js")) scripts.push_back(&a);
    std::sort(scripts.begin(), scripts.end(),
              [](const Asset* a, const Asset* b) { return util::lower_ascii(a->path) < util::lower_ascii(b->path); });
    for (const auto* s : scripts) hashes_.push_back("'sha256-" + sha256_base64(s->bytes) + "'");
}

const AssetTable& AssetTable::embedded() {
    static const AssetTable table(kUiAssets, kUiAssetCount);
    return table;
}

std::optional<Asset> AssetTable::lookup(std::string_view path) const {
    for (const auto& a : entries_)
        if (a.path == path) return a;
    return std::nullopt;
}

std::size_t AssetTable::total_bytes() const {
    std::size_t n = 0;
    for (const auto& a : entries_) n += a.bytes.size();
    return n;
}

std::string content_type(std::string_view path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
    };
    auto p = util::lower_ascii(path);
    for (const auto& [ext, type] : kTypes)
        if (p.ends_with(ext)) return type;
    return "application/octet-stream";
}

std::string content_security_policy(const AssetTable& table) {
    std::string scripts = "'self'";
    for (const auto& h : table.script_hashes()) scripts += " " + h;
    return "default-src 'self'; base-uri 'self'; connect-src 'self' ipc: http://ipc.localhost; "
           "font-src 'self' data:; form-action 'none'; frame-ancestors 'none'; frame-src 'none'; "
           "img-src 'self' data: blob: asset:; media-src 'self' data:; object-src 'none'; script-src " +
           scripts + "; style-src 'self' 'unsafe-inline'; worker-src 'none'";
}

bool is_own_origin(std::string_view uri) { return asset_path_of(uri).has_value(); }

std::optional<std::string> asset_path_of(std::string_view uri) {
    std::string_view origin = kOrigin;
    if (uri.substr(0, origin.size()) != origin) return std::nullopt;
    auto rest = uri.substr(origin.size());
    // "vorla://localhost.evil" or "vorla://localhost:1" are other origins.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
    auto cut = rest.find_first_of("?#");
    std::string path(rest.substr(0, cut));
    if (path.empty() || path == "/") path = "/index.html";
    return path;
}

}  // namespace telka_desktop_lib::shell
