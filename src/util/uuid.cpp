/*
 * Draws sixteen random bytes, writes the clock's milliseconds over the first six and stamps
 * version and variant into bytes 6 and 8, so text order follows clock time between different
 * milliseconds.
 */
#include "util/uuid.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace telka_desktop_lib::util {

std::string uuid_v7() {
    uint8_t b[16];
    if (RAND_bytes(b, sizeof b) != 1) {
        std::random_device rd;  // only if the CSPRNG is unavailable
        for (auto& x : b) x = static_cast<uint8_t>(rd());
    }
    uint64_t ms = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
    // Highest byte first: i = 0 takes bits 40 to 47, i = 5 the lowest eight.
    for (int i = 0; i < 6; ++i) b[i] = static_cast<uint8_t>(ms >> (8 * (5 - i)));
    b[6] = static_cast<uint8_t>(0x70 | (b[6] & 0x0F));
    b[8] = static_cast<uint8_t>(0x80 | (b[8] & 0x3F));
    // Thirty-six characters and the closing zero.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                  b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

}  // namespace telka_desktop_lib::util
