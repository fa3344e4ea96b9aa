// The updater's shared state: the update found by the last check, the package
// downloaded for it, and whether a download is running.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace telka_desktop_lib::app_update::imp {

struct PendingUpdate {
    std::string version;
    std::string notes;
    std::string date;
};

struct UpdateState {
    std::mutex mu;
    std::optional<PendingUpdate> pending;
    std::optional<std::pair<std::string, std::vector<uint8_t>>> downloaded;  // version, bytes
    std::atomic<bool> downloading{false};
};

}  // namespace telka_desktop_lib::app_update::imp
