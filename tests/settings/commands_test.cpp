// The settings, operation-log and recovery-code commands through the dispatcher,
// on a database built by the real migrations.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ipc/dispatch.hpp"
#include "support/command_env.hpp"
#include "support/memory_cred.hpp"
#include "store/database/migrations.hpp"
#include "store/records/op_log.hpp"
#include "store/records/setting.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {
// Members are built in declaration order and destroyed in reverse, so cred is there before env
// starts and until env is gone.
class CommandsTest : public ::testing::Test {
protected:
    vorla_test::CredScope cred;
    vorla_test::CommandEnv env;

    // The body of the outcome is JSON text on success and the plain error message on failure.
    ipc::Outcome call(const std::string& name, const std::string& json) { return env.call(name, json); }
};
}  // namespace

TEST_F(CommandsTest, SettingRoundTripAndRefusals) {
    auto set = call("setting_set", R"({"key":"ui.x","value":"1"})");
    ASSERT_TRUE(set.ok) << set.body;
    EXPECT_EQ(set.body, "null");
    auto get = call("setting_get", R"({"key":"ui.x"})");
    EXPECT_TRUE(get.ok);
    // The quotes are part of the body because a string value is answered as JSON.
    EXPECT_EQ(get.body, "\"1\"");
    EXPECT_EQ(call("setting_get", R"({"key":"ui.none"})").body, "null");

    auto refused = call("setting_set", R"({"key":"llm.apiKey","value":"sk-evil"})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, std::string(store::setting::kMsgKeyNotWritable) + "llm.apiKey" +
                                store::setting::kMsgKeyNotWritableTail);
    // Plain connection settings are closed to the front end too, not just the sealed ones.
    EXPECT_FALSE(call("setting_set", R"({"key":"llm.baseUrl","value":"http://127.0.0.1:1"})").ok);

    // A sealed value reads back through the store while the command answers null.
    {
        // Goes straight to the store, since the command refuses this key.
        auto g = env.db().conn();
        ASSERT_TRUE(store::setting::set(**g, "llm.apiKey", "sk-real", true).ok());
        EXPECT_EQ(*store::setting::get(**g, "llm.apiKey"), "sk-real");
    }
    // The same answer as for a key that was never set, so the front end cannot read the secret.
    EXPECT_EQ(call("setting_get", R"({"key":"llm.apiKey"})").body, "null");
    auto missing = call("setting_set", R"({"key":"ui.x"})");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.body.find("missing required key value"), std::string::npos) << missing.body;
}

TEST_F(CommandsTest, OpLogList) {
    EXPECT_EQ(call("op_log_list", "{}").body, "[]");
    {
        auto g = env.db().conn();
        ASSERT_TRUE(store::op_log::write(**g, "backup.export", store::op_log::file_label("/x/备份.db"), R"({"bytes":5})",
                                         std::nullopt)
                        .ok());
        ASSERT_TRUE(store::op_log::write(**g, "word.export", "标书 v2", "{}", 4).ok());
    }
    auto all = call("op_log_list", R"({"projectId":null,"limit":null})");
    ASSERT_TRUE(all.ok) << all.body;
    auto j = nlohmann::json::parse(all.body);
    ASSERT_EQ(j.size(), 2u);
    // Newest first: the entry written second comes back at index 0.
    EXPECT_EQ(j[0]["action"], "word.export");
    // file_label kept only the file name of "/x/备份.db", so the folder does not reach the log.
    EXPECT_EQ(j[1]["target"], "备份.db");
    EXPECT_TRUE(j[1]["projectId"].is_null());
    // The filter takes exact matches; the entry without a project is left out.
    EXPECT_EQ(nlohmann::json::parse(call("op_log_list", R"({"projectId":4})").body).size(), 1u);
    // SQLite reads a negative LIMIT as no limit, so an empty list shows that the value is not
    // passed on with that meaning.
    EXPECT_EQ(call("op_log_list", R"({"limit":-5})").body, "[]");
    EXPECT_FALSE(call("op_log_list", R"({"limit":"5"})").ok);
}

TEST_F(CommandsTest, RecoveryCodeCommands) {
    EXPECT_EQ(call("crypto_master_present", "{}").body, "false");
    auto code = call("crypto_recovery_code", "{}");
    ASSERT_TRUE(code.ok) << code.body;
    // 64 hex digits plus the two JSON quotes.
    ASSERT_EQ(code.body.size(), 66u);
    EXPECT_EQ(call("crypto_master_present", "{}").body, "true");
    EXPECT_EQ(call("crypto_recovery_code", "{}").body, code.body);
    auto bad = call("crypto_restore_recovery_code", R"({"code":"12-34"})");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "恢复码格式不对：应是 64 位十六进制字符");
    // With a sealed value stored, only its own code is accepted.
    {
        auto g = env.db().conn();
        ASSERT_TRUE(store::setting::set(**g, "llm.proxyUrl", "http://u:p@h:1", true).ok());
    }
    // F is a hex digit, so this passes the format check and fails only because it cannot open the
    // sealed proxy URL.
    std::string other(64, 'F');
    auto wrong = call("crypto_restore_recovery_code", R"({"code":")" + other + R"("})");
    EXPECT_FALSE(wrong.ok);
    // Skips the opening quote and leaves out the closing one.
    std::string hex = code.body.substr(1, 64);
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto ok = call("crypto_restore_recovery_code", R"({"code":" )" + hex + R"( "})");
    EXPECT_TRUE(ok.ok) << ok.body;
    EXPECT_EQ(ok.body, "null");
    // The upper-case, padded input was normalised before storing, so the code reads back exactly
    // as first issued.
    EXPECT_EQ(call("crypto_recovery_code", "{}").body, code.body);
}
