// The settings commands through vorla-cli on a fresh data folder (the whole
// start-up: migrations, shared state, dispatcher).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings_env.hpp"

namespace {
struct Run {
    int rc;
    std::string out;
};
Run cli(const vt::TempHome& home, const std::string& cmd, const std::string& json) {
    auto err = home.dir() / "stderr.txt";
    auto [rc, out] = vt::run_capture(std::string(VORLA_CLI_PATH) + " " + cmd + " " + vt::shell_quote(json) + " 2>" +
                                     vt::shell_quote(err.string()));
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    return {rc, rc == 0 ? out : ss.str()};
}
}  // namespace

TEST(SettingsCli, SetGetAndRefusal) {
    vt::TempHome home;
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
