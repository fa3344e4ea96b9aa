// A PDF whose every page names one embedded 21 MB font collection twelve
// times, through vorla-cli's text reading: the page readers together stay
// within what their shared budget promises (kReadersMemoryShare beyond their
// sizes when they started, page_workers.hpp), measured as the peak of the
// proportional sizes of the whole process tree (the command and every reader,
// shared pages counted once), sampled while it runs; the text still comes back.
// Each page names fonts of its own (no reader can keep them) or every page
// names the same twelve (the first page alone passes the budget).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/reading/page_workers.hpp"
#include "support/command_env.hpp"
#include "support/process_tree.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"

namespace reader_budget_t {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kCollection = "/usr/share/fonts/truetype/arphic/uming.ttc";
// The command itself and the readers' sizes when they start (the lead after
// the open, each copy at its fork), beside what the readers may grow by.
constexpr uint64_t kStartSizes = 64ULL << 20;

struct TreeRun {
    int code = -1;
    std::string out;
    uint64_t peak_pss = 0;
    int most_processes = 0;
};

// vorla-cli COMMAND ARGS as a child with `env`, its tree's proportional sizes
// summed every 2 ms; the answer from a file (a pipe would need its own reader).
TreeRun run_tree(const fs::path& dir, const std::vector<std::string>& env, const std::string& command,
                 const std::string& args) {
    TreeRun r;
    const fs::path out = dir / "answer.json";
    pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, 1);
        ::dup2(devnull, 2);
        ::execl(VORLA_CLI_PATH, VORLA_CLI_PATH, command.c_str(), args.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    while (::waitpid(pid, &st, WNOHANG) == 0) {
        const auto tree = vorla_test::tree_memory(pid);
        const uint64_t sum = tree.pss;
        r.peak_pss = std::max(r.peak_pss, sum);
        r.most_processes = std::max(r.most_processes, static_cast<int>(tree.processes));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    r.out = ss.str();
    return r;
}

}  // namespace reader_budget_t

using namespace reader_budget_t;

TEST(ReaderBudget, TwelveNamesOfOneFontCollectionPerPageStayWithinTheReadersBudget) {
    if (!fs::exists(kCollection)) GTEST_SKIP() << "fonts-arphic-uming is not installed";
    if (vorla_test::kSanitized) GTEST_SKIP() << "sanitizer builds keep their own allocator's memory";
    vorla_test::CommandEnv env;
    const auto home = vorla_test::home_env(env.home());
    auto project = env.cli("tender_create_project",
                           json{{"input", {{"name", "字体集"}, {"code", "F1"}, {"category", ""}, {"owner", ""},
                                           {"stage", ""}, {"status", ""}, {"remark", ""}}}}
                               .dump());
    ASSERT_EQ(project.code, 0) << project.err;
    const int64_t project_id = std::stoll(project.out);
    const uint64_t bound = telka_desktop_lib::store::extract::kReadersMemoryShare + kStartSizes;
    for (const char* names : {"own", "shared"}) {
        SCOPED_TRACE(names);
        const fs::path pdf = env.home().root() / (std::string(names) + ".pdf");
        auto [rc, made] = vorla_test::run_capture(
            "python3 " + std::string(VORLA_SOURCE_DIR) + "/tests/support/tools/font_collection_pdf.py " +
            vorla_test::shell_quote(pdf.string()) + " 120 12 " + kCollection + " " + names + " 2>&1");
        ASSERT_EQ(rc, 0) << made;
        auto saved = env.cli("tender_save_file",
                             json{{"projectId", project_id}, {"fileKind", "tender"}, {"srcPath", pdf.string()}}.dump());
        ASSERT_EQ(saved.code, 0) << saved.err;
        const int64_t id = json::parse(saved.out)["file"]["id"].get<int64_t>();
        auto r = run_tree(env.home().root(), home, "tender_extract_text", json{{"fileId", id}}.dump());
        std::cerr << names << ": peak " << (r.peak_pss >> 20) << " MiB over " << r.most_processes << " processes\n";
        ASSERT_EQ(r.code, 0) << r.out.substr(0, 400);
        EXPECT_LT(r.peak_pss, bound);
        auto answer = json::parse(r.out);
        const auto& pages = answer["doc"]["pages"];
        ASSERT_EQ(pages.size(), 120u);
        EXPECT_NE(pages[0]["text"].get<std::string>().find("Clause 1.12 of the tender"), std::string::npos)
            << pages[0]["text"];
        EXPECT_NE(pages[119]["text"].get<std::string>().find("Clause 120.1 of the tender"), std::string::npos);
    }
}
