// A fresh data folder holding one project with its bidder, and exports of it
// through vorla-cli with no office program on its PATH (so the built-in
// typesetting and no contents refresh): what a user's machine without Word,
// WPS or LibreOffice would write.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/temp_home.hpp"

namespace word_export_env {

class ProjectWithBidder : public ::testing::Test {
protected:
    void start(const std::string& project, const std::string& code, const std::string& company) {
        env_ = std::make_unique<vorla_test::CommandEnv>();
        out_ = env_->root() / "out";
        std::filesystem::create_directories(out_);
        std::filesystem::create_directories(env_->root() / "bare-bin");
        project_ = vorla_test::create_project(*env_, project, code);
        vorla_test::set_bidder(*env_, project_, vorla_test::create_company(*env_, company));
    }
    vorla_test::RunResult cli_export(const std::string& command, const std::string& doc_type,
                                     const std::filesystem::path& target) {
        auto env = vorla_test::home_env(env_->home());
        env.push_back("PATH=" + (env_->root() / "bare-bin").string());
        nlohmann::json args{{"projectId", project_}, {"docType", doc_type}, {"savePath", target.string()}};
        return env_->cli(command, args.dump(), env);
    }
    std::unique_ptr<vorla_test::CommandEnv> env_;
    std::filesystem::path out_;
    int64_t project_ = 0;
};

}  // namespace word_export_env
