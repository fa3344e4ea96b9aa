#include "commands/app_log.hpp"

#include <memory>
#include <mutex>

#include <spdlog/spdlog.h>

#include "base/logs.hpp"
#include "util/id_mask.hpp"

namespace telka_desktop_lib::commands {

namespace {

std::mutex g_mu;
LogHook g_hook;
std::shared_ptr<spdlog::logger> g_logger;
bool g_tried = false;

std::shared_ptr<spdlog::logger> logger_locked() {
    if (g_logger || g_tried) return g_logger;
    g_tried = true;
    // The file sink is shared with the process-wide logger: one writer rotates the file.
    auto sink = lib::app_log_file_sink();
    if (!sink) return nullptr;
    try {
        g_logger = std::make_shared<spdlog::logger>("vorla-app", sink);
        g_logger->set_pattern("[%Y-%m-%d][%H:%M:%S][%l] %v");
        g_logger->flush_on(spdlog::level::info);
    } catch (...) {
        g_logger.reset();
    }
    return g_logger;
}

}  // namespace

void set_app_log_hook(LogHook hook) {
    std::lock_guard lk(g_mu);
    g_hook = std::move(hook);
}

void app_log(LogLevel level, std::string_view target, std::string_view raw) {
    const std::string masked = util::mask_id_numbers(raw);
    const std::string_view text = masked;
    std::lock_guard lk(g_mu);
    if (g_hook) {
        g_hook(level, target, text);
        return;
    }
    auto lg = logger_locked();
    if (!lg) return;
    try {
        auto lvl = level == LogLevel::Error ? spdlog::level::err
                   : level == LogLevel::Warn ? spdlog::level::warn
                                             : spdlog::level::info;
        lg->log(lvl, "[{}] {}", target, text);
    } catch (...) {
    }
}

}  // namespace telka_desktop_lib::commands
