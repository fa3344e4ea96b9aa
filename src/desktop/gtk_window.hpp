// The GTK main window as the window memory sees it: physical pixels of the
// virtual desktop, monitors with their work areas and scale factors.
#pragma once

#include <gtk/gtk.h>

#include "shell-kit/window_memory/glue.hpp"

namespace telka_desktop_lib::desktop {

class GtkMemoryWindow : public shell_kit::window_memory::Window {
public:
    explicit GtkMemoryWindow(GtkWindow* w) : w_(w) {}
    std::string label() const override { return "main"; }
    std::optional<std::pair<int32_t, int32_t>> outer_position() override;
    std::optional<std::pair<uint32_t, uint32_t>> outer_size() override;
    std::optional<std::pair<uint32_t, uint32_t>> inner_size() override;
    std::optional<double> scale_factor() override;
    std::optional<bool> is_visible() override;
    std::optional<bool> is_minimized() override;
    std::optional<bool> is_maximized() override;
    std::optional<shell_kit::window_memory::MonitorKey> current_monitor() override;
    std::optional<shell_kit::window_memory::MonitorInfo> primary_monitor() override;
    std::optional<std::vector<shell_kit::window_memory::MonitorInfo>> monitors() override;
    void set_position(int32_t x, int32_t y) override;
    void set_inner_size(uint32_t w, uint32_t h) override;
    void maximize() override { gtk_window_maximize(w_); }
    void unmaximize() override { gtk_window_unmaximize(w_); }
    void unminimize() override { gtk_window_deiconify(w_); }
    void show() override { gtk_widget_show(GTK_WIDGET(w_)); }
    void show_no_activate() override;
    void set_focus() override { gtk_window_present(w_); }

    // The window state as last reported by GTK (minimized and maximized live there).
    void set_state(GdkWindowState s) { state_ = s; }

private:
    int scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(w_)); }
    GtkWindow* w_;
    GdkWindowState state_ = GdkWindowState(0);
};

}  // namespace telka_desktop_lib::desktop
