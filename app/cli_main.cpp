// vorla-cli: runs the back end's start-up on the data folder and answers one
// named command, for maintainers and tests; `vorla-cli commands` prints the
// command table without touching any data folder. Standard output carries the
// answer only; logs and progress go to standard error.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_update/updater.hpp"
#include "ipc/dispatch.hpp"
#include "base/app_dir.hpp"
#include "base/exit_gate.hpp"
#include "base/logs.hpp"
#include "boot/start.hpp"
#include "commands/dispatcher.hpp"
#include "store/reading/pdfium.hpp"
#include "store/database/migrations.hpp"
#include "store/records/call_sink.hpp"

using namespace telka_desktop_lib;

namespace {

// Built-in: the schema version of the business database and the blocked-state
// record, as one JSON object.
struct StoreCheck {
    std::optional<int64_t> schema_version;
    std::optional<store::StoreFatal> store_fatal;
};
VORLA_JSON_RECORD(StoreCheck, "StoreCheck", json::req("schemaVersion", &StoreCheck::schema_version),
                  json::req("storeFatal", &StoreCheck::store_fatal))

int store_check(AppState& state) {
    StoreCheck out;
    if (auto g = state.db->conn(); g.ok()) {
        auto v = store::schema_version(g->get());
        if (!v.ok()) {
            std::fprintf(stderr, "%s\n", v.error().c_str());
            return 1;
        }
        out.schema_version = *v;
    }
    out.store_fatal = store::fatal_state();
    std::printf("%s\n", ipc::json::to_text(out).c_str());
    return 0;
}

// Built-in: the whole command table as one JSON array, one row per line so a
// checked-in copy diffs by command. Needs no data folder and starts nothing.
int print_command_table() {
    std::string out = "[";
    bool first = true;
    for (const auto& c : ipc::command_table()) {
        nlohmann::ordered_json row;
        row["name"] = c.name;
        row["subsystem"] = {{"number", ipc::number(c.subsystem)},
                            {"name", ipc::to_string(c.subsystem)},
                            {"title", ipc::title(c.subsystem)}};
        row["exec"] = ipc::to_string(c.exec);
        row["db"] = c.db;
        row["state"] = ipc::to_string(c.state);
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const auto& k : ipc::arg_keys(c)) keys.push_back({{"key", k.key}, {"optional", k.optional}});
        row["keys"] = std::move(keys);
        row["progress"] = ipc::to_string(c.progress);
        row["result"] = ipc::to_string(c.result);
        out += first ? "\n" : ",\n";
        out += row.dump();
        first = false;
    }
    out += "\n]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// One named command through the dispatcher: the answer's JSON on standard
// output (exit 0) or the rejection text on standard error (exit 1); progress
// messages as one JSON line each on standard error.
// A call of its own (`stream`) may write a long answer to standard output in
// pieces as it is made; calls started side by side print theirs whole.
int call_command(ipc::Dispatcher& dispatcher, const char* name, const char* args_text, bool stream) {
    auto args = ipc::Args::from_json_text(args_text);
    if (!args.ok()) {
        std::fprintf(stderr, "%s\n", ipc::invalid_json_args_text(args.error()).c_str());
        return 2;
    }
    auto page = std::make_shared<ipc::CallbackPage>([](uint32_t, std::string json) -> Status {
        std::fprintf(stderr, "%s\n", json.c_str());
        std::fflush(stderr);
        return {};
    });
    bool sent = false;
    ipc::json::Writer::Sink body_out;
    if (stream) {
        body_out = [&sent](std::string_view piece) {
            sent = true;
            return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
        };
    }
    auto out = ipc::call_and_wait(dispatcher, name, std::move(args).value(), page, std::move(body_out));
    if (sent) {
        // The answer went out in pieces; a failed call still reports on standard error.
        if (!out.ok) {
            std::fprintf(stderr, "%s\n", out.body.c_str());
            return 1;
        }
        std::fputc('\n', stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (out.ok && std::string_view(name) == "read_font_bytes") {
        // A font file's bytes go out as they are, not as JSON.
        auto bytes = nlohmann::json::parse(out.body, nullptr, false);
        if (bytes.is_array()) {
            std::string raw;
            raw.reserve(bytes.size());
            for (const auto& b : bytes) raw.push_back(static_cast<char>(b.get<int>()));
            std::fwrite(raw.data(), 1, raw.size(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if (out.ok) {
        std::printf("%s\n", out.body.c_str());
        std::fflush(stdout);
        return 0;
    }
    std::fprintf(stderr, "%s\n", out.body.c_str());
    std::fflush(stderr);
    return 1;
}

// `--stdin`: one `COMMAND JSON` per input line, each started at once; each answer
// is printed as one JSON line with the input's line number as it comes. The
// program ends when the input has ended, every call was answered and no job is
// registered any more; the exit code is that of the first refusal.
int serve_stdin(AppState& state, ipc::Dispatcher& dispatcher) {
    std::mutex out_mu;
    std::mutex rc_mu;
    int first_rc = 0;
    std::atomic<int> open_calls{0};
    std::vector<std::thread> calls;
    auto print = [&](const std::string& line) {
        std::lock_guard lk(out_mu);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    auto answer = [&](std::uint64_t line_no, bool ok, const std::string& body) {
        ipc::json::Writer w;
        w.begin_object();
        w.key("line");
        w.value(line_no);
        w.key("ok");
        w.value(ok);
        w.key(ok ? "body" : "error");
        if (ok) w.raw(body);
        else w.value(body);
        w.end_object();
        print(w.text());
        if (!ok) {
            std::lock_guard lk(rc_mu);
            if (first_rc == 0) first_rc = 1;
        }
    };
    std::string line;
    std::uint64_t line_no = 0;
    for (;;) {
        int ch;
        line.clear();
        bool got = false;
        while ((ch = std::fgetc(stdin)) != EOF) {
            got = true;
            if (ch == '\n') break;
            line.push_back(static_cast<char>(ch));
        }
        if (!got) break;
        ++line_no;
        std::string_view text(line);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        if (text.empty()) continue;
        auto sp = text.find_first_of(" \t");
        std::string name(text.substr(0, sp));
        std::string args = sp == std::string_view::npos ? "{}" : std::string(text.substr(sp + 1));
        auto parsed = ipc::Args::from_json_text(args);
        if (!parsed.ok()) {
            answer(line_no, false, ipc::invalid_json_args_text(parsed.error()));
            continue;
        }
        ++open_calls;
        calls.emplace_back([&, line_no, name, a = std::move(parsed).value()]() mutable {
            auto page = std::make_shared<ipc::CallbackPage>([](uint32_t, std::string json) -> Status {
                std::fprintf(stderr, "%s\n", json.c_str());
                std::fflush(stderr);
                return {};
            });
            auto out = ipc::call_and_wait(dispatcher, name, std::move(a), page);
            answer(line_no, out.ok, out.body);
            --open_calls;
        });
    }
    for (auto& t : calls) t.join();
    while (state.gen_jobs.active() + state.parse_jobs.active() + state.kb_jobs.active() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return first_rc;
}

}  // namespace

int main(int argc, char** argv) {
    lib::tune_allocator();
    // Files the program makes are the user's alone, whatever umask it started with.
    store::keep_new_files_private();
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorla-cli [&]COMMAND 'JSON-ARGS' [[&]COMMAND 'JSON-ARGS' | sleep '{\"ms\":N}' ...]\n"
                             "       vorla-cli --stdin   (one COMMAND JSON per input line)\n"
                             "       vorla-cli store-check\n       vorla-cli commands\n");
        return 2;
    }
    if (std::strcmp(argv[1], "commands") == 0) return print_command_table();
    // Log lines go to standard error and the log file, never to standard output.
    lib::init_logging();
    // PDFium is searched first in the resource folder beside the program.
    if (auto res = store::pdfium::bundled_resource_dir()) store::pdfium::set_resource_dir(*res);
    auto state = lib::start_backend();
    // Destroyed after the dispatcher and before `state`: the call-log sink lets go
    // of the business connection, so it closes as the program ends.
    struct ReleaseSinkAtExit {
        ~ReleaseSinkAtExit() { lib::shutdown_call_sink(); }
    } release_sink;
    if (std::strcmp(argv[1], "store-check") == 0) return store_check(*state);
    // Several pairs run in this one process, in order, sharing the back end's
    // state (the update steps need that); every pair runs, and the exit code
    // is that of the first refusal.
    app_update::allow_test_settings(false);
    // A name written "&name" starts without waiting for its answer (answers are
    // printed as they come), and `sleep '{"ms":N}'` pauses between pairs: so a
    // running job can be cancelled from the same process.
    ipc::Dispatcher dispatcher(state, ipc::make_registry());
    // The work a command left running (the page read-ahead, pool tasks) ends
    // before the dispatcher, the state and the statics go.
    if (std::strcmp(argv[1], "--stdin") == 0) return exit_gate::finish(serve_stdin(*state, dispatcher));
    std::mutex rc_mu;
    int first_rc = 0;
    auto note_rc = [&](int rc) {
        std::lock_guard lk(rc_mu);
        if (rc != 0 && first_rc == 0) first_rc = rc;
    };
    std::vector<std::thread> started;
    for (int i = 1; i < argc; i += 2) {
        const char* name = argv[i];
        const char* args = i + 1 < argc ? argv[i + 1] : "{}";
        if (std::strcmp(name, "sleep") == 0) {
            auto ms = nlohmann::json::parse(args, nullptr, false);
            if (!ms.is_object() || !ms.contains("ms") || !ms["ms"].is_number_unsigned()) {
                std::fprintf(stderr, "sleep needs {\"ms\": N}\n");
                note_rc(2);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(ms["ms"].get<std::uint64_t>()));
            continue;
        }
        if (name[0] == '&') {
            started.emplace_back([&dispatcher, &note_rc, name, args] { note_rc(call_command(dispatcher, name + 1, args, false)); });
            continue;
        }
        note_rc(call_command(dispatcher, name, args, started.empty()));
    }
    for (auto& t : started) t.join();
    return exit_gate::finish(first_rc);
}
