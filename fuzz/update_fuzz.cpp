// Fuzz target: the update feed and its signatures. Input: the feed text, a NUL,
// the public key text, a NUL, the package bytes (missing parts are empty). The
// feed is parsed strictly, then the package is checked against the feed's
// signature and the key, whole and through the streamed BLAKE2b-512 hash; a
// package can only pass with a signature that names its version and file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app_update/minisign.hpp"
#include "app_update/updater.hpp"
#include "fuzz_support.hpp"

namespace up = telka_desktop_lib::app_update;

namespace {

std::string_view next_part(std::string_view& in) {
    size_t nul = in.find('\0');
    std::string_view part = in.substr(0, nul);
    in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto in = vorla_fuzz::as_text(data, size);
    auto feed = next_part(in);
    auto key = next_part(in);
    auto package = in;
    (void)up::parse_public_key(feed);
    (void)up::parse_signature(feed);
    (void)up::decode_base64(key);
    auto h = up::parse_feed(feed);
    if (!h.ok()) {
        VORLA_FUZZ_EXPECT(!h.error().empty(), "a feed refused without a message");
        return 0;
    }
    h->pubkey = std::string(key);
    up::Blake2b512 hasher;
    // Fed in two pieces, as a download arrives.
    hasher.update(package.substr(0, package.size() / 2));
    hasher.update(package.substr(package.size() / 2));
    std::array<uint8_t, 64> digest{};
    bool hashed = hasher.finish(digest);
    auto whole = up::verify_package(*h, "0.0.1", package, nullptr);
    auto streamed = up::verify_package(*h, "0.0.1", package, hashed ? &digest : nullptr);
    VORLA_FUZZ_EXPECT(whole.ok() == streamed.ok(), "the streamed hash and the whole package disagree");
    if (whole.ok()) {
        auto sig = up::parse_signature(h->signature);
        VORLA_FUZZ_EXPECT(sig.ok(), "a package passed with an unreadable signature");
        VORLA_FUZZ_EXPECT(sig->trusted_comment.starts_with("version:" + h->version + " file:"),
                          "a package passed under another version");
    }
    return 0;
}
