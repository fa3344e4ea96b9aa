/*
 * Keeps a table of window placements, one slot per set of monitor sizes, and moves the window back
 * to the slot for the monitors now attached. hook loads the table, sets the baseline and does the
 * first placement, so it has to run before the event handlers. Move and resize events end in a
 * save or, after a display change or a return from minimized, in a timed correction that restores
 * first and records only when nothing was moved. State sits behind a non-recursive mutex that is
 * released before the window is queried or moved and before anything is logged.
 */
#include "shell-kit/window_memory/glue.hpp"

#include <algorithm>
#include <cmath>

namespace shell_kit::window_memory::glue {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

std::vector<MonitorKey> keys_of(const std::vector<MonitorInfo>& mons) {
    std::vector<MonitorKey> out;
    for (const auto& m : mons) out.push_back(m.key);
    return out;
}

// A failed query becomes an empty list, which saving, restoring and the topology check all take as
// a reason to stop.
std::vector<MonitorInfo> monitors_of(Window& w) { return w.monitors().value_or(std::vector<MonitorInfo>{}); }

bool exact(const MonitorKey& a, const MonitorKey& b) { return a == b; }

// Hands the size back unchanged and writes the centring offset to rx and ry: a 1440 wide window on
// a 1920 wide monitor gets rx 240. The comparison comes first because the unsigned subtraction
// would wrap for a window larger than the monitor.
std::pair<uint32_t, uint32_t> centred_size_offset(const MonitorKey& m, uint32_t w, uint32_t h, int32_t& rx,
                                                  int32_t& ry) {
    rx = m.w > w ? static_cast<int32_t>((m.w - w) / 2) : 0;
    ry = m.h > h ? static_cast<int32_t>((m.h - h) / 2) : 0;
    return {w, h};
}

}  // namespace

// Runs from the strictest match to the loosest: name with size, then position with size, then name
// alone. The order matters: a monitor that changed resolution is found by name only after no other
// one fits the recorded rectangle.
std::optional<MonitorKey> find_recorded_monitor(const MonitorKey& rec, const std::vector<MonitorKey>& attached) {
    if (rec.name)
        for (const auto& m : attached)
            if (m.name == rec.name && m.w == rec.w && m.h == rec.h) return m;
    for (const auto& m : attached)
        if (m.x == rec.x && m.y == rec.y && m.w == rec.w && m.h == rec.h) return m;
    if (rec.name)
        for (const auto& m : attached)
            if (m.name == rec.name) return m;
    return std::nullopt;
}

// Has no name-only step, unlike find_recorded_monitor, so the same monitor at a new resolution
// counts as another one. Keys without a name can match by rectangle only.
bool same_monitor(const MonitorKey& a, const MonitorKey& b) {
    if (a.name && b.name && *a.name == *b.name && a.w == b.w && a.h == b.h) return true;
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Limits the size to the area left by the taskbar and the like: 1920x1080 on a work area of
// 1920x1040 becomes 1920x1040. A target that is not in mons is limited by its full size instead.
std::pair<uint32_t, uint32_t> clamp_to_work_area(const std::vector<MonitorInfo>& mons, const MonitorKey& target,
                                                 uint32_t w, uint32_t h) {
    for (const auto& m : mons)
        if (exact(m.key, target)) return {std::min(w, m.work_area.w), std::min(h, m.work_area.h)};
    return {std::min(w, target.w), std::min(h, target.h)};
}

// Turns an offset within the monitor into desktop coordinates, letting the window overhang by up
// to 16 pixels on each side. With an 800 wide window on a 1920 wide monitor the range is -16 to
// 1136, so 1500 becomes 1136 and -50 becomes -16.
std::pair<int32_t, int32_t> clamp_offset(const MonitorKey& mon, uint32_t w, uint32_t h, int32_t rel_x, int32_t rel_y) {
    auto axis = [](int32_t rel, uint32_t win, uint32_t size) -> int64_t {
        // An oversized window is pinned to the monitor's origin. This also keeps the upper bound
        // from dropping below -16, where std::clamp would be undefined.
        if (win >= size) return 0;
        int64_t hi = static_cast<int64_t>(size) - static_cast<int64_t>(win) + 16;
        return std::clamp<int64_t>(rel, -16, hi);
    };
    return {static_cast<int32_t>(mon.x + axis(rel_x, w, mon.w)), static_cast<int32_t>(mon.y + axis(rel_y, h, mon.h))};
}

// Width and height are outer sizes, but the window only takes an inner one, so the frame is
// measured and subtracted: outer 816x639 with inner 800x600 gives 16x39, and a request for
// 1000x700 sets 984x661. The first move comes before measuring, so that the frame is read at the
// new place; the second restates the position after the resize. If a size query fails, the frame
// counts as zero.
void apply_bounds(Window& w, int32_t x, int32_t y, uint32_t width, uint32_t height) {
    w.set_position(x, y);
    int64_t ax = 0, ay = 0;
    auto outer = w.outer_size();
    auto inner = w.inner_size();
    if (outer && inner) {
        ax = std::max<int64_t>(0, static_cast<int64_t>(outer->first) - inner->first);
        ay = std::max<int64_t>(0, static_cast<int64_t>(outer->second) - inner->second);
    }
    w.set_inner_size(static_cast<uint32_t>(std::max<int64_t>(0, width - ax)),
                     static_cast<uint32_t>(std::max<int64_t>(0, height - ay)));
    w.set_position(x, y);
}

// For log lines only: a state query that fails prints as false, so false here can also mean
// unknown.
std::string describe_window(Window& w) {
    auto pos = w.outer_position();
    auto size = w.outer_size();
    auto mon = w.current_monitor();
    auto b = [](std::optional<bool> v) { return v.value_or(false) ? "true" : "false"; };
    return "pos=" + (pos ? "(" + std::to_string(pos->first) + "," + std::to_string(pos->second) + ")" : std::string("?")) +
           " size=" + (size ? std::to_string(size->first) + "x" + std::to_string(size->second) : std::string("?")) +
           " 屏=" + (mon ? describe_monitor(*mon) : std::string("无")) + " visible=" + b(w.is_visible()) +
           " min=" + b(w.is_minimized()) + " max=" + b(w.is_maximized());
}

std::string describe_monitor_set(const std::vector<MonitorKey>& mons, const std::optional<MonitorKey>& primary) {
    std::string out;
    for (std::size_t i = 0; i < mons.size(); ++i) {
        if (i) out += ", ";
        out += describe_monitor(mons[i]);
        if (primary && exact(*primary, mons[i])) out += "[主]";
    }
    return out;
}

WindowMemory::WindowMemory(Host& host, std::function<Window*()> find_window)
    : host_(host), find_window_(std::move(find_window)) {}

void WindowMemory::log(const std::string& line, Level lv) { host_.log(lv, kLogTarget, "[winpos] " + line); }

Window* WindowMemory::main_window() { return find_window_ ? find_window_() : nullptr; }

Memory WindowMemory::memory() {
    std::lock_guard lk(*mu_);
    return st_->memory;
}

std::optional<std::filesystem::path> WindowMemory::file() {
    std::lock_guard lk(*mu_);
    return st_->file;
}

// True during a drag and for 1500 ms after it, as late move events still belong to the user. Save
// uses it to let a deliberate move through while the displays are settling.
bool WindowMemory::user_moving(Clock::time_point now) const {
    if (st_->in_size_move) return true;
    return st_->size_move_ended_at && now - *st_->size_move_ended_at < milliseconds(1500);
}

void WindowMemory::hook(const Config& cfg) {
    save_delay_ms_ = cfg.save_delay_ms;
    std::optional<std::filesystem::path> path;
    if (cfg.data_dir) path = *cfg.data_dir / kFileName;
    Memory mem = load_memory(path);
    {
        std::lock_guard lk(*mu_);
        st_->label = cfg.label;
        st_->file = path;
        st_->min_size = cfg.min_size;
    }
    Window* w = main_window();
    if (!w) return;
    auto mons = monitors_of(*w);
    auto keys = keys_of(mons);
    std::string lkey = layout_key(keys);
    auto primary = w->primary_monitor();
    bool seeded = false;
    // The older single-placement file is read only while the table is empty, and taken over only
    // if its monitor is now the primary one. Once saved, the slot makes the table non-empty, so
    // the next start skips this step.
    if (mem.layouts.empty() && cfg.data_dir && !keys.empty()) {
        if (auto legacy = load_legacy(*cfg.data_dir / kLegacyFileName)) {
            auto found = find_recorded_monitor(legacy->monitor, keys);
            if (found && primary && exact(*found, primary->key)) {
                put_slot(mem, lkey, *legacy);
                seeded = true;
            }
        }
    }
    bool minimized = w->is_minimized().value_or(false);
    std::optional<Slot> slot;
    // Copied here because mem is moved into the shared state below, while the placement runs later
    // and without the lock.
    if (auto it = mem.layouts.find(lkey); it != mem.layouts.end()) slot = it->second;
    uint64_t seq;
    {
        std::lock_guard lk(*mu_);
        st_->topology = topology_signature(keys);
        st_->was_minimized = minimized;
        st_->memory = std::move(mem);
        seq = ++st_->save_seq;
    }
    if (seeded) spawn_save(seq);
    log("启动：显示器 [" + describe_monitor_set(keys, primary ? std::optional(primary->key) : std::nullopt) +
        "]；组合 " + lkey + " 的记录：" + (slot ? describe_placement(slot->placement) : std::string("无")) +
        "；窗口初始 " + describe_window(*w));
    start_placement(*w, slot, mons);
}

// Without a slot, or when its monitor is not attached, the window stays where it was created.
// Normal bounds are set before maximizing, so that leaving the maximized state has the recorded
// rectangle to return to.
void WindowMemory::start_placement(Window& w, const std::optional<Slot>& slot, const std::vector<MonitorInfo>& mons) {
    if (!slot) return;
    auto target = find_recorded_monitor(slot->placement.monitor, keys_of(mons));
    if (!target) return;
    auto [cw, ch] = clamp_to_work_area(mons, *target, slot->placement.w, slot->placement.h);
    auto [x, y] = clamp_offset(*target, cw, ch, slot->placement.rel_x, slot->placement.rel_y);
    apply_bounds(w, x, y, cw, ch);
    if (slot->placement.maximized) w.maximize();
    log("启动：放回 " + describe_monitor(*target) + " (" + std::to_string(x) + "," + std::to_string(y) + ") " +
        std::to_string(cw) + "x" + std::to_string(ch) + (slot->placement.maximized ? " 最大化" : ""));
}

// Delays the write so that a drag ends in one save: if numbers 5 and 6 are issued within the
// delay, the callback for 5 sees 6 and stops, and 6 writes. The lambdas share ownership of mutex
// and state, but hold the host as a plain pointer, so the host must outlive them.
void WindowMemory::spawn_save(uint64_t seq) {
    auto mu = mu_;
    auto st = st_;
    Host* host = &host_;
    host_.after_ms(save_delay_ms_, [mu, st, host, seq] {
        Memory copy;
        std::optional<std::filesystem::path> path;
        {
            std::lock_guard lk(*mu);
            if (st->save_seq != seq) return;  // a later write has its own save
            // Copied under the lock, so the file is written in the background from a table that no
            // longer changes.
            copy = st->memory;
            path = st->file;
        }
        if (!path) return;
        host->background([copy = std::move(copy), path = *path, host] {
            if (auto e = write_memory_file(path, copy))
                host->log(Level::Warn, kLogTarget, "[winpos] 保存窗口位置失败：" + *e);
        });
    });
}

// Records the current rectangle unless a rule says it is not the user's choice. Visibility must be
// known to be true, whereas a failed minimized query counts as not minimized.
void WindowMemory::save_placement(Window& w, const std::string& reason) {
    auto vis = w.is_visible();
    if (!vis || !*vis) return;
    if (w.is_minimized().value_or(false)) return;
    auto mons = monitors_of(w);
    auto keys = keys_of(mons);
    auto cur = w.current_monitor();
    if (!cur || keys.empty()) return;
    auto pos = w.outer_position();
    auto size = w.outer_size();
    if (!pos || !size) return;
    bool maximized = w.is_maximized().value_or(false);
    std::string lkey = layout_key(keys);
    std::optional<std::pair<double, double>> min_size;
    {
        std::lock_guard lk(*mu_);
        min_size = st_->min_size;
    }
    if (!maximized && min_size) {
        auto scale = w.scale_factor();
        auto inner = w.inner_size();
        // The minimum is in logical units, so the inner size is divided by the scale. At scale 1.5
        // with a minimum of 800, a width of 1170 gives 780 and is refused, while 1199 gives 799.3
        // and passes through the one unit of rounding slack.
        if (scale && inner && *scale > 0) {
            double lw = inner->first / *scale, lh = inner->second / *scale;
            if (lw + 1 < min_size->first || lh + 1 < min_size->second) return;
        }
    }
    auto now = host_.now();
    uint64_t seq;
    bool announce;
    Placement np;
    {
        std::lock_guard lk(*mu_);
        if (st_->was_minimized) return;
        // While corrections are pending or a display change is under 1500 ms old, the system may
        // be shifting the window itself, so only a move by the user is recorded.
        bool settling = st_->pending_steps > 0 ||
                        (st_->topology_changed_at && now - *st_->topology_changed_at < milliseconds(1500));
        if (settling && !user_moving(now)) return;
        std::optional<Placement> prev;
        if (auto it = st_->memory.layouts.find(lkey); it != st_->memory.layouts.end()) prev = it->second.placement;
        np.monitor = *cur;
        if (!maximized) {
            np.rel_x = pos->first - cur->x;
            np.rel_y = pos->second - cur->y;
            np.w = size->first;
            np.h = size->second;
        } else if (!prev) {
            // Maximized with no earlier record: a normal rectangle is made up from three quarters
            // of the monitor, centred. 1920x1080 gives 1440x810 at offset 240,135. The 3ull keeps
            // the product in 64 bits.
            np.w = static_cast<uint32_t>(3ull * cur->w / 4);
            np.h = static_cast<uint32_t>(3ull * cur->h / 4);
            centred_size_offset(*cur, np.w, np.h, np.rel_x, np.rel_y);
        } else if (same_monitor(prev->monitor, *cur)) {
            // The outer rectangle of a maximized window is not the one to return to, so the
            // earlier normal one is kept.
            np.rel_x = prev->rel_x;
            np.rel_y = prev->rel_y;
            np.w = prev->w;
            np.h = prev->h;
        } else {
            np.w = std::min(prev->w, cur->w);
            np.h = std::min(prev->h, cur->h);
            centred_size_offset(*cur, np.w, np.h, np.rel_x, np.rel_y);
        }
        np.maximized = maximized;
        if (prev && *prev == np) return;
        bool moved_monitor = prev && !same_monitor(np.monitor, prev->monitor);
        if (moved_monitor) {
            // After a display change the system may push the window to another monitor, which must
            // not replace the record. Without a drag such a move is dropped 10 seconds after the
            // change and accepted from 30 seconds on.
            bool allowed = user_moving(now) || !st_->topology_changed_at ||
                           now - *st_->topology_changed_at >= std::chrono::seconds(30);
            if (!allowed) return;
        }
        put_slot(st_->memory, lkey, np);
        seq = ++st_->save_seq;
        announce = !prev || moved_monitor;
    }
    if (announce) log("记录位置（" + reason + "，组合 " + lkey + "）：" + describe_placement(np));
    spawn_save(seq);
}

// Returns true only if it moved the window; correction_step takes false as leave to record the
// current place instead. A drag in progress is never interrupted.
bool WindowMemory::restore_placement(Window& w, const std::string& reason) {
    auto mons = monitors_of(w);
    auto keys = keys_of(mons);
    if (keys.empty()) return false;
    std::string lkey = layout_key(keys);
    std::optional<Slot> slot;
    {
        std::lock_guard lk(*mu_);
        if (st_->in_size_move) return false;
        if (auto it = st_->memory.layouts.find(lkey); it != st_->memory.layouts.end()) slot = it->second;
    }
    auto cur = w.current_monitor();
    auto size = w.outer_size();
    if (!size) return false;
    auto primary = w.primary_monitor();
    double pscale = primary ? primary->scale : 1.0;
    double wscale = w.scale_factor().value_or(1.0);
    // Carries the apparent size over to the primary monitor: from scale 1.0 to 1.5, a width of 800
    // becomes 1200. Used only when there is no recorded size to go by.
    double ratio = wscale > 0 ? pscale / wscale : 1.0;
    bool maximized = w.is_maximized().value_or(false);
    std::optional<std::pair<int32_t, int32_t>> pos;
    if (!maximized) pos = w.outer_position();

    std::optional<MonitorKey> target;
    uint32_t tw = 0, th = 0;
    int32_t rx = 0, ry = 0;
    bool slot_found = false;
    if (slot) {
        if (auto found = find_recorded_monitor(slot->placement.monitor, keys)) {
            slot_found = true;
            target = found;
            tw = std::min(slot->placement.w, found->w);
            th = std::min(slot->placement.h, found->h);
            rx = slot->placement.rel_x;
            ry = slot->placement.rel_y;
            bool in_place = pos && std::abs((pos->first - found->x) - rx) <= 4 &&
                            std::abs((pos->second - found->y) - ry) <= 4 &&
                            std::abs(static_cast<int64_t>(size->first) - tw) <= 4 &&
                            std::abs(static_cast<int64_t>(size->second) - th) <= 4;
            // pos is empty for a maximized window, so being on the right monitor is enough there;
            // otherwise position and size must be within 4 pixels. slot_found stays true, which
            // keeps the primary-monitor fallback below from running.
            if (cur && same_monitor(*cur, *found) && (in_place || !pos)) target.reset();
        }
    }
    if (!slot_found) {
        if (primary && (!cur || !same_monitor(*cur, primary->key))) {
            target = primary->key;
            auto scaled = [&](uint32_t v) {
                double r = std::round(v * ratio);
                return static_cast<uint32_t>(std::clamp(r, 0.0, 4294967295.0));
            };
            tw = std::min(scaled(size->first), primary->key.w);
            th = std::min(scaled(size->second), primary->key.h);
            centred_size_offset(primary->key, tw, th, rx, ry);
        }
    }
    if (!target) {
        log("纠偏跳过（" + reason + "）：已在该在的屏上", Level::Debug);
        return false;
    }
    std::string before = describe_window(w);
    if (maximized) w.unmaximize();
    auto [cw, ch] = clamp_to_work_area(mons, *target, tw, th);
    auto [x, y] = clamp_offset(*target, cw, ch, rx, ry);
    apply_bounds(w, x, y, cw, ch);
    // A slot that was used decides the state: a window maximized now but recorded as normal stays
    // normal.
    if ((slot_found && slot->placement.maximized) || (!slot && maximized)) w.maximize();
    log("纠偏（" + reason + "，组合 " + lkey + "）：" + (slot ? "放回记录的屏" : "没有记录，放主屏") + " " +
        describe_monitor(*target) + " (" + std::to_string(x) + "," + std::to_string(y) + ")；纠偏前 " + before);
    return true;
}

// The first signature only sets the baseline. A later difference is stored under the same lock
// that detects it, so repeated events for one change schedule the corrections once.
void WindowMemory::check_monitor_topology(Window& w) {
    auto mons = monitors_of(w);
    auto keys = keys_of(mons);
    if (keys.empty()) return;
    std::string sig = topology_signature(keys);
    bool changed = false;
    {
        std::lock_guard lk(*mu_);
        if (!st_->topology) {
            st_->topology = sig;
        } else if (*st_->topology != sig) {
            st_->topology = sig;
            st_->topology_changed_at = host_.now();
            changed = true;
        }
    }
    if (!changed) return;
    auto primary = w.primary_monitor();
    log("显示器拓扑变化：[" + describe_monitor_set(keys, primary ? std::optional(primary->key) : std::nullopt) +
        "]；窗口此刻 " + describe_window(w));
    // The first step falls just after the 1500 ms settling window, the second catches late shifts.
    // Saves without a drag are held back until both have run.
    schedule_correction(1700, "显示器变化沉降后");
    schedule_correction(6000, "显示器变化沉降后");
}

void WindowMemory::schedule_correction(int ms, const std::string& reason) {
    {
        std::lock_guard lk(*mu_);
        // Raised before the timer starts, so saves are held back from this moment on.
        st_->pending_steps += 1;
    }
    host_.after_ms(ms, [this, reason] { correction_step(reason); });
}

void WindowMemory::correction_step(const std::string& reason) {
    {
        std::lock_guard lk(*mu_);
        // Lowered before the work, or this step's own count would block the save further down.
        st_->pending_steps = std::max(0, st_->pending_steps - 1);
    }
    Window* w = main_window();
    if (!w) return;
    bool minimized = w->is_minimized().value_or(false);
    if (reason == "显示器变化沉降后" && minimized) {
        bool reshow = false;
        {
            std::lock_guard lk(*mu_);
            // Brings the window back if it was minimized at most 2 seconds before the display
            // change, or later. With the change at 10 s, minimized at 9 s qualifies, but at 5 s
            // the window is left minimized.
            if (st_->minimized_at && st_->topology_changed_at)
                reshow = *st_->minimized_at + std::chrono::seconds(2) >= *st_->topology_changed_at;
        }
        if (reshow) {
            log("屏幕变化时窗口被最小化，恢复：" + describe_window(*w));
            w->show_no_activate();
            minimized = w->is_minimized().value_or(false);
        }
    }
    auto vis = w->is_visible();
    if (vis && *vis && !minimized) {
        if (!restore_placement(*w, reason)) save_placement(*w, reason);
        w->sync_webview_scale();
    } else {
        log(reason + "：窗口未显示，" + describe_window(*w) + "（等唤回时再纠偏）");
    }
}

void WindowMemory::on_window_event_moved_or_resized() {
    Window* w = main_window();
    if (!w) return;
    // Has to come before the save, so that a move caused by a display change already finds the
    // change time set.
    check_monitor_topology(*w);
    bool minimized = w->is_minimized().value_or(false);
    bool visible = w->is_visible().value_or(false);
    bool was;
    {
        std::lock_guard lk(*mu_);
        was = st_->was_minimized;
        if (minimized && !was) st_->minimized_at = host_.now();
        st_->was_minimized = minimized;
    }
    if (was && !minimized) {
        log("从最小化恢复：" + describe_window(*w));
        // The rectangle reported on return may not be final, so it is corrected shortly afterwards
        // and not recorded now.
        schedule_correction(120, "最小化恢复");
        return;
    }
    if (!minimized && visible) save_placement(*w, "窗口移动/缩放");
}

void WindowMemory::on_size_move(bool entering) {
    std::lock_guard lk(*mu_);
    st_->in_size_move = entering;
    if (!entering) st_->size_move_ended_at = host_.now();
}

void WindowMemory::on_display_change() {
    host_.after_ms(300, [this] {
        if (Window* w = main_window()) check_monitor_topology(*w);
    });
}

void WindowMemory::reveal_main_window(const std::string& reason) {
    Window* w = main_window();
    if (!w) return;
    log("唤回主窗口（" + reason + "）：" + describe_window(*w));
    // A minimized window is skipped here; its return raises an event that schedules the
    // correction. Any other is moved before show, so that it appears in its place.
    if (!w->is_minimized().value_or(false)) {
        restore_placement(*w, reason);
        w->sync_webview_scale();
    }
    w->unminimize();
    w->show();
    w->set_focus();
}

}  // namespace shell_kit::window_memory::glue
