#include "store/word/picture_cache.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <vector>

namespace telka_desktop_lib::store::word {

namespace fs = std::filesystem;

namespace {

// Bumped whenever normalisation changes its output (size cap, quality, format).
constexpr std::string_view kMagic = "VORLAPC1";
constexpr std::string_view kVariant = "1754-q82-v1";
constexpr std::size_t kHeader = 8 + 4 + 4 + 1 + 8 + 32;

using Digest = std::array<unsigned char, 32>;

Digest sha256(std::string_view a, std::string_view b = {}) {
    Digest d{};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned len = 0;
    if (ctx && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 && EVP_DigestUpdate(ctx, a.data(), a.size()) == 1 &&
        EVP_DigestUpdate(ctx, b.data(), b.size()) == 1)
        EVP_DigestFinal_ex(ctx, d.data(), &len);
    EVP_MD_CTX_free(ctx);
    return d;
}

void put_u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint64_t get_le(std::string_view s, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

bool mime_matches(std::string_view bytes, bool png) {
    if (png) return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
    return bytes.substr(0, 3) == "\xFF\xD8\xFF";
}

std::mutex g_mu;
std::shared_ptr<const PictureCache> g_cache;

}  // namespace

PictureCache::PictureCache(fs::path dir, std::uint64_t max_bytes) : dir_(std::move(dir)), max_bytes_(max_bytes) {}

fs::path PictureCache::entry_path(std::string_view source) const {
    Digest d = sha256(kVariant, source);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (unsigned char c : d) {
        name.push_back(kHex[c >> 4]);
        name.push_back(kHex[c & 15]);
    }
    return dir_ / (name + ".pic");
}

std::optional<NormalizedImage> PictureCache::find(std::string_view source) const {
    const fs::path path = entry_path(source);
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    if (ec || !fs::is_regular_file(st)) return std::nullopt;
    auto size = fs::file_size(path, ec);
    if (ec || size < kHeader || size > kHeader + 2 * kMaxImageBytes) return std::nullopt;
    std::string data(static_cast<std::size_t>(size), '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return std::nullopt;
    }
    auto drop = [&]() -> std::optional<NormalizedImage> {
        fs::remove(path, ec);
        return std::nullopt;
    };
    std::string_view v(data);
    if (v.substr(0, 8) != kMagic) return drop();
    NormalizedImage img;
    img.width = static_cast<std::uint32_t>(get_le(v, 8, 4));
    img.height = static_cast<std::uint32_t>(get_le(v, 12, 4));
    const bool png = v[16] == 1;
    const std::uint64_t len = get_le(v, 17, 8);
    if (len != size - kHeader || (v[16] != 0 && v[16] != 1)) return drop();
    std::string_view payload = v.substr(kHeader);
    Digest want{};
    std::memcpy(want.data(), v.data() + 25, 32);
    if (sha256(payload) != want || !mime_matches(payload, png)) return drop();
    auto dims = probe_size(payload);
    if (!dims || dims->width != img.width || dims->height != img.height) return drop();
    img.mime = png ? "image/png" : "image/jpeg";
    img.bytes.assign(payload);
    // Recently used entries are the last to go.
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return img;
}

void PictureCache::put(std::string_view source, const NormalizedImage& img) const {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec || !fs::is_directory(fs::symlink_status(dir_, ec))) return;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace, ec);
    std::string data;
    data.reserve(kHeader + img.bytes.size());
    data.append(kMagic);
    put_u32(data, img.width);
    put_u32(data, img.height);
    data.push_back(img.mime == "image/png" ? 1 : 0);
    put_u64(data, img.bytes.size());
    Digest d = sha256(img.bytes);
    data.append(reinterpret_cast<const char*>(d.data()), d.size());
    data.append(img.bytes);
    // No sync: an entry cut by a crash fails its digest and is made again.
    static std::atomic<unsigned> seq{0};
    const fs::path target = entry_path(source);
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(std::random_device{}()) + "-" + std::to_string(seq.fetch_add(1));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(data.data(), static_cast<std::streamsize>(data.size())) || !out.flush()) {
            out.close();
            fs::remove(tmp, ec);
            return;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) fs::remove(tmp, ec);
}

void PictureCache::trim() const {
    struct Entry {
        fs::path path;
        fs::file_time_type when;
        std::uint64_t size;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        Entry e{it->path(), it->last_write_time(e2), it->file_size(e2)};
        if (e2) continue;
        total += e.size;
        entries.push_back(std::move(e));
    }
    if (total <= max_bytes_) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.when < b.when; });
    for (const auto& e : entries) {
        if (total <= max_bytes_) break;
        if (fs::remove(e.path, ec)) total -= e.size;
    }
}

void set_picture_cache(std::shared_ptr<const PictureCache> cache) {
    std::lock_guard lk(g_mu);
    g_cache = std::move(cache);
}

std::shared_ptr<const PictureCache> picture_cache() {
    std::lock_guard lk(g_mu);
    return g_cache;
}

Result<NormalizedImage> normalize_image_cached(std::string_view bytes, const PictureCache* cache) {
    if (!cache) return normalize_image(bytes);
    if (auto hit = cache->find(bytes)) return std::move(*hit);
    VORLA_TRY(NormalizedImage img, normalize_image(bytes));
    cache->put(bytes, img);
    return img;
}

}  // namespace telka_desktop_lib::store::word
