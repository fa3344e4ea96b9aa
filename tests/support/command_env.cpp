#include "support/command_env.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "boot/start.hpp"
#include "store/records/call_sink.hpp"
#include "store/records/tender.hpp"

namespace vorla_test {

namespace tdl = telka_desktop_lib;

tdl::Status ProgressLog::send(uint32_t channel, std::string json) {
    std::lock_guard lk(mu_);
    messages_.push_back({channel, std::move(json)});
    return {};
}

std::vector<ProgressLog::Message> ProgressLog::messages() const {
    std::lock_guard lk(mu_);
    return messages_;
}

std::vector<std::string> ProgressLog::texts() const {
    std::lock_guard lk(mu_);
    std::vector<std::string> out;
    for (const auto& m : messages_) out.push_back(m.json);
    return out;
}

CommandEnv::CommandEnv() : CommandEnv(Options{}) {}

CommandEnv::CommandEnv(Options opts) {
    if (!opts.start) return;
    // The crash hook stays off: it would take over the signals GoogleTest's
    // death tests watch.
    state_ = tdl::lib::start_backend({opts.identifier, false});
    dispatcher_ = std::make_unique<tdl::ipc::Dispatcher>(state_, tdl::ipc::make_registry());
}

CommandEnv::~CommandEnv() {
    dispatcher_.reset();
    state_.reset();
    // Viewing copies and sealed folders may be read-only; the home goes whole.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home_.root(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::error_code pec;
        if (!it->is_symlink(pec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, pec);
    }
}

CommandEnv& CommandEnv::shared() {
    static CommandEnv env;
    // Started after another environment, the shared one still gets the rows.
    static CallLogInto rows_here(env);
    return env;
}

tdl::ipc::Outcome CommandEnv::call(std::string_view name, const std::string& args_json,
                                   std::shared_ptr<tdl::ipc::Page> page) {
    auto a = tdl::ipc::Args::from_json_text(args_json);
    if (!a.ok()) throw std::invalid_argument("test arguments are not JSON: " + a.error());
    return call(name, std::move(*a), std::move(page));
}

tdl::ipc::Outcome CommandEnv::call(std::string_view name, const nlohmann::json& args,
                                   std::shared_ptr<tdl::ipc::Page> page) {
    return call(name, args.dump(), std::move(page));
}

tdl::ipc::Outcome CommandEnv::call(std::string_view name, tdl::ipc::Args args, std::shared_ptr<tdl::ipc::Page> page) {
    if (!dispatcher_) throw std::logic_error("CommandEnv was made without start-up");
    return tdl::ipc::call_and_wait(*dispatcher_, std::string(name), std::move(args), std::move(page));
}

CallLogInto::CallLogInto(const CommandEnv& env) : before_(tdl::lib::call_sink()) {
    tdl::lib::shutdown_call_sink();  // writes what the sink before holds and empties the slot
    tdl::lib::install_call_sink(std::make_shared<tdl::lib::LlmCallSink>(env.db().shared()));
}

CallLogInto::~CallLogInto() {
    tdl::lib::shutdown_call_sink();
    if (before_) tdl::lib::install_call_sink(std::move(before_));
}

void CommandEnv::flush_call_log() {
    if (auto s = tdl::lib::call_sink()) s->flush();
}

std::vector<std::vector<std::string>> CommandEnv::rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    auto g = db().conn();
    EXPECT_TRUE(g.ok());
    if (!g.ok()) return out;
    auto st = g->get().prepare(sql);
    EXPECT_TRUE(st.ok()) << st.error() << " in " << sql;
    if (!st.ok()) return out;
    while (true) {
        auto r = st->step();
        EXPECT_TRUE(r.ok()) << r.error() << " in " << sql;
        if (!r.ok() || !*r) break;
        std::vector<std::string> row;
        for (int i = 0; i < st->column_count(); ++i) {
            if (auto v = st->i64_opt(i)) row.push_back(std::to_string(*v));
            else row.push_back(st->text_opt(i).value_or("<null>"));
        }
        out.push_back(std::move(row));
    }
    return out;
}

std::string CommandEnv::one(const std::string& sql) const {
    auto r = rows(sql);
    return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
}

int64_t CommandEnv::add_tender_file(const fs::path& src) {
    auto g = db().conn();
    if (!g.ok()) throw std::runtime_error(g.error());
    tdl::store::tender::ProjectInput in;
    in.name = "测试项目 " + src.filename().string();
    auto pid = tdl::store::tender::create_project(g->get(), in, std::nullopt);
    if (!pid.ok()) throw std::runtime_error(pid.error());
    auto f = tdl::store::tender::save_file(g->get(), *pid, "tender", src);
    if (!f.ok()) throw std::runtime_error(f.error());
    return f->file.id;
}

int64_t CommandEnv::project_of_file(int64_t file_id) {
    auto g = db().conn();
    if (!g.ok()) throw std::runtime_error(g.error());
    auto f = tdl::store::tender::get_file(g->get(), file_id);
    if (!f.ok()) throw std::runtime_error(f.error());
    return f->project_id;
}

tdl::ipc::Outcome CommandEnv::parse_tender_file(int64_t file_id) {
    return call("tender_parse_file",
                nlohmann::json{{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true}, {"onProgress", "__CHANNEL__:7"}},
                progress());
}

RunResult CommandEnv::run_cli(const std::string& program, const std::string& command, const std::string& args_json,
                              const std::vector<std::string>& extra_env) const {
    auto env = home_env(home_);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    if (args_json.empty()) return run_program({program, command}, env);
    return run_program({program, command, args_json}, env);
}

RunResult CommandEnv::run_cli_args(const std::string& program, const std::vector<std::string>& args) const {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, home_env(home_));
}

}  // namespace vorla_test
