// A project for the pre-submission checks, laid out through the real
// commands: bidder company, bid bodies, deviation rows, scoring items and a
// tender written by LibreOffice.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/shell.hpp"
#include "support/word_maker.hpp"

namespace precheck_env {

namespace fs = std::filesystem;
using nlohmann::json;

inline json project_input(const std::string& code, const std::string& name) {
    return json{{"code", code},        {"name", name},     {"category", ""}, {"deadline", nullptr}, {"owner", ""},
                {"stage", ""},         {"status", ""},     {"budget", nullptr}, {"remark", ""}};
}

class PrecheckFixture : public ::testing::Test {
protected:
    void SetUp() override { env_ = std::make_unique<vorla_test::CommandEnv>(); }

    json ok(std::string_view cmd, const json& args) {
        auto r = env_->call(cmd, args);
        EXPECT_TRUE(r.ok) << cmd << ": " << r.body;
        return r.ok ? json::parse(r.body) : json();
    }
    std::string fails(std::string_view cmd, const json& args) {
        auto r = env_->call(cmd, args);
        EXPECT_FALSE(r.ok) << cmd << " answered " << r.body;
        return r.body;
    }
    int64_t company(const std::string& name, const std::string& credit = "") {
        return ok("company_create", json{{"input",
                                          {{"name", name},
                                           {"creditCode", credit},
                                           {"legalPerson", "张三"},
                                           {"regCapital", ""},
                                           {"address", ""},
                                           {"establishedAt", nullptr},
                                           {"businessScope", ""},
                                           {"licenseImage", ""}}}})
            .get<int64_t>();
    }
    int64_t project(const std::string& code, const std::string& name, std::optional<int64_t> company_id) {
        json args{{"input", project_input(code, name)}};
        if (company_id) args["companyId"] = *company_id;
        return ok("tender_create_project", args).get<int64_t>();
    }
    void body(int64_t pid, const std::string& doc_type, const std::string& html, const std::string& outline = "") {
        auto d = ok("bid_get_or_create", json{{"projectId", pid}, {"docType", doc_type}});
        ok("bid_save_content", json{{"id", d["id"]}, {"content", html}});
        if (!outline.empty()) ok("bid_save_outline", json{{"id", d["id"]}, {"outlineJson", outline}});
    }
    int64_t deviation(int64_t pid, const std::string& type, const std::string& clause, const std::string& result,
                      bool star, const std::string& response = "") {
        return ok("deviation_create", json{{"projectId", pid},
                                           {"input",
                                            {{"deviationType", type},
                                             {"tenderClause", clause},
                                             {"bidResponse", response},
                                             {"result", result},
                                             {"materialPage", nullptr},
                                             {"isStar", star ? 1 : 0}}}})
            .get<int64_t>();
    }
    int64_t scoring(int64_t pid, const std::string& title, const std::string& score) {
        auto r = ok("tender_upsert_parse_item",
                    json{{"input", {{"projectId", pid}, {"category", "scoring"}, {"title", title}, {"score", score}}}});
        return r["id"].get<int64_t>();
    }
    void exec(const std::string& sql) {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g->get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error();
    }
    std::string one(const std::string& sql) {
        auto g = env_->db().conn();
        auto st = g->get().prepare(sql);
        if (!st.ok()) return st.error();
        auto r = st->step();
        if (!r.ok() || !*r) return "<none>";
        if (auto v = st->i64_opt(0)) return std::to_string(*v);
        if (auto v = st->text_opt(0)) return *v;
        return "<null>";
    }
    void footer(const std::string& text) {
        json layout = ok("doc_layout_get", json::object());
        layout["footerText"] = text;
        ok("doc_layout_set", json{{"layout", layout}});
    }
    // sqlite3 on the database file, as a user with the tool would.
    void sqlite3(const std::string& sql) {
        auto [rc, out] = vorla_test::run_capture("sqlite3 " + vorla_test::shell_quote(env_->db_path().string()) + " " +
                                                 vorla_test::shell_quote(sql) + " 2>&1");
        ASSERT_EQ(rc, 0) << out;
    }
    // A tender written by LibreOffice from plain text lines, saved to the
    // project and parsed (the model finds nothing; the rule layer reads the
    // text as always); false when LibreOffice is missing.
    bool tender_pdf(int64_t pid, const std::string& text) {
        fs::path dir = env_->root() / ("tender-" + std::to_string(pid));
        fs::create_directories(dir);
        { std::ofstream(dir / "tender.txt", std::ios::binary) << text; }
        fs::path pdf = vorla_test::soffice_convert(dir / "tender.txt", "pdf", dir / "out");
        if (pdf.empty()) return false;
        auto f = ok("tender_save_file", json{{"projectId", pid}, {"fileKind", "tender"}, {"srcPath", pdf.string()}});
        parse(f["file"]["id"].get<int64_t>());
        return true;
    }
    // tender_parse_file against a model on 127.0.0.1 that answers every chunk
    // with six empty lists.
    json parse(int64_t file_id) {
        if (!model_) {
            model_ = std::make_unique<test_support::FakeModelServer>();
            json empty{{"basic", json::array()},  {"qualification", json::array()}, {"scoring", json::array()},
                       {"invalid", json::array()}, {"docReq", json::array()},        {"materials", json::array()}};
            model_->set_default("chat/completions", [reply = empty.dump()](const test_support::Request&) {
                return test_support::Reply::json(200, test_support::openai_chat_body(reply));
            });
            ok("byok_set_config", json{{"input",
                                        {{"provider", "custom"}, {"baseUrl", model_->base_url()}, {"model", "fake-chat"},
                                         {"apiKey", "sk-test"}, {"proxyMode", "off"}}}});
        }
        return ok("tender_parse_file", json{{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true},
                                            {"onProgress", "__CHANNEL__:1"}});
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
    std::unique_ptr<test_support::FakeModelServer> model_;
};

}  // namespace precheck_env
