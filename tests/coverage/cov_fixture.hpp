// Shared pieces of the coverage and deviation tests: a started back end with
// one project, direct SQL on its database, and tender text put in the cache.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/reading/extract.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/shell.hpp"

namespace cov_test {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

class CovEnv : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vorla_test::CommandEnv>();
        project_ = new_project("项目甲");
    }

    int64_t new_project(const std::string& name, const json& deadline = nullptr) {
        auto r = env_->call("tender_create_project",
                            json{{"input",
                                  {{"code", "P-" + name}, {"name", name}, {"category", ""}, {"deadline", deadline},
                                   {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr},
                                   {"remark", ""}}}});
        EXPECT_TRUE(r.ok) << r.body;
        return r.ok ? std::stoll(r.body) : 0;
    }

    ojson ok(std::string_view name, const json& args) {
        auto r = env_->call(name, args);
        EXPECT_TRUE(r.ok) << name << ": " << r.body;
        if (!r.ok) return ojson();
        return ojson::parse(r.body);
    }
    std::string fail(std::string_view name, const json& args) {
        auto r = env_->call(name, args);
        EXPECT_FALSE(r.ok) << name << " answered " << r.body;
        return r.body;
    }

    void exec(const std::string& sql) {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g->get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error() << " in " << sql;
    }
    int64_t insert(const std::string& sql) {
        auto g = env_->db().conn();
        EXPECT_TRUE(g.ok());
        auto s = g->get().exec(sql);
        EXPECT_TRUE(s.ok()) << s.error() << " in " << sql;
        return g->get().last_insert_rowid();
    }
    std::vector<std::vector<std::string>> rows(const std::string& sql) { return env_->rows(sql); }
    std::string one(const std::string& sql) { return env_->one(sql); }
    // The sqlite3 program on the database file; its output and exit code.
    std::pair<int, std::string> sqlite3_cli(const std::string& sql) {
        return vorla_test::run_capture("sqlite3 " + vorla_test::shell_quote(env_->db_path().string()) + " " +
                                       vorla_test::shell_quote(sql) + " 2>&1");
    }

    // A tender file of the project whose cached text holds these pages.
    int64_t add_text_file(const std::string& name, const std::string& text_kind,
                          std::vector<std::pair<std::uint32_t, std::string>> pages, int64_t project = 0) {
        if (!project) project = project_;
        std::string hash = "h" + std::to_string(++files_);
        int64_t id = insert("INSERT INTO tender_file (project_id, file_name, file_kind, sha256, text_kind) VALUES (" +
                            std::to_string(project) + ", '" + name + "', 'tender', '" + hash + "', '" + text_kind +
                            "')");
        telka_desktop_lib::store::extract::ExtractedDoc doc;
        doc.kind = text_kind.empty() ? "pdf" : text_kind;
        for (auto& [n, t] : pages) doc.pages.push_back({n, t, 0});
        doc.page_count = static_cast<std::uint32_t>(pages.size());
        auto g = env_->db().conn();
        EXPECT_TRUE(telka_desktop_lib::store::tender::save_text_cache(g->get(), id, hash, doc).ok());
        return id;
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
    int64_t project_ = 0;
    int files_ = 0;
};

}  // namespace cov_test
