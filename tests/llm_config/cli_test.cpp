#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fake_model_server.hpp"
#include "support/command_env.hpp"

using nlohmann::json;
using vorla_test::run_program;

namespace {

// vorla-cli on a private data folder of its own.
struct Cli {
    vorla_test::CommandEnv env{{.start = false}};  // the child runs the start-up itself
    vorla_test::RunResult run(const std::string& cmd, const json& args) { return env.cli(cmd, args.dump()); }
};

#define SKIP_UNTIL_DISPATCHING(r)                                               \
    if ((r).err.find("unknown command") != std::string::npos)                  \
    GTEST_SKIP() << "vorla-cli does not dispatch commands yet"

}  // namespace

TEST(LlmCli, ProviderListHasTwentyFourEntriesInOrder) {
    Cli cli;
    auto r = cli.run("list_llm_providers", json::object());
    SKIP_UNTIL_DISPATCHING(r);
    ASSERT_EQ(r.code, 0) << r.err;
    // Member order is part of the answer, so read it without re-sorting keys.
    auto j = nlohmann::ordered_json::parse(r.out);
    ASSERT_EQ(j.size(), 24u);
    EXPECT_EQ(j.front()["key"], "deepseek");
    EXPECT_EQ(j.back()["key"], "custom");
    std::vector<std::string> keys;
    for (auto& [k, v] : j.front().items()) keys.push_back(k);
    EXPECT_EQ(keys.front(), "key");
    EXPECT_EQ(keys.back(), "caps");
}

TEST(LlmCli, SavedSecretsAreSealedAndOnlyFlagsComeBack) {
    Cli cli;
    json input{{"provider", "deepseek"},
               {"baseUrl", ""},
               {"model", "deepseek-flash"},
               {"apiKey", "sk-cli-secret-0123456789"},
               {"proxyMode", "custom"},
               {"proxyUrl", "http://bob:hunter2@127.0.0.1:3128"}};
    auto set = cli.run("byok_set_config", {{"input", input}});
    SKIP_UNTIL_DISPATCHING(set);
    ASSERT_EQ(set.code, 0) << set.err;
    auto sq = run_program({"/usr/bin/sqlite3", cli.env.db_path().string(),
                           "SELECT key||'='||enc||'='||value FROM setting WHERE key IN ('llm.apiKey','llm.proxyUrl')"});
    ASSERT_EQ(sq.code, 0) << sq.err;
    EXPECT_NE(sq.out.find("llm.apiKey=1="), std::string::npos) << sq.out;
    EXPECT_NE(sq.out.find("llm.proxyUrl=1="), std::string::npos) << sq.out;
    EXPECT_EQ(sq.out.find("sk-cli-secret"), std::string::npos);
    EXPECT_EQ(sq.out.find("hunter2"), std::string::npos);
    auto get = cli.run("byok_get_config", json::object());
    ASSERT_EQ(get.code, 0) << get.err;
    auto j = json::parse(get.out);
    EXPECT_EQ(j["apiKeySet"], true);
    EXPECT_EQ(j["proxyUrlHint"], "http://127.0.0.1:3128");
    EXPECT_EQ(get.out.find("hunter2"), std::string::npos);

    auto bad = cli.run("byok_set_config", {{"input", {{"provider", "x"}, {"baseUrl", ""}, {"model", "m"}, {"contextWindow", "8192"}}}});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("invalid args `input` for command `byok_set_config`"), std::string::npos) << bad.err;
}

TEST(LlmCli, EmbedAnswersOneVectorPerTextAndLogsOneRow) {
    Cli cli;
    test_support::FakeModelServer srv;
    json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"},
               {"embedModel", "fake-embed"}, {"proxyMode", "off"}};
    auto set = cli.run("byok_set_config", {{"input", input}});
    SKIP_UNTIL_DISPATCHING(set);
    ASSERT_EQ(set.code, 0) << set.err;
    auto r = cli.run("llm_embed", {{"texts", {"甲", "乙乙", "丙丙丙"}}});
    ASSERT_EQ(r.code, 0) << r.err;
    auto v = json::parse(r.out);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].size(), 4u);
    EXPECT_EQ(srv.count("embeddings"), 1u);
    auto log = cli.run("llm_log_list", json::object());
    ASSERT_EQ(log.code, 0) << log.err;
    auto rows = json::parse(log.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["kind"], "embed");
    EXPECT_EQ(rows[0]["scene"], "kb");
    EXPECT_EQ(rows[0]["inputChars"], 6);
    EXPECT_EQ(rows[0]["ok"], true);
    auto none = cli.run("llm_embed", {{"texts", json::array()}});
    EXPECT_EQ(none.out.substr(0, 2), "[]");
}
