/*
 * Keeps one cancel flag per running key, with the table guarded by a mutex. begin registers a key
 * and refuses one already present, cancel only raises the flag, and finish erases the entry so
 * that the key can begin again.
 */
#include "jobs/job.hpp"

namespace telka_desktop_lib::store::job {

Result<CancelFlag> JobRegistry::begin(int64_t key) {
    std::lock_guard lk(mu_);
    if (poisoned_) return err("作业表加锁失败: poisoned lock: another task failed inside");
    if (jobs_.count(key)) return err(kParseBusy);
    // The job and the table share ownership, so the job can still poll its flag after finish has
    // erased the entry.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    jobs_.emplace(key, flag);
    return flag;
}

bool JobRegistry::is_running(int64_t key) {
    std::lock_guard lk(mu_);
    return !poisoned_ && jobs_.count(key) > 0;
}

size_t JobRegistry::active() {
    std::lock_guard lk(mu_);
    return poisoned_ ? 0 : jobs_.size();
}

bool JobRegistry::cancel(int64_t key) {
    std::lock_guard lk(mu_);
    if (poisoned_) return false;
    auto it = jobs_.find(key);
    if (it == jobs_.end()) return false;
    // Pairs with the acquire load in JobHandle::cancelled. The entry stays until finish.
    it->second->store(true, std::memory_order_release);
    return true;
}

void JobRegistry::finish(int64_t key) {
    std::lock_guard lk(mu_);
    if (!poisoned_) jobs_.erase(key);
}

void JobRegistry::poison_for_test() {
    std::lock_guard lk(mu_);
    poisoned_ = true;
}

Result<CancelFlag> GenJobs::begin(int64_t key) {
    auto r = JobRegistry::begin(key);
    if (!r.ok()) return err(kGenBusy);
    return r;
}

Result<CancelFlag> KbJobs::begin(int64_t key) {
    auto r = JobRegistry::begin(key);
    if (!r.ok()) return err(kKbBusy);
    return r;
}

}  // namespace telka_desktop_lib::store::job
