// vorla-cli: runs the back end's start-up on the data folder and answers one
// named command, for maintainers and tests; `vorla-cli commands` prints the
// command table without touching any data folder. Standard output carries the
// answer only; logs and progress go to standard error.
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
#include "base/logs.hpp"
#include "boot/start.hpp"
#include "commands/dispatcher.hpp"
#include "store/reading/pdfium.hpp"
#include "store/database/migrations.hpp"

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
int call_command(ipc::Dispatcher& dispatcher, const char* name, const char* args_text) {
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
    auto out = ipc::call_and_wait(dispatcher, name, std::move(args).value(), page);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorla-cli [&]COMMAND 'JSON-ARGS' [[&]COMMAND 'JSON-ARGS' | sleep '{\"ms\":N}' ...]\n"
                             "       vorla-cli store-check\n       vorla-cli commands\n");
        return 2;
    }
    if (std::strcmp(argv[1], "commands") == 0) return print_command_table();
    // Log lines go to standard error and the log file, never to standard output.
    lib::init_logging();
    // PDFium is searched first in the resource folder beside the program.
    if (auto res = store::pdfium::bundled_resource_dir()) store::pdfium::set_resource_dir(*res);
    auto state = lib::start_backend();
    if (std::strcmp(argv[1], "store-check") == 0) return store_check(*state);
    // Several pairs run in this one process, in order, sharing the back end's
    // state (the update steps need that); every pair runs, and the exit code
    // is that of the first refusal.
    app_update::allow_test_settings(false);
    // A name written "&name" starts without waiting for its answer (answers are
    // printed as they come), and `sleep '{"ms":N}'` pauses between pairs: so a
    // running job can be cancelled from the same process.
    ipc::Dispatcher dispatcher(state, ipc::make_registry());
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
            started.emplace_back([&dispatcher, &note_rc, name, args] { note_rc(call_command(dispatcher, name + 1, args)); });
            continue;
        }
        note_rc(call_command(dispatcher, name, args));
    }
    for (auto& t : started) t.join();
    return first_rc;
}
