// Window memory glue: records the main window's placement, puts it back at
// start, after display changes and after a return from minimized, and brings the
// window forward on a second launch. All window access goes through `Window`,
// all timers and background work through `Host`, so tests run it on fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell-kit/window_memory/records.hpp"

namespace shell_kit::window_memory {

struct Rect {
    int32_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
};

struct MonitorInfo {
    MonitorKey key;
    Rect work_area;
    double scale = 1.0;
};

// One window as the shell reports it; queries answer nullopt when they fail.
class Window {
public:
    virtual ~Window() = default;
    virtual std::string label() const = 0;
    virtual std::optional<std::pair<int32_t, int32_t>> outer_position() = 0;
    virtual std::optional<std::pair<uint32_t, uint32_t>> outer_size() = 0;
    virtual std::optional<std::pair<uint32_t, uint32_t>> inner_size() = 0;
    virtual std::optional<double> scale_factor() = 0;
    virtual std::optional<bool> is_visible() = 0;
    virtual std::optional<bool> is_minimized() = 0;
    virtual std::optional<bool> is_maximized() = 0;
    virtual std::optional<MonitorKey> current_monitor() = 0;
    virtual std::optional<MonitorInfo> primary_monitor() = 0;
    virtual std::optional<std::vector<MonitorInfo>> monitors() = 0;
    virtual void set_position(int32_t x, int32_t y) = 0;
    virtual void set_inner_size(uint32_t w, uint32_t h) = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void unminimize() = 0;
    virtual void show() = 0;
    virtual void show_no_activate() = 0;
    virtual void set_focus() = 0;
    // Aligns the web view's rendering scale with the monitor's; nothing where the
    // web view follows the monitor by itself.
    virtual void sync_webview_scale() {}
};

enum class Level { Debug, Info, Warn };

// Timers, background work and logging of the running shell.
class Host {
public:
    virtual ~Host() = default;
    // Runs `fn` on the main thread after `ms` milliseconds.
    virtual void after_ms(int ms, std::function<void()> fn) = 0;
    // Runs `fn` off the main thread (file writes).
    virtual void background(std::function<void()> fn) = 0;
    virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    virtual void log(Level level, const std::string& target, const std::string& line) = 0;
};

inline constexpr const char* kLogTarget = "shell_kit::window_memory::glue";

struct WindowMemoryState {
    std::optional<std::pair<double, double>> min_size;
    std::string label;
    std::optional<std::filesystem::path> file;
    std::optional<std::string> topology;
    std::optional<std::chrono::steady_clock::time_point> minimized_at;
    std::optional<std::chrono::steady_clock::time_point> topology_changed_at;
    std::optional<std::chrono::steady_clock::time_point> size_move_ended_at;
    Memory memory;
    uint64_t save_seq = 0;
    int32_t pending_steps = 0;
    bool was_minimized = false;
    bool in_size_move = false;
};

namespace glue {

struct Config {
    std::string label = "main";
    std::optional<std::pair<double, double>> min_size;  // logical units
    std::optional<std::filesystem::path> data_dir;     // where window-memory.json lives
    int save_delay_ms = 800;
};

// One installed memory. The shell keeps it alive for the whole run.
class WindowMemory {
public:
    // `find_window` answers the window with the configured label, or nullptr.
    WindowMemory(Host& host, std::function<Window*()> find_window);

    void hook(const Config& cfg);
    Window* main_window();

    void on_window_event_moved_or_resized();
    void on_size_move(bool entering);
    void on_display_change();

    void save_placement(Window& w, const std::string& reason);
    bool restore_placement(Window& w, const std::string& reason);
    void reveal_main_window(const std::string& reason);
    void check_monitor_topology(Window& w);
    void schedule_correction(int ms, const std::string& reason);
    void correction_step(const std::string& reason);

    // Copy of the table (tests, diagnostics).
    Memory memory();
    std::optional<std::filesystem::path> file();

private:
    void spawn_save(uint64_t seq);
    void start_placement(Window& w, const std::optional<Slot>& slot, const std::vector<MonitorInfo>& mons);
    void log(const std::string& line, Level lv = Level::Info);
    bool user_moving(std::chrono::steady_clock::time_point now) const;  // caller holds mu_

    Host& host_;
    std::function<Window*()> find_window_;
    int save_delay_ms_ = 800;
    std::shared_ptr<std::mutex> mu_ = std::make_shared<std::mutex>();
    std::shared_ptr<WindowMemoryState> st_ = std::make_shared<WindowMemoryState>();
};

// Geometry shared by recording and restoring (exposed for tests).
std::optional<MonitorKey> find_recorded_monitor(const MonitorKey& rec, const std::vector<MonitorKey>& attached);
bool same_monitor(const MonitorKey& a, const MonitorKey& b);
std::pair<uint32_t, uint32_t> clamp_to_work_area(const std::vector<MonitorInfo>& mons, const MonitorKey& target,
                                                 uint32_t w, uint32_t h);
std::pair<int32_t, int32_t> clamp_offset(const MonitorKey& mon, uint32_t w, uint32_t h, int32_t rel_x, int32_t rel_y);
void apply_bounds(Window& w, int32_t x, int32_t y, uint32_t width, uint32_t height);
std::string describe_window(Window& w);
std::string describe_monitor_set(const std::vector<MonitorKey>& mons, const std::optional<MonitorKey>& primary);

}  // namespace glue
}  // namespace shell_kit::window_memory
