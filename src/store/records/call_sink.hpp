// The model call-log sink: model calls hand it one entry each; it writes the row
// on the shared business connection without ever making the call wait.
//
// Rows that arrive while the connection is busy wait in a small bounded queue and
// are written at the next free moment (by the next entry that finds the lock
// free, or by the sink's own writer thread, which may wait for the lock). Only
// when the queue overflows are rows dropped, with a warning that counts them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "store/records/llm_log.hpp"
#include "store/database/mod.hpp"

namespace telka_desktop_lib::lib {

using store::llm_log::LlmCallLogEntry;

class LlmCallSink {
public:
    static constexpr size_t kQueueCapacity = 256;

    explicit LlmCallSink(std::shared_ptr<store::SharedConn> conn, size_t capacity = kQueueCapacity);
    ~LlmCallSink();  // writes what it still can, then stops its writer
    LlmCallSink(const LlmCallSink&) = delete;
    LlmCallSink& operator=(const LlmCallSink&) = delete;

    // Never waits for the database and never fails.
    void operator()(const LlmCallLogEntry& e);

    // Waits until every queued row has been written or given up (tests, shutdown).
    void flush();

    uint64_t dropped() const;
    size_t pending() const;

private:
    struct Row {
        LlmCallLogEntry entry;
        std::string at;  // stamped when the call reported, also for rows that wait
    };
    // Writes the queued rows; the connection lock is held by the caller.
    void drain_locked(store::Conn& c);
    void writer_loop();
    void start_writer();

    std::shared_ptr<store::SharedConn> conn_;
    const size_t capacity_;
    mutable std::mutex qmu_;
    std::condition_variable qcv_;
    std::condition_variable idle_cv_;
    std::deque<Row> queue_;
    uint64_t dropped_ = 0;
    size_t in_flight_ = 0;  // rows taken from the queue but not yet written
    bool stop_ = false;
    std::mutex writer_mu_;  // guards starting and joining the writer
    std::thread writer_;
};

// The process-wide slot, filled once at start-up; later installs are dropped.
void install_call_sink(std::shared_ptr<LlmCallSink> sink);
std::shared_ptr<LlmCallSink> call_sink();
// At program exit: writes what the sink still holds, stops its writer and empties
// the slot, so the sink no longer keeps the business connection open and the
// database is closed (its write-ahead log folded in) when the program lets go of it.
void shutdown_call_sink();

// What the model client calls after each call: nothing happens before the sink is installed.
void log_call_entry(const LlmCallLogEntry& e);

}  // namespace telka_desktop_lib::lib
