// Job registries: one running job per key, a cancel flag the job polls, and the
// progress events long jobs report.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "util/result.hpp"

namespace telka_desktop_lib::store::job {

inline constexpr const char* kCancelledMarker = "__VORLA_JOB_CANCELLED__";
inline constexpr const char* kParseBusy = "该文件正在解析中，请等待完成或点「取消」";
inline constexpr const char* kGenBusy = "该标书正在生成中，请等待完成或点「停止生成」";
inline constexpr const char* kKbBusy = "知识库正在重建索引，请等待完成或点「停止」";

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Only whole-text equality with the marker counts as a cancellation.
inline bool is_cancelled_error(const std::string& e) { return e == kCancelledMarker; }

class JobRegistry {
public:
    // The new cancel flag, or the busy text (ParseJobs' text; GenJobs/KbJobs wrap it).
    Result<CancelFlag> begin(int64_t key);
    bool is_running(int64_t key);
    // Number of registered jobs (0 when the registry is poisoned).
    size_t active();
    bool cancel(int64_t key);
    void finish(int64_t key);

    // Marks the registry broken, as if a holder had failed while holding its lock.
    void poison_for_test();

private:
    std::mutex mu_;
    bool poisoned_ = false;
    std::unordered_map<int64_t, CancelFlag> jobs_;
};

struct ParseJobs : JobRegistry {};
struct GenJobs : JobRegistry {
    Result<CancelFlag> begin(int64_t key);
};
struct KbJobs : JobRegistry {
    Result<CancelFlag> begin(int64_t key);
};

// Removes the key when the job ends, however it ends (return, error or exception).
class JobGuard {
public:
    JobGuard(JobRegistry& r, int64_t key) : r_(&r), key_(key) {}
    JobGuard(JobGuard&& o) noexcept : r_(o.r_), key_(o.key_) { o.r_ = nullptr; }
    JobGuard(const JobGuard&) = delete;
    ~JobGuard() { if (r_) r_->finish(key_); }

private:
    JobRegistry* r_;
    int64_t key_;
};

struct StepProgress {
    std::string phase;
    uint32_t current = 0;
    uint32_t total = 0;
    std::string message;
    uint32_t percent = 0;
    static StepProgress make(std::string phase, uint32_t current, uint32_t total, std::string message,
                             uint32_t percent) {
        return {std::move(phase), current, total, std::move(message), percent};
    }
};

struct GenProgress {
    std::string phase;
    uint32_t sectionIndex = 0;
    uint32_t sectionTotal = 0;
    std::string sectionTitle;
    std::string delta;
    uint32_t chars = 0;
    std::string message;
    uint32_t percent = 0;
    static GenProgress make(std::string phase, uint32_t idx, uint32_t total, std::string title,
                            std::string message, uint32_t percent) {
        return {std::move(phase), idx, total, std::move(title), "", 0, std::move(message), percent};
    }
};

struct KbDocProgress {
    std::string phase;
    uint32_t docIndex = 0;
    uint32_t docTotal = 0;
    std::string docName;
    uint32_t chunkDone = 0;
    uint32_t chunkTotal = 0;
    std::string model;
    std::string message;
    uint32_t percent = 0;
    static KbDocProgress make(std::string phase, std::string model, std::string message, uint32_t percent) {
        KbDocProgress p;
        p.phase = std::move(phase);
        p.model = std::move(model);
        p.message = std::move(message);
        p.percent = percent;
        return p;
    }
};

// What a running job carries: its cancel flag and an optional progress sink
// (callable from any thread).
template <class E>
struct JobHandle {
    CancelFlag cancel;
    std::shared_ptr<std::function<void(E)>> progress;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }
};

template <class E>
Status check_cancelled(const JobHandle<E>& h) {
    if (h.cancelled()) return err(kCancelledMarker);
    return {};
}

inline void emit_progress(const JobHandle<StepProgress>& h, StepProgress e) {
    if (h.progress && *h.progress) (*h.progress)(std::move(e));
}
inline void emit_section_progress(const JobHandle<GenProgress>& h, GenProgress e) {
    if (h.progress && *h.progress) (*h.progress)(std::move(e));
}

}  // namespace telka_desktop_lib::store::job
