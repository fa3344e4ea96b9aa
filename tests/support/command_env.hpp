// One started back end for a test: a private home folder, the start-up the
// programs run, the dispatcher over the real command registry, and vorla-cli
// as a child on the same data folder.
//
//   vorla_test::CommandEnv env;
//   auto o = env.call("tender_list_projects", R"({})");   // o.ok, o.body
//   auto progress = env.progress();                         // a page that keeps messages
//   env.call("tender_parse_file", args, progress);
//   auto r = env.cli("store_health");                        // r.code, r.out, r.err
//
// The model call-log sink is process-wide and kept from the first start-up
// on, wherever that start-up's data folder was: tests that read the rows it
// writes use CommandEnv::shared(), which takes the sink over when it starts,
// or hold a CallLogInto for their own environment.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/app_state.hpp"
#include "base/app_dir.hpp"
#include "ipc/dispatch.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/temp_home.hpp"

namespace telka_desktop_lib::lib {
class LlmCallSink;
}

namespace vorla_test {

// A calling page that keeps every progress message sent on it, in order.
class ProgressLog : public telka_desktop_lib::ipc::Page {
public:
    struct Message {
        uint32_t channel = 0;
        std::string json;
    };
    telka_desktop_lib::Status send(uint32_t channel, std::string json) override;
    std::vector<Message> messages() const;
    // The messages' JSON texts only.
    std::vector<std::string> texts() const;

private:
    mutable std::mutex mu_;
    std::vector<Message> messages_;
};

class CommandEnv {
public:
    struct Options {
        // False: only the private home; no database and no dispatcher (tests
        // that build their own state over a database they lay out themselves).
        bool start = true;
        std::string identifier = telka_desktop_lib::kIdentifier;
    };

    CommandEnv();
    explicit CommandEnv(Options opts);
    ~CommandEnv();
    CommandEnv(const CommandEnv&) = delete;
    CommandEnv& operator=(const CommandEnv&) = delete;

    // One environment for the whole test program, started at its first use.
    static CommandEnv& shared();

    const TempHome& home() const { return home_; }
    const fs::path& root() const { return home_.root(); }
    fs::path data_dir() const { return home_.data_dir(); }
    fs::path db_path() const { return home_.db(); }

    std::shared_ptr<telka_desktop_lib::AppState> state() const { return state_; }
    telka_desktop_lib::store::AppDb& db() const { return *state_->db; }
    telka_desktop_lib::ipc::Dispatcher& dispatcher() const { return *dispatcher_; }

    // One command through the dispatcher, waiting for its answer: ok with the
    // answer's JSON text, or not ok with the rejection text.
    telka_desktop_lib::ipc::Outcome call(std::string_view name, const std::string& args_json,
                                         std::shared_ptr<telka_desktop_lib::ipc::Page> page = nullptr);
    telka_desktop_lib::ipc::Outcome call(std::string_view name, const char* args_json = "{}",
                                         std::shared_ptr<telka_desktop_lib::ipc::Page> page = nullptr) {
        return call(name, std::string(args_json), std::move(page));
    }
    telka_desktop_lib::ipc::Outcome call(std::string_view name, const nlohmann::json& args,
                                         std::shared_ptr<telka_desktop_lib::ipc::Page> page = nullptr);
    telka_desktop_lib::ipc::Outcome call(std::string_view name, telka_desktop_lib::ipc::Args args,
                                         std::shared_ptr<telka_desktop_lib::ipc::Page> page = nullptr);

    // Every row of `sql` on the shared connection, each column as text
    // (integers in decimal, NULL as "<null>"); a failed statement fails the test.
    std::vector<std::vector<std::string>> rows(const std::string& sql) const;
    // The first column of the first row of `sql`; "<none>" when there is none.
    std::string one(const std::string& sql) const;

    // Saves a copy of `src` as the tender file of a new project; answers the
    // file's id (throws when the store refuses it).
    int64_t add_tender_file(const fs::path& src);
    // The project a saved tender file belongs to (throws when there is no such file).
    int64_t project_of_file(int64_t file_id);
    // tender_parse_file on the file, the scan and cost questions answered yes, progress to a fresh page.
    telka_desktop_lib::ipc::Outcome parse_tender_file(int64_t file_id);

    // Waits until the process-wide call-log sink wrote what it was handed.
    static void flush_call_log();

    // A fresh page to pass to call(); it keeps what the command sends.
    static std::shared_ptr<ProgressLog> progress() { return std::make_shared<ProgressLog>(); }

    // vorla-cli as a child on this data folder (its own start-up, its own
    // connection): exit code, standard output and standard error. Empty
    // arguments pass none at all.
#ifdef VORLA_CLI_PATH
    RunResult cli(const std::string& command, const std::string& args_json = "{}",
                  const std::vector<std::string>& extra_env = {}) const {
        return run_cli(VORLA_CLI_PATH, command, args_json, extra_env);
    }
    // vorla-cli under an address-space limit (RLIMIT_AS through prlimit, bytes):
    // a hostile file must end with a message, not with the limit. The
    // sanitizer build cannot start under RLIMIT_AS and gets the resident-size
    // limit of sanitizer_bounds.hpp instead.
    RunResult cli_bounded(uint64_t address_space, const std::string& command, const std::string& args_json,
                          const std::vector<std::string>& extra_env = {}) const {
        return program_bounded(VORLA_CLI_PATH, address_space, command, args_json, extra_env);
    }
    // vorla-cli with several arguments (pairs, "&name" pairs, sleep pairs).
    RunResult cli_args(const std::vector<std::string>& args) const { return run_cli_args(VORLA_CLI_PATH, args); }
#endif
    // The same for another build of vorla-cli (a copy without the PDF engine beside it).
    RunResult program_bounded(const std::string& program, uint64_t address_space, const std::string& command,
                              const std::string& args_json, const std::vector<std::string>& extra_env = {}) const {
        if (kSanitized) {
            auto env = bounded_env(extra_env);
            env.push_back(sanitizer_memory_limit_env(address_space));
            return run_program({program, command, args_json}, env);
        }
        return run_program({"/usr/bin/prlimit", "--as=" + std::to_string(address_space), program, command, args_json},
                           bounded_env(extra_env));
    }
    RunResult run_cli(const std::string& program, const std::string& command, const std::string& args_json,
                      const std::vector<std::string>& extra_env) const;
    RunResult run_cli_args(const std::string& program, const std::vector<std::string>& args) const;

    std::vector<std::string> bounded_env(const std::vector<std::string>& extra) const {
        auto env = home_env(home_);
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

private:
    TempHome home_;
    std::shared_ptr<telka_desktop_lib::AppState> state_;
    std::unique_ptr<telka_desktop_lib::ipc::Dispatcher> dispatcher_;
};

// While it lives, the process-wide call-log sink writes the rows of every model
// call into `env`'s database; the sink bound before comes back afterwards. The
// start-up binds the sink only in the first environment a program starts, so a
// test reading its own environment's rows would otherwise pass alone and find
// none after another test.
class CallLogInto {
public:
    explicit CallLogInto(const CommandEnv& env);
    ~CallLogInto();
    CallLogInto(const CallLogInto&) = delete;
    CallLogInto& operator=(const CallLogInto&) = delete;

private:
    std::shared_ptr<telka_desktop_lib::lib::LlmCallSink> before_;
};

}  // namespace vorla_test
