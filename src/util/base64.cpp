#include "util/base64.hpp"

#include <cstdint>

namespace telka_desktop_lib::util {

std::string base64_encode(std::string_view bytes) {
    static const char* tbl = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += tbl[(v >> 18) & 63];
        out += tbl[(v >> 12) & 63];
        out += tbl[(v >> 6) & 63];
        out += tbl[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = b(i) << 16;
        out += tbl[(v >> 18) & 63];
        out += tbl[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t v = (b(i) << 16) | (b(i + 1) << 8);
        out += tbl[(v >> 18) & 63];
        out += tbl[(v >> 12) & 63];
        out += tbl[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

Result<std::string> base64_decode(std::string_view text) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    std::string_view body = text.substr(0, text.size() - pad);
    for (size_t i = 0; i < body.size(); ++i) {
        if (val(body[i]) < 0) {
            return err("base64 解码失败: Invalid symbol " + std::to_string(static_cast<unsigned char>(body[i])) +
                       ", offset " + std::to_string(i) + ".");
        }
    }
    if (text.size() % 4 != 0) {
        if (body.size() % 4 == 1) return err("base64 解码失败: Invalid input length.");
        return err("base64 解码失败: Invalid padding");
    }
    std::string out;
    out.reserve(body.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : body) {
        acc = (acc << 6) | static_cast<uint32_t>(val(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // The bits left over must be zero for the text to be the canonical form.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        size_t last = body.size() - 1;
        return err("base64 解码失败: Invalid last symbol " + std::to_string(static_cast<unsigned char>(body[last])) +
                   ", offset " + std::to_string(last) + ".");
    }
    return out;
}

}  // namespace telka_desktop_lib::util
