// Fuzz target: opening sealed fields. Any stored text opens or is refused with a
// message; the master key is a fixed one and the installation identifier lives
// in a private temporary configuration folder, never the user's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/security/crypto.hpp"

namespace crypto = telka_desktop_lib::store::crypto;

namespace {

void sealed_fuzz_home() {
    static bool done = false;
    if (done) return;
    done = true;
    auto dir = std::filesystem::temp_directory_path() / ("vorla-sealed-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    ::setenv("VORLA_CREDENTIAL_STORE", "none", 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sealed_fuzz_home();
    std::string_view sealed(reinterpret_cast<const char*>(data), size);
    crypto::Key key{};
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
    auto r = crypto::open_field_with(sealed, key);
    if (!r.ok()) VORLA_FUZZ_EXPECT(!r.error().empty(), "a refusal without a message");
    return 0;
}
