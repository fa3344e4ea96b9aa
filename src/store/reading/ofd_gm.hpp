// The cryptographic pieces of seal checking: a defensive DER reader whose nodes
// are views into the caller's buffer (depth and node-count bounded), object
// identifiers as dotted text, SM3, and SM2 signature verification with the
// default signer identity. Verification only: nothing here signs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace telka_desktop_lib::store::ofd::gm {

inline constexpr int kMaxDerDepth = 48;
inline constexpr uint32_t kMaxDerNodes = 20000;

// One TLV. `content` and `raw` point into the parsed buffer, which must outlive the node.
struct DerNode {
    std::string_view content;
    std::string_view raw;
    std::vector<DerNode> children;
    uint8_t tag = 0;
};

std::optional<DerNode> parse_der(std::string_view bytes);
std::optional<std::pair<DerNode, size_t>> parse_tlv(std::string_view bytes, int depth, uint32_t& budget);
std::optional<std::string> oid_text(const DerNode& n);
const DerNode* find_node(const DerNode& n, const std::function<bool(const DerNode&)>& pred);
const DerNode* find_first_utf8(const DerNode& n);
std::string lossy_text(std::string_view bytes);

using Digest = std::array<uint8_t, 32>;
Digest sm3(std::string_view data);
void sm3_compress(std::array<uint32_t, 8>& v, const uint8_t* block);

// ZA for the identity "1234567812345678".
Digest sm2_za(const std::array<uint8_t, 32>& xa, const std::array<uint8_t, 32>& ya);
// Public key: 64 bytes X‖Y or 65 bytes 04‖X‖Y; signature: 64 bytes r‖s or DER SEQUENCE of two INTEGERs.
bool sm2_verify(std::string_view public_key, std::string_view message, std::string_view signature);

}  // namespace telka_desktop_lib::store::ofd::gm
