// The per-user install in a temporary HOME: first install from the release
// archive, an update to a new version that becomes `current` and starts once,
// SIGKILL at moments spread over an update, and the refusal from a build tree.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_update/install.hpp"
#include "update/update_env.hpp"

using namespace upd_test;
using namespace std::chrono_literals;

namespace upd_install {

fs::path build_dir() { return fs::path(VORLA_CLI_PATH).parent_path(); }

// A 0.2.8 install made the way a user makes it: the release archive from
// scripts/package.sh, unpacked, then `vorla-0.2.8/bin/vorla --install`.
void first_install(const fs::path& home, const fs::path& work) {
    must(vorla_test::run_program({"/bin/bash", std::string(VORLA_TESTS_DIR) + "/../scripts/package.sh", "--build",
                                  build_dir().string(), "--out", (work / "dist").string()}),
         "package.sh");
    fs::create_directories(work / "unpacked");
    must(vorla_test::run_program({"/usr/bin/tar", "-xzf", (work / "dist" / "vorla-0.2.8-linux-x86_64.tar.gz").string(),
                                  "-C", (work / "unpacked").string()}),
         "tar");
    must(vorla_test::run_program({(work / "unpacked" / "vorla-0.2.8" / "bin" / "vorla").string(), "--install"},
                                 {"HOME=" + home.string()}),
         "vorla --install");
}

// A 0.2.9 release whose program is a script: it answers --version and leaves
// one line in the marker file each time it is started.
std::string script_release(const fs::path& work, size_t payload) {
    fs::path top = work / "rel" / "vorla-0.2.9";
    fs::create_directories(top / "bin");
    fs::create_directories(top / "resources");
    vorla_test::write_file(top / "bin" / "vorla",
                           "#!/bin/sh\nif [ \"$1\" = \"--version\" ]; then echo 0.2.9; exit 0; fi\n"
                           "echo started >> \"$VORLA_TEST_MARKER\"\n");
    fs::permissions(top / "bin" / "vorla", fs::perms(0755));
    vorla_test::write_file(top / "resources" / "payload.bin", pattern_bytes(payload, 3));
    fs::path tgz = work / "vorla-0.2.9-linux-x86_64.tar.gz";
    must(vorla_test::run_program({"/usr/bin/tar", "-czf", tgz.string(), "-C", (work / "rel").string(), "vorla-0.2.9"}),
         "tar");
    return vorla_test::read_file(tgz);
}

std::string link_target(const fs::path& p) {
    std::error_code ec;
    auto t = fs::read_symlink(p, ec);
    return ec ? "" : t.string();
}

std::vector<std::string> cli_args() {
    return {"check_app_update", "{}", "download_app_update", R"({"onProgress":"__CHANNEL__:1"})", "install_app_update",
            "{}"};
}

// Waits up to `limit` for a file to hold `lines` lines.
std::string wait_marker(const fs::path& f, size_t lines, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    std::string s;
    while (std::chrono::steady_clock::now() < end) {
        s = vorla_test::read_file(f);
        if (size_t(std::count(s.begin(), s.end(), '\n')) >= lines) break;
        std::this_thread::sleep_for(50ms);
    }
    return s;
}

}  // namespace upd_install

using namespace upd_install;

TEST(UpdateInstall, FirstInstallThenUpdateSwitchesCurrentAndStartsOnce) {
    vorla_test::TempHome home;
    FeedServer srv;
    Keys keys(home.root() / "keys");
    fs::path work = home.root() / "work";
    first_install(home.home(), work);
    auto l = telka_desktop_lib::app_update::layout_for_home(home.home());
    EXPECT_EQ(link_target(l.current), "versions/0.2.8");
    EXPECT_EQ(link_target(home.home() / ".local/bin/vorla"), (l.current / "bin/vorla").string());
    auto desktop = vorla_test::read_file(home.home() / ".local/share/applications/vorla.desktop");
    EXPECT_NE(desktop.find("Exec=" + (l.current / "bin/vorla").string()), std::string::npos) << desktop;
    auto v = vorla_test::run_program({(home.home() / ".local/bin/vorla").string(), "--version"});
    EXPECT_EQ(v.out, "0.2.8\n");

    // From the install, vorla-cli can update itself.
    fs::path cli = l.versions / "0.2.8" / "bin" / "vorla-cli";
    auto diag = vorla_test::run_program({cli.string(), "diagnostics_info", "{}"});
    EXPECT_NE(diag.out.find("\"updaterBuiltIn\":true"), std::string::npos) << diag.out << diag.err;

    std::string bytes = script_release(work, 4096);
    publish(srv, keys, "0.2.9", "vorla-0.2.9-linux-x86_64.tar.gz", bytes);
    fs::path marker = home.root() / "marker";
    std::vector<std::string> env = {"VORLA_TEST_UPDATE_FEED=" + srv.feed_url(),
                                    "VORLA_TEST_UPDATE_PUBKEY=" + keys.pub_b64, "VORLA_TEST_MARKER=" + marker.string()};
    auto args = cli_args();
    args.insert(args.begin(), cli.string());
    auto r = vorla_test::run_program(args, env);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(link_target(l.current), "versions/0.2.9");
    EXPECT_TRUE(fs::exists(l.versions / "0.2.8" / "bin" / "vorla-cli")) << "the previous version is kept";
    EXPECT_EQ(wait_marker(marker, 1, 5s), "started\n");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(vorla_test::read_file(marker), "started\n") << "the new program starts once";
    // Nothing of the install is left beside the versions.
    for (auto& e : fs::directory_iterator(l.versions))
        EXPECT_TRUE(e.path().filename() == "0.2.8" || e.path().filename() == "0.2.9") << e.path();
}

TEST(UpdateInstall, KilledInstallLeavesACompleteCurrent) {
    vorla_test::TempHome home;
    FeedServer srv;
    Keys keys(home.root() / "keys");
    fs::path work = home.root() / "work";
    first_install(home.home(), work);
    const size_t payload = 24u << 20;
    std::string bytes = script_release(work, payload);
    publish(srv, keys, "0.2.9", "vorla-0.2.9-linux-x86_64.tar.gz", bytes);
    fs::path pristine = home.root() / "pristine";
    fs::copy(home.home() / ".local", pristine, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    auto l = telka_desktop_lib::app_update::layout_for_home(home.home());
    auto cli_size = fs::file_size(l.versions / "0.2.8" / "bin" / "vorla-cli");
    std::vector<std::string> env = {"VORLA_TEST_UPDATE_FEED=" + srv.feed_url(),
                                    "VORLA_TEST_UPDATE_PUBKEY=" + keys.pub_b64,
                                    "VORLA_TEST_MARKER=" + (home.root() / "marker").string()};
    auto run_once = [&](std::optional<std::chrono::microseconds> kill_after) {
        fs::remove_all(home.home() / ".local");
        fs::copy(pristine, home.home() / ".local", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        std::vector<std::string> argv = cli_args();
        argv.insert(argv.begin(), (l.versions / "0.2.8" / "bin" / "vorla-cli").string());
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e) envs.push_back(*e);
        for (auto& e : env) envs.push_back(e);
        std::vector<char*> cenv;
        for (auto& e : envs) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        if (kill_after) {
            std::this_thread::sleep_for(*kill_after);
            kill(pid, SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return std::chrono::steady_clock::now() - start;
    };
    auto check_complete = [&](const std::string& when) {
        SCOPED_TRACE(when);
        std::string cur = link_target(l.current);
        ASSERT_TRUE(cur == "versions/0.2.8" || cur == "versions/0.2.9") << cur;
        if (cur == "versions/0.2.8") {
            EXPECT_EQ(fs::file_size(l.versions / "0.2.8" / "bin" / "vorla-cli"), cli_size);
        } else {
            EXPECT_EQ(fs::file_size(l.current / "resources" / "payload.bin"), payload);
            EXPECT_EQ(vorla_test::run_program({(l.current / "bin" / "vorla").string(), "--version"}).out, "0.2.9\n");
        }
    };
    auto whole = run_once(std::nullopt);
    check_complete("not killed");
    EXPECT_EQ(link_target(l.current), "versions/0.2.9");
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole);
    int seen_old = 0, seen_new = 0;
    const int kRuns = 12;
    for (int i = 1; i <= kRuns; ++i) {
        auto at = span * i / (kRuns + 1);
        run_once(at);
        check_complete("killed after " + std::to_string(at.count()) + " us");
        (link_target(l.current) == "versions/0.2.8" ? seen_old : seen_new)++;
    }
    EXPECT_GT(seen_old, 0);
    std::cout << "killed runs: " << seen_old << " left 0.2.8, " << seen_new << " left 0.2.9 (whole run "
              << span.count() / 1000 << " ms)\n";
}

TEST(UpdateInstall, RefusedFromTheBuildTree) {
    vorla_test::TempHome home;
    FeedServer srv;
    Keys keys(home.root() / "keys");
    publish(srv, keys, "0.2.9", "vorla-0.2.9-linux-x86_64.tar.gz", pattern_bytes(1000));
    auto args = cli_args();
    args.insert(args.begin(), VORLA_CLI_PATH);
    auto r = vorla_test::run_program(args, {"VORLA_TEST_UPDATE_FEED=" + srv.feed_url(),
                                            "VORLA_TEST_UPDATE_PUBKEY=" + keys.pub_b64});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("安装更新失败: 当前安装位置不能自动更新，请到官网下载安装包手动更新\n"), std::string::npos) << r.err;
}

TEST(UpdateInstall, UnsafeArchivesAreRefused) {
    auto dir = vorla_test::make_temp_dir("vorla-tar");
    struct Row {
        const char* name;
        std::string shell;  // builds ./in/ and the archive a.tgz in `dir`
        std::string text;
    };
    const std::vector<Row> rows = {
        {"symbolic link", "mkdir -p in/vorla-0.2.9/bin && ln -s /etc/passwd in/vorla-0.2.9/bin/vorla && tar -czf a.tgz -C in vorla-0.2.9",
         "更新包含链接：vorla-0.2.9/bin/vorla"},
        {"a name leaving the top folder",
         "mkdir -p in/vorla-0.2.9/bin && echo x > in/x && tar -czf a.tgz -C in vorla-0.2.9 x",
         "更新包含顶层目录以外的文件：x"},
        {"dot-dot",
         "/usr/bin/python3 -c \"import tarfile,io; t=tarfile.open('a.tgz','w:gz'); i=tarfile.TarInfo('vorla-0.2.9/../x'); "
         "i.size=1; t.addfile(i, io.BytesIO(b'x')); t.close()\"",
         "更新包含不安全的路径：vorla-0.2.9/../x"},
        {"a device", "mkdir -p in/vorla-0.2.9 && mkfifo in/vorla-0.2.9/p && tar -czf a.tgz -C in vorla-0.2.9",
         "更新包含特殊文件：vorla-0.2.9/p"},
        {"no program", "mkdir -p in/vorla-0.2.9/bin && tar -czf a.tgz -C in vorla-0.2.9", "更新包中没有 bin/vorla"},
        {"not an archive", "head -c 2000 /dev/zero > a.tgz", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(dir / "in");
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        must(vorla_test::run_program({"/bin/sh", "-c", "cd '" + dir.string() + "' && rm -f a.tgz && " + row.shell}),
             row.name);
        auto st = telka_desktop_lib::app_update::extract_package(vorla_test::read_file(dir / "a.tgz"), dir / "out",
                                                                 "vorla-0.2.9");
        ASSERT_FALSE(st.ok());
        if (!row.text.empty()) {
            EXPECT_EQ(st.error(), row.text);
        }
    }
    // Entry and byte bounds.
    fs::remove_all(dir / "in");
    must(vorla_test::run_program({"/bin/sh", "-c", "cd '" + dir.string() +
                                                       "' && mkdir -p in/vorla-0.2.9/bin && for i in 1 2 3 4 5; do echo "
                                                       "$i > in/vorla-0.2.9/bin/f$i; done && head -c 100000 /dev/zero > "
                                                       "in/vorla-0.2.9/bin/vorla && tar -czf a.tgz -C in vorla-0.2.9"}),
         "bounds");
    auto bytes = vorla_test::read_file(dir / "a.tgz");
    telka_desktop_lib::app_update::ExtractLimits few;
    few.max_entries = 4;
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    EXPECT_EQ(telka_desktop_lib::app_update::extract_package(bytes, dir / "out", "vorla-0.2.9", few).error(),
              "更新包条目过多");
    telka_desktop_lib::app_update::ExtractLimits small;
    small.max_bytes = 50000;
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    EXPECT_EQ(telka_desktop_lib::app_update::extract_package(bytes, dir / "out", "vorla-0.2.9", small).error(),
              "更新包解开后过大");
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    EXPECT_TRUE(telka_desktop_lib::app_update::extract_package(bytes, dir / "out", "vorla-0.2.9").ok());
    EXPECT_EQ(fs::file_size(dir / "out" / "bin" / "vorla"), 100000u);
    std::error_code ec;
    fs::remove_all(dir, ec);
}
