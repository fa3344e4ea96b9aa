/*
 * Hashes the whole input in one OpenSSL call, then spells the digest byte by byte as two digits,
 * high half first, so 0x0f comes out as "0f".
 */
#include "store/pkg/sha256.hpp"

#include <openssl/evp.h>

namespace telka_desktop_lib::store::pkg {

std::string sha256_hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (unsigned int i = 0; i < n; ++i) {
        out.push_back(kHex[md[i] >> 4]);
        out.push_back(kHex[md[i] & 15]);
    }
    return out;
}

}  // namespace telka_desktop_lib::store::pkg
