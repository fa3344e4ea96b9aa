// The set-up a test through vorla-cli on a fresh data folder starts from: the data folder (env_), a model
// service on 127.0.0.1 (srv_) that the folder's settings point at and that answers every chat call with a
// tender analysis that finds nothing (so a parse stores what the rule layer reads), and ok() for a command that
// must succeed. A test that answers otherwise sets srv_'s default after SetUp; one that skips on a missing
// tool or fixture does so in its own SetUp before it calls CliFixture::SetUp().
//
//   class MyCli : public vorla_test::CliFixture {};
//   TEST_F(MyCli, Something) {
//       auto p = ok("tender_create_project", {{"input", vorla_test::project_input("城南泵站")}});
//   }
//
// Header only: vorla-cli's path is known to the test programs, not to the support library.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/seed.hpp"

namespace vorla_test {

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = env_.cli("byok_set_config", nlohmann::json{{"input", test_support::fake_model_config(srv_)}}.dump());
        ASSERT_EQ(r.code, 0) << r.err;
        test_support::answer_nothing_found(srv_);
    }

    // `command` through vorla-cli: its answer; a refusal, or an answer that is not there, fails the test (and
    // answers null).
    nlohmann::json ok(const std::string& command, const nlohmann::json& args) {
        auto r = env_.cli(command, args.dump());
        EXPECT_EQ(r.code, 0) << command << ": " << r.err;
        if (r.code != 0) return nlohmann::json();
        EXPECT_FALSE(r.out.empty()) << command << " answered nothing";
        return r.out.empty() ? nlohmann::json() : nlohmann::json::parse(r.out);
    }

    CommandEnv env_;
    test_support::FakeModelServer srv_;
};

}  // namespace vorla_test
