// Sealed fields: single values kept encrypted inside otherwise plain rows
// (API keys, the proxy address, identity-card numbers). A SealedField is the
// base64 text of magic (4) + nonce (12) + AES-256-GCM ciphertext + tag (16).
// "VSF2" values use a key built from the master key in the desktop's
// credential store; "VSF1" values use the older key built from the
// installation alone, which sealing falls back to when no credential store can
// be used.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::crypto {

using Key = std::array<uint8_t, 32>;

// The credential entry of the master key (service, user; target = user + "." + service).
inline constexpr const char* kCredService = "vorla-store-field-key";
inline constexpr const char* kCredUser = "field-aead-v1";

// Frozen forever: changing any of these makes every sealed value unreadable.
inline constexpr std::string_view kLabelV1 = "vorla.field-key.v1.sha256";  // 25 bytes
inline constexpr std::string_view kLabelV2 = "vorla.field-key.v2.sha256";  // 25 bytes
extern const Key kProgramConstant;
// The installation identifier is "<application identifier>:" followed by 64
// lower-case hex digits drawn once at random and kept in this file (mode 0600)
// in the user's configuration folder ($XDG_CONFIG_HOME, else ~/.config) under
// the application identifier.
inline constexpr const char* kInstallIdFile = "installation-id";

// Messages.
inline constexpr const char* kMsgNoMasterKey =
    "该字段是用本机凭据库里的主密钥加密的，而现在读不到它（换了机器 / 重装了系统 / 凭据被清理）。"
    "可在「系统设置 · 数据与备份」用旧机的恢复码找回，或直接重新填写该字段。";
inline constexpr const char* kMsgBadLength = "字段密文格式错误（长度不符）";
inline constexpr const char* kMsgBadMagic = "字段密文格式错误（魔数不符）";
inline constexpr const char* kMsgDecryptFailed = "字段解密失败：密钥不匹配或文件损坏";
// Shown with a settings answer when a value had to be sealed with the older,
// installation-derived key.
inline constexpr const char* kFallbackNotice =
    "系统凭据库不可用，已改用本机派生密钥加密保存该项（换机或重装系统后需重新填写）";

Result<std::string> seal_field(std::string_view value);

struct Sealed {
    std::string text;
    bool fell_back = false;  // sealed as "VSF1" because no master key could be had
};
// seal_field, also telling whether it fell back to the older key.
Result<Sealed> seal_field_reporting(std::string_view value);

Result<std::string> open_field(std::string_view sealed);
// Opens with the given master key instead of the stored one ("VSF1" values
// open as usual). Used to test a recovery code before it is stored.
Result<std::string> open_field_with(std::string_view sealed, const Key& master);

std::optional<Key> master_key_load();
bool master_key_save(const Key& key);
// The stored key, or a new one stored first. A new key is made only when the
// store reports no entry (or one that holds no key at all), never when it is
// merely unavailable or locked, and only once even when sealings race (within
// the process by a mutex, across processes by a lock file).
std::optional<Key> master_key_get_or_create();
// Stores `key` over whatever is there (the recovery-code restore), under the
// same locks as creation, and confirms it reads back. Never logs the key.
bool master_key_replace(const Key& key);

std::optional<Key> parse_key_hex(std::string_view text);
std::string key_hex(const Key& key);

Result<Key> derive_key_v1();
Result<Key> derive_key_v2(const Key& master);
// The derivation itself, for test vectors: SHA-256(label ‖ id ‖ constant [‖ master]).
Key derive_key(std::string_view label, std::string_view install_id, const Key* master);

// The installation identifier, created on first use.
Result<std::string> installation_id();
std::filesystem::path config_dir();

// "解密结果非 UTF-8: " + the UTF-8 error, or nullopt when the bytes are valid UTF-8.
std::optional<std::string> utf8_error_text(std::string_view bytes);

}  // namespace telka_desktop_lib::store::crypto
