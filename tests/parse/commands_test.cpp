// The parse-result, project-facts and fact-apply commands as the front end
// calls them: through the dispatcher with JSON arguments on a real database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/records/facts.hpp"
#include "store/records/parse.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

using nlohmann::json;
namespace store = telka_desktop_lib::store;

namespace parse_cmd_test {

// Starts each test with one project and one main file marked docx. The project's values matter
// later: code OLD-1, an empty deadline and a budget of 350 are what the fact-apply tests compare
// against.
class ParseCommands : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = std::make_unique<vorla_test::CommandEnv>();
        auto r = env_->call("tender_create_project",
                            {{"input",
                              {{"code", "OLD-1"}, {"name", "旧名称"}, {"category", ""}, {"deadline", nullptr},
                               {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", 350}, {"remark", ""}}}});
        ASSERT_TRUE(r.ok) << r.body;
        // The command answers with the bare id of the new project, not with an object.
        project_ = std::stoll(r.body);
        // One hold covers the insert and last_insert_rowid(), so another write on the connection
        // cannot slip in between and change the id read.
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g->get()
                        .exec("INSERT INTO tender_file (project_id, file_name, file_role, text_kind) VALUES (" +
                              std::to_string(project_) + ", '招标.docx', 'main', 'docx')")
                        .ok());
        file_ = g->get().last_insert_rowid();
    }
    // Parses the answer of a command that must succeed. After a failure it returns null, since an
    // error body need not be JSON.
    json ok(const std::string& name, const json& args) {
        auto o = env_->call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    std::string fail(const std::string& name, const json& args) {
        auto o = env_->call(name, args);
        EXPECT_FALSE(o.ok) << name << " answered " << o.body;
        return o.body;
    }
    void exec(const std::string& sql) {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error();
    }
    std::unique_ptr<vorla_test::CommandEnv> env_;
    int64_t project_ = 0, file_ = 0;
};

}  // namespace parse_cmd_test

using parse_cmd_test::ParseCommands;

TEST_F(ParseCommands, ItemsThroughTheCommandTable) {
    // sourcePage 26 refers to a docx file, which has no fixed pages, so the label below reads 约第
    // 26 段 and the kind is segment.
    auto created = ok("tender_upsert_parse_item",
                      {{"input", {{"projectId", project_}, {"fileId", file_}, {"category", "scoring"}, {"title", "技术方案"},
                                  {"sourcePage", 26}, {"score", "8-12分"}}}});
    EXPECT_EQ(created["source"], "manual");
    EXPECT_EQ(created["confirmStatus"], "confirmed");
    EXPECT_EQ(created["anchorLabel"], "约第 26 段");
    EXPECT_EQ(created["anchorKind"], "segment");
    EXPECT_EQ(created["scoreNorm"]["display"], "8~12分");
    EXPECT_TRUE(created["supersededBy"].is_null());
    EXPECT_EQ(fail("tender_upsert_parse_item", {{"input", {{"projectId", project_}, {"category", "doc_req"}, {"title", "x"}}}}),
              "未知的类别「doc_req」");
    // A null title is refused while the arguments are read, hence the different kind of message
    // from the unknown category above.
    EXPECT_NE(fail("tender_upsert_parse_item", {{"input", {{"projectId", project_}, {"category", "basic"}, {"title", nullptr}}}})
                  .find("invalid args `input`"),
              std::string::npos);
    // rfind(text, 0) == 0 means "starts with". The wording after the prefix is left open.
    EXPECT_EQ(fail("tender_upsert_parse_item",
                   {{"input", {{"projectId", 987654}, {"category", "basic"}, {"title", "x"}}}})
                  .rfind("新增条目失败: ", 0),
              0u);

    auto list = ok("tender_list_parse_results", {{"projectId", project_}});
    // A single item proves that the three refused calls left nothing behind.
    ASSERT_EQ(list.size(), 1u);
    // Checked as raw text because json sorts its keys and would hide both the field order and the
    // form of numbers such as 8.0.
    auto raw = env_->call("tender_list_parse_results", {{"projectId", project_}}).body;
    EXPECT_NE(raw.find(R"("supersededBy":null,"supersededNote":"","anchorKind":"segment","scoreNorm":{"min":8.0,"max":12.0,"unit":"point","display":"8~12分","needsReview":false,"raw":"8-12分"},"anchorLabel":"约第 26 段"})"),
              std::string::npos)
        << raw;
    // An unknown project gives an empty list, not an error.
    EXPECT_TRUE(ok("tender_list_parse_results", {{"projectId", 4242}}).empty());

    int64_t id = created["id"];
    EXPECT_TRUE(ok("tender_delete_parse_item", {{"id", id}}).is_null());
    // The second delete must fail: the item is read before it is removed, and it is gone.
    EXPECT_EQ(fail("tender_delete_parse_item", {{"id", id}}).rfind("读取解析条目失败: ", 0), 0u);
    // Cancelling when no parse is running is not an error; the answer is simply false.
    EXPECT_EQ(ok("tender_parse_cancel", {{"fileId", file_}}), false);
}

TEST_F(ParseCommands, ProjectFactsAreStoredAndReadBack) {
    // With nothing saved yet, the full list of 13 entries comes back with labels, so a form can be
    // drawn from it.
    auto fresh = ok("bid_facts_get", {{"projectId", project_}});
    ASSERT_EQ(fresh["items"].size(), 13u);
    EXPECT_EQ(fresh["confirmed"], false);
    EXPECT_EQ(fresh["items"][0]["label"], "工程名称");

    std::string long_value(350 * 3, 'x');
    long_value.clear();
    // 350 characters of three bytes each. Saving must cut by characters: 300 remain, which is 900
    // bytes.
    for (int i = 0; i < 350; ++i) long_value += "长";
    // Each item tests one rule: blanks around a value are trimmed, the first of two entries with
    // the same key wins, a key outside the list is dropped, and a value of blanks alone counts as
    // not given.
    auto saved = ok("bid_facts_save",
                    {{"projectId", project_},
                     {"facts",
                      {{"items",
                        {{{"key", "name"}, {"value", "  某工程 "}, {"source", "用户填写"}, {"quote", "引文"}},
                         {{"key", "scale"}, {"value", long_value}},
                         {{"key", "scale"}, {"value", "第二条"}},
                         {{"key", "height"}, {"value", "不在目录"}},
                         {{"key", "kind"}, {"value", "\u3000 "}}}},
                       {"extra", "施工期间不停业"},
                       {"confirmed", false}}}});
    ASSERT_EQ(saved["items"].size(), 13u);
    // Saving counts as confirming, whatever the caller sends; the input said false.
    EXPECT_EQ(saved["confirmed"], true);
    EXPECT_EQ(saved["items"][0]["value"], "某工程");
    EXPECT_FALSE(saved["items"][0].contains("quote"));
    // 900 bytes also shows that the first scale entry was kept, as 第二条 would be 9.
    EXPECT_EQ(saved["items"][3]["value"].get<std::string>().size(), 300u * 3);
    EXPECT_EQ(saved["items"][2]["value"], "");
    auto g = env_->db().conn();
    ASSERT_TRUE(g.ok());
    auto stored = g->get().query_text("SELECT value FROM setting WHERE key='bid.facts." + std::to_string(project_) + "'");
    ASSERT_TRUE(stored.ok() && *stored);
    // Label and hint are stored empty. The prompt block below still prints 工程名称, so that label
    // comes from the fixed list and not from the saved row.
    EXPECT_EQ(stored->value().rfind(R"({"items":[{"key":"name","label":"","hint":"","value":"某工程","source":"用户填写"},)", 0), 0u)
        << **stored;
    EXPECT_NE(stored->value().find(R"("extra":"施工期间不停业","confirmed":true})"), std::string::npos);
    std::string block = store::facts::prompt_block(g->get(), project_);
    EXPECT_NE(block.find("- 工程名称：某工程\n"), std::string::npos) << block;
    EXPECT_NE(block.find("\n- 施工期间不停业"), std::string::npos);
    // Facts left blank are named in the prompt as not supplied, so that they are marked as open in
    // the text and not made up.
    EXPECT_NE(block.find("（以下概况投标人未提供，正文需要时写待补，不得自行假设：建设地点、工程类型、"), std::string::npos);
}

TEST_F(ParseCommands, FillingProjectFieldsFromKeyFacts) {
    EXPECT_TRUE(ok("tender_fact_apply_plan", {{"fileId", file_}}).empty());
    // Asking for fields when the plan is empty is an error, so the caller is not told that
    // something was filled in.
    EXPECT_EQ(fail("tender_apply_facts", {{"fileId", file_}, {"fields", {"name"}}}),
              "没有可回填的字段（可能值未变化，或未勾选任何字段）");
    EXPECT_EQ(fail("tender_fact_apply_plan", {{"fileId", 99999}}).rfind("文件不存在: ", 0), 0u);
    // Four facts, of which the blank projectName must give no entry. budgetYuan is in yuan while
    // the project keeps its budget in 万元.
    exec(R"(UPDATE tender_file SET facts_json='{"facts":[)"
         R"({"key":"bidDeadline","label":"投标截止时间","value":"2026-12-30T09:30:00","raw":"2026年12月30日9:30","anchor":2,"source":"rule","otherValue":""},)"
         R"({"key":"budgetYuan","label":"预算金额","value":"3512345","raw":"351.2345万元","anchor":2,"source":"both","otherValue":""},)"
         R"({"key":"projectCode","label":"项目编号","value":"SZ-1","raw":"项目编号：SZ-1","anchor":1,"source":"rule","otherValue":""},)"
         R"({"key":"projectName","label":"项目名称","value":"  ","raw":"","anchor":null,"source":"rule","otherValue":""}]}' WHERE id=)" +
         std::to_string(file_));
    auto plan = ok("tender_fact_apply_plan", {{"fileId", file_}});
    ASSERT_EQ(plan.size(), 3u);
    // Entries follow the order of the facts in the JSON, not the order of the project's fields.
    EXPECT_EQ(plan[0]["field"], "deadline");
    EXPECT_EQ(plan[0]["current"], "");
    EXPECT_EQ(plan[1]["field"], "budget");
    EXPECT_EQ(plan[1]["current"], "350");
    // 3512345 / 10000 = 351.2345, with no digits rounded away.
    EXPECT_EQ(plan[1]["next"], "351.2345");
    EXPECT_EQ(plan[2]["field"], "code");
    EXPECT_EQ(fail("tender_apply_facts", {{"fileId", file_}, {"fields", {"name"}}}),
              "没有可回填的字段（可能值未变化，或未勾选任何字段）");
    // name has no plan entry and is passed over silently, since the two other fields can be
    // applied. The budget is in the plan but was not asked for.
    auto p = ok("tender_apply_facts", {{"fileId", file_}, {"fields", {"name", "code", "deadline"}}});
    EXPECT_EQ(p["code"], "SZ-1");
    EXPECT_EQ(p["deadline"], "2026-12-30T09:30:00");
    {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto target = g->get().query_text("SELECT target FROM op_log WHERE action='tender.project.fact_apply'");
        ASSERT_TRUE(target.ok() && *target);
        // The log follows the plan's order, deadline before code, although the request named them
        // the other way round. An empty old value is written as （空）.
        EXPECT_EQ(**target, "从解析结果回填项目字段：投标截止时间：（空） → 2026-12-30T09:30:00；项目编号：OLD-1 → SZ-1");
        auto detail = g->get().query_text("SELECT detail_json FROM op_log WHERE action='tender.project.fact_apply'");
        // Counts the 2 fields written, not the 3 requested.
        EXPECT_EQ(**detail, "{\"fileId\":" + std::to_string(file_) + ",\"fields\":2}");
    }

    // A null list is treated like no facts and must not fail the command.
    exec("UPDATE tender_file SET facts_json='{\"facts\":null}' WHERE id=" + std::to_string(file_));
    EXPECT_TRUE(ok("tender_fact_apply_plan", {{"fileId", file_}}).empty());
}

TEST_F(ParseCommands, FactApplyPlanNeverProposesAFeeOrUnitPriceAsTheBudget) {
    struct Row {
        const char* raw;
        const char* value;
        const char* next;  // "" when no budget entry may be proposed
    };
    // The decision rests on the raw text. In the third and fourth rows 2000 is a readable number,
    // but its source speaks of a fee rule; 8.60元/条 is a price per item. For the first two, 1860000
    // / 10000 = 186.
    const Row rows[] = {
        {"1860000.00", "1860000", "186"},
        {"人民币186万元", "1860000", "186"},
        {"为计费基数，按差额定率累进法收取，不足2000元按2000元计取", "2000", ""},
        {"招标代理服务费不足2000元按2000元计取", "2000", ""},
        {"8.60元/条", "8.60", ""},
    };
    for (const auto& r : rows) {
        json facts{{"facts", json::array({{{"key", "budgetYuan"}, {"label", "预算金额"}, {"value", r.value}, {"raw", r.raw},
                                            {"anchor", 1}, {"source", "llm"}, {"otherValue", ""}}})}};
        {
            auto g = env_->db().conn();
            ASSERT_TRUE(g.ok());
            // Binding the JSON avoids quoting it by hand. The block ends the statement and the
            // hold on the connection before the command runs.
            auto st = g->get().prepare("UPDATE tender_file SET facts_json=? WHERE id=?");
            ASSERT_TRUE(st.ok());
            st->bind(1, facts.dump()).bind(2, file_);
            ASSERT_TRUE(st->step().ok());
        }
        auto plan = ok("tender_fact_apply_plan", {{"fileId", file_}});
        // Compares the first character, so "" is the sign for no entry.
        if (*r.next == 0) {
            EXPECT_TRUE(plan.empty()) << r.raw << " -> " << plan.dump();
        } else {
            ASSERT_EQ(plan.size(), 1u) << r.raw;
            EXPECT_EQ(plan[0]["next"], r.next) << r.raw;
        }
    }
}

TEST_F(ParseCommands, TechnicalRequirementsFromTheTenderText) {
    // Without any tender text the pageLimit key is absent, not null or 0. The exact body is
    // compared to show that.
    EXPECT_EQ(env_->call("bid_tech_req", {{"projectId", project_}}).body, R"({"limitQuote":"","gdStandard":false})");
    // The file has to be of kind tender, and its hash must be the one the text cache is saved
    // under below.
    exec("UPDATE tender_file SET file_kind='tender', sha256='abc' WHERE id=" + std::to_string(file_));
    store::extract::ExtractedDoc doc;
    doc.kind = "docx";
    doc.pages = {{1, "第一章 总则\n技术标正文不超过80页。", 0}};
    doc.page_count = 1;
    {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto st = store::tender::save_text_cache(g->get(), file_, "abc", doc);
        ASSERT_TRUE(st.ok()) << st.error();
    }
    auto r = ok("bid_tech_req", {{"projectId", project_}});
    EXPECT_EQ(r["pageLimit"], 80);
    // The quote has lost its blanks, line break and closing 。, so the heading on the line above
    // runs into the sentence.
    EXPECT_EQ(r["limitQuote"], "第一章总则技术标正文不超过80页");
    EXPECT_EQ(r["gdStandard"], false);
}

TEST_F(ParseCommands, BudgetRowReadsOnlyTheFirstBudgetFact) {
    // Overwrites facts_json on each call, so the cases do not build on one another. The raw texts
    // r1 and r2 show which of the two facts an entry came from.
    auto facts = [&](const std::string& first, const std::string& second) {
        exec(R"(UPDATE tender_file SET facts_json='{"facts":[)"
             R"({"key":"budgetYuan","label":"预算金额","value":")" + first + R"(","raw":"r1","anchor":null,"source":"rule","otherValue":""},)"
             R"({"key":"budgetYuan","label":"预算金额","value":")" + second + R"(","raw":"r2","anchor":null,"source":"llm","otherValue":""}]}' WHERE id=)" +
             std::to_string(file_));
        return ok("tender_fact_apply_plan", {{"fileId", file_}});
    };
    // An unreadable first fact gives no row; a later readable one is not consulted.
    EXPECT_TRUE(facts("3,500,000", "4000000").empty());
    // The value must be a plain number; Chinese units and words are not interpreted, even where
    // the amount is clear to a reader.
    EXPECT_TRUE(facts("约350万元", "4000000").empty());
    // One leading plus sign is accepted: 4000000 / 10000 = 400. Two signs, as tried below, make
    // the value unreadable.
    auto signed_plan = facts("+4000000", "x");
    ASSERT_EQ(signed_plan.size(), 1u);
    EXPECT_EQ(signed_plan[0]["next"], "400");
    EXPECT_EQ(signed_plan[0]["raw"], "r1");
    EXPECT_TRUE(facts("+-4000000", "x").empty());
    EXPECT_TRUE(facts("3500000", "x").empty());  // equals the project's 350 万元
    // Exponent notation is read as a number too: 4500000 / 10000 = 450.
    EXPECT_EQ(facts("4.5e6", "x").at(0)["next"], "450");
}
