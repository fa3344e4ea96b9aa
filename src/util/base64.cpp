#include "util/base64.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace telka_desktop_lib::util {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kBad = 0xFF;

// The value of every byte as a base64 symbol, kBad for the others.
constexpr std::array<uint8_t, 256> make_values() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = kBad;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return t;
}
constexpr std::array<uint8_t, 256> kValues = make_values();

uint32_t value_of(char c) { return kValues[static_cast<unsigned char>(c)]; }

Err invalid_symbol(std::string_view body) {
    size_t i = 0;
    while (i < body.size() && value_of(body[i]) != kBad) ++i;
    return err("base64 解码失败: Invalid symbol " + std::to_string(static_cast<unsigned char>(body[i])) + ", offset " +
               std::to_string(i) + ".");
}

}  // namespace

// Three bytes become four symbols at a time, written into the sized result
// (pictures of several megabytes go through here on every Word export).
std::string base64_encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    char* o = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t{in[i]} << 16;
        if (rest == 2) v |= uint32_t{in[i + 1]} << 8;
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        if (rest == 2) o[2] = kAlphabet[(v >> 6) & 63];
    }
    return out;
}

// Four symbols become three bytes at a time, looked up in a table; a bad symbol
// is looked for only once a block has shown there is one.
Result<std::string> base64_decode(std::string_view text) {
    size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    std::string_view body = text.substr(0, text.size() - pad);
    if (text.size() % 4 != 0) {
        for (char c : body)
            if (value_of(c) == kBad) return invalid_symbol(body);
        if (body.size() % 4 == 1) return err("base64 解码失败: Invalid input length.");
        return err("base64 解码失败: Invalid padding");
    }
    // With the whole text a multiple of four and at most two "=" taken off, the
    // body leaves 0, 2 or 3 symbols after its last whole block.
    const size_t blocks = body.size() / 4, rest = body.size() % 4;
    std::string out(blocks * 3 + (rest == 0 ? 0 : rest - 1), '\0');
    char* o = out.data();
    const char* in = body.data();
    uint32_t bad = 0;
    for (size_t b = 0; b < blocks; ++b, in += 4, o += 3) {
        uint32_t a = value_of(in[0]), x = value_of(in[1]), y = value_of(in[2]), z = value_of(in[3]);
        bad |= a | x | y | z;
        uint32_t v = (a << 18) | (x << 12) | (y << 6) | z;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
    }
    uint32_t v = 0;
    for (size_t k = 0; k < rest; ++k) {
        uint32_t s = value_of(in[k]);
        bad |= s;
        v = (v << 6) | (s & 63);
    }
    if (bad & 0x80) return invalid_symbol(body);
    if (rest == 2) {
        o[0] = static_cast<char>(v >> 4);
    } else if (rest == 3) {
        o[0] = static_cast<char>(v >> 10);
        o[1] = static_cast<char>(v >> 2);
    }
    // The bits left over must be zero for the text to be the canonical form.
    const uint32_t spare = rest == 2 ? (v & 0x0F) : rest == 3 ? (v & 0x03) : 0;
    if (spare != 0) {
        size_t last = body.size() - 1;
        return err("base64 解码失败: Invalid last symbol " + std::to_string(static_cast<unsigned char>(body[last])) +
                   ", offset " + std::to_string(last) + ".");
    }
    return out;
}

Result<std::string> base64_decode_html_spaced(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; };
    auto next = [&](size_t i, bool want_space) {
        // Looking for a blank, eight symbols go at a time while none of them
        // is below "!" (every blank is; no base64 symbol is).
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        while (want_space && i + 8 <= text.size()) {
            uint64_t w;
            std::memcpy(&w, text.data() + i, 8);
            if (((w - kOnes * 0x21) & ~w & kHighs) != 0) break;
            i += 8;
        }
        while (i < text.size() && space(text[i]) != want_space) ++i;
        return i;
    };
    size_t at = next(0, true);
    if (at == text.size()) return base64_decode(text);
    // Copied run by run between the blanks (a picture's text is broken into
    // lines of 76 symbols or so, when at all).
    std::string joined;
    joined.reserve(text.size());
    size_t from = 0;
    while (from < text.size()) {
        joined.append(text.data() + from, at - from);
        from = next(at, false);
        at = next(from, true);
    }
    return base64_decode(joined);
}

}  // namespace telka_desktop_lib::util
