/*
 * Runs the GTK application: it opens one undecorated window with a web view, serves the page from
 * embedded assets over its own URI scheme, and connects the page to the native window through the
 * bridge. run_shell keeps all state in one Shell on its stack and publishes it as g_shell, through
 * which the GTK and WebKit callbacks reach it. The first activation builds the window, and later
 * ones bring it forward. The build order matters: scheme and bridge come before the view, and the
 * page is loaded last, when everything it can call is in place.
 */
#include "desktop/shell.hpp"

#include <exception>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "base/exit_gate.hpp"
#include "desktop/gtk_window.hpp"
#include "shell-kit/window_memory/glue.hpp"
#include "shell/assets.hpp"
#include "store/database/mod.hpp"

namespace telka_desktop_lib::desktop {

namespace wm = shell_kit::window_memory;

namespace {

// GTK logical units: at scale 2 the default width of 1570 covers 3140 physical pixels.
constexpr int kWidth = 1570, kHeight = 880, kMinWidth = 900, kMinHeight = 660;
constexpr const char* kTitle = "墨衡文枢";

const char* kNotBuiltPage =
    "<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><title>墨衡文枢</title>"
    "<body style=\"font-family:sans-serif;padding:40px\"><h3>界面文件未打包</h3>"
    "<p>构建时没有找到 ui/dist，请先运行 scripts/build.sh。</p></body></html>";

// Gives the window memory its timers, threads and log lines. Timers fire on the GTK main loop,
// while background work runs on a thread of its own.
class GtkHost : public wm::Host {
public:
    void after_ms(int ms, std::function<void()> fn) override {
        // The C callback can carry just a pointer, so the function moves to the heap. GLib calls
        // the destroy notifier once the source is removed, which frees it after its single run.
        auto* heap = new std::function<void()>(std::move(fn));
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(ms),
            [](gpointer p) -> gboolean {
                (*static_cast<std::function<void()>*>(p))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    }
    // Counted with the exit gate: the program's end waits for it before statics go.
    void background(std::function<void()> fn) override {
        // Entered before the thread exists, so the program's end cannot slip in between start and
        // count. The thread leaves the gate when fn returns; if the thread can't be created, the
        // catch block leaves it instead. fn must not let an exception out, since that would end
        // the process.
        exit_gate::enter();
        try {
            std::thread([fn = std::move(fn)] {
                fn();
                exit_gate::leave();
            }).detach();
        } catch (...) {
            exit_gate::leave();
            throw;
        }
    }
    void log(wm::Level level, const std::string& target, const std::string& line) override {
        // Debug lines are dropped unless VORLA_DEBUG is set, with whatever value.
        if (level == wm::Level::Debug && !g_getenv("VORLA_DEBUG")) return;
        const char* lv = level == wm::Level::Warn ? "WARN" : level == wm::Level::Info ? "INFO" : "DEBUG";
        std::fprintf(stderr, "%s %s %s\n", lv, target.c_str(), line.c_str());
    }
};

// Members are destroyed in reverse order, so memory goes before the mem_window and host it works
// with. Keep that order when adding fields. window and view are borrowed pointers, cleared when
// GTK destroys the window.
struct Shell {
    ShellOptions opts;
    std::unique_ptr<Bridge> bridge;
    GtkHost host;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<GtkMemoryWindow> mem_window;
    std::unique_ptr<wm::glue::WindowMemory> memory;
};

// Set only while run_shell is running. Signal handlers get no user data and must test it, and the
// member they need, before use.
Shell* g_shell = nullptr;

// Sends a complete answer with its headers. The stream gets no free function and doesn't copy, so
// data must outlive the reading of the response; the callers pass literals, static arrays or
// embedded asset bytes. Don't pass a local buffer.
void finish_with(WebKitURISchemeRequest* req, int status, const std::string& type, const char* data, gsize size,
                 bool html) {
    GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_status(resp, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(resp, type.c_str());
    // The response takes ownership of these headers when they are set, so they are not freed here.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (html) {
        // Built from the asset table on the first HTML answer and reused for the later ones.
        static const std::string csp = shell::content_security_policy(shell::AssetTable::embedded());
        soup_message_headers_append(headers, "Content-Security-Policy", csp.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(resp, headers);
    webkit_uri_scheme_request_finish_with_response(req, resp);
    // The request and the response hold their own references, so ours can go at once.
    g_object_unref(resp);
    g_object_unref(stream);
}

void serve_scheme(WebKitURISchemeRequest* req) {
    // Only the main window's page is served.
    if (!g_shell || webkit_uri_scheme_request_get_web_view(req) != g_shell->view) {
        GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "refused");
        webkit_uri_scheme_request_finish_error(req, e);
        g_error_free(e);
        return;
    }
    const auto& table = shell::AssetTable::embedded();
    auto path = shell::asset_path_of(webkit_uri_scheme_request_get_uri(req));
    // rfind with position 0 is a prefix test. For the path "/__bytes/abc" the token passed on is
    // "abc".
    if (path && path->rfind(Bridge::kBytesPath, 0) == 0) {
        // A byte answer kept for this page; each address serves once.
        auto bytes = g_shell->bridge->take_bytes(path->substr(std::strlen(Bridge::kBytesPath)));
        // A token that is unknown or was already fetched gets 404, so the page can't load the same
        // address twice.
        if (!bytes) {
            static const char kGone[] = "not found";
            finish_with(req, 404, "text/plain; charset=utf-8", kGone, sizeof kGone - 1, false);
            return;
        }
        // These bytes belong to nobody else once taken, and WebKit reads the stream after this
        // function has returned. The string therefore moves to the heap and is tied to the stream,
        // which deletes it when it is itself released. The stream doesn't copy, so held must not
        // be changed after this.
        auto* held = new std::string(std::move(bytes->data));
        GInputStream* stream = g_memory_input_stream_new_from_data(
            held->data(), static_cast<gssize>(held->size()), nullptr);
        g_object_set_data_full(G_OBJECT(stream), "vorla-bytes", held,
                               [](gpointer p) { delete static_cast<std::string*>(p); });
        WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(held->size()));
        webkit_uri_scheme_response_set_status(resp, 200, nullptr);
        webkit_uri_scheme_response_set_content_type(resp, bytes->type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", bytes->type.c_str());
        soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
        soup_message_headers_append(headers, "Cache-Control", "no-store");
        webkit_uri_scheme_response_set_http_headers(resp, headers);
        webkit_uri_scheme_request_finish_with_response(req, resp);
        g_object_unref(resp);
        g_object_unref(stream);
        return;
    }
    // With no assets built in, only the index gets an explanatory page; other paths go on to the
    // lookup and end in 404.
    if (path && table.entries().empty() && *path == "/index.html") {
        finish_with(req, 200, "text/html; charset=utf-8", kNotBuiltPage, std::strlen(kNotBuiltPage), true);
        return;
    }
    // A URI that yields no path is treated like an unknown asset.
    auto asset = path ? table.lookup(*path) : std::nullopt;
    if (!asset) {
        static const char kNotFound[] = "not found";
        finish_with(req, 404, "text/plain; charset=utf-8", kNotFound, sizeof kNotFound - 1, false);
        return;
    }
    auto type = shell::content_type(asset->path);
    // The type may carry a charset after "text/html", so only its beginning is compared. Other
    // types go out without the content policy.
    finish_with(req, 200, type, asset->bytes.data(), asset->bytes.size(), type.rfind("text/html", 0) == 0);
}

void on_scheme(WebKitURISchemeRequest* req, gpointer) {
    // No exception may unwind into WebKit: answer the request with an error instead.
    try {
        serve_scheme(req);
    } catch (const std::exception& ex) {
        GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, ex.what());
        webkit_uri_scheme_request_finish_error(req, e);
        g_error_free(e);
    }
}

// Keeps the view on its own pages. Returning TRUE tells WebKit that the decision has been made;
// FALSE leaves the remaining kinds, such as response decisions, to its default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* nav = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(nav));
        // A missing address is refused too, and about:blank is the one address allowed outside our
        // own origin.
        if (uri && (shell::is_own_origin(uri) || std::strcmp(uri, "about:blank") == 0)) {
            webkit_policy_decision_use(decision);
        } else {
            std::fprintf(stderr, "INFO telka_desktop_lib::desktop 已拒绝导航到外部地址：%s\n", uri ? uri : "");
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    // Requests for a new window are dropped whatever their address, so our own pages can't open
    // one either.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// The taskbar icon comes straight from the embedded bytes; nothing is written to disk.
void set_icon_from_memory(GtkWindow* w) {
    const auto& table = shell::AssetTable::embedded();
    // The first image present in the table decides: the second is tried only if the first is
    // absent, not if it fails to decode.
    for (const char* p : {"/favicon-32x32.png", "/apple-touch-icon.png"}) {
        auto a = table.lookup(p);
        if (!a) continue;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        GError* e = nullptr;
        // The image is complete only after a successful close, so the pixbuf is read after both
        // calls. It belongs to the loader, and the window takes its own reference before the
        // loader is released. A loader must be closed before its release, which is why the failure
        // branch closes it as well.
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(a->bytes.data()), a->bytes.size(), &e) &&
            gdk_pixbuf_loader_close(loader, &e)) {
            gtk_window_set_icon(w, gdk_pixbuf_loader_get_pixbuf(loader));
        } else {
            std::fprintf(stderr, "[vorla] failed to set taskbar icon: %s\n", e ? e->message : "?");
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        if (e) g_error_free(e);
        g_object_unref(loader);
        return;
    }
}

// Names the application to the driver and answers its request for a web view with the existing
// one, so a test session drives the real window. After the window is destroyed the answer is null.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "vorla");
    webkit_application_info_set_version(info, 0, 2, 8);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer) -> WebKitWebView* {
                         return g_shell ? g_shell->view : nullptr;
                     }),
                     nullptr);
}

// Files dragged in from the desktop: positions go to the page in device pixels,
// and a drop carries the local paths of the dragged files.
void hook_file_drops(Shell& sh) {
    GtkWidget* w = GTK_WIDGET(sh.view);
    g_signal_connect(w, "drag-motion", G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, gint x, gint y, guint, gpointer) -> gboolean {
                         if (g_shell && g_shell->bridge) {
                             // GTK reports widget coordinates in logical units: x=100 at scale 2
                             // reaches the page as 200.
                             double k = gtk_widget_get_scale_factor(widget);
                             g_shell->bridge->drag_event("over", x * k, y * k, {});
                         }
                         // FALSE lets the signal go on to WebKit's own drag handling.
                         return FALSE;
                     }),
                     nullptr);
    // GTK also emits drag-leave just before a drop, so the page can see "leave" followed by "drop"
    // and must not take "leave" as the end of the matter.
    g_signal_connect(w, "drag-leave", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, guint, gpointer) {
                         if (g_shell && g_shell->bridge) g_shell->bridge->drag_event("leave", 0, 0, {});
                     }),
                     nullptr);
    g_signal_connect(w, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget* widget, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint,
                                    guint, gpointer) {
                         if (!g_shell || !g_shell->bridge || !data) return;
                         // Null when the dragged data holds no URIs, for example plain text; no
                         // drop is then reported.
                         gchar** uris = gtk_selection_data_get_uris(data);
                         if (!uris) return;
                         std::vector<std::string> paths;
                         for (gchar** u = uris; *u; ++u) {
                             // Returns null for addresses that are not local files, such as a web
                             // link. Those are skipped, and a drop with nothing left is not
                             // reported at all.
                             gchar* p = g_filename_from_uri(*u, nullptr, nullptr);
                             if (p) paths.emplace_back(p);
                             g_free(p);
                         }
                         g_strfreev(uris);
                         if (paths.empty()) return;
                         double k = gtk_widget_get_scale_factor(widget);
                         g_shell->bridge->drag_event("drop", x * k, y * k, paths);
                     }),
                     nullptr);
}

void build_window(GtkApplication* app, Shell& sh) {
    // The web process takes its glyph hinting from these settings when it starts. Without a desktop's value
    // WebKit hints fully, which rounds each glyph's advance to a whole pixel, so the document preview's text
    // (laid out with the faces' own advances) drew narrower or wider than placed, up to half a pixel a glyph.
    // Slight hinting keeps text crisp vertically and the advances as designed, whatever the desktop says.
    // Scrollbars keep their own room beside the content, as on Windows: overlay ones fade in over the page
    // for a second after every change of a scrolled box's size and repaint the strip under them each frame,
    // which on a long bid's canvas walks the whole body's paint (keys typed meanwhile took ~50 % longer).
    g_object_set(gtk_settings_get_default(), "gtk-xft-hinting", 1, "gtk-xft-hintstyle", "hintslight", "gtk-overlay-scrolling", FALSE, nullptr);
    WebKitWebContext* ctx = webkit_web_context_get_default();
    // Must happen before the first load, and on the same context the view is created with, or the
    // index address would have no handler.
    webkit_web_context_register_uri_scheme(ctx, shell::kScheme, on_scheme, nullptr, nullptr);
    WebKitSecurityManager* sec = webkit_web_context_get_security_manager(ctx);
    // Marked as secure, the scheme gives the page the web features reserved for secure contexts;
    // the next call lets it take part in cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(sec, shell::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, shell::kScheme);
    // Automation needs both halves: the context must allow it here, and the view must be created
    // with its automation property, which can't be set afterwards.
    if (sh.opts.automation) {
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // Installed before the view exists, so the page script and message handler are there for the
    // first document.
    sh.bridge->install(ucm);
    sh.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm,
                                           "is-controlled-by-automation", sh.opts.automation ? TRUE : FALSE, nullptr));
    // The view keeps its own reference to the content manager.
    g_object_unref(ucm);
    WebKitSettings* settings = webkit_web_view_get_settings(sh.view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The web inspector is offered only when VORLA_DEVTOOLS is set, even to an empty value.
    webkit_settings_set_enable_developer_extras(settings, g_getenv("VORLA_DEVTOOLS") != nullptr);
    g_signal_connect(sh.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    hook_file_drops(sh);
    // WebDriver's DELETE /session closes the view; the window goes with it.
    g_signal_connect(sh.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) {
                         if (g_shell && g_shell->window) gtk_widget_destroy(GTK_WIDGET(g_shell->window));
                     }),
                     nullptr);

    sh.window = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(sh.window, kTitle);
    gtk_window_set_default_size(sh.window, kWidth, kHeight);
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(sh.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(sh.window, FALSE);
    gtk_window_set_position(sh.window, GTK_WIN_POS_CENTER);
    set_icon_from_memory(sh.window);
    gtk_container_add(GTK_CONTAINER(sh.window), GTK_WIDGET(sh.view));
    gtk_widget_show(GTK_WIDGET(sh.view));
    // The view is a child of the window and dies with it, so both pointers are cleared together.
    // The hooks and handlers that test them then do nothing.
    g_signal_connect(sh.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                         if (!g_shell) return;
                         g_shell->window = nullptr;
                         g_shell->view = nullptr;
                     }),
                     nullptr);

    // The hooks hold sh by reference. That works because sh lives in run_shell's frame, which
    // outlasts the main loop, but the window may be gone, so each hook tests it first.
    ShellHooks hooks;
    hooks.minimize = [&sh] { if (sh.window) gtk_window_iconify(sh.window); };
    hooks.toggle_maximize = [&sh] {
        if (!sh.window) return;
        if (gtk_window_is_maximized(sh.window)) gtk_window_unmaximize(sh.window);
        else gtk_window_maximize(sh.window);
    };
    hooks.close = [&sh] { if (sh.window) gtk_window_close(sh.window); };
    hooks.is_maximized = [&sh] { return sh.window && gtk_window_is_maximized(sh.window); };
    hooks.start_drag = [&sh] {
        if (!sh.window) return;
        // Without decorations there is no native title bar to drag, so the move is handed to the
        // window manager, as if button 1 had been pressed at the pointer's present position. The
        // coordinates are relative to the screen, not the window.
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(sh.window)));
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return;
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(sh.window, 1, x, y, GDK_CURRENT_TIME);
    };
    sh.bridge->attach(sh.view, sh.window, std::move(hooks));

    // Window memory: put the hidden window where it was, then show it.
    sh.mem_window = std::make_unique<GtkMemoryWindow>(sh.window);
    // The window is passed as a lookup, not a pointer: mem_window outlives the GTK window, and the
    // null answer keeps it from being used after the destroy.
    sh.memory = std::make_unique<wm::glue::WindowMemory>(
        sh.host, [&sh]() -> wm::Window* { return sh.window ? sh.mem_window.get() : nullptr; });
    g_signal_connect(sh.window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                         if (g_shell && g_shell->memory) g_shell->memory->on_window_event_moved_or_resized();
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(sh.window, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* ev, gpointer) -> gboolean {
                         if (g_shell && g_shell->mem_window) {
                             // Stored before the memory is told, so that is_minimized already
                             // gives the new state when it asks.
                             g_shell->mem_window->set_state(ev->new_window_state);
                             g_shell->memory->on_window_event_moved_or_resized();
                         }
                         return FALSE;
                     }),
                     nullptr);
    g_signal_connect(gtk_widget_get_screen(GTK_WIDGET(sh.window)), "monitors-changed",
                     G_CALLBACK(+[](GdkScreen*, gpointer) {
                         if (g_shell && g_shell->memory) g_shell->memory->on_display_change();
                     }),
                     nullptr);
    wm::glue::Config cfg;
    cfg.label = "main";
    // The same minimum as the geometry hints above; change both through the constants.
    cfg.min_size = std::pair{double(kMinWidth), double(kMinHeight)};
    // If the data directory can't be determined, data_dir keeps its default and start-up goes on.
    if (auto dir = store::app_data_dir(); dir.ok()) cfg.data_dir = *dir;
    sh.memory->hook(cfg);
    gtk_widget_show(GTK_WIDGET(sh.window));
    gtk_window_present(sh.window);
    // Comes after the show, so the placement is read from a visible window.
    sh.memory->save_placement(*sh.mem_window, "启动显示后");

    // Last on purpose: the page may call the bridge as soon as it loads, and by now the view,
    // window and hooks are attached.
    webkit_web_view_load_uri(sh.view, shell::kIndexUrl);
}

// GApplication emits this in the running instance for each launch. A set window pointer thus marks
// a later launch, which reveals the window instead of building another.
void on_activate(GtkApplication* app, gpointer) {
    if (!g_shell) return;
    if (g_shell->window) {
        // A second launch: the running window comes forward.
        g_shell->memory->reveal_main_window("二次启动");
        return;
    }
    build_window(app, *g_shell);
}

}  // namespace

// Removes the flag in place, and repeated flags too. With argc 3 and {"app", "--automation", "x"},
// "x" moves to index 1, argc becomes 2 and argv[2] becomes null. argv needs a slot at index argc
// for that null even when nothing was removed, as main's argv has.
bool take_automation_flag(int& argc, char** argv) {
    bool found = false;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) found = true;
        else argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return found;
}

int run_shell(int argc, char** argv, ShellOptions opts) {
    Shell sh;
    sh.opts = std::move(opts);
    sh.bridge = std::make_unique<Bridge>(sh.opts.dispatch, sh.opts.automation);
    // Must be set before the application runs, since on_activate gives up without it.
    g_shell = &sh;
    GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
    // Under test control, or without a session bus to find a running copy, every
    // process is its own instance.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A non-unique instance never hands its activation to a running copy, so each one opens its
    // own window.
    if (sh.opts.automation || !bus) flags = G_APPLICATION_NON_UNIQUE;
    // The session bus connection is shared; this drops only our reference.
    if (bus) g_object_unref(bus);
    GtkApplication* app = gtk_application_new(app_identifier().c_str(), flags);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
    int rc = g_application_run(G_APPLICATION(app), argc, argv);
    // Released while g_shell is still set, so handlers that fire during the release find a live
    // Shell. Only then is the pointer cleared, before sh goes out of scope.
    g_object_unref(app);
    g_shell = nullptr;
    return rc;
}

}  // namespace telka_desktop_lib::desktop
