// Shared pieces of the bid store tests: a started back end with one project,
// direct SQL on the same database, and images made by ImageMagick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/database/sqlite.hpp"
#include "support/command_env.hpp"
#include "support/shell.hpp"

namespace bid_test {

using nlohmann::json;

// The ImageMagick `convert` program, or empty when it is not installed.
inline std::string imagemagick() {
    // Two fixed paths are tried in order and the first that passes wins, so a copy elsewhere on
    // PATH is not found.
    for (const char* p : {"/usr/bin/convert", "/usr/local/bin/convert"}) {
        auto [rc, out] = vorla_test::run_capture(std::string(p) + " -version 2>/dev/null");
        // Exit code and banner must both fit, so another program that is called convert does not
        // count.
        if (rc == 0 && out.find("Version: ImageMagick") != std::string::npos) return p;
    }
    return {};
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
inline std::string read_file_bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class BidEnv : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vorla_test::CommandEnv>();
        project_ = new_project("项目甲");
    }

    // The command answers the new id as a bare number. A failure is recorded and gives 0, and the
    // test goes on.
    int64_t new_project(const std::string& name) {
        auto r = env_->call("tender_create_project",
                            json{{"input",
                                  {{"code", "P-" + name}, {"name", name}, {"category", ""}, {"deadline", nullptr},
                                   {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr},
                                   {"remark", ""}}}});
        EXPECT_TRUE(r.ok) << r.body;
        return r.ok ? std::stoll(r.body) : 0;
    }

    // Records a failure without stopping the test and then answers a null value; doc() and save()
    // throw on that null when they ask it for a number.
    json ok(std::string_view name, const json& args) {
        auto r = env_->call(name, args);
        EXPECT_TRUE(r.ok) << name << ": " << r.body;
        if (!r.ok) return json();
        return json::parse(r.body);
    }
    std::string fail(std::string_view name, const json& args) {
        auto r = env_->call(name, args);
        EXPECT_FALSE(r.ok) << name << " answered " << r.body;
        return r.body;
    }

    int64_t doc(const std::string& type = "technical") {
        return ok("bid_get_or_create", {{"projectId", project_}, {"docType", type}})["id"].get<int64_t>();
    }
    // Without an expected version the argument is sent as an explicit null, not left out.
    int64_t save(int64_t id, const std::string& html, std::optional<int64_t> expected = std::nullopt,
                 const std::string& reason = "manual") {
        json a{{"id", id}, {"content", html}, {"reason", reason}};
        a["expectedVersion"] = expected ? json(*expected) : json(nullptr);
        return ok("bid_save_content", a).get<int64_t>();
    }

    // Direct SQL on the shared connection.
    void exec(const std::string& sql) {
        // ASSERT_ needs a void function and leaves only exec(), so the calling test runs on after
        // a failed statement.
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g->get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error();
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) { return env_->rows(sql); }
    std::string one(const std::string& sql) { return env_->one(sql); }
    // The same query through the sqlite3 program on the database file.
    std::string sqlite3_cli(const std::string& sql) {
        // Path and SQL are quoted since both pass through a shell. The answer keeps the program's
        // final newline, which callers must expect.
        auto [rc, out] = vorla_test::run_capture("sqlite3 " + vorla_test::shell_quote(env_->db_path().string()) +
                                                 " " + vorla_test::shell_quote(sql));
        EXPECT_EQ(rc, 0);
        return out;
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
    int64_t project_ = 0;
};

}  // namespace bid_test
