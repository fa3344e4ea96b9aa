// Byte-level edits of PNG files for the decoder and hostile-input tests: the
// files come from real tools, then one chunk is changed or added.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorla_test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline uint32_t read_be32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// One chunk with its length and checksum.
inline std::string png_chunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    auto crc = static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<uint32_t>(data.size())) + body + be32(crc);
}

// Offset of the first chunk of `type` (its length field); npos when none.
inline size_t png_chunk_at(const std::string& png, const std::string& type) {
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + read_be32(png, at))
        if (png.compare(at + 4, 4, type) == 0) return at;
    return std::string::npos;
}

}  // namespace vorla_test
