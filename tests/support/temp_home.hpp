// A private home folder for one test, laid out as a real one (HOME with
// .local/share and .config under it), removed afterwards.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorla_test {

namespace fs = std::filesystem;

// A fresh folder from mkdtemp under the system temporary folder.
fs::path make_temp_dir(const std::string& tag = "vorla-test");

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const fs::path& root() const { return root_; }
    // HOME is the root itself: paths that the back end judges relative to HOME
    // (sensitive folders, the keyring folder) lie where a user's would.
    fs::path home() const { return root_; }
    fs::path data_home() const { return root_ / ".local" / "share"; }
    fs::path config_home() const { return root_ / ".config"; }
    // The production data folder and database under this home.
    fs::path data_dir() const;
    fs::path db() const { return data_dir() / "vorla.db"; }

private:
    fs::path root_;
    std::optional<std::string> old_home_, old_xdg_, old_config_, old_cred_;
};

// Result of running a program: exit code (or -signal), standard output and error.
struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
    uint64_t peak_rss = 0;  // bytes: the child's highest resident size
    double seconds = 0;     // wall time from start to exit
    // bytes: the highest sum of proportional set sizes over the child and all
    // its descendants (the program's copies), sampled every 10 ms; only from
    // run_program_tree.
    uint64_t tree_peak = 0;
};

// The variables that point a child process at this home:
// HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and VORLA_CREDENTIAL_STORE=none.
std::vector<std::string> home_env(const TempHome& home);

// Runs argv[0] with the arguments and extra environment ("NAME=value"), capturing output.
RunResult run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// The same, with `tree_peak` sampled: what the program and its copies hold together.
RunResult run_program_tree(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
// Starts argv[0] the same way without waiting, its output thrown away; the
// caller reaps it. Answers its pid, or -1.
pid_t spawn_quiet(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Reads a whole file ("" when missing).
std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& content);

}  // namespace vorla_test
