#include "store/pkg/crypto.hpp"

#include <argon2.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "util/atomic_file.hpp"
#include "util/base64.hpp"

namespace telka_desktop_lib::store::pkg::crypto {

namespace {

constexpr uint32_t kArgonT = 2;
constexpr uint32_t kArgonM = 19456;
constexpr uint32_t kArgonP = 1;

std::string ssl_error() {
    unsigned long e = ERR_get_error();
    if (e == 0) return "OpenSSL error";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

std::string os_error(int e) { return std::system_category().message(e); }

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

Status random_bytes(uint8_t* out, std::size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) != 1) return err("随机数生成失败: " + ssl_error());
    return {};
}

// One AES-256-GCM operation over a whole buffer.
Result<std::string> gcm(bool encrypt, const Key& key, const uint8_t* nonce, std::string_view aad,
                        std::string_view in, const uint8_t* tag_in, uint8_t* tag_out, bool* auth_failed) {
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    const char* init_msg = encrypt ? "初始化加密器失败: " : "初始化解密器失败: ";
    if (!ctx) return err(init_msg + ssl_error());
    int ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                     : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    if (ok != 1 || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1)
        return err(init_msg + ssl_error());
    ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce)
                 : EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce);
    if (ok != 1) return err(init_msg + ssl_error());
    int len = 0;
    if (!aad.empty()) {
        ok = encrypt ? EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const uint8_t*>(aad.data()),
                                         static_cast<int>(aad.size()))
                     : EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const uint8_t*>(aad.data()),
                                         static_cast<int>(aad.size()));
        if (ok != 1) return err((encrypt ? "加密失败: " : "解密失败: ") + ssl_error());
    }
    std::string out(in.size(), '\0');
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    const auto* i = reinterpret_cast<const uint8_t*>(in.data());
    std::size_t done = 0;
    while (done < in.size()) {
        int step = static_cast<int>(std::min<std::size_t>(in.size() - done, 1u << 30));
        ok = encrypt ? EVP_EncryptUpdate(ctx.get(), o + done, &len, i + done, step)
                     : EVP_DecryptUpdate(ctx.get(), o + done, &len, i + done, step);
        if (ok != 1) return err((encrypt ? "加密失败: " : "解密失败: ") + ssl_error());
        done += static_cast<std::size_t>(step);
    }
    if (encrypt) {
        if (EVP_EncryptFinal_ex(ctx.get(), o + done, &len) != 1 ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, tag_out) != 1)
            return err("加密失败: " + ssl_error());
    } else {
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, const_cast<uint8_t*>(tag_in)) != 1)
            return err("初始化解密器失败: " + ssl_error());
        if (EVP_DecryptFinal_ex(ctx.get(), o + done, &len) != 1) {
            ERR_clear_error();
            if (auth_failed) *auth_failed = true;
            return err("auth");
        }
    }
    return out;
}

void put_u32(std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
}

std::string chunk_aad(uint32_t i, bool final) {
    std::string a;
    put_u32(a, i);
    a.push_back(final ? 1 : 0);
    return a;
}

std::array<uint8_t, kNonceLen> chunk_nonce(const uint8_t* prefix, uint32_t i) {
    std::array<uint8_t, kNonceLen> n{};
    std::memcpy(n.data(), prefix, 8);
    for (int k = 0; k < 4; ++k) n[8 + k] = static_cast<uint8_t>((i >> (8 * k)) & 0xff);
    return n;
}

Status write_all_fd(int fd, std::string_view b) {
    std::size_t off = 0;
    while (off < b.size()) {
        ssize_t n = ::write(fd, b.data() + off, b.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(os_error(errno));
        }
        off += static_cast<std::size_t>(n);
    }
    return {};
}

// Reads up to n bytes, repeating short reads; answers the count (less at the end).
Result<std::size_t> read_full(int fd, uint8_t* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return err(os_error(errno));
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

struct FdClose {
    int fd = -1;
    ~FdClose() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::size_t char_count(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

Status check_passphrase(std::string_view passphrase) {
    std::size_t n = char_count(passphrase);
    if (n < kMinPassphraseChars)
        return err("协作口令至少 " + std::to_string(kMinPassphraseChars) + " 位（当前 " + std::to_string(n) +
                   " 位）。口令要线下告知导入方，建议用一句好记的短语。");
    return {};
}

Result<Key> derive_key(std::string_view passphrase, const uint8_t* salt) {
    Key k{};
    int rc = argon2id_hash_raw(kArgonT, kArgonM, kArgonP, passphrase.data(), passphrase.size(), salt, kSaltLen,
                               k.data(), k.size());
    if (rc != ARGON2_OK) return err(std::string("口令派生失败: ") + argon2_error_message(rc));
    return k;
}

std::string utf8_error_text(std::string_view e) { return "解密结果非 UTF-8: " + std::string(e); }

Result<std::string> seal_with_magic(std::string_view plain, std::string_view passphrase, std::string_view magic) {
    VORLA_CHECK(check_passphrase(passphrase));
    uint8_t salt[kSaltLen];
    uint8_t nonce[kNonceLen];
    VORLA_CHECK(random_bytes(salt, kSaltLen));
    VORLA_TRY(Key key, derive_key(passphrase, salt));
    VORLA_CHECK(random_bytes(nonce, kNonceLen));
    uint8_t tag[kTagLen];
    VORLA_TRY(std::string ct, gcm(true, key, nonce, {}, plain, nullptr, tag, nullptr));
    std::string out;
    out.reserve(plain.size() + kEnvelopeOverhead);
    out.append(magic);
    out.append(reinterpret_cast<const char*>(salt), kSaltLen);
    out.append(reinterpret_cast<const char*>(nonce), kNonceLen);
    out.append(ct);
    out.append(reinterpret_cast<const char*>(tag), kTagLen);
    return out;
}

Result<std::string> seal_entry(std::string_view plain, std::string_view passphrase) {
    return seal_with_magic(plain, passphrase, "VPB1");
}

Result<std::string> seal_text(std::string_view plain, std::string_view passphrase) {
    VORLA_TRY(std::string b, seal_with_magic(plain, passphrase, "VPK1"));
    return util::base64_encode(b);
}

Result<std::string> open_envelope(std::string_view bytes, std::string_view passphrase) {
    if (bytes.size() < kEnvelopeOverhead) return err("包内条目密文格式错误（魔数/长度不符）");
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    VORLA_TRY(Key key, derive_key(passphrase, b + 4));
    bool auth = false;
    auto body = bytes.substr(32, bytes.size() - 32 - kTagLen);
    auto r = gcm(false, key, b + 20, {}, body, b + bytes.size() - kTagLen, nullptr, &auth);
    if (!r.ok()) return err(auth ? std::string("解密失败：口令错误或文件已损坏/被篡改") : r.error());
    return r;
}

Result<std::string> open_text(std::string_view sealed, std::string_view passphrase) {
    VORLA_TRY(std::string bytes, util::base64_decode(sealed));
    if (bytes.size() < kEnvelopeOverhead || bytes.compare(0, 4, "VPK1") != 0)
        return err("包密文格式错误（魔数/长度不符）");
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    VORLA_TRY(Key key, derive_key(passphrase, b + 4));
    bool auth = false;
    auto body = std::string_view(bytes).substr(32, bytes.size() - 32 - kTagLen);
    auto r = gcm(false, key, b + 20, {}, body, b + bytes.size() - kTagLen, nullptr, &auth);
    if (!r.ok()) return err(auth ? std::string("包解密失败：口令错误或文件损坏") : r.error());
    // Well-formed UTF-8 only.
    const std::string& s = r.value();
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool bad = len == 0 || i + len > s.size() || (len == 2 && c < 0xC2);
        for (std::size_t k = 1; !bad && k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) bad = true;
        if (!bad && len == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) bad = true;
        }
        if (!bad && len == 4) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (c > 0xF4 || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) bad = true;
        }
        if (bad) return err(utf8_error_text("invalid utf-8 sequence of 1 bytes from index " + std::to_string(i)));
        i += len;
    }
    return r;
}

EntrySealer::EntrySealer() = default;
EntrySealer::~EntrySealer() {
    if (ctx_) EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
}

Result<std::string> EntrySealer::begin(std::string_view passphrase) {
    VORLA_CHECK(check_passphrase(passphrase));
    uint8_t salt[kSaltLen];
    uint8_t nonce[kNonceLen];
    VORLA_CHECK(random_bytes(salt, kSaltLen));
    VORLA_TRY(Key key, derive_key(passphrase, salt));
    VORLA_CHECK(random_bytes(nonce, kNonceLen));
    auto* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return err("初始化加密器失败: " + ssl_error());
    ctx_ = ctx;
    if (EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nonce) != 1)
        return err("初始化加密器失败: " + ssl_error());
    std::string h = "VPB1";
    h.append(reinterpret_cast<const char*>(salt), kSaltLen);
    h.append(reinterpret_cast<const char*>(nonce), kNonceLen);
    return h;
}

Result<std::string> EntrySealer::update(std::string_view plain) {
    std::string out(plain.size(), '\0');
    int len = 0;
    if (!plain.empty() &&
        EVP_EncryptUpdate(static_cast<EVP_CIPHER_CTX*>(ctx_), reinterpret_cast<uint8_t*>(out.data()), &len,
                          reinterpret_cast<const uint8_t*>(plain.data()), static_cast<int>(plain.size())) != 1)
        return err("加密失败: " + ssl_error());
    out.resize(static_cast<std::size_t>(len));
    return out;
}

Result<std::string> EntrySealer::finish() {
    uint8_t tail[32];
    int len = 0;
    uint8_t tag[kTagLen];
    auto* ctx = static_cast<EVP_CIPHER_CTX*>(ctx_);
    if (EVP_EncryptFinal_ex(ctx, tail, &len) != 1 || EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, tag) != 1)
        return err("加密失败: " + ssl_error());
    std::string out(reinterpret_cast<const char*>(tail), static_cast<std::size_t>(len));
    out.append(reinterpret_cast<const char*>(tag), kTagLen);
    return out;
}

Status seal_backup_stream(const std::filesystem::path& src, const std::filesystem::path& target,
                          std::string_view passphrase) {
    uint8_t salt[kSaltLen];
    uint8_t prefix[8];
    VORLA_CHECK(random_bytes(salt, kSaltLen));
    VORLA_CHECK(random_bytes(prefix, 8));
    VORLA_TRY(Key key, derive_key(passphrase, salt));
    FdClose in{::open(src.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return err("打开待加密文件失败: " + os_error(errno));
    auto out = util::AtomicFile::create(target, 0600);
    if (!out.ok()) return err("创建加密文件失败: " + out.error());
    std::string header = "VBK1";
    header.push_back(1);
    header.append(reinterpret_cast<const char*>(salt), kSaltLen);
    header.append(reinterpret_cast<const char*>(prefix), 8);
    put_u32(header, kBackupChunk);
    VORLA_CHECK(out->write(header));
    std::vector<uint8_t> buf(kBackupChunk);
    for (uint64_t i = 0;; ++i) {
        if (i > 0xFFFFFFFFull) return err("文件过大，超出分块上限");
        auto got = read_full(in.fd, buf.data(), buf.size());
        if (!got.ok()) return err("读取待加密文件失败: " + got.error());
        bool final = *got < buf.size();
        auto idx = static_cast<uint32_t>(i);
        auto nonce = chunk_nonce(prefix, idx);
        uint8_t tag[kTagLen];
        VORLA_TRY(std::string ct, gcm(true, key, nonce.data(), chunk_aad(idx, final),
                                      std::string_view(reinterpret_cast<const char*>(buf.data()), *got), nullptr, tag,
                                      nullptr));
        // The tag is written after the ciphertext rather than appended to it:
        // appending would copy every 4 MiB record once more.
        std::string len;
        put_u32(len, static_cast<uint32_t>(ct.size() + kTagLen));
        VORLA_CHECK(out->write(len));
        if (auto w = out->write(ct); !w.ok()) return err("写加密文件失败: " + w.error());
        if (auto w = out->write(std::string_view(reinterpret_cast<const char*>(tag), kTagLen)); !w.ok())
            return err("写加密文件失败: " + w.error());
        if (final) break;
    }
    if (auto c = out->commit(); !c.ok()) return err("写加密文件失败: " + c.error());
    return {};
}

Status open_backup_stream(const std::filesystem::path& src, const std::filesystem::path& target,
                          std::string_view passphrase) {
    FdClose in{::open(src.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return err("打开加密文件失败: " + os_error(errno));
    uint8_t h[kBackupHeaderLen];
    auto got = read_full(in.fd, h, sizeof h);
    if (!got.ok() || *got < sizeof h) return err("不是本应用的加密备份（文件头不完整）");
    if (std::memcmp(h, "VBK1", 4) != 0) return err("不是本应用的加密备份（魔数不符）");
    if (h[4] != 1) return err("加密备份版本 " + std::to_string(h[4]) + " 高于本机支持的 1，请升级后再恢复");
    VORLA_TRY(Key key, derive_key(passphrase, h + 5));
    const uint8_t* prefix = h + 21;
    FdClose out{::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (out.fd < 0) return err("创建解密文件失败: " + os_error(errno));
    std::vector<uint8_t> rec;
    for (uint64_t i = 0;; ++i) {
        if (i > 0xFFFFFFFFull) return err("文件过大，超出分块上限");
        uint8_t lb[4];
        auto lg = read_full(in.fd, lb, 4);
        if (!lg.ok() || *lg < 4) return err("加密备份不完整（缺少结束标记，文件可能在传输中被截断）");
        uint32_t L = static_cast<uint32_t>(lb[0]) | (static_cast<uint32_t>(lb[1]) << 8) |
                     (static_cast<uint32_t>(lb[2]) << 16) | (static_cast<uint32_t>(lb[3]) << 24);
        if (L > kBackupChunk + kTagLen) return err("加密备份已损坏（分块长度异常）");
        rec.resize(L);
        auto rg = read_full(in.fd, rec.data(), L);
        if (!rg.ok() || *rg < L) return err("加密备份已损坏（分块数据不完整）");
        if (L < kTagLen) return err("解密失败：口令错误或文件已损坏/被篡改");
        auto idx = static_cast<uint32_t>(i);
        auto nonce = chunk_nonce(prefix, idx);
        std::string_view body(reinterpret_cast<const char*>(rec.data()), L - kTagLen);
        const uint8_t* tag = rec.data() + L - kTagLen;
        bool final = false;
        auto plain = gcm(false, key, nonce.data(), chunk_aad(idx, false), body, tag, nullptr, nullptr);
        if (!plain.ok()) {
            plain = gcm(false, key, nonce.data(), chunk_aad(idx, true), body, tag, nullptr, nullptr);
            if (!plain.ok()) return err("解密失败：口令错误或文件已损坏/被篡改");
            final = true;
        }
        if (auto w = write_all_fd(out.fd, *plain); !w.ok()) return err("写解密文件失败: " + w.error());
        if (final) break;
    }
    if (::fsync(out.fd) != 0) return err("写解密文件失败: " + os_error(errno));
    return {};
}

}  // namespace telka_desktop_lib::store::pkg::crypto
