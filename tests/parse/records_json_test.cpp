// Citations of an answer, commitments and team slots: the strict readers, the
// cleaning of the save commands and what is stored.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "store/database/mod.hpp"
#include "store/records/ask.hpp"
#include "store/records/commit.hpp"
#include "store/records/facts.hpp"
#include "store/records/setting.hpp"
#include "store/records/team.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"

using nlohmann::json;
namespace store = telka_desktop_lib::store;
namespace ipcjson = telka_desktop_lib::ipc::json;

namespace records_json_test {

auto cites_of(std::string_view text) {
    ipcjson::Reader r(text);
    return store::ask::parse_cites(r);
}

auto commit_items_of(std::string_view text) {
    ipcjson::Reader r(text);
    return store::commit::parse_commit_items(r);
}

std::string rec_repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace records_json_test

using namespace records_json_test;

TEST(CiteReader, MembersDefaultsAndFailures) {
    auto ok = cites_of(R"([{"kind":"tender"},{"quote":"原文","kind":"company","other":[1,{"x":null}]},["k","q"],{}])");
    ASSERT_TRUE(ok.ok()) << ok.error();
    ASSERT_EQ(ok->size(), 4u);
    EXPECT_EQ((*ok)[0].kind, "tender");
    EXPECT_EQ((*ok)[0].quote, "");
    EXPECT_EQ((*ok)[1].quote, "原文");
    EXPECT_EQ((*ok)[2].kind, "k");
    EXPECT_EQ((*ok)[2].quote, "q");
    EXPECT_TRUE(cites_of("[]")->empty());

    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"([{"kind":null}])", "invalid type: null, expected a string at line 1 column 13"},
        {R"([{"quote":12}])", "invalid type: integer `12`, expected a string at line 1 column 12"},
        {"null", "invalid type: null, expected a sequence at line 1 column 4"},
        {R"([{"kind":"a","kind":"b"}])", "duplicate field `kind` at line 1 column 19"},
        {R"([["a","b","c"]])", "trailing characters at line 1 column 11"},
        {"[1]", "invalid type: integer `1`, expected struct Cite at line 1 column 2"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [text, msg] : bad) {
        auto r = cites_of(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), msg) << text;
    }
    // The reader stops just behind the list, so the caller reads on.
    ipcjson::Reader r(R"([{"kind":"a"}] ,"rest")");
    ASSERT_TRUE(store::ask::parse_cites(r).ok());
    EXPECT_EQ(r.peek(), ',');
}

TEST(CiteReader, StripAndSections) {
    EXPECT_EQ(store::ask::strip_whitespace(" 甲\t乙\u3000丙\n\u00a0"), "甲乙丙");
    std::string prompt;
    store::ask::append_section(prompt, "评分点", "  \u3000 ");
    EXPECT_EQ(prompt, "");
    store::ask::append_section(prompt, "评分点", "  一、技术方案\n");
    EXPECT_EQ(prompt, "【评分点】\n一、技术方案\n\n");
}

TEST(CommitReader, StoredAndArgumentForms) {
    auto only_key = commit_items_of(R"([{"key":"penalty"},["pmOnsite"]])");
    ASSERT_TRUE(only_key.ok()) << only_key.error();
    EXPECT_EQ((*only_key)[0].key, "penalty");
    EXPECT_EQ((*only_key)[0].value, "");
    EXPECT_EQ((*only_key)[1].key, "pmOnsite");

    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"([{"label":"x","hint":"y","value":"z"}])", "missing field `key` at line 1 column 37"},
        {"[{}]", "missing field `key` at line 1 column 3"},
        {"[[]]", "invalid length 0, expected struct CommitItem with 4 elements at line 1 column 3"},
        {R"([{"key":"k","value":48}])", "invalid type: integer `48`, expected a string at line 1 column 22"},
        {R"([["a","b","c","d","e"]])", "trailing characters at line 1 column 19"},
        {R"(["k"])", "invalid type: string \"k\", expected struct CommitItem at line 1 column 4"},
    };
    for (const auto& [text, msg] : bad) {
        auto r = commit_items_of(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error(), msg) << text;
    }
    auto long_array = store::commit::read_items_argument(R"([["a","b","c","d","e"]])");
    ASSERT_FALSE(long_array.ok());
    EXPECT_EQ(long_array.error(), "invalid length 5, expected fewer elements in array");
    auto empty_array = store::commit::read_items_argument("[[]]");
    EXPECT_EQ(empty_array.error(), "invalid length 0, expected struct CommitItem with 4 elements");
    // A stored text whose second item lacks its key reads as nothing stored.
    EXPECT_FALSE(store::commit::parse_stored(R"({"items":[{"key":"penalty","value":"a"},{"value":"b"}]})"));
    auto two = store::commit::parse_stored(R"([[{"key":"penalty","value":"a"}],"额外"])");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->extra, "额外");
}

namespace records_json_test {

class CommitCommands : public ::testing::Test {
protected:
    json ok(const std::string& name, const json& args) {
        auto o = env_.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    std::optional<std::string> setting(const std::string& key) {
        auto g = env_.db().conn();
        auto v = store::setting::get(g->get(), key);
        EXPECT_TRUE(v.ok());
        return v.ok() ? *v : std::nullopt;
    }
    vorla_test::CommandEnv env_;
};

}  // namespace records_json_test

using records_json_test::CommitCommands;

TEST_F(CommitCommands, SaveCleansAndReadsBack) {
    json empty = ok("bid_commit_get", {{"projectId", 4}});
    ASSERT_EQ(empty["items"].size(), 10u);
    EXPECT_EQ(empty["items"][0]["key"], "warrantyUrgent");
    EXPECT_EQ(empty["items"][7]["hint"], "如：不少于 26 天");
    EXPECT_EQ(empty["extra"], "");

    json items = json::array({{{"key", "pmOnsite"}, {"value", "  不少于 26 天\u3000"}, {"label", "改过的"}},
                              {{"key", "PMONSITE"}, {"value", "x"}},
                              {{"key", "complaint"}, {"value", "   "}},
                              {{"key", "warrantyUrgent"}, {"value", rec_repeat("时", 250)}},
                              {{"key", "penalty"}, {"value", "第一"}},
                              {{"key", "penalty"}, {"value", "第二"}}});
    json saved = ok("bid_commit_save", {{"projectId", 4}, {"commitments", {{"items", items}, {"extra", rec_repeat("额", 3000)}}}});
    EXPECT_EQ(saved["items"][7]["value"], "不少于 26 天");
    EXPECT_EQ(saved["items"][7]["label"], "项目经理每月在岗天数");
    EXPECT_EQ(saved["items"][0]["value"], rec_repeat("时", 200));
    EXPECT_EQ(saved["items"][9]["value"], "第一");
    EXPECT_EQ(saved["items"][2]["value"], "");
    EXPECT_EQ(saved["extra"], rec_repeat("额", 2000));
    auto stored = setting("bid.commit.4");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rfind(R"({"items":[{"key":"pmOnsite","label":"","hint":"","value":"不少于 26 天"},)", 0), 0u) << *stored;
    EXPECT_EQ(ok("bid_commit_get", {{"projectId", 4}}), saved);

    // The array form of the argument reads the same way.
    json as_array = ok("bid_commit_save", {{"projectId", 5}, {"commitments", json::array({json::array(), "只写额外"})}});
    EXPECT_EQ(as_array["extra"], "只写额外");

    auto refused = env_.call("bid_commit_save",
                             {{"projectId", 4}, {"commitments", {{"items", json::array({{{"key", "penalty"}, {"value", 48}}})}}}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body,
              "invalid args `commitments` for command `bid_commit_save`: invalid type: integer `48`, expected a string");
    EXPECT_EQ(ok("bid_commit_get", {{"projectId", 4}})["items"][9]["value"], "第一");
    auto no_items = env_.call("bid_commit_save", {{"projectId", 4}, {"commitments", {{"extra", "x"}}}});
    EXPECT_FALSE(no_items.ok);
    EXPECT_NE(no_items.body.find("missing field `items`"), std::string::npos) << no_items.body;
}

TEST_F(CommitCommands, PromptBlock) {
    ok("bid_commit_save", {{"projectId", 6},
                           {"commitments", {{"items", json::array({{{"key", "complaint"}, {"value", "2 小时内"}}})},
                                            {"extra", "第一条\n   \r\n第二条\r\n"}}}});
    auto g = env_.db().conn();
    EXPECT_EQ(store::commit::prompt_block(g->get(), 6),
              "【本单位商务承诺】（正文写到这些事项时直接写出承诺内容，不再写承诺档位占位符）\n"
              "- 周边投诉到场核实并答复时限：2 小时内\n- 第一条\n- 第二条");
    EXPECT_EQ(store::commit::prompt_block(g->get(), 7), "");
    ASSERT_TRUE(store::setting::set(g->get(), "bid.commit.8", "not json", false).ok());
    auto unreadable = store::commit::load(g->get(), 8);
    ASSERT_TRUE(unreadable.ok());
    EXPECT_EQ(unreadable->items.size(), 10u);
    EXPECT_EQ(store::commit::prompt_block(g->get(), 8), "");
}

TEST_F(CommitCommands, TeamSlots) {
    auto r = env_.call("bid_team_save",
                       {{"projectId", 3},
                        {"slots", json::array({{{"role", " 项目经理 "}, {"staffId", 5}},
                                               {{"role", "项目经理"}, {"staffId", 9}},
                                               {{"role", "  "}, {"staffId", 1}},
                                               {{"role", "技术负责人"}},
                                               {{"role", "安全员"}, {"staffId", nullptr}}})}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(r.body, "null");
    EXPECT_EQ(setting("bid.team.3"),
              std::make_optional(std::string(
                  R"([{"role":"项目经理","staffId":5},{"role":"技术负责人","staffId":null},{"role":"安全员","staffId":null}])")));
    auto bad = env_.call("bid_team_save", {{"projectId", 3}, {"slots", json::array({{{"staffId", 2}}})}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "invalid args `slots` for command `bid_team_save`: missing field `role`");
}

TEST_F(CommitCommands, FactsPromptBlockOnUnreadableFacts) {
    auto g = env_.db().conn();
    ASSERT_TRUE(store::setting::set(g->get(), "bid.facts.9", "{\"items\":[{\"value\":\"x\"}]}", false).ok());
    EXPECT_EQ(store::facts::prompt_block(g->get(), 9), "");
}

TEST_F(CommitCommands, TeamViewProposesThenShowsTheSavedTeam) {
    auto exec = [&](const std::string& sql) {
        auto g = env_.db().conn();
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
    };
    exec("INSERT INTO company_profile (id, name) VALUES (21, '甲公司')");
    exec("INSERT INTO tender_project (id, name, company_id) VALUES (31, 'p', 21)");
    exec("INSERT INTO staff (id, company_id, name, title, cert_info) VALUES "
         "(1, 21, '王五', '总工', ''), (2, 21, '赵六', '安全员', 'C证'), (3, 21, ' 张三 ', '高级工程师', '一级建造师')");
    exec("INSERT INTO tender_file (id, project_id, file_name, file_kind, sha256) VALUES (41, 31, 'z.pdf', 'tender', 'ht')");
    {
        auto g = env_.db().conn();
        store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        doc.pages = {{1, "项目经理须到岗；安全负责人一名；质检员若干", 0}};
        doc.page_count = 1;
        ASSERT_TRUE(store::tender::save_text_cache(g->get(), 41, "ht", doc).ok());
    }
    json proposal = ok("bid_team_get", {{"projectId", 31}});
    EXPECT_EQ(proposal["saved"], false);
    EXPECT_EQ(proposal["mentioned"], json::array({"项目负责人", "安全负责人"}));
    EXPECT_EQ(proposal["slots"], json::parse(R"([{"role":"项目负责人","staffId":null},{"role":"技术负责人","staffId":1},)"
                                             R"({"role":"安全负责人","staffId":2}])"));
    EXPECT_EQ(proposal["staff"][2], json::parse(R"({"id":3,"name":" 张三 ","title":"高级工程师","certInfo":"一级建造师"})"));
    {
        auto g = env_.db().conn();
        EXPECT_EQ(store::team::prompt_block(g->get(), 31), "");
    }

    ASSERT_TRUE(env_.call("bid_team_save", {{"projectId", 31},
                                            {"slots", json::array({{{"role", "项目负责人"}, {"staffId", 3}},
                                                                   {{"role", "资料员"}},
                                                                   {{"role", "安全负责人"}, {"staffId", 2}}})}})
                    .ok);
    json saved = ok("bid_team_get", {{"projectId", 31}});
    EXPECT_EQ(saved["saved"], true);
    EXPECT_EQ(saved["slots"][1], json::parse(R"({"role":"资料员","staffId":null})"));
    auto g = env_.db().conn();
    ASSERT_TRUE(store::setting::set(g->get(), "ai.sendStaffNames", "true", false).ok());
    std::string names_on = store::team::prompt_block(g->get(), 31);
    EXPECT_EQ(names_on,
              "【本项目拟派人员（投标人已指派，全书按此写：岗位与人一一对应，不得换人、不得另编人名）】\n"
              "- 项目负责人：张三（人员库岗位 高级工程师｜持证 一级建造师）\n"
              "- 资料员：未指派 —— 写到这个岗位时，姓名与证书一律写「（此处需补充企业实际资料）」\n"
              "- 安全负责人：赵六（人员库岗位 安全员｜持证 C证）\n"
              "证书栏里没写的等级、编号、有效期同样写占位，不许补全。")
        << names_on;
    ASSERT_TRUE(store::setting::set(g->get(), "ai.sendStaffNames", "false", false).ok());
    std::string names_off = store::team::prompt_block(g->get(), 31);
    EXPECT_NE(names_off.find("- 项目负责人：（姓名写「（此处需补充企业实际资料）」）（人员库岗位 高级工程师）\n"),
              std::string::npos)
        << names_off;
    // A certificate number names the person: it goes with the name.
    EXPECT_EQ(names_off.find("持证"), std::string::npos) << names_off;
    ASSERT_TRUE(store::setting::set(g->get(), "bid.team.31", "[]", false).ok());
    EXPECT_EQ(store::team::prompt_block(g->get(), 31), "");
}
