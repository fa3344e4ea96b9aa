#include "store/security/crypto.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "store/security/credstore.hpp"
#include "store/database/mod.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::crypto {

const Key kProgramConstant = {0x9b, 0xc0, 0xe3, 0x9c, 0x8d, 0xe3, 0x6d, 0xee, 0xef, 0x9b, 0x5b,
                              0xbc, 0x25, 0xbc, 0x91, 0x26, 0xd5, 0xd3, 0xf0, 0x06, 0xdb, 0x34,
                              0xb6, 0x90, 0x57, 0xe2, 0xcc, 0x73, 0x41, 0x28, 0x46, 0xcf};

namespace {

constexpr const char* kTarget = "telka_desktop_lib::store::crypto";
constexpr size_t kMagicLen = 4;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;
constexpr size_t kMinLen = kMagicLen + kNonceLen + kTagLen;

void warn(const std::string& msg) { spdlog::warn("[{}] {}", kTarget, msg); }

std::string sys_error(int e) { return std::system_category().message(e); }

std::string openssl_error() {
    unsigned long e = ERR_get_error();
    if (e == 0) return "unknown OpenSSL error";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
}

// Wipes a key copy when it goes out of scope.
struct KeyWipe {
    Key& k;
    ~KeyWipe() { OPENSSL_cleanse(k.data(), k.size()); }
};

bool is_lower_hex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Result<std::string> read_small_file(const std::filesystem::path& p, bool& missing) {
    missing = false;
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return std::string();
        }
        return err(sys_error(errno));
    }
    std::string out;
    char buf[256];
    while (out.size() < 4096) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return err(sys_error(e));
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

Status write_new_file(const std::filesystem::path& p, const std::string& content) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return err(sys_error(errno));
    size_t off = 0;
    while (off < content.size()) {
        ssize_t n = ::write(fd, content.data() + off, content.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return err(sys_error(e));
        }
        off += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return err(sys_error(e));
    }
    ::close(fd);
    return {};
}

Status ensure_private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) return err(ec.message());
        ::chmod(dir.c_str(), 0700);
    }
    return {};
}

// Serialises get-or-create across processes of this user (vorla and vorla-cli).
class CreateLock {
public:
    CreateLock() {
        auto dir = config_dir();
        if (dir.empty() || !ensure_private_dir(dir).ok()) return;
        fd_ = ::open((dir / "master-key.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~CreateLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    CreateLock(const CreateLock&) = delete;
    CreateLock& operator=(const CreateLock&) = delete;

private:
    int fd_ = -1;
};

std::mutex g_create_mu;

struct CipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

Result<std::string> open_with_key(std::string_view raw, const Key& key) {
    CipherCtx ctx;
    if (!ctx.p || EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, key.data(),
                           reinterpret_cast<const unsigned char*>(raw.data() + kMagicLen)) != 1) {
        return err("初始化解密器失败: " + openssl_error());
    }
    std::string_view body = raw.substr(kMagicLen + kNonceLen);
    size_t ct_len = body.size() - kTagLen;
    std::string plain(ct_len, '\0');
    int len = 0;
    if (ct_len > 0 &&
        EVP_DecryptUpdate(ctx.p, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(ct_len)) != 1) {
        ERR_clear_error();
        return err(kMsgDecryptFailed);
    }
    std::array<unsigned char, kTagLen> tag;
    std::memcpy(tag.data(), body.data() + ct_len, kTagLen);
    if (EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLen), tag.data()) != 1) {
        ERR_clear_error();
        return err(kMsgDecryptFailed);
    }
    int fin = 0;
    if (EVP_DecryptFinal_ex(ctx.p, reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1) {
        ERR_clear_error();
        OPENSSL_cleanse(plain.data(), plain.size());
        return err(kMsgDecryptFailed);
    }
    if (auto e = utf8_error_text(plain)) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return err(*e);
    }
    return plain;
}

enum class Magic { V1, V2, Other };

Result<std::pair<std::string, Magic>> decode_sealed(std::string_view sealed) {
    VORLA_TRY(std::string raw, util::base64_decode(sealed));
    if (raw.size() < kMinLen) return err(kMsgBadLength);
    std::string_view m(raw.data(), kMagicLen);
    Magic magic = m == "VSF1" ? Magic::V1 : m == "VSF2" ? Magic::V2 : Magic::Other;
    return std::make_pair(std::move(raw), magic);
}

}  // namespace

// ---------------------------------------------------------------- UTF-8 text

std::optional<std::string> utf8_error_text(std::string_view bytes) {
    // Reported as the standard library's UTF-8 error: where the valid prefix
    // ends and how many bytes of the broken sequence were seen, or that the
    // input ends inside a sequence.
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = at(i);
        if (c < 0x80) { ++i; continue; }
        size_t width = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        auto invalid = [&](size_t len) {
            return "解密结果非 UTF-8: invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " +
                   std::to_string(i);
        };
        auto incomplete = [&] { return "解密结果非 UTF-8: incomplete utf-8 byte sequence from index " + std::to_string(i); };
        if (width == 0) return invalid(1);
        // Second byte: its range depends on the first.
        if (i + 1 >= n) return incomplete();
        unsigned char c1 = at(i + 1);
        unsigned char lo = 0x80, hi = 0xBF;
        if (c == 0xE0) lo = 0xA0;
        else if (c == 0xED) hi = 0x9F;
        else if (c == 0xF0) lo = 0x90;
        else if (c == 0xF4) hi = 0x8F;
        if (c1 < lo || c1 > hi) return invalid(1);
        for (size_t k = 2; k < width; ++k) {
            if (i + k >= n) return incomplete();
            if ((at(i + k) & 0xC0) != 0x80) return invalid(k);
        }
        i += width;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- keys

std::optional<Key> parse_key_hex(std::string_view text) {
    if (text.size() != 64) return std::nullopt;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Key k{};
    for (size_t i = 0; i < 32; ++i) {
        int hi = nib(text[2 * i]), lo = nib(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        k[i] = static_cast<uint8_t>((hi << 4) | lo);
    }
    return k;
}

std::string key_hex(const Key& key) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (uint8_t b : key) {
        out += d[b >> 4];
        out += d[b & 15];
    }
    return out;
}

std::filesystem::path config_dir() {
    std::filesystem::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home && *home) {
            base = std::filesystem::path(home) / ".config";
        } else {
            struct passwd pw{};
            struct passwd* res = nullptr;
            char buf[4096];
            if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) != 0 || !res || !res->pw_dir) return {};
            base = std::filesystem::path(res->pw_dir) / ".config";
        }
    }
    return base / app_identifier();
}

Result<std::string> installation_id() {
    auto dir = config_dir();
    if (dir.empty()) return err("获取安装标识失败: 无法定位用户配置目录");
    auto file = dir / kInstallIdFile;
    const std::string prefix = app_identifier() + ":";
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool missing = false;
        auto text = read_small_file(file, missing);
        if (!text) return err("获取安装标识失败: " + text.error());
        if (!missing) {
            std::string_view t = util::trim_ws(*text);
            // Never replace a damaged identifier: values sealed with it would be lost for good.
            if (t.size() != 64 || !is_lower_hex(t)) return err("获取安装标识失败: 标识文件已损坏（" + file.string() + "）");
            return prefix + std::string(t);
        }
        if (auto st = ensure_private_dir(dir); !st) return err("获取安装标识失败: " + st.error());
        Key fresh{};
        if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
            return err("获取安装标识失败: " + openssl_error());
        std::string hex = key_hex(fresh);
        // Written under a private name and linked into place, so two processes that
        // start at once agree on one identifier.
        Key nonce{};
        RAND_bytes(nonce.data(), 8);
        auto tmp = dir / (std::string(kInstallIdFile) + ".tmp-" + key_hex(nonce).substr(0, 16));
        if (auto st = write_new_file(tmp, hex + "\n"); !st) return err("获取安装标识失败: " + st.error());
        int rc = ::link(tmp.c_str(), file.c_str());
        int e = errno;
        ::unlink(tmp.c_str());
        if (rc != 0 && e != EEXIST) return err("获取安装标识失败: " + sys_error(e));
    }
    return err("获取安装标识失败: 标识文件反复变化（" + file.string() + "）");
}

Key derive_key(std::string_view label, std::string_view install_id, const Key* master) {
    // Label, identifier, constant and master key, in this order, no separators.
    std::string input;
    input.reserve(label.size() + install_id.size() + 64);
    input.append(label);
    input.append(install_id);
    input.append(reinterpret_cast<const char*>(kProgramConstant.data()), kProgramConstant.size());
    if (master) input.append(reinterpret_cast<const char*>(master->data()), master->size());
    Key out{};
    unsigned int len = 0;
    EVP_Digest(input.data(), input.size(), out.data(), &len, EVP_sha256(), nullptr);
    OPENSSL_cleanse(input.data(), input.size());
    return out;
}

Result<Key> derive_key_v1() {
    VORLA_TRY(std::string id, installation_id());
    return derive_key(kLabelV1, id, nullptr);
}

Result<Key> derive_key_v2(const Key& master) {
    VORLA_TRY(std::string id, installation_id());
    return derive_key(kLabelV2, id, &master);
}

// ---------------------------------------------------------------- master key

std::optional<Key> master_key_load() {
    auto lk = credstore::backend()->lookup(kCredService, kCredUser);
    if (lk.state != credstore::Lookup::State::Found) return std::nullopt;
    auto k = parse_key_hex(util::trim_ws(lk.secret));
    OPENSSL_cleanse(lk.secret.data(), lk.secret.size());
    return k;
}

bool master_key_save(const Key& key) {
    std::string hex = key_hex(key);
    auto st = credstore::backend()->store(kCredService, kCredUser, hex);
    OPENSSL_cleanse(hex.data(), hex.size());
    if (!st) {
        warn("主密钥写入系统凭据库失败（降级为旧派生，不影响使用）: " + st.error());
        return false;
    }
    return true;
}

std::optional<Key> master_key_get_or_create() {
    std::lock_guard lk(g_create_mu);
    CreateLock cross_process;
    auto be = credstore::backend();
    auto found = be->lookup(kCredService, kCredUser);
    if (found.state == credstore::Lookup::State::Unavailable) {
        // Unavailable or locked: an existing key may well be there, so none is made.
        warn("系统凭据库不可用（降级为旧派生，不影响使用）: " + found.error);
        return std::nullopt;
    }
    if (found.state == credstore::Lookup::State::Found) {
        auto k = parse_key_hex(util::trim_ws(found.secret));
        OPENSSL_cleanse(found.secret.data(), found.secret.size());
        if (k) return k;
        // An entry that holds no key cannot have sealed anything; it is replaced.
    }
    Key fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
        warn("生成主密钥失败（降级为旧派生，不影响使用）: " + openssl_error());
        return std::nullopt;
    }
    if (!master_key_save(fresh)) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        return std::nullopt;
    }
    // Use the key only once the store gives it back, so nothing is sealed with
    // a key that did not persist.
    auto back = master_key_load();
    if (!back || *back != fresh) {
        OPENSSL_cleanse(fresh.data(), fresh.size());
        if (back) return back;
        warn("主密钥写入后无法读回（降级为旧派生，不影响使用）");
        return std::nullopt;
    }
    return fresh;
}

bool master_key_replace(const Key& key) {
    std::lock_guard lk(g_create_mu);
    CreateLock cross_process;
    if (!master_key_save(key)) return false;
    auto back = master_key_load();
    bool same = back && *back == key;
    if (back) OPENSSL_cleanse(back->data(), back->size());
    return same;
}

// ---------------------------------------------------------------- sealing

Result<Sealed> seal_field_reporting(std::string_view value) {
    auto master = master_key_get_or_create();
    Key key{};
    KeyWipe wipe{key};
    Sealed out;
    const char* magic;
    if (master) {
        VORLA_TRY(key, derive_key_v2(*master));
        OPENSSL_cleanse(master->data(), master->size());
        magic = "VSF2";
    } else {
        VORLA_TRY(key, derive_key_v1());
        magic = "VSF1";
        out.fell_back = true;
    }
    CipherCtx ctx;
    if (!ctx.p || EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) != 1) {
        return err("初始化加密器失败: " + openssl_error());
    }
    std::array<unsigned char, kNonceLen> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return err("加密失败: " + openssl_error());
    if (EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, key.data(), nonce.data()) != 1)
        return err("初始化加密器失败: " + openssl_error());
    std::string raw;
    raw.reserve(kMinLen + value.size());
    raw.append(magic, kMagicLen);
    raw.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    raw.resize(kMagicLen + kNonceLen + value.size());
    int len = 0;
    if (!value.empty() &&
        EVP_EncryptUpdate(ctx.p, reinterpret_cast<unsigned char*>(raw.data() + kMagicLen + kNonceLen), &len,
                          reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size())) != 1) {
        return err("加密失败: " + openssl_error());
    }
    int fin = 0;
    unsigned char scratch[16];
    if (EVP_EncryptFinal_ex(ctx.p, scratch, &fin) != 1) return err("加密失败: " + openssl_error());
    std::array<unsigned char, kTagLen> tag{};
    if (EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLen), tag.data()) != 1)
        return err("加密失败: " + openssl_error());
    raw.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    out.text = util::base64_encode(raw);
    return out;
}

Result<std::string> seal_field(std::string_view value) {
    VORLA_TRY(Sealed s, seal_field_reporting(value));
    return std::move(s.text);
}

Result<std::string> open_field(std::string_view sealed) {
    VORLA_TRY(auto decoded, decode_sealed(sealed));
    auto& [raw, magic] = decoded;
    Key key{};
    KeyWipe wipe{key};
    switch (magic) {
        case Magic::V1: {
            VORLA_TRY(key, derive_key_v1());
            break;
        }
        case Magic::V2: {
            auto master = master_key_load();
            if (!master) return err(kMsgNoMasterKey);
            VORLA_TRY(key, derive_key_v2(*master));
            OPENSSL_cleanse(master->data(), master->size());
            break;
        }
        case Magic::Other:
            return err(kMsgBadMagic);
    }
    return open_with_key(raw, key);
}

Result<std::string> open_field_with(std::string_view sealed, const Key& master) {
    VORLA_TRY(auto decoded, decode_sealed(sealed));
    auto& [raw, magic] = decoded;
    Key key{};
    KeyWipe wipe{key};
    switch (magic) {
        case Magic::V1: {
            VORLA_TRY(key, derive_key_v1());
            break;
        }
        case Magic::V2: {
            VORLA_TRY(key, derive_key_v2(master));
            break;
        }
        case Magic::Other:
            return err(kMsgBadMagic);
    }
    return open_with_key(raw, key);
}

}  // namespace telka_desktop_lib::store::crypto
