// The update steps on the shared state against a real feed on 127.0.0.1 with
// packages signed by minisign: the order of steps, what is kept, the refusals.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_update/commands.hpp"
#include "app_update/updater.hpp"
#include "update/update_env.hpp"

using namespace telka_desktop_lib;
using namespace upd_test;

namespace upd_state {

struct Env {
    vorla_test::TempHome home;
    FeedServer srv;
    Keys keys{home.root() / "keys"};
    Env() { app_update::set_config_override(app_update::UpdaterConfig{srv.feed_url(), keys.pub_b64, "0.2.8", false}); }
    ~Env() { app_update::set_config_override(std::nullopt); }
    void offer(const std::string& v, const std::string& query = "") {
        publish(srv, keys, v, "vorla-" + v + "-linux-x86_64.tar.gz", pattern_bytes(1000, unsigned(v.size())), query);
    }
};

enum class Op { Offer, Check, Download, Install };
struct Step {
    Op op;
    std::string arg;     // Offer: version; Check: expected version or "null"
    std::string expect;  // refusal text ("" = success); Download: "ready-only" = exactly one "ready"
};
struct Case {
    const char* name;
    std::vector<Step> steps;
};

std::string events_text(const std::vector<app_update::DownloadEvent>& ev) {
    std::string s;
    for (auto& e : ev) s += e.ready ? "R" : "D";
    return s;
}

}  // namespace upd_state

using namespace upd_state;

TEST(UpdateState, EdgeCasesInOrder) {
    const std::string no_pending = "没有可安装的更新，请先检查更新";
    const std::string not_downloaded = "更新包还没下载完成";
    const std::vector<Case> cases = {
        {"install right after start", {{Op::Install, "", no_pending}}},
        {"download before any check", {{Op::Download, "", "没有可下载的更新，请先检查更新"}}},
        {"a null check discards the kept package",
         {{Op::Offer, "0.2.9", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Download, "", ""},
          {Op::Offer, "0.2.7", ""},
          {Op::Check, "null", ""},
          {Op::Install, "", no_pending},
          {Op::Offer, "0.2.9", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Install, "", not_downloaded}}},
        {"the same version kept gives one ready",
         {{Op::Offer, "0.2.9", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Download, "", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Download, "", "ready-only"}}},
        {"another version discards the package",
         {{Op::Offer, "0.2.9", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Download, "", ""},
          {Op::Offer, "0.2.10", ""},
          {Op::Check, "0.2.10", ""},
          {Op::Install, "", not_downloaded}}},
        {"install again after a failed install",
         {{Op::Offer, "0.2.9", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Download, "", ""},
          {Op::Install, "", "安装更新失败: 当前安装位置不能自动更新，请到官网下载安装包手动更新"},
          {Op::Install, "", not_downloaded},
          {Op::Download, "", ""},
          {Op::Install, "", "安装更新失败: 当前安装位置不能自动更新，请到官网下载安装包手动更新"}}},
        {"a failed download keeps the pending update",
         {{Op::Offer, "0.2.9", ""},
          {Op::Check, "0.2.9", ""},
          {Op::Download, "", ""},
          {Op::Offer, "0.2.10", "?cut=600"},
          {Op::Check, "0.2.10", ""},
          {Op::Download, "", "下载更新失败: 连接中断，只收到 600 / 1000 字节"},
          {Op::Install, "", not_downloaded}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        Env env;
        app_update::UpdateState st;
        for (size_t i = 0; i < tc.steps.size(); ++i) {
            const Step& s = tc.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (s.op) {
                case Op::Offer:
                    env.offer(s.arg, s.expect);
                    break;
                case Op::Check: {
                    auto r = app_update::check_update(st);
                    ASSERT_TRUE(r.ok()) << r.error();
                    EXPECT_EQ(*r ? (*r)->version : "null", s.arg);
                    break;
                }
                case Op::Download: {
                    std::vector<app_update::DownloadEvent> ev;
                    auto r = app_update::download_update(st, [&](const app_update::DownloadEvent& e) { ev.push_back(e); });
                    if (s.expect.empty() || s.expect == "ready-only") {
                        ASSERT_TRUE(r.ok()) << r.error();
                        if (s.expect == "ready-only") EXPECT_EQ(events_text(ev), "R");
                        else EXPECT_EQ(events_text(ev).back(), 'R');
                    } else {
                        ASSERT_FALSE(r.ok());
                        EXPECT_EQ(r.error(), s.expect);
                        EXPECT_EQ(events_text(ev).find('R'), std::string::npos);
                    }
                    EXPECT_FALSE(st.downloading.load());
                    break;
                }
                case Op::Install: {
                    auto r = app_update::install_update(st);
                    ASSERT_FALSE(r.ok());
                    EXPECT_EQ(r.error(), s.expect);
                    break;
                }
            }
        }
    }
}

TEST(UpdateState, OneDownloadAtATime) {
    Env env;
    app_update::UpdateState st;
    // Ten pieces 200 ms apart: the download runs for about two seconds.
    env.offer("0.2.9", "?chunks=10&delay=200");
    ASSERT_TRUE(app_update::check_update(st).ok());
    std::promise<void> first;
    bool signalled = false;
    auto running = std::async(std::launch::async, [&] {
        return app_update::download_update(st, [&](const app_update::DownloadEvent&) {
            if (!signalled) {
                signalled = true;
                first.set_value();
            }
        });
    });
    first.get_future().wait();
    auto second = app_update::download_update(st, [](const app_update::DownloadEvent&) {});
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "更新已在下载中");
    EXPECT_TRUE(st.downloading.load()) << "the refused download must leave the flag to the running one";
    auto inst = app_update::install_update(st);
    ASSERT_FALSE(inst.ok());
    EXPECT_EQ(inst.error(), "更新还在下载，请等下载完成");
    // A check meanwhile answers what the feed offers and changes nothing.
    env.offer("0.2.10");
    auto chk = app_update::check_update(st);
    ASSERT_TRUE(chk.ok()) << chk.error();
    EXPECT_EQ((*chk)->version, "0.2.10");
    auto done = running.get();
    ASSERT_TRUE(done.ok()) << done.error();
    {
        auto p = st.pending.lock();
        ASSERT_TRUE(p.ok());
        EXPECT_EQ((**p)->version, "0.2.9");
        auto k = st.downloaded.lock();
        ASSERT_TRUE(k.ok());
        EXPECT_EQ((**k)->version, "0.2.9");
    }
    EXPECT_FALSE(st.downloading.load());
}

TEST(UpdateState, MismatchedPackageAndBrokenLocks) {
    vorla_test::TempHome home;
    app_update::UpdateState st;
    {
        auto p = st.pending.lock();
        **p = app_update::UpdateHandle{"0.2.10", {}, {}, "https://x/vorla-0.2.10-linux-x86_64.tar.gz", "", "", {}};
        auto file = app_update::PackageFile::create(home.root());
        ASSERT_TRUE(file.ok()) << file.error();
        ASSERT_TRUE(file->append("bytes").ok());
        auto k = st.downloaded.lock();
        **k = app_update::Package{"0.2.9", std::move(file).value()};
    }
    auto r = app_update::install_update(st);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "已下载的更新包与待装版本不一致，请重新检查更新");
    EXPECT_EQ(app_update::install_update(st).error(), "更新包还没下载完成");

    // A critical section left by an exception leaves its lock broken for good.
    try {
        auto p = st.pending.lock();
        throw std::runtime_error("crash inside");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(st.pending.poisoned());
    EXPECT_EQ(app_update::install_update(st).error(), "更新状态锁已损坏");
    EXPECT_EQ(app_update::download_update(st, [](const app_update::DownloadEvent&) {}).error(), "更新状态锁已损坏");
    EXPECT_FALSE(st.downloading.load());
    Env env;
    env.offer("0.2.9");
    EXPECT_EQ(app_update::check_update(st).error(), "更新状态锁已损坏");
}

TEST(UpdateState, ProgressRule) {
    struct Row {
        std::vector<size_t> chunks;
        std::optional<uint64_t> total;
        std::vector<uint64_t> sent;  // `downloaded` of each message
    };
    const std::vector<Row> rows = {
        {{100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 1000, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
        {{100, 100, 100}, std::nullopt, {100, 200, 300}},
        {{1, 1, 1, 6}, 1000, {1}},            // 0 % once
        {{5, 5}, 0, {5, 10}},                  // a total of 0 counts as 1
        {{999, 1}, 1000, {999, 1000}},
    };
    for (const auto& row : rows) {
        std::vector<uint64_t> got;
        app_update::ProgressCounter pc([&](const app_update::DownloadEvent& e) {
            got.push_back(e.downloaded);
            EXPECT_EQ(e.total, row.total);
        });
        for (size_t c : row.chunks) pc.on_chunk(c, row.total);
        EXPECT_EQ(got, row.sent);
    }
    // Many small pieces: at most 101 messages.
    size_t n = 0;
    app_update::ProgressCounter pc([&](const app_update::DownloadEvent&) { ++n; });
    for (int i = 0; i < 100000; ++i) pc.on_chunk(3, 300000);
    EXPECT_EQ(n, 101u);
}

TEST(UpdateSettings, TestFeedOnlyWhereAllowedAndAutomationNeverReachesTheBuiltInFeed) {
    app_update::set_config_override(std::nullopt);
    auto built_in = app_update::built_in_config();
    EXPECT_NE(built_in.feed_url.find("/vorla/update.json"), std::string::npos);
    EXPECT_EQ(built_in.running_version, "0.2.8");
    setenv("VORLA_TEST_UPDATE_FEED", "http://127.0.0.1:9/vorla/update.json", 1);
    // Not allowed yet: the environment is ignored.
    EXPECT_EQ(app_update::current_config().feed_url, built_in.feed_url);
    app_update::allow_test_settings(true);
    EXPECT_EQ(app_update::current_config().feed_url, "http://127.0.0.1:9/vorla/update.json");
    EXPECT_FALSE(app_update::current_config().feed_blocked);
    unsetenv("VORLA_TEST_UPDATE_FEED");
    EXPECT_TRUE(app_update::current_config().feed_blocked);
    app_update::UpdateState st;
    auto r = app_update::check_update(st);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "更新器初始化失败: 自动化运行不连接正式更新源");
}
