// bid_revise_plan end to end: refusals before any read, the messages sent, and
// the cleaned plan.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "store/writing/revise.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using nlohmann::json;
namespace store = telka_desktop_lib::store;

namespace revise_command_test {

// Drives bid_revise_plan through the real command layer against a local fake model server and a
// test database. SetUp points the model settings at that server and creates one project, and each
// test then queues its model replies before it calls the command. The plan helper fills in the
// arguments, and both results and refusals are read from the outcome's body. Afterwards the tests
// look at the requests the server received or at the call log in the database.
class ReviseCommand : public ::testing::Test {
protected:
    void SetUp() override {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "deepseek-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}};
        // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs against an
        // unconfigured model.
        ASSERT_TRUE(env_.call("byok_set_config", json{{"input", input}}).ok);
        auto g = env_.db().conn();
        store::tender::ProjectInput p;
        p.name = "某小学改造工程";
        project_ = *store::tender::create_project(g->get(), p, std::nullopt);
    }
    telka_desktop_lib::ipc::Outcome plan(const std::string& message, const json& sections, const json& history = json::array()) {
        return env_.call("bid_revise_plan",
                         json{{"projectId", project_}, {"message", message}, {"history", history}, {"sections", sections}});
    }
    // Numbering starts at 1 and all sections share one chapter, so the rendered list has a single
    // chapter heading at the top.
    static json sections(std::size_t n) {
        json out = json::array();
        for (std::size_t i = 1; i <= n; ++i)
            out.push_back({{"idx", i}, {"chapter", "第一章 总体"}, {"title", "1." + std::to_string(i)}, {"snippet", "开头文字"}});
        return out;
    }
    vorla_test::CommandEnv env_;
    test_support::FakeModelServer srv_;
    std::int64_t project_ = 0;
};

}  // namespace revise_command_test

using revise_command_test::ReviseCommand;

TEST_F(ReviseCommand, RefusalsComeBeforeAnyRead) {
    EXPECT_EQ(plan("   ", sections(1)).body, "请先说说要怎么改，比如「整体太空泛，多结合本项目写」「工期改成 150 天」");
    std::string long_msg;
    // 501 characters are 1503 bytes in UTF-8. The limit counts characters, since the next test
    // sends 500 of them, or 1500 bytes, and is accepted.
    for (int i = 0; i < 501; ++i) long_msg += "改";
    EXPECT_EQ(plan(long_msg, sections(1)).body, "这句话太长了（超过 500 字），分几次说就行");
    EXPECT_EQ(plan("改短", json::array()).body, "正文里还没有可改的段落，请先生成或写好正文");
    // This test never creates project 987654, yet the answer is about the number of sections. That
    // count is therefore checked before the project is looked up.
    auto many = env_.call("bid_revise_plan", json{{"projectId", 987654}, {"message", "改短"}, {"history", json::array()},
                                                  {"sections", sections(3001)}});
    EXPECT_EQ(many.body, "正文小节太多（超过 3000 节），请分章节改");
    // None of the refused calls may cost a model request.
    EXPECT_EQ(srv_.total(), 0u);
}

TEST_F(ReviseCommand, SendsTheConversationAndCleansThePlan) {
    // Section 3 is named in several spellings and must come out once; 3001 is one past the last
    // section sent and must vanish.
    srv_.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body(
        R"({"reply":"好的，改第 3 节。","goal":"工期改成 150 天","keywords":["120天"],"scope":[],
            "targets":[{"idx":"[3]","reason":"工期","how":"改成 150 天"},{"idx":" 3 ","how":"x"},{"idx":"+3"},{"idx":3},{"idx":3001}]})")));
    // Message and section list are both exactly at their limits, 500 characters and 3000 sections,
    // which must still pass.
    std::string message;
    for (int i = 0; i < 500; ++i) message += "改";
    json history = json::array({{{"role", "user"}, {"content", "先看看"}}, {{"role", "system"}, {"content", "x"}},
                                {{"role", "assistant"}, {"content", "好的"}}});
    auto r = plan(message, sections(3000), history);
    ASSERT_TRUE(r.ok) << r.body;
    json p = json::parse(r.body);
    EXPECT_EQ(p["reply"], "好的，改第 3 节。");
    ASSERT_EQ(p["targets"].size(), 1u);
    EXPECT_EQ(p["targets"][0]["idx"], 3);
    // Member order is checked on the raw body because nlohmann::json sorts object keys when it
    // parses.
    EXPECT_EQ(r.body.rfind(R"({"reply":)", 0), 0u);
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 1u);
    json body = reqs[0].json();
    // The four messages are the system prompt, the user turn, the assistant turn and the new
    // prompt. The system turn from the history is left out, so a caller cannot add instructions
    // that way.
    ASSERT_EQ(body["messages"].size(), 4u);
    EXPECT_EQ(body["messages"][0]["content"], store::revise::system_prompt());
    EXPECT_EQ(body["messages"][1]["role"], "user");
    EXPECT_EQ(body["messages"][2]["role"], "assistant");
    std::string user = body["messages"][3]["content"];
    // This project has no scoring text, so the section list follows the project name directly.
    EXPECT_EQ(user.rfind("【项目】某小学改造工程\n\n【正文小节清单】（[编号] 标题｜开头）\n【章】第一章 总体\n[1] 1.1", 0), 0u)
        << user.substr(0, 200);
    // The message closes the prompt uncut, even with 3000 sections in front of it.
    EXPECT_TRUE(user.ends_with("【用户这次说】" + message));
    EXPECT_EQ(body["temperature"], 0.2);
    EXPECT_EQ(body["response_format"]["type"], "json_object");
    EXPECT_EQ(body["max_tokens"], 4096);
}

TEST_F(ReviseCommand, ModelErrorsPassThrough) {
    srv_.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body("只有文字")));
    // The text from parse_plan reaches the caller unchanged, with no prefix added.
    EXPECT_EQ(plan("改短", sections(2)).body, "模型没有返回 JSON");
}

TEST_F(ReviseCommand, CliRunsRecordTheirScenes) {
    // Both replies wait on the same path, so they must be queued in the order of the calls: a
    // plain JSON body for the plan, then a stream for the fill questions.
    srv_.push("chat/completions",
              test_support::Reply::json(200, test_support::openai_chat_body(R"({"reply":"好","targets":[]})")));
    srv_.push("chat/completions", test_support::Reply::sse(test_support::openai_stream_chunks(
                                      {R"({"questions":[{"id":1,"question":"距离多少米","kind":"param","suggestion":"200"}]})"})));
    json args{{"projectId", project_}, {"message", "改短"}, {"history", json::array()}, {"sections", sections(2)}};
    auto r = env_.cli("bid_revise_plan", args.dump());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["reply"], "好");
    json items = json::array({{{"id", 1}, {"token", "【待补】"}, {"before", "项目部设在距现场约"}, {"after", "米处"}}});
    auto f = env_.cli("bid_fill_questions", json{{"projectId", project_}, {"items", items}}.dump());
    ASSERT_EQ(f.code, 0) << f.err;
    json qs = json::parse(f.out);
    ASSERT_EQ(qs.size(), 1u);
    EXPECT_EQ(qs[0]["suggestion"], "200");
    std::vector<std::pair<std::string, std::int64_t>> rows;
    auto g = env_.db().conn();
    // Sorting by id gives the rows in the order they were logged, which the final comparison
    // depends on.
    auto st = g->get().prepare("SELECT scene, project_id FROM llm_call_log ORDER BY id");
    ASSERT_TRUE(st.ok());
    while (true) {
        // The outer result reports a database error and the inner one says whether a row was
        // found, so both are tested before any column is read.
        auto row = st->step();
        ASSERT_TRUE(row.ok());
        if (!*row) break;
        // A null column turns into an empty scene or -1, so a missing value shows as a mismatch in
        // the comparison.
        rows.emplace_back(st->text_opt(0).value_or(""), st->i64_opt(1).value_or(-1));
    }
    // There must be exactly one row per call, each tied to the project: revise for the plan and
    // gen for the fill questions.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::int64_t>>{{"revise", project_}, {"gen", project_}}));
}
