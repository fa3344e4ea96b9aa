// Shared pieces of the update tests: the Python update server on 127.0.0.1,
// minisign keys and signatures made by the minisign program, packages and feeds.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_home.hpp"

extern char** environ;

namespace upd_test {

namespace fs = std::filesystem;

inline std::string b64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
        out += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], t[n & 63]};
    }
    if (i + 1 == in.size()) {
        uint32_t n = uint8_t(in[i]) << 16;
        out += {t[n >> 18], t[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
        out += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], '='};
    }
    return out;
}

inline void must(const vorla_test::RunResult& r, const std::string& what) {
    if (r.code != 0) throw std::runtime_error(what + " failed: " + r.err + r.out);
}

// The update server of tests/update/feed_server.py over a folder of its own.
class FeedServer {
public:
    FeedServer() : root_(vorla_test::make_temp_dir("vorla-feed")) {
        fs::create_directories(root_ / "files");
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        std::string py = "/usr/bin/python3", script = std::string(VORLA_TESTS_DIR) + "/update/feed_server.py";
        std::string root = root_.string();
        char* argv[] = {py.data(), script.data(), root.data(), nullptr};
        if (posix_spawn(&pid_, py.c_str(), &fa, nullptr, argv, environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        port_ = std::stoi(line);
    }
    ~FeedServer() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string feed_url() const { return url("/vorla/update.json"); }
    const fs::path& root() const { return root_; }
    fs::path file(const std::string& name) const { return root_ / "files" / name; }
    void set_feed(const std::string& text) const { vorla_test::write_file(root_ / "update.json", text); }

private:
    fs::path root_;
    pid_t pid_ = 0;
    int port_ = 0;
};

// A minisign key pair made by the minisign program (no password).
struct Keys {
    fs::path pub, sec;
    std::string pub_b64;  // base64 of the public key file, as the updater takes it

    explicit Keys(const fs::path& dir, const std::string& name = "k") {
        fs::create_directories(dir);
        pub = dir / (name + ".pub");
        sec = dir / (name + ".key");
        must(vorla_test::run_program({"/usr/bin/minisign", "-G", "-W", "-f", "-p", pub.string(), "-s", sec.string()}),
             "minisign -G");
        pub_b64 = b64(vorla_test::read_file(pub));
    }
    // Signs `file` with the trusted comment; answers the .minisig path.
    fs::path sign(const fs::path& file, const std::string& comment, bool legacy = false) const {
        fs::path sig = file;
        sig += ".minisig";
        std::vector<std::string> argv = {"/usr/bin/minisign", "-S", "-s", sec.string(), "-t", comment,
                                         "-x", sig.string(), "-m", file.string()};
        if (legacy) argv.push_back("-l");
        must(vorla_test::run_program(argv), "minisign -S");
        return sig;
    }
    // minisign's own verdict on a file and signature.
    bool minisign_accepts(const fs::path& file, const fs::path& sig) const {
        return vorla_test::run_program({"/usr/bin/minisign", "-V", "-q", "-p", pub.string(), "-x", sig.string(), "-m",
                                        file.string()})
                   .code == 0;
    }
};

inline std::string feed_json(const std::string& version, const std::string& url, const std::string& sig_b64,
                             const nlohmann::json& notes = "修复若干问题", const nlohmann::json& date = "2024-06-01T08:00:00Z") {
    nlohmann::json j;
    j["version"] = version;
    j["notes"] = notes;
    j["pub_date"] = date;
    j["platforms"]["linux-x86_64"] = {{"url", url}, {"signature", sig_b64}};
    return j.dump();
}

// Writes `bytes` as files/NAME on the server, signs it with the comment
// "version:V file:NAME" (or `comment`) and publishes a feed for it.
inline void publish(const FeedServer& srv, const Keys& keys, const std::string& version, const std::string& name,
                    const std::string& bytes, const std::string& query = "", bool legacy = false,
                    const std::string& comment = "") {
    fs::path f = srv.file(name);
    vorla_test::write_file(f, bytes);
    fs::path sig = keys.sign(f, comment.empty() ? "version:" + version + " file:" + name : comment, legacy);
    srv.set_feed(feed_json(version, srv.url("/files/" + name + query), b64(vorla_test::read_file(sig))));
}

inline std::string pattern_bytes(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = char(x >> 24);
    }
    return s;
}

}  // namespace upd_test
