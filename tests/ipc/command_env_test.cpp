// The shared test environment itself: commands, the database, progress pages
// and vorla-cli all meet on one private data folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "jobs/job.hpp"
#include "store/records/setting.hpp"
#include "support/command_env.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

std::string env_var_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

TEST(CommandEnvironment, CallsTheRealRegistryOnAStartedDatabase) {
    vorla_test::CommandEnv env;
    EXPECT_EQ(env_var_or_empty("HOME"), env.root().string());
    EXPECT_EQ(env.db().path(), std::optional<fs::path>(env.db_path()));
    auto set = env.call("setting_set", R"({"key":"ui.theme","value":"dark"})");
    ASSERT_TRUE(set.ok) << set.body;
    EXPECT_EQ(set.body, "null");
    auto get = env.call("setting_get", nlohmann::json{{"key", "ui.theme"}});
    ASSERT_TRUE(get.ok) << get.body;
    EXPECT_EQ(get.body, "\"dark\"");
    // What the test writes on the database, the commands read.
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(store::setting::set(g->get(), "ui.zoom", "1.25", false).ok());
    }
    EXPECT_EQ(env.call("setting_get", R"({"key":"ui.zoom"})").body, "\"1.25\"");
    auto unknown = env.call("no_such_command");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.body, "Command no_such_command not found");
    auto missing = env.call("setting_get");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "invalid args `key` for command `setting_get`: command setting_get missing required key key");
}

TEST(CommandEnvironment, CliRunsOnTheSameDataFolder) {
    vorla_test::CommandEnv env;
    ASSERT_TRUE(env.call("setting_set", R"({"key":"ui.lang","value":"zh"})").ok);
    auto r = env.cli("setting_get", R"({"key":"ui.lang"})");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "\"zh\"\n");
    auto w = env.cli("setting_set", R"({"key":"ui.lang","value":"en"})");
    ASSERT_EQ(w.code, 0) << w.err;
    EXPECT_EQ(env.call("setting_get", R"({"key":"ui.lang"})").body, "\"en\"");
    auto bad = env.cli("setting_get", "{");
    EXPECT_EQ(bad.code, 2);
}

TEST(CommandEnvironment, ProgressPageKeepsMessagesInOrder) {
    vorla_test::CommandEnv env;
    ipc::Registry reg;
    reg.add("tender_parse_file", [](ipc::Ctx& c) -> ipc::Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.parse_jobs());
        (void)db;
        (void)jobs;
        VORLA_TRY(int64_t file, c.arg<int64_t>("fileId"));
        VORLA_TRY(auto scanned, c.opt<bool>("confirmScanned"));
        VORLA_TRY(auto cost, c.opt<bool>("confirmCost"));
        (void)scanned;
        (void)cost;
        VORLA_TRY(auto ch, c.channel());
        for (int i = 1; i <= 3; ++i) (void)ch.send("{\"n\":" + std::to_string(i) + "}");
        return ipc::reply(file);
    });
    ipc::Dispatcher d(env.state(), std::move(reg));
    auto log = env.progress();
    auto o = ipc::call_and_wait(d, "tender_parse_file",
                                ipc::Args::from_json({{"fileId", 5}, {"onProgress", "__CHANNEL__:9"}}), log);
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, "5");
    auto got = log->messages();
    ASSERT_EQ(got.size(), 3u);
    for (const auto& m : got) EXPECT_EQ(m.channel, 9u);
    EXPECT_EQ(log->texts(), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));
}

TEST(CommandEnvironment, HomeIsPrivateAndGoesAway) {
    std::string before = env_var_or_empty("HOME");
    fs::path root;
    {
        vorla_test::CommandEnv env{{.start = false}};
        root = env.root();
        EXPECT_TRUE(fs::is_directory(root));
        EXPECT_EQ(env_var_or_empty("XDG_DATA_HOME"), env.home().data_home().string());
        EXPECT_EQ(env_var_or_empty("VORLA_CREDENTIAL_STORE"), "none");
        EXPECT_EQ(env.state(), nullptr);
        EXPECT_THROW(env.call("setting_get", R"({"key":"x"})"), std::logic_error);
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(env_var_or_empty("HOME"), before);
}
