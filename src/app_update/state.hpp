// The updater's shared state: the update found by the last check, the package
// downloaded for it (in a file without a name, gone with the process), and
// whether a download is running.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_update/bytes.hpp"
#include "app_update/package_file.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::app_update {

// What a check found: the feed entry of a newer version and the request
// settings of the updater that found it (the download reuses them).
struct UpdateHandle {
    std::string version;
    std::optional<std::string> notes;
    std::optional<std::string> date;  // the feed's release time (RFC 3339)
    std::string url;                  // the package address
    std::string signature;            // the .minisig text
    std::string pubkey;               // the key the package must be signed with (base64 of the key file)
    std::chrono::seconds timeout{20};
};

// A complete, signature-checked package of one version, in its unnamed file.
struct Package {
    std::string version;
    PackageFile file;
};

inline constexpr const char* kLockBroken = "更新状态锁已损坏";

// A value under a mutex that stays unusable once a critical section was left
// by an exception: std::mutex does not remember that, so the guard does.
template <class T>
class Guarded {
public:
    class Lock {
    public:
        Lock(Guarded& g) : g_(&g), lk_(g.mu_), depth_(std::uncaught_exceptions()) {}
        Lock(Lock&& o) noexcept : g_(o.g_), lk_(std::move(o.lk_)), depth_(o.depth_) { o.g_ = nullptr; }
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (g_ && lk_.owns_lock() && std::uncaught_exceptions() > depth_) g_->poisoned_ = true;
        }
        T& operator*() { return g_->value_; }
        T* operator->() { return &g_->value_; }

    private:
        Guarded* g_;
        std::unique_lock<std::mutex> lk_;
        int depth_;
    };

    // The locked value, or "更新状态锁已损坏" when an earlier holder failed inside.
    Result<Lock> lock() {
        Lock l(*this);
        if (poisoned_) return err(kLockBroken);
        return Result<Lock>(std::move(l));
    }
    bool poisoned() {
        std::lock_guard lk(mu_);
        return poisoned_;
    }

private:
    std::mutex mu_;
    T value_{};
    bool poisoned_ = false;  // written and read under mu_
};

struct UpdateState {
    Guarded<std::optional<UpdateHandle>> pending;  // lock order: `downloaded` first, then `pending`
    Guarded<std::optional<Package>> downloaded;
    std::atomic<bool> downloading{false};
    std::atomic<bool> cancel_download{false};  // asks the running download to end
};

// The name under which the command layer knows the state.
namespace imp {
using UpdateState = app_update::UpdateState;
}

}  // namespace telka_desktop_lib::app_update
