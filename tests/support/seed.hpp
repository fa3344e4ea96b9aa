// Projects, companies and bids for tests, made through the commands the pages
// use. Each call throws std::runtime_error with the refusal when a command
// refuses, so a test fails at the step that went wrong.
//
//   auto project = vorla_test::create_project(env, "城南泵站", "ZB-1");
//   vorla_test::set_bidder(env, project, vorla_test::create_company(env, "甲公司"));
//   auto bid = vorla_test::create_bid(env, project, "technical", "<p>正文</p>");
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"

namespace vorla_test {

// The "input" of tender_create_project / company_create with every key: the
// given name (and code), the rest empty, then `extra` over it.
nlohmann::json project_input(const std::string& name, const std::string& code = "",
                             const nlohmann::json& extra = nlohmann::json::object());
nlohmann::json company_input(const std::string& name, const std::string& credit_code = "",
                             const nlohmann::json& extra = nlohmann::json::object());

int64_t create_project(CommandEnv& env, const std::string& name, const std::string& code = "",
                       const nlohmann::json& extra = nlohmann::json::object());
int64_t create_company(CommandEnv& env, const std::string& name, const std::string& credit_code = "",
                       const nlohmann::json& extra = nlohmann::json::object());
// Makes the company the project's bidder.
void set_bidder(CommandEnv& env, int64_t project, int64_t company);
// The project's bid document of `doc_type` (made when missing) with `html`
// saved into it unless empty; answers the document's id.
int64_t create_bid(CommandEnv& env, int64_t project, const std::string& doc_type = "technical",
                   const std::string& html = "");

}  // namespace vorla_test
