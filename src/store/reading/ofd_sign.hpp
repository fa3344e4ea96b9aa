// Electronic seals and signatures of an OFD document: reading seal signature
// structures (the V4 layout and the older one), the signer certificate's key
// and name, and the check of every signature entry against the package.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_read.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_gm.hpp"

namespace telka_desktop_lib::store::ofd::sign {

struct SesSignature {
    std::string signed_data;
    std::string signature;
    std::optional<std::string> cert;
    std::string data_hash;
    std::optional<std::string> sign_time;
    std::optional<std::string> seal_name;
    uint32_t version = 0;
};

std::optional<SesSignature> parse_ses_signature(std::string_view bytes);
std::string_view bit_string_bytes(const gm::DerNode& n);

// The certificate's public key and whether it can be checked as SM2.
enum class KeyKind { None, Sm2, OtherCurve };
struct CertKey {
    KeyKind kind = KeyKind::None;
    std::string key;  // 65 bytes 04‖X‖Y for SM2 keys
};
CertKey cert_key(std::string_view cert);
// The EC public key of a certificate or bare key info, whatever its curve.
std::optional<std::string> cert_public_key(std::string_view cert);
std::optional<std::string> cert_common_name(std::string_view cert);
std::optional<std::pair<std::string, std::string>> find_seal_picture(const gm::DerNode& n);

bool is_ec_key_info(const gm::DerNode& n);
bool is_common_name(const gm::DerNode& n);
bool is_seal_picture(const gm::DerNode& n);

struct OfdSignatureCheck {
    std::string id;
    std::string kind = "Seal";
    std::string provider;
    std::string sign_time;
    std::string signer;
    std::string seal_name;
    std::optional<uint32_t> page;
    uint64_t checked_files = 0;
    std::vector<std::string> modified_files;
    std::vector<std::string> missing_files;
    // Protected files that a later seal of the same document legitimately rewrote
    // (the signature list): reported, but not counted as tampering.
    std::vector<std::string> superseded_files;
    std::optional<bool> data_hash_ok;
    std::optional<bool> signature_ok;
    std::optional<std::string> problem;
    std::string verdict = "unknown";
};
VORLA_JSON_DECLARE_WRITE(OfdSignatureCheck)

struct OfdSignatureReport {
    std::vector<OfdSignatureCheck> signatures;
    std::vector<std::string> unprotected_files;
};
VORLA_JSON_DECLARE_WRITE(OfdSignatureReport)

OfdSignatureCheck new_check(std::string id, std::optional<std::string> problem);
void decide_verdict(OfdSignatureCheck& c);
bool sm3_matches(std::string_view bytes, std::string_view hash);
OfdSignatureReport check_signatures(doc::OfdDoc& d);

}  // namespace telka_desktop_lib::store::ofd::sign
