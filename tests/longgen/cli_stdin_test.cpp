// vorla-cli --stdin: one command per input line, answers as JSON lines with
// their line numbers, and a job that survives the program being killed: the
// next start writes only the units not done and leaves done ones untouched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "longgen_env.hpp"
#include "support/temp_home.hpp"

namespace longgen_test {

using test_support::Reply;
using test_support::Request;

// vorla-cli --stdin as a child: its standard input is a pipe we write to,
// its standard output is collected into a string by a reader thread.
class StdinCli {
public:
    StdinCli(const vorla_test::TempHome& home) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> env_s = vorla_test::home_env(home);
        for (char** e = environ; *e; ++e) {
            std::string kv(*e);
            auto name = kv.substr(0, kv.find('='));
            bool replaced = false;
            for (const auto& h : env_s)
                if (h.rfind(name + "=", 0) == 0) replaced = true;
            if (!replaced) env_s.push_back(kv);
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            close(in[1]);
            close(out[0]);
            std::vector<char*> envp;
            for (auto& s : env_s) envp.push_back(s.data());
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(VORLA_CLI_PATH), const_cast<char*>("--stdin"), nullptr};
            execve(VORLA_CLI_PATH, argv, envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_fd_ = out[0];
        reader_ = std::thread([this] {
            char buf[4096];
            for (;;) {
                ssize_t n = read(out_fd_, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard lk(mu_);
                out_.append(buf, static_cast<size_t>(n));
            }
        });
    }
    ~StdinCli() {
        if (in_ >= 0) close(in_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        close(out_fd_);
    }
    void write_line(const std::string& s) {
        std::string l = s + "\n";
        ASSERT_EQ(write(in_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    void close_input() {
        close(in_);
        in_ = -1;
    }
    int wait_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill9() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
    std::string output() {
        std::lock_guard lk(mu_);
        return out_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_fd_ = -1;
    bool reaped_ = false;
    std::thread reader_;
    std::mutex mu_;
    std::string out_;
};

using CliStdin = LongGenFixture;

TEST_F(CliStdin, AnswersEachLineAndEndsWhenTheJobEnds) {
    srv_.set_default("chat/completions", [](const Request& rq) { return chat_answer(rq, "<p>正文</p>"); });
    save(json::array({leaf("甲"), leaf("乙")}), 20, 800);
    StdinCli cli(env_.home());
    const std::string a = args().dump();
    cli.write_line("bid_long_start " + a);
    cli.write_line("");
    cli.write_line("no_such_command {}");
    cli.write_line("bid_long_get {oops");
    cli.close_input();
    EXPECT_EQ(cli.wait_exit(), 1);
    std::map<int, json> by_line;
    std::istringstream lines(cli.output());
    for (std::string l; std::getline(lines, l);) {
        auto j = json::parse(l);
        by_line[j["line"].get<int>()] = j;
    }
    ASSERT_EQ(by_line.size(), 3u) << cli.output();
    EXPECT_EQ(by_line[1]["ok"], true);
    EXPECT_EQ(by_line[1]["body"]["running"], true);
    EXPECT_EQ(by_line[3]["ok"], false);
    EXPECT_EQ(by_line[3]["error"], "Command no_such_command not found");
    EXPECT_EQ(by_line[4]["ok"], false);
    EXPECT_NE(by_line[4]["error"].get<std::string>().find("invalid JSON arguments"), std::string::npos);
    // It waited for the job: both units are written.
    EXPECT_EQ(column("SELECT count(*) FROM long_gen_unit WHERE status='done'")[0], "2");
}

TEST_F(CliStdin, KilledMidJobLosesNothingWritten) {
    srv_.set_default("chat/completions", [](const Request& rq) {
        std::string user;
        const auto body = rq.json();
        for (const auto& m : body["messages"])
            if (m.value("role", "") == "user") user = m.value("content", "");
        auto at = user.rfind("【本小节】");
        std::string tag = at == std::string::npos ? "?" : user.substr(at);
        std::vector<std::string> parts = {"<p>", "正文：", tag, "</p>"};
        if (!wants_stream(rq))
            return Reply::json(200, test_support::openai_chat_body("<p>正文：" + tag + "</p>"))
                .after(std::chrono::milliseconds(300));
        return Reply::sse(test_support::openai_stream_chunks(parts), std::chrono::milliseconds(100));
    });
    save(grid_plan(2, 2), 20, 800);  // 8 units
    StdinCli cli(env_.home());
    cli.write_line("bid_long_start " + args({{"concurrency", 2}}).dump());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::stoi(column("SELECT count(*) FROM long_gen_unit WHERE status='done'")[0]) < 3 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cli.kill9();
    auto done_before = column("SELECT chapter_idx || '/' || unit_idx || '|' || html FROM long_gen_unit "
                              "WHERE status='done' ORDER BY chapter_idx, unit_idx");
    ASSERT_GE(done_before.size(), 3u);
    ASSERT_LT(done_before.size(), 8u);
    srv_.clear_journal();
    ok("bid_long_start");
    auto st = wait_idle();
    EXPECT_EQ(st["done"], 8);
    EXPECT_EQ(srv_.count("chat/completions"), 8u - done_before.size());
    auto done_after = column("SELECT chapter_idx || '/' || unit_idx || '|' || html FROM long_gen_unit "
                             "ORDER BY chapter_idx, unit_idx");
    for (const auto& row : done_before)
        EXPECT_NE(std::find(done_after.begin(), done_after.end(), row), done_after.end()) << row;
}

}  // namespace longgen_test
