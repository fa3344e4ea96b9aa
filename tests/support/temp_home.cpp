#include "support/temp_home.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/database/mod.hpp"
#include "support/process_tree.hpp"

extern char** environ;

namespace vorla_test {

fs::path make_temp_dir(const std::string& tag) {
    std::string tmpl = (fs::temp_directory_path() / (tag + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return fs::path(buf.data());
}

TempHome::TempHome() : root_(make_temp_dir()) {
    if (const char* h = std::getenv("HOME")) old_home_ = h;
    if (const char* x = std::getenv("XDG_DATA_HOME")) old_xdg_ = x;
    fs::create_directories(home());
    fs::create_directories(data_home());
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_DATA_HOME", data_home().c_str(), 1);
    // Sealed settings: the installation identifier under this home, and never the
    // developer's own keyring (tests that want a credential store install one).
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) old_config_ = c;
    if (const char* k = std::getenv("VORLA_CREDENTIAL_STORE")) old_cred_ = k;
    setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
    setenv("VORLA_CREDENTIAL_STORE", "none", 1);
}

TempHome::~TempHome() {
    if (old_home_) setenv("HOME", old_home_->c_str(), 1); else unsetenv("HOME");
    if (old_xdg_) setenv("XDG_DATA_HOME", old_xdg_->c_str(), 1); else unsetenv("XDG_DATA_HOME");
    if (old_config_) setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
    if (old_cred_) setenv("VORLA_CREDENTIAL_STORE", old_cred_->c_str(), 1); else unsetenv("VORLA_CREDENTIAL_STORE");
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

std::vector<std::string> home_env(const TempHome& home) {
    return {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + home.data_home().string(),
            "XDG_CONFIG_HOME=" + home.config_home().string(), "VORLA_CREDENTIAL_STORE=none"};
}

fs::path TempHome::data_dir() const { return data_home() / telka_desktop_lib::app_identifier(); }

namespace {

// This process's environment with the "NAME=value" entries of `env` in place of its own.
std::vector<std::string> merged_environment(const std::vector<std::string>& env) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        auto eq = s.find('=');
        bool overridden = false;
        for (const auto& o : env)
            if (o.compare(0, o.find('=') + 1, s, 0, eq + 1) == 0) overridden = true;
        if (!overridden) envs.push_back(s);
    }
    for (const auto& o : env) envs.push_back(o);
    return envs;
}

// The null-terminated pointer list posix_spawn takes; `strings` must outlive it.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

pid_t spawn_quiet(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> envs = merged_environment(env);
    std::vector<char*> cargv = c_strings(argv), cenv = c_strings(envs);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

namespace {

// Samples the tree under `root` until stopped; `peak` holds the highest sum.
class TreeSampler {
public:
    explicit TreeSampler(pid_t root) : root_(root), thread_([this] { run(); }) {}
    ~TreeSampler() { stop(); }
    uint64_t stop() {
        if (thread_.joinable()) {
            done_ = true;
            thread_.join();
        }
        return peak_;
    }

private:
    void run() {
        while (!done_) {
            peak_ = std::max(peak_, tree_memory(root_).pss);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    pid_t root_;
    std::atomic<bool> done_{false};
    uint64_t peak_ = 0;
    std::thread thread_;
};

RunResult run_program_impl(const std::vector<std::string>& argv_in, const std::vector<std::string>& env,
                           bool sample_tree);

}  // namespace

RunResult run_program(const std::vector<std::string>& argv_in, const std::vector<std::string>& env) {
    return run_program_impl(argv_in, env, false);
}

RunResult run_program_tree(const std::vector<std::string>& argv_in, const std::vector<std::string>& env) {
    return run_program_impl(argv_in, env, true);
}

namespace {

RunResult run_program_impl(const std::vector<std::string>& argv_in, const std::vector<std::string>& env,
                           bool sample_tree) {
    int out_pipe[2], err_pipe[2], peak_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);
    // The program runs under child_peak, which tells its own peak on
    // descriptor 3 (see tools/child_peak.cpp for why).
    std::vector<std::string> argv = argv_in;
#ifdef VORLA_CHILD_PEAK_PATH
    if (::access(VORLA_CHILD_PEAK_PATH, X_OK) == 0 && pipe2(peak_pipe, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&fa, peak_pipe[1], 3);
        argv.insert(argv.begin(), VORLA_CHILD_PEAK_PATH);
    }
#endif

    std::vector<std::string> envs = merged_environment(env);
    std::vector<char*> cargv = c_strings(argv), cenv = c_strings(envs);

    pid_t pid;
    const auto started = std::chrono::steady_clock::now();
    int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (peak_pipe[1] >= 0) close(peak_pipe[1]);
    RunResult r;
    std::optional<TreeSampler> sampler;
    if (rc == 0 && sample_tree) sampler.emplace(pid);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (peak_pipe[0] >= 0) close(peak_pipe[0]);
        r.err = std::strerror(rc);
        return r;
    }
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    char buf[4096];
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    struct rusage ru {};
    // The last samples while the program is still there to be read: it ends
    // once its output closes, and a zombie has no memory left to count.
    if (sampler) {
        siginfo_t info{};
        while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        r.tree_peak = sampler->stop();
    }
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    r.peak_rss = static_cast<uint64_t>(ru.ru_maxrss) * 1024;
    if (peak_pipe[0] >= 0) {
        char line[32] = {};
        const ssize_t n = read(peak_pipe[0], line, sizeof line - 1);
        if (n > 0) r.peak_rss = std::strtoull(line, nullptr, 10) * 1024;
        close(peak_pipe[0]);
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return r;
}

}  // namespace

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

}  // namespace vorla_test
