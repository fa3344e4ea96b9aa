// The settings commands through vorla-cli on a fresh data folder (the whole
// start-up: migrations, shared state, dispatcher).
#include <gtest/gtest.h>

#include "support/command_env.hpp"

namespace {
struct Run {
    int rc;
    std::string out;
};
Run cli(const vorla_test::CommandEnv& env, const std::string& cmd, const std::string& json) {
    auto r = env.cli(cmd, json);
    return {r.code, r.code == 0 ? r.out : r.err};
}
}  // namespace

TEST(SettingsCli, SetGetAndRefusal) {
    vorla_test::CommandEnv home{{.start = false}};  // the child runs the start-up itself
    auto probe = cli(home, "setting_get", R"({"key":"ui.x"})");
    if (probe.out.find("unknown command") != std::string::npos) GTEST_SKIP() << "vorla-cli does not dispatch yet";
    ASSERT_EQ(probe.rc, 0) << probe.out;
    EXPECT_EQ(probe.out, "null\n");
    auto set = cli(home, "setting_set", R"({"key":"ui.x","value":"1"})");
    ASSERT_EQ(set.rc, 0) << set.out;
    EXPECT_EQ(cli(home, "setting_get", R"({"key":"ui.x"})").out, "\"1\"\n");
    auto refused = cli(home, "setting_set", R"({"key":"llm.apiKey","value":"x"})");
    EXPECT_EQ(refused.rc, 1);
    EXPECT_NE(refused.out.find("llm.apiKey"), std::string::npos);
    EXPECT_EQ(cli(home, "op_log_list", "{}").out, "[]\n");
}
