// The command dispatcher: a named call with JSON arguments reaches its handler,
// which reads its arguments by key and answers a JSON text or one message text.
//
// Writing a handler (see docs/commands.md):
//
//   void register_tender_handlers(Registry& reg) {
//       reg.add("tender_set_company", [](Ctx& c) -> Reply {
//           VORLA_TRY(auto* db, c.db());                          // shared state first
//           VORLA_TRY(int64_t id, c.arg<int64_t>("id"));          // then keys in table order
//           VORLA_TRY(auto company, c.opt<int64_t>("companyId")); // "companyId?" -> optional
//           VORLA_CHECK(store::tender::set_company(*db, id, company));
//           return reply_null();
//       });
//   }
//
// The table (command_table.cpp) decides synchronous or asynchronous execution;
// a handler never starts its own thread for that. Failures are values: the
// first failing read or operation ends the handler with its message text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ipc/command_table.hpp"
#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "ipc/progress.hpp"
#include "ipc/app_state.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::ipc {

// The arguments of a call: one JSON object whose members are the arguments by
// key (kept as the raw JSON text of each value, keys in ascending byte order, a
// repeated key keeping its last value), or a raw byte body, which no command accepts.
class Args {
public:
    Args() = default;
    // An object gives its members; any other JSON value gives none (every
    // required key then reads as missing). Malformed text fails with the
    // reader's message.
    static Result<Args> from_json_text(std::string_view text);
    static Args from_json(const nlohmann::json& obj);
    static Args bytes_body();

    bool is_bytes() const { return bytes_; }
    // The raw JSON text of a member, or nullptr.
    const std::string* find(std::string_view key) const;
    // Adds or replaces one member (raw JSON text of its value).
    void set_raw(std::string key, std::string json_value) { members_[std::move(key)] = std::move(json_value); }

private:
    std::map<std::string, std::string, std::less<>> members_;
    bool bytes_ = false;
};

// Answers a call exactly once: resolve with a JSON text body, or reject with a
// message text (the transport sends it to the page as one JSON string).
class Responder {
public:
    using Fn = std::function<void(bool ok, std::string body)>;
    Responder() = default;
    explicit Responder(Fn fn) : state_(std::make_shared<State>(std::move(fn))) {}
    void resolve(std::string json_body) const { finish(true, std::move(json_body)); }
    void reject(std::string message) const { finish(false, std::move(message)); }

private:
    struct State {
        explicit State(Fn f) : fn(std::move(f)) {}
        Fn fn;
        std::atomic<bool> used{false};
    };
    void finish(bool ok, std::string body) const;
    std::shared_ptr<State> state_;
};

struct Call {
    std::string name;  // compared exactly
    Args args;
    std::shared_ptr<Page> page;  // the calling page; progress channels are bound to it
    Responder responder;
    // The caller takes a byte answer as the bytes themselves (the window's byte
    // requests); every other caller gets the JSON list of byte values.
    bool raw_bytes = false;
    // Set when the caller can take the answer's JSON text in pieces as it is
    // written (vorla-cli writes them to standard output): a handler with a long
    // answer may send it there instead of holding it whole, and then answers an
    // empty body. Pieces are sent only once the answer is sure to succeed.
    json::Writer::Sink body_out;
    // The thread that blocks until the answer (call_and_wait): blocking work of a
    // handler running on it is done there instead of on a pool thread.
    std::thread::id waiter;
};

// A handler's answer: the success value's JSON text, or one message text.
using Reply = Result<std::string>;

// Result convention helpers: the JSON text of a success value.
inline Reply reply_null() { return std::string("null"); }
template <class T>
Reply reply(const T& value) {
    return json::to_text(value);
}
inline Reply reply_text(std::string_view s) { return json::string_to_json_body(s); }
// Bytes as the JSON list of their values ("[37,80,...]").
std::string byte_list_json(std::string_view bytes);
// Turns an operation's Result into a reply (its failure text unchanged).
template <class T>
Reply reply(const Result<T>& r) {
    if (!r.ok()) return err(r.error());
    return json::to_text(r.value());
}
inline Reply reply(const Status& s) {
    if (!s.ok()) return err(s.error());
    return reply_null();
}

// "invalid args `{key}` for command `{name}`: {inner}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view inner);
// "command {name} missing required key {key}"
std::string missing_key_text(std::string_view command, std::string_view key);
// "command {name} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload_text(std::string_view command, std::string_view key);
// "Command {name} not found"
std::string not_found_text(std::string_view name);
// The text when a shared state was not registered at start-up.
std::string state_not_managed_text(std::string_view key, std::string_view command);

// One call as its handler sees it.
class Ctx {
public:
    Ctx(const CommandSpec& spec, std::shared_ptr<AppState> app, const Call& call)
        : spec_(spec), app_(std::move(app)), call_(call) {}

    const CommandSpec& command() const { return spec_; }
    std::string_view name() const { return spec_.name; }

    // Shared state (key `db`, `jobs`, `state` in messages).
    Result<store::AppDb*> db();
    Result<store::job::ParseJobs*> parse_jobs();
    Result<store::job::GenJobs*> gen_jobs();
    Result<store::job::KbJobs*> kb_jobs();
    Result<app_update::imp::UpdateState*> update_state();
    // The whole shared state (nullptr when none was registered).
    AppState* app() const { return app_.get(); }
    std::shared_ptr<AppState> app_shared() const { return app_; }

    // A required argument: present and of type T (no conversion between texts and numbers).
    template <class T>
    Result<T> arg(std::string_view key) {
        VORLA_TRY(const std::string* raw, member(key, false));
        if (!raw) return Err(invalid_args_text(key, spec_.name, missing_key_text(spec_.name, key)));
        return read<T>(key, *raw);
    }
    // An optional argument: missing or null reads as absent.
    template <class T>
    Result<std::optional<T>> opt(std::string_view key) {
        VORLA_TRY(const std::string* raw, member(key, true));
        if (!raw) return std::optional<T>{};
        return read<std::optional<T>>(key, *raw);
    }
    // The progress channel ("__CHANNEL__:" + number), bound to the calling page.
    Result<Channel> channel(std::string_view key = "onProgress");
    // The calling page (the application handle); no key.
    std::shared_ptr<Page> page() const { return call_.page; }

    // Where the answer may be written in pieces (see `Call::body_out`), or nullptr.
    const json::Writer::Sink* body_out() const { return call_.body_out ? &call_.body_out : nullptr; }

    // A byte answer: the bytes as they are for a caller that takes raw bytes
    // (no multi-megabyte text detour), the JSON list of byte values otherwise.
    Reply bytes(std::string_view data) const;
    Reply bytes(const std::vector<uint8_t>& data) const {
        return bytes(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }

    // Answers the call from the blocking pool with the value of `fn`; the handler
    // returns what this returns. For a synchronous command whose work grows with
    // the store: its arguments are read (and refused) on the calling thread as
    // always, while the query itself leaves the window's thread free.
    Reply answer_from_blocking_pool(std::function<Reply()> fn);
    bool answered_later() const { return answered_later_; }

private:
    Result<const std::string*> member(std::string_view key, bool optional);
    template <class T>
    Result<T> read(std::string_view key, const std::string& raw) {
        json::Reader r(raw, json::Source::Value);
        T v{};
        auto st = json::read_value(r, v);
        if (!st.ok()) return Err(invalid_args_text(key, spec_.name, st.error()));
        return v;
    }
    Status need_state(bool taken, std::string_view key);

    const CommandSpec& spec_;
    std::shared_ptr<AppState> app_;
    const Call& call_;
    size_t next_key_ = 0;  // keys must be read in table order
    bool answered_later_ = false;
};

using Handler = std::function<Reply(Ctx&)>;

// The handlers by command. A command of the table without a handler answers
// exactly as an unknown name ("Command {name} not found").
class Registry {
public:
    // Registers the handler of a command of the table. A name outside the table
    // or a second handler for one name is a programming error: reported on stderr
    // and aborts, so it shows at the first start or test.
    void add(std::string_view name, Handler h);
    const Handler* find(const CommandSpec& spec) const;
    bool has(std::string_view name) const;
    // Table names that have no handler yet.
    std::vector<std::string_view> missing() const;

private:
    std::map<std::string_view, Handler> handlers_;
};

// Every subsystem's handlers (ipc/handlers.cpp).
Registry make_registry();

class Dispatcher {
public:
    Dispatcher(std::shared_ptr<AppState> app, Registry reg) : app_(std::move(app)), reg_(std::move(reg)) {}

    // True when the name is known and handled: the call is then answered by its
    // handler, at once (synchronous) or from a worker (asynchronous). False for
    // any other name: the call is left unanswered and the caller answers it with
    // not_found_text().
    bool dispatch(Call call);

    const Registry& registry() const { return reg_; }
    AppState* app() const { return app_.get(); }

private:
    std::shared_ptr<AppState> app_;
    Registry reg_;
};

inline bool dispatch(Dispatcher& d, Call call) { return d.dispatch(std::move(call)); }

// Calls one command and waits for its answer (vorla-cli, tests, the loopback
// bridge). An unknown or unhandled name answers the not-found text.
struct Outcome {
    bool ok = false;
    std::string body;  // ok: the answer's JSON text; else the rejection message text
};
// With `body_out`, an answer the handler wrote in pieces went there and `body` is empty.
Outcome call_and_wait(Dispatcher& d, std::string name, Args args, std::shared_ptr<Page> page = nullptr,
                      json::Writer::Sink body_out = {});

// The answer as the window's page receives it, encoded once:
//   {"ok":true,"body":<the answer's JSON text, as it is>}
//   {"ok":false,"error":<the message as a JSON string>}
std::string answer_envelope(bool ok, std::string_view body);
inline constexpr std::string_view kEnvelopeOkPrefix = R"({"ok":true,"body":)";

// The refusal text for argument text that is not JSON (vorla-cli and the window alike).
std::string invalid_json_args_text(std::string_view reader_message);

}  // namespace telka_desktop_lib::ipc
