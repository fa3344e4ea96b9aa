// vorla-cli runs check, download and install in one process against a feed on
// 127.0.0.1: the progress messages, and every refusal with its text, nothing
// kept and memory bounded; minisign agrees with each signature verdict.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/sanitizer_bounds.hpp"
#include "update/update_env.hpp"

using namespace upd_test;

namespace upd_cli {

const char* kChannel = R"({"onProgress":"__CHANNEL__:1"})";

struct CliEnv {
    vorla_test::TempHome home;
    FeedServer srv;
    Keys keys{home.root() / "keys"};
    Keys other{home.root() / "keys", "other"};
    std::vector<std::string> env() const {
        return {"VORLA_TEST_UPDATE_FEED=" + srv.feed_url(), "VORLA_TEST_UPDATE_PUBKEY=" + keys.pub_b64};
    }
    vorla_test::RunResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), VORLA_CLI_PATH);
        return vorla_test::run_program(args, env());
    }
    vorla_test::RunResult check_download_install() const {
        return run({"check_app_update", "{}", "download_app_update", kChannel, "install_app_update", "{}"});
    }
};

std::vector<nlohmann::json> progress_lines(const std::string& err) {
    std::vector<nlohmann::json> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("{\"phase\"", 0) == 0) out.push_back(nlohmann::json::parse(line));
    return out;
}

std::vector<std::string> text_lines(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("{", 0) != 0) out.push_back(line);
    return out;
}

const std::string kName = "vorla-0.2.9-linux-x86_64.tar.gz";

}  // namespace upd_cli

using namespace upd_cli;

TEST(UpdateCli, TenChunksWithLengthGiveTenPercentSteps) {
    CliEnv e;
    publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(1000), "?chunks=10&delay=60");
    auto r = e.run({"check_app_update", "{}", "download_app_update", kChannel});
    ASSERT_EQ(r.code, 0) << r.err;
    auto first = nlohmann::json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(first["version"], "0.2.9");
    EXPECT_EQ(first["notes"], "修复若干问题");
    EXPECT_EQ(first["date"], "2024-06-01T08:00:00Z");
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              R"({"version":"0.2.9","notes":"修复若干问题","date":"2024-06-01T08:00:00Z"})");
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), "null\n");
    auto msgs = progress_lines(r.err);
    ASSERT_EQ(msgs.size(), 11u) << r.err;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(msgs[i]["phase"], "downloading");
        EXPECT_EQ(msgs[i]["downloaded"], (i + 1) * 100);
        EXPECT_EQ(msgs[i]["total"], 1000);
    }
    EXPECT_EQ(msgs[10].dump(), R"({"phase":"ready"})");
}

TEST(UpdateCli, WithoutLengthEveryChunkIsReported) {
    CliEnv e;
    publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(1000), "?chunks=10&delay=60&nolength=1");
    auto r = e.run({"check_app_update", "{}", "download_app_update", kChannel});
    ASSERT_EQ(r.code, 0) << r.err;
    auto msgs = progress_lines(r.err);
    ASSERT_EQ(msgs.size(), 11u) << r.err;
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(msgs[i]["downloaded"], (i + 1) * 100);
        EXPECT_TRUE(msgs[i]["total"].is_null());
    }
    EXPECT_EQ(msgs[10]["phase"], "ready");
}

TEST(UpdateCli, RefusalsKeepNothing) {
    struct Row {
        const char* name;
        std::function<void(CliEnv&)> setup;
        std::string text;           // the refusal of the failing step
        bool fails_at_check = false;
        int minisign = -1;          // -1: no signature to judge; 0/1: minisign's verdict on the served bytes
    };
    const std::vector<Row> rows = {
        {"bad signature",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(1000));
             auto bytes = pattern_bytes(1000);
             bytes[500] ^= 0x40;
             vorla_test::write_file(e.srv.file(kName), bytes);
         },
         "下载更新失败: 签名校验失败（签名与更新包内容不符）", false, 0},
        {"another key's signature",
         [](CliEnv& e) { publish(e.srv, e.other, "0.2.9", kName, pattern_bytes(1000)); },
         "下载更新失败: 签名校验失败（签名密钥 ", false, 0},
        {"cut at 600 of 1,000 bytes",
         [](CliEnv& e) { publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(1000), "?cut=600"); },
         "下载更新失败: 连接中断，只收到 600 / 1000 字节", false, -1},
        {"HTTP 404",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", "404", pattern_bytes(10));
             auto feed = nlohmann::json::parse(vorla_test::read_file(e.srv.root() / "update.json"));
             feed["platforms"]["linux-x86_64"]["url"] = e.srv.url("/status/404");
             e.srv.set_feed(feed.dump());
         },
         "下载更新失败: 服务器答复 HTTP 404", false, -1},
        {"HTTP 500",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", "500", pattern_bytes(10));
             auto feed = nlohmann::json::parse(vorla_test::read_file(e.srv.root() / "update.json"));
             feed["platforms"]["linux-x86_64"]["url"] = e.srv.url("/status/500");
             e.srv.set_feed(feed.dump());
         },
         "下载更新失败: 服务器答复 HTTP 500", false, -1},
        {"a validly signed 0.2.7 package under a 0.2.9 feed",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", "vorla-0.2.7-linux-x86_64.tar.gz", pattern_bytes(1000), "", false,
                     "version:0.2.7 file:vorla-0.2.7-linux-x86_64.tar.gz");
         },
         "下载更新失败: 签名校验失败（签名注释为“version:0.2.7 file:vorla-0.2.7-linux-x86_64.tar.gz”，应为“version:0.2.9 "
         "file:vorla-0.2.7-linux-x86_64.tar.gz”）",
         false, 1},
        {"a package renamed after signing",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", "other-name.tar.gz", pattern_bytes(1000), "", false,
                     "version:0.2.9 file:" + kName);
         },
         "下载更新失败: 签名校验失败（签名注释为“version:0.2.9 file:vorla-0.2.9-linux-x86_64.tar.gz”，应为“version:0.2.9 "
         "file:other-name.tar.gz”）",
         false, 1},
        {"a 50 MB feed",
         [](CliEnv& e) { e.srv.set_feed(""); },
         "检查更新失败: 更新信息过大", true, -1},
        {"an endless package",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(10));
             auto feed = nlohmann::json::parse(vorla_test::read_file(e.srv.root() / "update.json"));
             feed["platforms"]["linux-x86_64"]["url"] = e.srv.url("/endless/" + kName);
             e.srv.set_feed(feed.dump());
         },
         "下载更新失败: 更新包过大", false, -1},
        {"a redirect to plain http",
         [](CliEnv& e) {
             publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(1000));
             auto feed = nlohmann::json::parse(vorla_test::read_file(e.srv.root() / "update.json"));
             feed["platforms"]["linux-x86_64"]["url"] = e.srv.url("/redirect?to=" + e.srv.url("/files/" + kName));
             e.srv.set_feed(feed.dump());
         },
         "下载更新失败: 只允许跳转到 https 地址", false, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CliEnv e;
        row.setup(e);
        std::vector<std::string> extra;
        vorla_test::RunResult r;
        if (std::string(row.name) == "a 50 MB feed") {
            auto env = e.env();
            env[0] = "VORLA_TEST_UPDATE_FEED=" + e.srv.url("/big.json");
            r = vorla_test::run_program({VORLA_CLI_PATH, "check_app_update", "{}"}, env);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(text_lines(r.err), std::vector<std::string>{row.text});
            env[0] = "VORLA_TEST_UPDATE_FEED=" + e.srv.url("/big.json?nolength=1");
            r = vorla_test::run_program({VORLA_CLI_PATH, "check_app_update", "{}"}, env);
            EXPECT_EQ(text_lines(r.err), std::vector<std::string>{row.text});
            continue;
        }
        r = e.check_download_install();
        EXPECT_EQ(r.code, 1);
        auto lines = text_lines(r.err);
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0].rfind(row.text, 0), 0u) << lines[0];
        // Nothing was kept: the install finds no package.
        EXPECT_EQ(lines[1], "更新包还没下载完成");
        for (auto& m : progress_lines(r.err)) EXPECT_EQ(m["phase"], "downloading");
        if (row.minisign >= 0) {
            fs::path f = e.srv.file(fs::path(nlohmann::json::parse(vorla_test::read_file(e.srv.root() / "update.json"))
                                                 ["platforms"]["linux-x86_64"]["url"].get<std::string>())
                                         .filename()
                                         .string());
            fs::path sig = f;
            sig += ".minisig";
            EXPECT_EQ(e.keys.minisign_accepts(f, sig), row.minisign == 1);
            if (row.minisign == 1) {
                auto v = vorla_test::run_program({"/usr/bin/minisign", "-V", "-p", e.keys.pub.string(), "-x",
                                                  sig.string(), "-m", f.string()});
                EXPECT_NE(v.out.find("Trusted comment: version:"), std::string::npos) << v.out;
            }
        }
    }
    // The endless package was cut at the cap: the largest child stayed near it.
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    EXPECT_LT(ru.ru_maxrss, 1100L * 1024) << "KiB";
}

TEST(UpdateCli, NothingNewerAnswersNull) {
    CliEnv e;
    publish(e.srv, e.keys, "0.2.7", "vorla-0.2.7-linux-x86_64.tar.gz", pattern_bytes(100));
    auto r = e.run({"check_app_update", "{}", "download_app_update", kChannel});
    EXPECT_EQ(r.out, "null\n");
    EXPECT_EQ(text_lines(r.err), std::vector<std::string>{"没有可下载的更新，请先检查更新"});
    publish(e.srv, e.keys, "0.2.8", "vorla-0.2.8-linux-x86_64.tar.gz", pattern_bytes(100));
    EXPECT_EQ(e.run({"check_app_update", "{}"}).out, "null\n");
}

TEST(UpdateCli, BadSettingsAndFeeds) {
    CliEnv e;
    auto env = e.env();
    env[1] = "VORLA_TEST_UPDATE_PUBKEY=bm90IGEga2V5";
    auto r = vorla_test::run_program({VORLA_CLI_PATH, "check_app_update", "{}"}, env);
    EXPECT_EQ(r.err.rfind("更新器初始化失败: 更新公钥不可用", 0), 0u) << r.err;
    env = e.env();
    env[0] = "VORLA_TEST_UPDATE_FEED=http://example.com/vorla/update.json";
    r = vorla_test::run_program({VORLA_CLI_PATH, "check_app_update", "{}"}, env);
    EXPECT_EQ(r.err, "更新器初始化失败: 更新地址不可用（只允许 https 地址）\n");
    e.srv.set_feed(R"({"version":"0.2.9","platforms":[]})");
    r = e.run({"check_app_update", "{}"});
    EXPECT_EQ(r.err.rfind("检查更新失败: 更新信息格式不对", 0), 0u) << r.err;
    e.srv.set_feed(R"({"version":"0.2.9","notes":null,"pub_date":"yesterday","platforms":{}})");
    r = e.run({"check_app_update", "{}"});
    EXPECT_EQ(r.err, "检查更新失败: 更新信息的发布时间不对（yesterday）\n");
    e.srv.set_feed(R"({"version":"0.2.9","notes":null,"platforms":{}})");
    r = e.run({"check_app_update", "{}"});
    EXPECT_EQ(r.err, "检查更新失败: 更新信息中没有 linux-x86_64 的安装包\n");
    env = e.env();
    env[0] = "VORLA_TEST_UPDATE_FEED=" + e.srv.url("/status/404");
    r = vorla_test::run_program({VORLA_CLI_PATH, "check_app_update", "{}"}, env);
    EXPECT_EQ(r.err, "检查更新失败: 服务器答复 HTTP 404\n");
}

TEST(UpdateCli, LegacyAndPrehashedSignaturesBothVerifyOnDownload) {
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "prehashed");
        CliEnv e;
        publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(300000), "", legacy);
        auto r = e.run({"check_app_update", "{}", "download_app_update", kChannel});
        EXPECT_EQ(r.code, 0) << r.err;
        auto msgs = progress_lines(r.err);
        ASSERT_FALSE(msgs.empty());
        EXPECT_EQ(msgs.back()["phase"], "ready");
        auto bytes = pattern_bytes(300000);
        bytes[299999] ^= 1;
        vorla_test::write_file(e.srv.file(kName), bytes);
        r = e.run({"check_app_update", "{}", "download_app_update", kChannel});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(text_lines(r.err), std::vector<std::string>{"下载更新失败: 签名校验失败（签名与更新包内容不符）"});
    }
}

// A package trickling at 3 bytes a second ends below the speed floor (20 s
// averaging under 4 KB/s) with the text that says so, and nothing is kept.
TEST(UpdateCli, TrickleEndsBelowTheSpeedFloor) {
    CliEnv e;
    publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(100000), "?rate=3");
    auto r = e.check_download_install();
    std::cerr << "trickle: " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    EXPECT_EQ(r.code, 1);
    auto lines = text_lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0].rfind("下载更新失败: 下载太慢：20 秒内平均不到 4 KB/s，已停止（收到 ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" / 100000 字节），请检查网络后重试"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "更新包还没下载完成");
    EXPECT_LT(r.seconds, vorla_test::time_bound(40.0));
}

// A running download ends within about a second of the cancel, which answers
// true (false when nothing runs): the install 1.5 s after the cancel finds the
// download over and nothing kept, and a later download of the same version
// runs whole.
TEST(UpdateCli, CancelEndsTheRunningDownload) {
    CliEnv e;
    publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(100000), "?rate=3");
    auto r = e.run({"cancel_app_update_download", "{}", "check_app_update", "{}", "&download_app_update", kChannel,
                    "sleep", R"({"ms":1500})", "cancel_app_update_download", "{}", "sleep", R"({"ms":1500})",
                    "install_app_update", "{}"});
    std::cerr << "cancel: " << r.seconds << " s\n";
    EXPECT_EQ(r.code, 1);
    EXPECT_LT(r.seconds, vorla_test::time_bound(8.0));
    std::istringstream out(r.out);
    std::vector<std::string> answers;
    for (std::string line; std::getline(out, line);) answers.push_back(line);
    ASSERT_EQ(answers.size(), 3u) << r.out;
    EXPECT_EQ(answers[0], "false");
    EXPECT_EQ(answers[2], "true");
    auto lines = text_lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[0], "下载更新失败: 已取消下载");
    EXPECT_EQ(lines[1], "更新包还没下载完成");

    publish(e.srv, e.keys, "0.2.9", kName, pattern_bytes(100000));
    auto again = e.run({"check_app_update", "{}", "download_app_update", kChannel});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(progress_lines(again.err).back()["phase"], "ready");
}

// A 200 MiB package goes to its file, not into the program: the download and
// its signature check stay far below the package's size in memory.
TEST(UpdateCli, PackageIsStreamedToItsFile) {
    CliEnv e;
    // Written piece by piece: a child's peak memory starts from what this
    // process holds when it forks, so the test must not hold the package.
    {
        std::ofstream f(e.srv.file(kName), std::ios::binary);
        for (unsigned i = 0; i < 200; ++i) f << pattern_bytes(1u << 20, i + 1);
    }
    fs::path sig = e.keys.sign(e.srv.file(kName), "version:0.2.9 file:" + kName);
    e.srv.set_feed(feed_json("0.2.9", e.srv.url("/files/" + kName), b64(vorla_test::read_file(sig))));
    for (const char* query : {"", "?nolength=1"}) {
        SCOPED_TRACE(*query ? query : "with length");
        auto feed = nlohmann::json::parse(vorla_test::read_file(e.srv.root() / "update.json"));
        feed["platforms"]["linux-x86_64"]["url"] = e.srv.url("/files/" + kName + query);
        e.srv.set_feed(feed.dump());
        auto r = e.run({"check_app_update", "{}", "download_app_update", kChannel});
        std::cerr << "200 MiB download: " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(progress_lines(r.err).back()["phase"], "ready");
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(96ULL << 20));
    }
    // Nothing of it is left in the data folder.
    for (const auto& f : fs::recursive_directory_iterator(e.home.data_dir()))
        EXPECT_LT(f.is_regular_file() ? f.file_size() : 0, 1u << 20) << f.path();
}
