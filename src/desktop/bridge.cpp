#include "desktop/bridge.hpp"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <random>
#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "ipc/dispatch.hpp"
#include "shell/assets.hpp"
#include "store/database/mod.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::desktop {

using nlohmann::json;

namespace {

// The page side of the bridge, injected into our own top frame only. The token
// lives in this closure: a frame that is not ours never sees it, so the shell
// refuses its calls even though WebKit exposes the handler to every frame.
const char* kPageScript = R"JS((function () {
  if (window.top !== window) return;
  var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vorla;
  if (!h || window.__VORLA__) return;
  var post = h.postMessage.bind(h);
  var TOKEN = "@TOKEN@";
  var channels = new Map();
  var dragListeners = new Set();
  var next = 1;
  // Arguments travel as JSON text, read by the back end exactly as vorla-cli
  // reads its argument; a string is taken as that text as it is.
  function argsText(args) {
    if (typeof args === "string") return args;
    return JSON.stringify(args === undefined ? {} : args);
  }
  // The answer is one envelope text whose body is the answer's JSON as the
  // back end wrote it: {"ok":true,"body":...} or {"ok":false,"error":"..."}.
  var OK_PREFIX = '{"ok":true,"body":';
  function answer(r) {
    if (typeof r === "string" && r.lastIndexOf(OK_PREFIX, 0) === 0) return r.slice(OK_PREFIX.length, -1);
    var env = JSON.parse(r);
    throw env.error;
  }
  function send(kind, name, args) {
    return post({ t: TOKEN, k: kind, n: String(name), a: argsText(args) }).then(answer, function (e) {
      // When the request's script context is gone by the time the answer is
      // ready, the shell hands the envelope over as the failure's message.
      var m = e && typeof e === "object" ? e.message : e;
      if (typeof m === "string" && m.lastIndexOf('{"ok":', 0) === 0) return answer(m);
      throw e;
    });
  }
  function call(kind, name, args) {
    return send(kind, name, args).then(function (body) { return JSON.parse(body); });
  }
  var api = {
    invoke: function (name, args) { return call("cmd", name, args); },
    // The answer's JSON text, byte for byte.
    invokeText: function (name, args) { return send("cmd", name, args); },
    shell: function (op, args) { return call("shell", op, args); },
    channel: function (onmessage) {
      var id = next++;
      channels.set(id, onmessage);
      return { id: id, value: "__CHANNEL__:" + id, close: function () { channels.delete(id); } };
    },
    deliver: function (id, text) {
      var cb = channels.get(id);
      if (!cb) return false;
      try { cb(JSON.parse(text)); } catch (e) { console.error(e); }
      return true;
    },
    // Byte answers: an address of our own origin, fetched once.
    invokeBytes: function (name, args) { return call("bytes", name, args); },
    onDragDrop: function (fn) {
      dragListeners.add(fn);
      return function () { dragListeners.delete(fn); };
    },
    dragEvent: function (ev) {
      dragListeners.forEach(function (fn) { try { fn(ev); } catch (e) { console.error(e); } });
      return true;
    },
    automation: @AUTOMATION@
  };
  Object.defineProperty(window, "__VORLA__", { value: Object.freeze(api), writable: false, configurable: false });
})();)JS";

std::string random_token() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 32; ++i) t += hex[rd() % 16];
    return t;
}

// Runs `fn` on the main loop; calls from any thread keep their order.
void on_main(std::function<void()> fn) {
    auto* heap = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            // No exception may unwind through the main loop: it would end the process.
            try {
                (*static_cast<std::function<void()>*>(p))();
            } catch (const std::exception& e) {
                g_warning("vorla bridge: %s", e.what());
            } catch (...) {
                g_warning("vorla bridge: unknown failure");
            }
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// The JavaScript context of the message being handled (main loop only). An
// answer is made in the context its request arrived in: a virtual machine of
// our own beside WebKit's corrupted the script heap of this process (the
// window died in the allocator a moment later).
JSCContext* g_message_context = nullptr;

// One reply handle shared by both answer paths; answered at most once, on the
// main loop.
//
// The request's context is held weakly: WebKit drops the context it reads
// messages in after a few idle seconds, and a reply that then held the last
// reference tore down that whole script VM from our side, which crashed the
// window when a command ran long (an export on a loaded machine). When the
// context is gone the envelope goes back as the failure's message, which the
// page script reads as the answer.
struct Reply {
    WebKitScriptMessageReply* reply;
    GWeakRef ctx;
    std::atomic<bool> used{false};
    explicit Reply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {
        g_weak_ref_init(&ctx, g_message_context);
    }
    ~Reply() {
        g_weak_ref_clear(&ctx);
        // The last holder may be a worker thread; WebKit objects are released on the main loop.
        auto release = +[](gpointer p) -> gboolean {
            webkit_script_message_reply_unref(static_cast<WebKitScriptMessageReply*>(p));
            return G_SOURCE_REMOVE;
        };
        if (g_main_context_is_owner(g_main_context_default())) release(reply);
        else g_idle_add(release, reply);
    }
    void send(const std::string& envelope) {
        if (used.exchange(true)) return;
        // A strong reference while WebKit still holds its own: never the last one.
        auto* c = static_cast<JSCContext*>(g_weak_ref_get(&ctx));
        if (!c) {
            g_message("vorla bridge: request context gone, answer sent as the failure message");
            webkit_script_message_reply_return_error_message(reply, envelope.c_str());
            return;
        }
        JSCValue* v = jsc_value_new_string(c, envelope.c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
        g_object_unref(c);
    }
};

// A string member of the page's message object, or nothing.
std::optional<std::string> string_property(JSCValue* obj, const char* key) {
    if (!obj || !jsc_value_is_object(obj)) return std::nullopt;
    JSCValue* v = jsc_value_object_get_property(obj, key);
    std::optional<std::string> out;
    if (v && jsc_value_is_string(v)) {
        char* text = jsc_value_to_string(v);
        if (text) out = text;
        g_free(text);
    }
    if (v) g_object_unref(v);
    return out;
}

// Commands whose answer is a list of byte values, with the content type of those bytes.
std::optional<std::string> byte_answer_type(const std::string& name) {
    if (name == "tender_pdf_page_image" || name == "company_pdf_page_image") return std::string("image/jpeg");
    // Font files and Word documents for the page's own layout engine.
    if (name == "read_font_bytes" || name == "bid_preview_docx" || name == "tender_source_docx")
        return std::string("application/octet-stream");
    return std::nullopt;
}

}  // namespace

std::string Bridge::keep_bytes(Bytes b) {
    std::string token = random_token();
    std::lock_guard<std::mutex> lock(bytes_mu_);
    bytes_.emplace_back(token, std::move(b));
    // A page that never fetches its addresses cannot make the shell hold more than a few answers.
    while (bytes_.size() > 16) bytes_.pop_front();
    return token;
}

std::optional<Bridge::Bytes> Bridge::take_bytes(const std::string& token) {
    std::lock_guard<std::mutex> lock(bytes_mu_);
    for (auto it = bytes_.begin(); it != bytes_.end(); ++it) {
        if (it->first != token) continue;
        Bytes b = std::move(it->second);
        bytes_.erase(it);
        return b;
    }
    return std::nullopt;
}

void Bridge::drag_event(const std::string& type, double x, double y, const std::vector<std::string>& paths) {
    json ev = {{"type", type}, {"x", x}, {"y", y}};
    if (type == "drop") ev["paths"] = paths;
    std::string text = ev.dump(-1, ' ', false, json::error_handler_t::replace);
    on_main([this, text = std::move(text)] {
        if (!view_) return;
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&b, "{sv}", "text", g_variant_new_string(text.c_str()));
        webkit_web_view_call_async_javascript_function(
            view_, "return window.__VORLA__ && window.__VORLA__.dragEvent(JSON.parse(text));", -1,
            g_variant_builder_end(&b), nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

Bridge::Bridge(Dispatcher dispatch, bool automation)
    : dispatch_(std::move(dispatch)), automation_(automation), token_(random_token()) {}

void Bridge::install(WebKitUserContentManager* ucm) {
    g_signal_connect(ucm, "script-message-with-reply-received::vorla",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) -> gboolean {
                         g_message_context = value ? jsc_value_get_context(value) : nullptr;
                         try {
                             auto token = string_property(value, "t");
                             auto kind = string_property(value, "k");
                             auto name = string_property(value, "n");
                             auto args = string_property(value, "a");
                             static_cast<Bridge*>(self)->handle(token ? &*token : nullptr, kind.value_or(""),
                                                                name.value_or(""), args.value_or("{}"), reply);
                         } catch (const std::exception& e) {
                             // handle() answers its own failures; this only keeps the process alive.
                             g_warning("vorla bridge: %s", e.what());
                         } catch (...) {
                             g_warning("vorla bridge: unknown failure");
                         }
                         g_message_context = nullptr;
                         return TRUE;
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "vorla", nullptr);
    std::string src = util::replace_all(kPageScript, "@TOKEN@", token_);
    src = util::replace_all(src, "@AUTOMATION@", automation_ ? "true" : "false");
    WebKitUserScript* script =
        webkit_user_script_new(src.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
}

void Bridge::attach(WebKitWebView* view, GtkWindow* window, ShellHooks hooks) {
    view_ = view;
    window_ = window;
    hooks_ = std::move(hooks);
}

void Bridge::handle(const std::string* token, const std::string& kind, const std::string& name,
                    const std::string& args_text, void* raw_reply) {
    auto reply = std::make_shared<Reply>(static_cast<WebKitScriptMessageReply*>(raw_reply));
    auto refuse = [reply](std::string_view message) { reply->send(ipc::answer_envelope(false, message)); };
    // Only our own page, with the token of this run, may call anything.
    const char* page = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    if (!token || *token != token_ || !page || !shell::is_own_origin(page)) {
        refuse("调用被拒绝：只接受本程序页面的调用");
        return;
    }
    auto alive = alive_;
    if (kind == "shell") {
        // The shell's own operations take small option objects; commands never come here.
        json args = ipc::json::parse_or_discarded(args_text);
        if (args.is_discarded()) args = json::object();
        try {
            shell_op(
                name, args,
                [reply](json v) {
                    // A path from a dialog need not be UTF-8: replace, never throw on the main loop.
                    reply->send(ipc::answer_envelope(true, v.dump(-1, ' ', false, json::error_handler_t::replace)));
                },
                [refuse](std::string e) { refuse(e); });
        } catch (const std::exception& e) {
            refuse(std::string("内部错误: ") + e.what());
        }
        return;
    }
    Call call;
    call.name = name;
    call.args_text = args_text;
    call.answer = [reply](std::string envelope) {
        on_main([reply, envelope = std::move(envelope)] { reply->send(envelope); });
    };
    if (kind == "bytes") {
        auto type = byte_answer_type(name);
        if (!type) {
            refuse("该命令的结果不是字节数据：" + name);
            return;
        }
        // The handler answers the bytes themselves; the page gets them from a
        // one-shot address of its own origin, never as text.
        call.answer_bytes = [this, alive, reply, type = *type](bool ok, std::string body) {
            std::string out;
            if (!ok) {
                out = ipc::answer_envelope(false, body);
            } else if (*alive) {
                std::string url = std::string(shell::kScheme) + "://localhost" + kBytesPath +
                                  keep_bytes({type, std::move(body)});
                out = ipc::answer_envelope(true, json(url).dump());
            } else {
                out = ipc::answer_envelope(false, "页面已关闭");
            }
            on_main([reply, out = std::move(out)] { reply->send(out); });
        };
    }
    call.channel = [this, alive](uint64_t id) -> ChannelSender {
        return [this, alive, id](const std::string& text) {
            if (!*alive) return false;
            deliver(id, text);
            return true;
        };
    };
    bool taken = dispatch_ && dispatch_(std::move(call));
    if (!taken) refuse(ipc::not_found_text(name));
}

void Bridge::deliver(uint64_t channel, std::string json_text) {
    // GVariant strings must be UTF-8; progress texts can quote outside bytes.
    if (!util::utf8_valid(json_text)) json_text = util::utf8_lossy(json_text);
    on_main([this, channel, text = std::move(json_text)] {
        if (!view_) return;
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&b, "{sv}", "id", g_variant_new_double(static_cast<double>(channel)));
        g_variant_builder_add(&b, "{sv}", "text", g_variant_new_string(text.c_str()));
        webkit_web_view_call_async_javascript_function(view_, "return window.__VORLA__.deliver(id, text);", -1,
                                                       g_variant_builder_end(&b), nullptr, nullptr, nullptr,
                                                       nullptr, nullptr);
    });
}

namespace {

// Members of the page's option objects, read without throwing on a wrong type.
std::string opt_string(const json& o, const char* key, std::string fallback) {
    if (!o.is_object()) return fallback;
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool opt_bool(const json& o, const char* key) {
    if (!o.is_object()) return false;
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

struct DialogCtx {
    std::function<void(json)> ok;
    bool multiple;
};

void add_filters(GtkFileChooser* chooser, const json& filters) {
    if (!filters.is_array()) return;
    for (const auto& f : filters) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, opt_string(f, "name", "").c_str());
        if (f.contains("extensions") && f["extensions"].is_array())
            for (const auto& e : f["extensions"])
                if (e.is_string()) {
                    std::string ext = e.get<std::string>();
                    gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
                    std::string upper = ext;
                    for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
                    gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
                }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

}  // namespace

void Bridge::shell_op(const std::string& op, const json& args, std::function<void(json)> ok,
                      std::function<void(std::string)> fail) {
    auto call_hook = [&](const std::function<void()>& h) {
        if (h) h();
        ok(nullptr);
    };
    if (op == "window.minimize") return call_hook(hooks_.minimize);
    if (op == "window.toggleMaximize") return call_hook(hooks_.toggle_maximize);
    if (op == "window.close") return call_hook(hooks_.close);
    if (op == "window.startDrag") return call_hook(hooks_.start_drag);
    if (op == "window.isMaximized") return ok(hooks_.is_maximized ? hooks_.is_maximized() : false);
    if (op == "app.identifier") return ok(app_identifier());
    if (op == "app.version") return ok(kAppVersion);
    if (op == "dialog.open" || op == "dialog.save") {
        bool save = op == "dialog.save";
        bool multiple = !save && opt_bool(args, "multiple");
        if (automation_) {
            // Native dialogs cannot be driven by the test driver: answer from the queue.
            if (dialog_answers_.empty()) return ok(nullptr);
            json a = dialog_answers_.front();
            dialog_answers_.pop_front();
            return ok(a);
        }
        bool directory = !save && opt_bool(args, "directory");
        GtkFileChooserNative* dlg = gtk_file_chooser_native_new(
            opt_string(args, "title", save ? "保存" : "打开").c_str(), window_,
            save ? GTK_FILE_CHOOSER_ACTION_SAVE
                 : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
            nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        if (save) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            std::string def = opt_string(args, "defaultPath", "");
            if (!def.empty()) {
                gchar* base = g_path_get_basename(def.c_str());
                gchar* dir = g_path_get_dirname(def.c_str());
                if (g_path_is_absolute(def.c_str())) gtk_file_chooser_set_current_folder(chooser, dir);
                gtk_file_chooser_set_current_name(chooser, base);
                g_free(base);
                g_free(dir);
            }
        }
        if (args.is_object() && args.contains("filters")) add_filters(chooser, args["filters"]);
        auto* ctx = new DialogCtx{std::move(ok), multiple};
        g_signal_connect(dlg, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint resp, gpointer p) {
                             auto* c = static_cast<DialogCtx*>(p);
                             try {
                             json answer = nullptr;
                             if (resp == GTK_RESPONSE_ACCEPT) {
                                 GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                                 json list = json::array();
                                 for (GSList* it = files; it; it = it->next) {
                                     list.push_back(static_cast<char*>(it->data));
                                     g_free(it->data);
                                 }
                                 g_slist_free(files);
                                 if (c->multiple) answer = list;
                                 else if (!list.empty()) answer = list[0];
                             }
                             c->ok(answer);
                             } catch (...) {
                                 g_warning("vorla bridge: dialog answer failed");
                             }
                             delete c;
                             g_object_unref(d);
                         }),
                         ctx);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dlg));
        return;
    }
    if (op == "test.dragDrop") {
        // Drives the drag-and-drop path from a test: the same events a real drag sends.
        if (!automation_) return fail("只在自动化测试模式下可用");
        std::vector<std::string> paths;
        if (args.is_object() && args.contains("paths") && args["paths"].is_array())
            for (const auto& p : args["paths"])
                if (p.is_string()) paths.push_back(p.get<std::string>());
        double x = args.is_object() && args.contains("x") && args["x"].is_number() ? args["x"].get<double>() : 0;
        double y = args.is_object() && args.contains("y") && args["y"].is_number() ? args["y"].get<double>() : 0;
        drag_event("enter", x, y, {});
        drag_event("over", x, y, {});
        drag_event("drop", x, y, paths);
        return ok(nullptr);
    }
    if (op == "test.answerLater") {
        // An answer that comes `seconds` later (at most a minute), for tests of
        // long commands whose request context WebKit may drop meanwhile.
        if (!automation_) return fail("只在自动化测试模式下可用");
        double secs = args.is_object() && args.contains("seconds") && args["seconds"].is_number()
                          ? args["seconds"].get<double>()
                          : 0;
        secs = std::clamp(secs, 0.0, 60.0);
        auto* later = new std::pair<std::function<void(json)>, json>(
            ok, args.is_object() && args.contains("value") ? args["value"] : json(nullptr));
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(secs * 1000),
            +[](gpointer p) -> gboolean {
                auto* l = static_cast<std::pair<std::function<void(json)>, json>*>(p);
                l->first(l->second);
                return G_SOURCE_REMOVE;
            },
            later, +[](gpointer p) { delete static_cast<std::pair<std::function<void(json)>, json>*>(p); });
        return;
    }
    if (op == "test.queueDialogAnswer") {
        if (!automation_) return fail("只在自动化测试模式下可用");
        dialog_answers_.push_back(args.is_object() && args.contains("answer") ? args["answer"] : json(nullptr));
        return ok(nullptr);
    }
    fail("未知的窗口操作：" + op);
}

}  // namespace telka_desktop_lib::desktop
