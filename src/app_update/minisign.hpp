// Minisign public keys and signatures, checked with OpenSSL (Ed25519; the
// "ED" form signs the BLAKE2b-512 hash of the file, the legacy "Ed" form the
// file itself).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

struct MinisignKey {
    std::array<uint8_t, 8> key_id{};
    std::array<uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED"
    std::array<uint8_t, 8> key_id{};
    std::array<uint8_t, 64> signature{};
    std::string trusted_comment;  // without the "trusted comment: " prefix
    std::array<uint8_t, 64> global_signature{};
};

// The key as configured: base64 of the two-line public key file (or the file's
// text itself, or just its second line).
Result<MinisignKey> parse_public_key(std::string_view text);
// The signature as the feed carries it: base64 of the .minisig text, or that text.
Result<MinisignSignature> parse_signature(std::string_view text);

// Checks the signature of `data` and the global signature over the signature
// and its trusted comment. The failure text says why, in a few words.
Status verify(const MinisignKey& key, const MinisignSignature& sig, std::string_view data);

// The same check for a prehashed ("ED") signature given the file's BLAKE2b-512
// hash, so that a package can be hashed while it arrives.
Status verify_digest(const MinisignKey& key, const MinisignSignature& sig, const std::array<uint8_t, 64>& digest);

// BLAKE2b-512 over pieces.
class Blake2b512 {
public:
    Blake2b512();
    ~Blake2b512();
    Blake2b512(const Blake2b512&) = delete;
    Blake2b512& operator=(const Blake2b512&) = delete;
    void update(std::string_view piece);
    // False when the hash could not be computed.
    bool finish(std::array<uint8_t, 64>& out);

private:
    void* ctx_;
    bool ok_;
};

// Strict standard base64 (no blanks, canonical padding).
Result<std::string> decode_base64(std::string_view text);
// 16 upper-case hex digits of a key id as minisign prints it (little-endian).
std::string key_id_hex(const std::array<uint8_t, 8>& id);

}  // namespace telka_desktop_lib::app_update
