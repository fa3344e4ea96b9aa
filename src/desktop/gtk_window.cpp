/*
 * Answers the window memory's questions about one GTK window and carries out its moves and
 * resizes. GTK speaks logical units and the window memory physical pixels, so values read are
 * multiplied by a scale factor and values written are divided by it. Window values use the
 * widget's scale, monitor values the scale of the monitor described. The minimized state can't be
 * queried here, so it comes from state_, which the owner must keep current through set_state.
 */
#include "desktop/gtk_window.hpp"

namespace telka_desktop_lib::desktop {

namespace wm = shell_kit::window_memory;

namespace {

// Uses the monitor's own scale: a 1920x1080 logical monitor at scale 2 is reported as 3840x2160,
// and a logical origin of x=1920 becomes 3840. Without a model name the key's name keeps its
// default.
wm::MonitorInfo info_of(GdkMonitor* m) {
    GdkRectangle g, wa;
    gdk_monitor_get_geometry(m, &g);
    gdk_monitor_get_workarea(m, &wa);
    int s = gdk_monitor_get_scale_factor(m);
    wm::MonitorInfo info;
    const char* model = gdk_monitor_get_model(m);
    if (model && *model) info.key.name = model;
    info.key.x = g.x * s;
    info.key.y = g.y * s;
    info.key.w = static_cast<uint32_t>(g.width * s);
    info.key.h = static_cast<uint32_t>(g.height * s);
    info.work_area = {wa.x * s, wa.y * s, static_cast<uint32_t>(wa.width * s), static_cast<uint32_t>(wa.height * s)};
    info.scale = s;
    return info;
}

}  // namespace

std::optional<std::pair<int32_t, int32_t>> GtkMemoryWindow::outer_position() {
    int x = 0, y = 0;
    gtk_window_get_position(w_, &x, &y);
    return std::pair{x * scale(), y * scale()};
}

// The window is undecorated, so outer and inner size are the same.
std::optional<std::pair<uint32_t, uint32_t>> GtkMemoryWindow::outer_size() { return inner_size(); }

std::optional<std::pair<uint32_t, uint32_t>> GtkMemoryWindow::inner_size() {
    int w = 0, h = 0;
    gtk_window_get_size(w_, &w, &h);
    // An unusable size becomes nullopt; without this a negative value would turn huge in the cast
    // to uint32_t.
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::pair{static_cast<uint32_t>(w * scale()), static_cast<uint32_t>(h * scale())};
}

std::optional<double> GtkMemoryWindow::scale_factor() { return static_cast<double>(scale()); }

std::optional<bool> GtkMemoryWindow::is_visible() { return gtk_widget_get_visible(GTK_WIDGET(w_)) != FALSE; }

// state_ starts at 0, so the window counts as not minimized until the first set_state.
std::optional<bool> GtkMemoryWindow::is_minimized() { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }

std::optional<bool> GtkMemoryWindow::is_maximized() { return gtk_window_is_maximized(w_) != FALSE; }

std::optional<wm::MonitorKey> GtkMemoryWindow::current_monitor() {
    GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w_));
    GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(w_));
    GdkMonitor* m = nullptr;
    if (gw) {
        m = gdk_display_get_monitor_at_window(d, gw);
    } else {
        // Not realised yet: the monitor under the window's centre.
        auto pos = outer_position();
        // Both values are physical, while GDK looks up points in logical units, hence the division
        // by s. At scale 2, x=200 and width 3140 give (200 + 1570) / 2 = 885.
        auto size = inner_size();
        int s = scale();
        if (pos && size)
            m = gdk_display_get_monitor_at_point(d, (pos->first + static_cast<int>(size->first) / 2) / s,
                                                 (pos->second + static_cast<int>(size->second) / 2) / s);
    }
    if (!m) return std::nullopt;
    return info_of(m).key;
}

std::optional<wm::MonitorInfo> GtkMemoryWindow::primary_monitor() {
    GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w_));
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    // GDK returns null when no primary monitor is configured; the first monitor then stands in.
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (!m) return std::nullopt;
    return info_of(m);
}

std::optional<std::vector<wm::MonitorInfo>> GtkMemoryWindow::monitors() {
    GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w_));
    std::vector<wm::MonitorInfo> out;
    for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) out.push_back(info_of(gdk_display_get_monitor(d, i)));
    return out;
}

// Integer division drops the remainder: x=101 at scale 2 moves the window to logical 50, which
// reads back as 100.
void GtkMemoryWindow::set_position(int32_t x, int32_t y) { gtk_window_move(w_, x / scale(), y / scale()); }

void GtkMemoryWindow::set_inner_size(uint32_t w, uint32_t h) {
    // GTK requires sizes above zero, and a width of 1 at scale 2 would divide to 0.
    gtk_window_resize(w_, std::max(1, static_cast<int>(w) / scale()), std::max(1, static_cast<int>(h) / scale()));
}

void GtkMemoryWindow::show_no_activate() {
    // The hint takes effect when the window is mapped, so it must be off before the window
    // appears; it is restored so that later shows take focus again.
    gtk_window_set_focus_on_map(w_, FALSE);
    gtk_window_deiconify(w_);
    gtk_widget_show(GTK_WIDGET(w_));
    gtk_window_set_focus_on_map(w_, TRUE);
}

}  // namespace telka_desktop_lib::desktop
