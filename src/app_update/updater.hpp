// The updater component: its settings, the feed check and the verified
// package download. The install lives in install.hpp.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_update/package_file.hpp"
#include "app_update/state.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

inline constexpr uint64_t kFeedCap = uint64_t(1) << 20;      // 1 MiB
inline constexpr uint64_t kPackageCap = uint64_t(512) << 20;  // 512 MiB
inline constexpr const char* kPlatform = "linux-x86_64";

struct UpdaterConfig {
    std::string feed_url;        // path part "/vorla/update.json"
    std::string pubkey;          // base64 of the minisign public key file (152 characters)
    std::string running_version;
    // Set for automation runs without a test feed: the built-in feed is never contacted.
    bool feed_blocked = false;
};

// The build's settings (feed address and key from the build configuration).
UpdaterConfig built_in_config();
// Lets this process take VORLA_TEST_UPDATE_FEED / VORLA_TEST_UPDATE_PUBKEY from
// the environment (vorla-cli and automation runs of the window only). An
// automation run (`automation` true) without a test feed never reaches the built-in one.
void allow_test_settings(bool automation);
// Replaces the settings for this process (tests).
void set_config_override(std::optional<UpdaterConfig> cfg);
// The settings every command builds its updater from.
UpdaterConfig current_config();

class Updater {
public:
    // Fails when the settings are unusable (no feed, a refused address, a bad key).
    static Result<Updater> build(UpdaterConfig cfg, std::chrono::seconds timeout);
    // The feed entry when its version is above the running one, else nothing.
    Result<std::optional<UpdateHandle>> check() const;

private:
    UpdaterConfig cfg_;
    std::chrono::seconds timeout_{20};
};

// The feed's entry for this platform, from the feed's text (strict).
Result<UpdateHandle> parse_feed(std::string_view text);

// A package download that averages less than this over the request time-out
// (20 s) is ended: a server trickling 3 bytes a second kept it alive for days.
inline constexpr uint64_t kMinDownloadSpeed = 4096;

// Fetches the handle's package into an unnamed file in the data folder and
// answers it once the signature, the key and the signed trusted comment
// ("version:<v> file:<name>") all match. `cancel` set from another thread ends
// it with kFetchCancelled ("已取消下载").
using ChunkFn = std::function<void(size_t chunk, std::optional<uint64_t> total)>;
Result<PackageFile> download_package(const UpdateHandle& h, std::string_view running_version, const ChunkFn& on_chunk,
                                     const std::atomic<bool>* cancel = nullptr);
// The signature check alone. `digest`: the BLAKE2b-512 hash of `bytes` when it
// was computed while they arrived.
Status verify_package(const UpdateHandle& h, std::string_view running_version, std::string_view bytes,
                      const std::array<uint8_t, 64>* digest = nullptr);

}  // namespace telka_desktop_lib::app_update
