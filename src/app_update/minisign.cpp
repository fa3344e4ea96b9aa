#include "app_update/minisign.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace telka_desktop_lib::app_update {

namespace {

constexpr size_t kMaxSignatureText = 4096;  // a .minisig is about 300 bytes

std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        size_t nl = s.find('\n');
        std::string_view line = s.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        s.remove_prefix(nl + 1);
    }
    return out;
}

// A text that is itself base64 of a minisign file, or the file's text.
std::string unwrap(std::string_view text) {
    text = util::trim_ascii_ws(text);
    if (text.rfind("untrusted comment:", 0) == 0) return std::string(text);
    auto d = decode_base64(text);
    if (d.ok() && d->rfind("untrusted comment:", 0) == 0) return *d;
    return std::string(text);
}

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

bool ed25519_ok(const std::array<uint8_t, 32>& pk, const uint8_t* sig, const uint8_t* msg, size_t len) {
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pk.data(), pk.size()));
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), sig, 64, msg, len) == 1;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    if (text.empty()) return err("base64 长度不对");
    return util::base64_decode(text);
}

std::string key_id_hex(const std::array<uint8_t, 8>& id) {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (int i = 7; i >= 0; --i) {
        s.push_back(hex[id[i] >> 4]);
        s.push_back(hex[id[i] & 15]);
    }
    return s;
}

Result<MinisignKey> parse_public_key(std::string_view text) {
    if (text.size() > kMaxSignatureText) return err("公钥过长");
    std::string file = unwrap(text);
    auto lines = split_lines(file);
    std::string_view b64;
    if (lines.size() >= 2 && lines[0].rfind("untrusted comment:", 0) == 0) {
        b64 = util::trim_ascii_ws(lines[1]);
    } else if (lines.size() == 1) {
        b64 = util::trim_ascii_ws(lines[0]);
    } else {
        return err("公钥格式不对");
    }
    auto raw = decode_base64(b64);
    if (!raw.ok() || raw->size() != 42) return err("公钥格式不对");
    if (raw->compare(0, 2, "Ed") != 0) return err("公钥算法不受支持");
    MinisignKey k;
    std::memcpy(k.key_id.data(), raw->data() + 2, 8);
    std::memcpy(k.public_key.data(), raw->data() + 10, 32);
    return k;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
    if (text.size() > kMaxSignatureText) return err("签名过长");
    std::string file = unwrap(text);
    auto lines = split_lines(file);
    if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0) return err("签名格式不对");
    auto sig = decode_base64(util::trim_ascii_ws(lines[1]));
    if (!sig.ok() || sig->size() != 74) return err("签名格式不对");
    MinisignSignature s;
    if (sig->compare(0, 2, "ED") == 0) {
        s.prehashed = true;
    } else if (sig->compare(0, 2, "Ed") == 0) {
        s.prehashed = false;
    } else {
        return err("签名算法不受支持");
    }
    std::memcpy(s.key_id.data(), sig->data() + 2, 8);
    std::memcpy(s.signature.data(), sig->data() + 10, 64);
    constexpr std::string_view kTc = "trusted comment: ";
    if (lines[2].rfind(kTc, 0) != 0) return err("签名缺少可信注释");
    s.trusted_comment = std::string(lines[2].substr(kTc.size()));
    auto global = decode_base64(util::trim_ascii_ws(lines[3]));
    if (!global.ok() || global->size() != 64) return err("签名格式不对");
    std::memcpy(s.global_signature.data(), global->data(), 64);
    return s;
}

Blake2b512::Blake2b512() : ctx_(EVP_MD_CTX_new()) {
    ok_ = ctx_ && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_blake2b512(), nullptr) == 1;
}
Blake2b512::~Blake2b512() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }
void Blake2b512::update(std::string_view piece) {
    if (ok_) ok_ = EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), piece.data(), piece.size()) == 1;
}
bool Blake2b512::finish(std::array<uint8_t, 64>& out) {
    unsigned int len = 0;
    if (ok_) ok_ = EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &len) == 1 && len == 64;
    return ok_;
}

namespace {

Status check_signed(const MinisignKey& key, const MinisignSignature& sig, const uint8_t* msg, size_t len) {
    if (sig.key_id != key.key_id)
        return err("签名密钥 " + key_id_hex(sig.key_id) + " 与内置公钥 " + key_id_hex(key.key_id) + " 不符");
    if (!ed25519_ok(key.public_key, sig.signature.data(), msg, len)) return err("签名与更新包内容不符");
    std::string global_msg(reinterpret_cast<const char*>(sig.signature.data()), 64);
    global_msg += sig.trusted_comment;
    if (!ed25519_ok(key.public_key, sig.global_signature.data(),
                    reinterpret_cast<const uint8_t*>(global_msg.data()), global_msg.size()))
        return err("可信注释的签名不符");
    return {};
}

}  // namespace

Status verify_digest(const MinisignKey& key, const MinisignSignature& sig, const std::array<uint8_t, 64>& digest) {
    if (!sig.prehashed) return err("旧式签名需要整个文件");
    return check_signed(key, sig, digest.data(), digest.size());
}

Status verify(const MinisignKey& key, const MinisignSignature& sig, std::string_view data) {
    if (!sig.prehashed) return check_signed(key, sig, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    Blake2b512 h;
    h.update(data);
    std::array<uint8_t, 64> digest{};
    if (!h.finish(digest)) return err("无法计算更新包摘要");
    return verify_digest(key, sig, digest);
}

}  // namespace telka_desktop_lib::app_update
