#include "store/records/call_sink.hpp"

#include <spdlog/spdlog.h>

#include "util/time.hpp"

namespace telka_desktop_lib::lib {

namespace {

void warn(const std::string& msg) { spdlog::warn("[telka_desktop_lib] {}", msg); }

std::mutex g_slot_mu;
// Lives until the process ends: never destroyed, so exit never waits on its writer.
std::shared_ptr<LlmCallSink>& g_slot = *new std::shared_ptr<LlmCallSink>();

}  // namespace

LlmCallSink::LlmCallSink(std::shared_ptr<store::SharedConn> conn, size_t capacity)
    : conn_(std::move(conn)), capacity_(capacity == 0 ? 1 : capacity) {}

LlmCallSink::~LlmCallSink() {
    {
        std::lock_guard lk(qmu_);
        stop_ = true;
    }
    qcv_.notify_all();
    std::lock_guard start_lk(writer_mu_);
    if (writer_.joinable()) writer_.join();
}

void LlmCallSink::operator()(const LlmCallLogEntry& e) {
    Row row{e, util::now_rfc3339()};
    row.entry.error = store::llm_log::cut_chars(e.error, store::llm_log::kErrorMaxChars);
    uint64_t dropped_now = 0;
    {
        std::lock_guard lk(qmu_);
        if (queue_.size() >= capacity_) {
            // Keep the rows that wait longest; the newest one goes.
            ++dropped_;
            dropped_now = dropped_;
        } else {
            queue_.push_back(std::move(row));
        }
    }
    if (dropped_now) {
        warn("AI 调用日志队列已满（库锁长时间被占用），已丢弃 " + std::to_string(dropped_now) + " 条");
        return;
    }
    // Write now when the connection is free; else the writer thread takes over.
    std::unique_lock lk(conn_->mu, std::try_to_lock);
    if (lk.owns_lock() && !conn_->poisoned) {
        drain_locked(conn_->conn);
        return;
    }
    lk = {};
    start_writer();
    qcv_.notify_one();
}

void LlmCallSink::start_writer() {
    // Started by the first row that finds the connection busy: most runs write
    // every row at once and never need it.
    std::lock_guard lk(writer_mu_);
    if (!writer_.joinable()) writer_ = std::thread([this] { writer_loop(); });
}

void LlmCallSink::drain_locked(store::Conn& c) {
    std::deque<Row> batch;
    {
        std::lock_guard lk(qmu_);
        batch.swap(queue_);
        in_flight_ += batch.size();
    }
    for (auto& r : batch) {
        if (auto s = store::llm_log::insert(c, r.entry, r.at); !s.ok())
            warn("AI 调用日志写入失败（不影响本次调用）: " + s.error());
    }
    {
        std::lock_guard lk(qmu_);
        in_flight_ -= batch.size();
    }
    idle_cv_.notify_all();
}

void LlmCallSink::writer_loop() {
    std::unique_lock lk(qmu_);
    while (true) {
        qcv_.wait(lk, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty() && stop_) break;
        lk.unlock();
        {
            std::unique_lock conn_lk(conn_->mu);  // this thread may wait; model calls never do
            if (conn_->poisoned) {
                std::lock_guard qlk(qmu_);
                if (!queue_.empty()) {
                    warn("AI 调用日志跳过 " + std::to_string(queue_.size()) + " 条（库锁已损坏）");
                    queue_.clear();
                }
            } else {
                drain_locked(conn_->conn);
            }
        }
        idle_cv_.notify_all();
        lk.lock();
    }
}

void LlmCallSink::flush() {
    qcv_.notify_one();
    std::unique_lock lk(qmu_);
    idle_cv_.wait(lk, [this] { return queue_.empty() && in_flight_ == 0; });
}

uint64_t LlmCallSink::dropped() const {
    std::lock_guard lk(qmu_);
    return dropped_;
}

size_t LlmCallSink::pending() const {
    std::lock_guard lk(qmu_);
    return queue_.size() + in_flight_;
}

void install_call_sink(std::shared_ptr<LlmCallSink> sink) {
    std::lock_guard lk(g_slot_mu);
    if (!g_slot) g_slot = std::move(sink);
}

std::shared_ptr<LlmCallSink> call_sink() {
    std::lock_guard lk(g_slot_mu);
    return g_slot;
}

void shutdown_call_sink() {
    std::shared_ptr<LlmCallSink> sink;
    {
        std::lock_guard lk(g_slot_mu);
        sink = std::move(g_slot);  // leaves the slot empty
    }
    if (sink) sink->flush();
}

void log_call_entry(const LlmCallLogEntry& e) {
    if (auto s = call_sink()) (*s)(e);
}

}  // namespace telka_desktop_lib::lib
