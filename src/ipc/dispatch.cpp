#include "ipc/dispatch.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "jobs/pools.hpp"

namespace telka_desktop_lib::ipc {

// ---------------------------------------------------------------------------
// Args

Result<Args> Args::from_json_text(std::string_view text) {
    Args a;
    json::Reader r(text, json::Source::Text);
    if (r.peek() != '{') {
        VORLA_CHECK(r.skip_value());
        VORLA_CHECK(r.finish());
        return a;
    }
    VORLA_CHECK(r.object_begin());
    std::string key;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.object_next_key(first, key));
        if (!more) break;
        r.peek();
        size_t start = r.offset();
        VORLA_CHECK(r.skip_value());
        a.members_[key] = std::string(text.substr(start, r.offset() - start));
    }
    r.object_end();
    VORLA_CHECK(r.finish());
    return a;
}

Args Args::from_json(const nlohmann::json& obj) {
    Args a;
    if (!obj.is_object()) return a;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        json::Writer w;
        w.value(it.value());
        a.members_[it.key()] = std::move(w).take();
    }
    return a;
}

Args Args::bytes_body() {
    Args a;
    a.bytes_ = true;
    return a;
}

const std::string* Args::find(std::string_view key) const {
    auto it = members_.find(key);
    return it == members_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Responder

void Responder::finish(bool ok, std::string body) const {
    if (!state_) return;
    if (state_->used.exchange(true)) return;  // answered once only
    if (state_->fn) state_->fn(ok, std::move(body));
}

// ---------------------------------------------------------------------------
// Texts

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view inner) {
    std::string s = "invalid args `";
    s += key;
    s += "` for command `";
    s += command;
    s += "`: ";
    s += inner;
    return s;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_text(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string state_not_managed_text(std::string_view key, std::string_view command) {
    return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
           "`. You must call `.manage()` before using this command";
}

// ---------------------------------------------------------------------------
// Ctx

Status Ctx::need_state(bool taken, std::string_view key) {
    // A handler asking for state its row does not list is a programming error.
    if (!taken) return err("command " + std::string(spec_.name) + " does not take the shared state `" +
                           std::string(key) + "`");
    if (!app_) return err(state_not_managed_text(key, spec_.name));
    return {};
}

Result<store::AppDb*> Ctx::db() {
    VORLA_CHECK(need_state(spec_.db, "db"));
    if (!app_->db) return err(state_not_managed_text("db", spec_.name));
    return app_->db.get();
}

Result<store::job::ParseJobs*> Ctx::parse_jobs() {
    VORLA_CHECK(need_state(spec_.state == State::ParseJobs, "jobs"));
    return &app_->parse_jobs;
}

Result<store::job::GenJobs*> Ctx::gen_jobs() {
    VORLA_CHECK(need_state(spec_.state == State::GenJobs, "jobs"));
    return &app_->gen_jobs;
}

Result<store::job::KbJobs*> Ctx::kb_jobs() {
    VORLA_CHECK(need_state(spec_.state == State::KbJobs, "jobs"));
    return &app_->kb_jobs;
}

Result<app_update::imp::UpdateState*> Ctx::update_state() {
    VORLA_CHECK(need_state(spec_.state == State::UpdateState, "state"));
    return &app_->update;
}

Result<const std::string*> Ctx::member(std::string_view key, bool optional) {
    // The handler must read the row's keys in order and with their optional marks;
    // a slip here is a programming error that the conformance test shows at once.
    auto keys = arg_keys(spec_);
    size_t idx = keys.size();
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].key == key) idx = i;
    if (idx == keys.size())
        return err("command " + std::string(spec_.name) + " has no argument `" + std::string(key) + "`");
    if (idx < next_key_)
        return err("command " + std::string(spec_.name) + " reads `" + std::string(key) + "` out of order");
    if (keys[idx].optional != optional)
        return err("command " + std::string(spec_.name) + " reads `" + std::string(key) + "` as " +
                   (optional ? "optional" : "required") + " against its table row");
    next_key_ = idx + 1;
    if (call_.args.is_bytes()) return Err(invalid_args_text(key, spec_.name, bytes_payload_text(spec_.name, key)));
    return call_.args.find(key);
}

std::string byte_list_json(std::string_view bytes) {
    // Written by hand: a megabyte answer would otherwise make a string per byte.
    static constexpr char kDigits[] = "0123456789";
    std::string s;
    s.reserve(bytes.size() * 4 + 2);
    s.push_back('[');
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) s.push_back(',');
        unsigned v = static_cast<unsigned char>(bytes[i]);
        if (v >= 100) s.push_back(kDigits[v / 100]);
        if (v >= 10) s.push_back(kDigits[(v / 10) % 10]);
        s.push_back(kDigits[v % 10]);
    }
    s.push_back(']');
    return s;
}

Reply Ctx::bytes(std::string_view data) const {
    if (call_.raw_bytes) return std::string(data);
    return byte_list_json(data);
}

Result<Channel> Ctx::channel(std::string_view key) {
    VORLA_TRY(std::string text, arg<std::string>(key));
    auto id = parse_channel_text(text);
    if (!id) return err(invalid_channel_text(text));
    return Channel(call_.page, *id);
}

// ---------------------------------------------------------------------------
// Registry

void Registry::add(std::string_view name, Handler h) {
    const CommandSpec* spec = find_command(name);
    if (!spec) {
        std::fprintf(stderr, "vorla: handler registered for unknown command %.*s\n", int(name.size()), name.data());
        std::abort();
    }
    if (!handlers_.emplace(spec->name, std::move(h)).second) {
        std::fprintf(stderr, "vorla: second handler registered for command %.*s\n", int(name.size()), name.data());
        std::abort();
    }
}

const Handler* Registry::find(const CommandSpec& spec) const {
    auto it = handlers_.find(spec.name);
    return it == handlers_.end() ? nullptr : &it->second;
}

bool Registry::has(std::string_view name) const { return handlers_.count(name) > 0; }

std::vector<std::string_view> Registry::missing() const {
    std::vector<std::string_view> out;
    for (const auto& c : command_table())
        if (!handlers_.count(c.name)) out.push_back(c.name);
    return out;
}

// ---------------------------------------------------------------------------
// Dispatch

namespace {

Reply guarded(const std::function<Reply()>& fn) {
    try {
        return fn();
    } catch (const std::exception& e) {
        // Nothing may cross the command boundary; a throwing handler is a bug.
        return err(std::string("内部错误: ") + e.what());
    } catch (...) {
        return err("内部错误");
    }
}

void answer(const Responder& responder, Reply r) {
    if (r.ok()) responder.resolve(std::move(r).value());
    else responder.reject(r.error());
}

void run_handler(const CommandSpec& spec, const Handler& h, const std::shared_ptr<AppState>& app, const Call& call) {
    bool later = false;
    Reply r = guarded([&]() -> Reply {
        Ctx ctx(spec, app, call);
        Reply out = h(ctx);
        later = ctx.answered_later();
        return out;
    });
    if (later && r.ok()) return;  // the blocking pool answers
    answer(call.responder, std::move(r));
}

}  // namespace

Reply Ctx::answer_from_blocking_pool(std::function<Reply()> fn) {
    answered_later_ = true;
    // A caller that only waits for the answer lends its own thread: no thread to
    // start and no hand-over to a cold core, and the window's thread never waits here.
    if (call_.waiter == std::this_thread::get_id()) {
        answer(call_.responder, guarded(fn));
        return std::string();
    }
    // The shared state stays alive until the answer is given.
    spawn_blocking([fn = std::move(fn), responder = call_.responder, keep = app_] { answer(responder, guarded(fn)); });
    return std::string();
}

bool Dispatcher::dispatch(Call call) {
    const CommandSpec* spec = find_command(call.name);
    if (!spec) return false;
    const Handler* h = reg_.find(*spec);
    if (!h) return false;
    if (spec->exec == Exec::Sync) {
        run_handler(*spec, *h, app_, call);
        return true;
    }
    auto shared = std::make_shared<Call>(std::move(call));
    auto app = app_;
    Handler handler = *h;
    spawn([spec, handler = std::move(handler), app = std::move(app), shared] {
        run_handler(*spec, handler, app, *shared);
    });
    return true;
}

Outcome call_and_wait(Dispatcher& d, std::string name, Args args, std::shared_ptr<Page> page,
                      json::Writer::Sink body_out) {
    struct Wait {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        Outcome out;
    };
    auto w = std::make_shared<Wait>();
    Call call;
    call.name = name;
    call.args = std::move(args);
    call.page = std::move(page);
    call.body_out = std::move(body_out);
    call.waiter = std::this_thread::get_id();
    call.responder = Responder([w](bool ok, std::string body) {
        std::lock_guard lk(w->mu);
        w->out = {ok, std::move(body)};
        w->done = true;
        w->cv.notify_all();
    });
    if (!d.dispatch(std::move(call))) return {false, not_found_text(name)};
    std::unique_lock lk(w->mu);
    w->cv.wait(lk, [&] { return w->done; });
    // Answered once: the body is moved out, never copied (a list can be megabytes).
    return std::move(w->out);
}

std::string answer_envelope(bool ok, std::string_view body) {
    std::string out;
    if (ok) {
        out.reserve(kEnvelopeOkPrefix.size() + body.size() + 1);
        out.append(kEnvelopeOkPrefix).append(body).push_back('}');
        return out;
    }
    out = R"({"ok":false,"error":)";
    out += json::string_to_json_body(body);
    out += '}';
    return out;
}

std::string invalid_json_args_text(std::string_view reader_message) {
    return "invalid JSON arguments: " + std::string(reader_message);
}

}  // namespace telka_desktop_lib::ipc
