// The front end embedded at build time: lookup by exact path, content types and
// the content security policy that every page is served with.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telka_desktop_lib::shell {

struct AssetEntry {
    const char* path;  // with a leading "/"
    const unsigned char* data;
    std::size_t size;
};

// Defined by the generated table (library vorla_ui_assets).
extern const AssetEntry kUiAssets[];
extern const std::size_t kUiAssetCount;

struct Asset {
    std::string_view path;
    std::string_view bytes;
};

class AssetTable {
public:
    AssetTable(const AssetEntry* entries, std::size_t count);
    // The embedded front end.
    static const AssetTable& embedded();

    std::optional<Asset> lookup(std::string_view path) const;
    const std::vector<Asset>& entries() const { return entries_; }
    std::size_t total_bytes() const;
    // "'sha256-…'" of every script, in the order of their paths compared without case.
    const std::vector<std::string>& script_hashes() const { return hashes_; }

private:
    std::vector<Asset> entries_;
    std::vector<std::string> hashes_;
};

std::string content_type(std::string_view path);

// The policy for an HTML page: script-src admits our own origin and the build's
// script hashes only, so an injected inline script never runs.
std::string content_security_policy(const AssetTable& table);

// Our own origin, the only one the window may show.
inline constexpr const char* kScheme = "vorla";
inline constexpr const char* kOrigin = "vorla://localhost";
inline constexpr const char* kIndexUrl = "vorla://localhost/index.html";

// True for an address of our own origin (scheme and host exactly ours).
bool is_own_origin(std::string_view uri);
// The asset path of an address of our origin ("/index.html" for the bare origin),
// without query or fragment; nullopt for any other address.
std::optional<std::string> asset_path_of(std::string_view uri);

}  // namespace telka_desktop_lib::shell
