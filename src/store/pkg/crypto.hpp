// Passphrase sealing of packages and backups. A sealed entry ("VPB1") and a
// sealed text ("VPK1") are magic, 16-byte salt, 12-byte nonce, AES-256-GCM
// ciphertext and tag; the key is Argon2id of the passphrase and the salt. The
// sealed backup ("VBK1") is a 33-byte header and 4 MiB chunks, each sealed with
// its index and a final-chunk flag as associated data.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::pkg::crypto {

using Key = std::array<uint8_t, 32>;

inline constexpr std::size_t kSaltLen = 16;
inline constexpr std::size_t kNonceLen = 12;
inline constexpr std::size_t kTagLen = 16;
inline constexpr std::size_t kEnvelopeOverhead = 4 + kSaltLen + kNonceLen + kTagLen;  // 48
inline constexpr std::size_t kMinPassphraseChars = 8;
inline constexpr uint32_t kBackupChunk = 4194304;
inline constexpr std::size_t kBackupHeaderLen = 33;

// Unicode scalar values of a UTF-8 text.
std::size_t char_count(std::string_view s);
// "协作口令至少 8 位（当前 {count} 位）…" when a non-empty passphrase is too short.
Status check_passphrase(std::string_view passphrase);

Result<Key> derive_key(std::string_view passphrase, const uint8_t* salt);
std::string utf8_error_text(std::string_view err);

// Seals with the given magic ("VPB1" or "VPK1").
Result<std::string> seal_with_magic(std::string_view plain, std::string_view passphrase, std::string_view magic);
Result<std::string> seal_entry(std::string_view plain, std::string_view passphrase);
Result<std::string> seal_text(std::string_view plain, std::string_view passphrase);
Result<std::string> open_text(std::string_view sealed, std::string_view passphrase);

// Opens the envelope body (after a magic already checked): the inner error
// texts of the entry reader ("解密失败：口令错误或文件已损坏/被篡改", …).
Result<std::string> open_envelope(std::string_view bytes, std::string_view passphrase);

// Streaming sealing of one entry, for entries too large to copy twice: begin()
// answers the header (magic, salt, nonce), update() ciphertext, finish() the tag.
class EntrySealer {
public:
    EntrySealer();
    ~EntrySealer();
    EntrySealer(const EntrySealer&) = delete;
    EntrySealer& operator=(const EntrySealer&) = delete;
    Result<std::string> begin(std::string_view passphrase);
    Result<std::string> update(std::string_view plain);
    Result<std::string> finish();

private:
    void* ctx_ = nullptr;
};

// The whole-database backup.
Status seal_backup_stream(const std::filesystem::path& src, const std::filesystem::path& target,
                          std::string_view passphrase);
// Writes the plain bytes of a sealed backup to `target` (created with mode 0600).
Status open_backup_stream(const std::filesystem::path& src, const std::filesystem::path& target,
                          std::string_view passphrase);

}  // namespace telka_desktop_lib::store::pkg::crypto
