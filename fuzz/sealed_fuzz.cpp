// Fuzz target: opening sealed fields. Any stored text opens or is refused with a
// message; the master key is a fixed one and the installation identifier lives
// in a private temporary configuration folder, never the user's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/security/crypto.hpp"

namespace crypto = telka_desktop_lib::store::crypto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)vorla_fuzz::private_home();
    std::string_view sealed(reinterpret_cast<const char*>(data), size);
    crypto::Key key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    auto r = crypto::open_field_with(sealed, key);
    if (!r.ok()) VORLA_FUZZ_EXPECT(!r.error().empty(), "a refusal without a message");
    return 0;
}
