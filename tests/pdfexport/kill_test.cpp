// vorla-cli killed with SIGKILL while LibreOffice works on a Word (contents
// refresh) or PDF export: the converter dies with it, and the next start
// sweeps the work folders and pipes the killed run left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace pdfexport_kill {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Long enough (about 150 pages) that LibreOffice works on it for many
// seconds: a converter that outlived the killed program would still be seen.
std::string long_bid() {
    std::string html;
    for (int ch = 1; ch <= 40; ++ch) {
        html += "<h2>第" + std::to_string(ch) + "章 实施方案</h2>";
        for (int i = 1; i <= 40; ++i)
            html += "<p>" + std::to_string(ch) + "." + std::to_string(i) +
                    " 本节说明该项工作的实施方法、质量控制与进度安排，保证工程按期保质完成。</p>";
    }
    return html;
}

// The pids of processes whose command line names `needle`.
std::vector<pid_t> processes_naming(const std::string& needle) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "cmdline", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        if (ss.str().find(needle) != std::string::npos) out.push_back(std::stoi(name));
    }
    return out;
}

template <class Pred>
bool wait_until(Pred pred, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

pid_t spawn_cli(const std::vector<std::string>& extra_env, const std::string& command, const json& args) {
    return vorla_test::spawn_quiet({VORLA_CLI_PATH, command, args.dump()}, extra_env);
}

// Work folders of one run ("vorla-source", the kept folder of viewing copies, is no such folder).
std::vector<std::string> work_dirs_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.rfind("vorla-", 0) == 0 && n != "vorla-source") out.push_back(n);
    }
    return out;
}

std::vector<std::string> pipes_of(pid_t pid) {
    std::vector<std::string> out;
    const std::string tail = "_" + std::to_string(pid) + "_";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/tmp", ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind("OSL_PIPE_", 0) == 0 && n.find("_vorla_") != std::string::npos && n.find(tail) != std::string::npos)
            out.push_back(n);
    }
    return out;
}

TEST(ExportKill, KilledExportsLeaveNoConverterAndTheNextStartSweeps) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    vorla_test::CommandEnv env;
    const fs::path tmp = env.root() / "tmp", out = env.root() / "out";
    fs::create_directories(tmp);
    fs::create_directories(out);
    int64_t project = vorla_test::create_project(env, "城北泵站", "ZB-2026-07");
    vorla_test::set_bidder(env, project, vorla_test::create_company(env, "城北水务工程有限公司"));
    vorla_test::create_bid(env, project, "technical", long_bid());
    auto cli_env = vorla_test::home_env(env.home());
    cli_env.push_back("TMPDIR=" + tmp.string());

    std::mt19937 rng(20261228);
    const char* commands[] = {"bid_export_word", "bid_export_pdf", "bid_export_word", "bid_export_pdf"};
    int round = 0;
    for (const char* command : commands) {
        SCOPED_TRACE(std::string(command) + " round " + std::to_string(round));
        const fs::path target = out / (std::to_string(round++) + (std::string(command) == "bid_export_pdf" ? ".pdf" : ".docx"));
        pid_t pid = spawn_cli(cli_env, command,
                              json{{"projectId", project}, {"docType", "technical"}, {"savePath", target.string()}});
        ASSERT_GT(pid, 0);
        // The office suite is at work (its command line names the private profile under our temp folder).
        bool started = wait_until([&] { return !processes_naming(tmp.string() + "/vorla-").empty(); },
                                  std::chrono::seconds(120));
        ASSERT_TRUE(started) << "the export never started LibreOffice";
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The converter dies with the program, not when its work is done.
        bool gone = wait_until([&] { return processes_naming(tmp.string()).empty(); }, std::chrono::seconds(5));
        EXPECT_TRUE(gone) << "processes still running: " << processes_naming(tmp.string()).size();
        for (pid_t left : processes_naming(tmp.string())) ::kill(left, SIGKILL);

        // The next start sweeps what the killed run left behind.
        auto next = vorla_test::run_program({VORLA_CLI_PATH, "store-check"}, cli_env);
        EXPECT_EQ(next.code, 0) << next.err;
        EXPECT_EQ(work_dirs_in(tmp), std::vector<std::string>{});
        EXPECT_EQ(pipes_of(pid), std::vector<std::string>{});
    }
}

}  // namespace pdfexport_kill
