// The page's only way into the back end: named commands with JSON arguments,
// progress channels, and a few operations of the shell itself (window buttons,
// file dialogs, opening files).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _GtkWindow GtkWindow;

namespace telka_desktop_lib::desktop {

// Sends one JSON text on a page channel; false when the page is gone.
using ChannelSender = std::function<bool(const std::string& json_text)>;

// One command call from the page, answered exactly once. The arguments stay the
// page's JSON text: the command layer reads them exactly as it reads vorla-cli's.
struct Call {
    std::string name;
    std::string args_text;
    // The answer envelope (ipc::answer_envelope), sent back to the page as it is.
    std::function<void(std::string envelope)> answer;
    // Set for a byte request: answers success with the bytes themselves (no
    // envelope) and failure with the message text; `answer` is then unused.
    std::function<void(bool ok, std::string body)> answer_bytes;
    // The sender of a channel named in the arguments ("__CHANNEL__:<n>").
    std::function<ChannelSender(uint64_t id)> channel;
};

// Answers true when it took the call (and will answer it), false for an unknown name.
using Dispatcher = std::function<bool(Call&&)>;

struct ShellHooks {
    std::function<void()> minimize, toggle_maximize, close, start_drag;
    std::function<bool()> is_maximized;
};


class Bridge {
public:
    Bridge(Dispatcher dispatch, bool automation);
    // Registers the message handler and the page script on the content manager.
    void install(WebKitUserContentManager* ucm);
    void attach(WebKitWebView* view, GtkWindow* window, ShellHooks hooks);

    // Queue of answers for the native dialogs, filled by tests in automation mode.
    bool automation() const { return automation_; }

    // Files dragged over the window, reported to the page: type "enter", "over",
    // "drop" (with paths) or "leave"; x and y in device pixels of the view.
    void drag_event(const std::string& type, double x, double y, const std::vector<std::string>& paths);

    // Bytes kept for one fetch of their address by our own page, then forgotten.
    struct Bytes {
        std::string type;
        std::string data;
    };
    std::optional<Bytes> take_bytes(const std::string& token);
    // The path part under which kept bytes are served.
    static constexpr const char* kBytesPath = "/__bytes/";

private:
    friend struct BridgeAccess;
    struct Pending;
    // One message of the page: token, kind ("cmd" or "shell"), name and argument text.
    void handle(const std::string* token, const std::string& kind, const std::string& name,
                const std::string& args_text, void* reply);
    void shell_op(const std::string& op, const nlohmann::json& args, std::function<void(nlohmann::json)> ok,
                  std::function<void(std::string)> fail);
    void deliver(uint64_t channel, std::string json_text);
    void drain();

    Dispatcher dispatch_;
    bool automation_;
    std::string token_;
    WebKitWebView* view_ = nullptr;
    GtkWindow* window_ = nullptr;
    ShellHooks hooks_;
    std::mutex mu_;
    std::deque<std::pair<uint64_t, std::string>> outbox_;
    bool drain_scheduled_ = false;
    std::deque<nlohmann::json> dialog_answers_;
    std::string keep_bytes(Bytes b);
    std::mutex bytes_mu_;
    std::deque<std::pair<std::string, Bytes>> bytes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace telka_desktop_lib::desktop
