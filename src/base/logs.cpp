/*
 * Puts log text on disk by two routes that share the folder from logs_dir(). append_log_line()
 * writes single lines with plain POSIX calls and needs no logger, so boot_log() can run before
 * init_logging(). The spdlog route goes through one process-wide rotating sink. Both routes mask
 * identity numbers before writing, and both give up quietly when the folder cannot be made.
 */
#include "base/logs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "base/app_dir.hpp"
#include "util/id_mask.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::lib {

Result<fs::path> logs_dir() {
    VORLA_TRY(fs::path data, store::app_data_dir());
    fs::path dir = data / "logs";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        // The folder check can fail while ec is still clear; without a substitute code the message
        // would end in a success text.
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return err("创建日志目录失败: " + ec.message());
    }
    return dir;
}

void append_log_line_in(const fs::path& dir, const std::string& file_name, const std::string& line) {
    fs::path target = dir / file_name;
    std::error_code ec;
    // A missing file sets ec, so a first line skips rotation. The test is strict and runs before
    // the write: a file of exactly 4194304 bytes still takes one more line. The rename replaces an
    // earlier ".1", so one old file is kept.
    auto size = fs::file_size(target, ec);
    if (!ec && size > kLogRotateBytes) {
        fs::path old = dir / (file_name + ".1");
        fs::rename(target, old, ec);  // a failed move leaves the line in the large file
    }
    // Logs name files, projects and companies: created for the owner alone.
    int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)::fchmod(fd, 0600);  // a file an older build made with the umask's mode
    std::string text = util::mask_id_numbers(line) + '\n';
    const char* p = text.data();
    std::size_t left = text.size();
    // write() may take only part: if 60 of 100 bytes go out, p moves on 60 and left becomes 40. An
    // interrupted call is retried; any other failure drops the rest.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

void append_log_line(const std::string& file_name, const std::string& line) {
    auto dir = logs_dir();
    if (!dir.ok()) return;
    append_log_line_in(*dir, file_name, line);
}

namespace {

constexpr const char* kLogPattern = "[%Y-%m-%d][%H:%M:%S][%l] %v";

// Masks identity-card numbers in every message before the wrapped sink sees it.
class IdMaskingSink final : public spdlog::sinks::sink {
public:
    explicit IdMaskingSink(std::shared_ptr<spdlog::sinks::sink> inner) : inner_(std::move(inner)) {}
    void log(const spdlog::details::log_msg& msg) override {
        std::string masked = util::mask_id_numbers(std::string_view(msg.payload.data(), msg.payload.size()));
        // The copy keeps level and time but its payload only points into masked, which must
        // outlive the inner log() call.
        spdlog::details::log_msg copy = msg;
        copy.payload = spdlog::string_view_t(masked.data(), masked.size());
        inner_->log(copy);
    }
    void flush() override { inner_->flush(); }
    void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> f) override { inner_->set_formatter(std::move(f)); }

private:
    std::shared_ptr<spdlog::sinks::sink> inner_;
};

}  // namespace

std::shared_ptr<spdlog::sinks::sink> app_log_file_sink() {
    static std::mutex mu;
    static std::shared_ptr<spdlog::sinks::sink> sink;
    static bool tried = false;
    std::lock_guard lk(mu);
    // A failed first attempt is remembered, so later calls return null without retrying.
    if (sink || tried) return sink;
    tried = true;
    auto dir = logs_dir();
    if (!dir.ok()) return nullptr;
    try {
        // Every file the sink opens (the first and each one after a rotation)
        // is made the owner's alone.
        spdlog::file_event_handlers events;
        events.after_open = [](const spdlog::filename_t&, std::FILE* f) {
            if (f) (void)::fchmod(::fileno(f), 0600);
        };
        // The 1 is the number of rotated files kept; false continues an existing file instead of
        // rotating it at start.
        sink = std::make_shared<IdMaskingSink>(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (*dir / kAppLog).string(), static_cast<size_t>(kLogRotateBytes), 1, false, events));
    } catch (...) {
        sink.reset();  // an unwritable file leaves standard error only
    }
    return sink;
}

void init_logging() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<spdlog::sink_ptr> sinks;
        sinks.push_back(std::make_shared<IdMaskingSink>(std::make_shared<spdlog::sinks::stderr_sink_mt>()));
        if (auto file = app_log_file_sink()) sinks.push_back(std::move(file));
        auto logger = std::make_shared<spdlog::logger>("vorla", sinks.begin(), sinks.end());
        logger->set_pattern(kLogPattern);
        // Info and above are flushed at once, so a crash just afterwards does not lose them in a
        // buffer.
        logger->flush_on(spdlog::level::info);
        spdlog::set_default_logger(std::move(logger));
    });
}

void boot_log(const std::string& message) {
    // Masked here because this output bypasses append_log_line(), which masks the file's copy
    // itself.
    std::fprintf(stderr, "[vorla] %s\n", util::mask_id_numbers(message).c_str());
    std::fflush(stderr);
    std::string line;
    line.reserve(message.size() + 32);
    line.append("[").append(util::local_timestamp()).append("] ").append(message);
    append_log_line(kBootLog, line);
}

}  // namespace telka_desktop_lib::lib
