// A tender written by LibreOffice parsed through vorla-cli against a model on 127.0.0.1 that answers basic
// items: what the file keeps and the parse answers are the rules' facts merged with the model's, each marked
// with where it came from, and the project-field plan offers a value only the model found.
#include <gtest/gtest.h>

#include <map>

#include "support/cli_fixture.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"

namespace {

using nlohmann::json;
using test_support::Reply;

class ModelFactsCli : public vorla_test::CliFixture {};

std::map<std::string, json> by_key(const json& facts) {
    std::map<std::string, json> out;
    for (const auto& f : facts) out[f["key"].get<std::string>()] = f;
    return out;
}

TEST_F(ModelFactsCli, StoredAndAnsweredFactsAreTheMergeAndThePlanOffersTheModelsValue) {
    vorla_test::FixtureCase tender{"merged-facts",
                                   {{"城区道路养护项目招标公告", 1},
                                    {"一、项目名称：城区道路养护项目"},
                                    {"二、采购人：某某市城市管理局"},
                                    {"三、预算金额：人民币300万元"},
                                    {"四、投标截止时间：2026年5月10日9时30分"},
                                    {"五、投标文件递交地点：某某市公共资源交易中心三楼"}},
                                   ""};
    auto dir = vorla_test::make_temp_dir("merged-facts");
    auto files = vorla_test::make_fixture_tenders({tender}, dir);
    if (files.empty() || files[0].docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";

    // The model's basic items: one value the text never labels, a buyer and an amount that differ from the
    // rules', a deadline in another form, and a pointer that is no value.
    json basic = json::array({{{"title", "项目编号"}, {"content", "项目编号：HX-2026-018"}},
                              {{"title", "采购人"}, {"content", "某某市交通运输局"}},
                              {{"title", "预算金额"}, {"content", "人民币280万元"}},
                              {{"title", "投标截止时间"}, {"content", "2026年5月10日 9:30"}},
                              {{"title", "开标时间"}, {"content", "详见招标公告"}}});
    json answer = json::object();
    answer["basic"] = basic;
    for (const char* c : {"qualification", "scoring", "invalid", "docReq", "materials"}) answer[c] = json::array();
    srv_.set_default("chat/completions", [body = answer.dump()](const test_support::Request&) {
        return Reply::json(200, test_support::openai_chat_body(body));
    });

    auto project = ok("tender_create_project", {{"input", vorla_test::project_input("道路养护")}});
    ASSERT_TRUE(project.is_number());
    auto saved = ok("tender_save_file",
                    {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", files[0].docx.string()}});
    ASSERT_TRUE(saved.is_object());
    auto file_id = saved["file"]["id"];
    auto parsed = ok("tender_parse_file", {{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true},
                                           {"onProgress", "__CHANNEL__:1"}});
    ASSERT_TRUE(parsed.is_object());

    json stored;
    for (const auto& f : ok("tender_list_files", {{"projectId", project}}))
        if (f["id"] == file_id) stored = json::parse(f["factsJson"].get<std::string>());
    ASSERT_TRUE(stored.is_object());

    struct Want {
        const char* key;
        const char* value;   // "" for no fact of the key
        const char* source;
        const char* other;
    };
    const Want wants[] = {
        {"projectCode", "HX-2026-018", "llm", ""},          // only the model: the text after the label's colon
        {"purchaser", "某某市城市管理局", "conflict", "某某市交通运输局"},
        {"budgetYuan", "3000000", "conflict", "2800000"},   // amounts are compared as amounts, not as words
        {"bidDeadline", "2026-05-10T09:30:00", "both", ""},
        {"projectName", "城区道路养护项目", "rule", ""},    // the model said nothing of it
        {"openTime", "", "", ""},                            // "详见招标公告" points elsewhere: no value
    };
    for (const json* facts : {&stored["facts"], &parsed["facts"]["facts"]}) {
        auto got = by_key(*facts);
        for (const auto& w : wants) {
            SCOPED_TRACE(std::string(facts == &stored["facts"] ? "stored " : "answered ") + w.key);
            if (!*w.value) {
                EXPECT_EQ(got.count(w.key), 0u) << got[w.key].dump();
                continue;
            }
            ASSERT_EQ(got.count(w.key), 1u);
            EXPECT_EQ(got[w.key]["value"], w.value);
            EXPECT_EQ(got[w.key]["source"], w.source);
            EXPECT_EQ(got[w.key]["otherValue"], w.other);
        }
    }

    // The plan offers the code only the model read, with its source, beside the rules' values.
    auto plan = ok("tender_fact_apply_plan", {{"fileId", file_id}});
    std::map<std::string, json> entries;
    for (const auto& e : plan) entries[e["field"].get<std::string>()] = e;
    ASSERT_EQ(entries.count("code"), 1u) << plan.dump();
    EXPECT_EQ(entries["code"]["next"], "HX-2026-018");
    EXPECT_EQ(entries["code"]["source"], "llm");
    ASSERT_EQ(entries.count("budget"), 1u) << plan.dump();
    EXPECT_EQ(entries["budget"]["next"], "300");
    EXPECT_EQ(entries["budget"]["source"], "conflict");
    auto applied = ok("tender_apply_facts", {{"fileId", file_id}, {"fields", json::array({"code"})}});
    EXPECT_EQ(applied["code"], "HX-2026-018");
}

}  // namespace
