// The libcrypto entry points this program calls, opened on the first call:
// hashing, sealing and signature checks need it, but most commands never
// reach them, and OpenSSL's library is the largest share of every start's
// symbol binding (libzip, which links it too, is opened on first use as well:
// zip_lazy.cpp). Each name is a jump stub (base/lazy_stubs.hpp): OpenSSL's
// own results and error queue reach the callers unchanged. When libcrypto
// cannot be opened, the call throws std::runtime_error naming it.
//
// Calling another libcrypto function means adding it here (the link fails with
// an undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_CRYPTO_FUNCTIONS(X) \
    X(0, BN_CTX_free) \
    X(1, BN_CTX_new) \
    X(2, BN_bin2bn) \
    X(3, BN_bn2bin) \
    X(4, BN_cmp) \
    X(5, BN_dup) \
    X(6, BN_free) \
    X(7, BN_hex2bn) \
    X(8, BN_is_bit_set) \
    X(9, BN_is_zero) \
    X(10, BN_mod_add) \
    X(11, BN_mod_inverse) \
    X(12, BN_mod_mul) \
    X(13, BN_mod_sqr) \
    X(14, BN_mod_sub) \
    X(15, BN_new) \
    X(16, BN_nnmod) \
    X(17, BN_num_bits) \
    X(18, BN_set_word) \
    X(19, BN_zero_ex) \
    X(20, ERR_clear_error) \
    X(21, ERR_error_string_n) \
    X(22, ERR_get_error) \
    X(23, EVP_CIPHER_CTX_ctrl) \
    X(24, EVP_CIPHER_CTX_free) \
    X(25, EVP_CIPHER_CTX_new) \
    X(26, EVP_DecryptFinal_ex) \
    X(27, EVP_DecryptInit_ex) \
    X(28, EVP_DecryptUpdate) \
    X(29, EVP_Digest) \
    X(30, EVP_DigestFinal_ex) \
    X(31, EVP_DigestInit_ex) \
    X(32, EVP_DigestUpdate) \
    X(33, EVP_DigestVerify) \
    X(34, EVP_DigestVerifyInit) \
    X(35, EVP_EncryptFinal_ex) \
    X(36, EVP_EncryptInit_ex) \
    X(37, EVP_EncryptUpdate) \
    X(38, EVP_MD_CTX_free) \
    X(39, EVP_MD_CTX_new) \
    X(40, EVP_PKEY_free) \
    X(41, EVP_PKEY_new_raw_public_key) \
    X(42, EVP_aes_256_gcm) \
    X(43, EVP_blake2b512) \
    X(44, EVP_md5) \
    X(45, EVP_sha1) \
    X(46, EVP_sha256) \
    X(47, OPENSSL_cleanse) \
    X(48, RAND_bytes) \
    X(49, SHA256) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libcrypto.so.3", VORLA_CRYPTO_FUNCTIONS);
