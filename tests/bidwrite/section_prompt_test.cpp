// Section prompt assembly on a project laid out by the test: the user text
// against a golden file, the target length and the output limit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "commands/bid_write.hpp"
#include "store/reading/extract.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"

using namespace telka_desktop_lib;

namespace promptgolden {

// The path starts from a macro set by the build, so the test finds its data whatever the working
// directory is.
const std::string kGolden = std::string(VORLA_TESTS_DIR) + "/bidwrite/data/section_user_prompt.golden";

// Binary mode keeps line endings as stored, which a byte-for-byte comparison needs. A file that
// can't be opened yields an empty string, so the failure shows up in the caller's comparison.
std::string read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Fixture : ::testing::Test {
    vorla_test::CommandEnv env;

    // A failed ASSERT here returns from exec only. The caller carries on with its next statement,
    // so the first reported SQL error is the one to read.
    void exec(const std::string& sql) {
        auto g = env.db().conn();
        auto st = g.value()->exec(sql);
        ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
    }

    // Rows use fixed ids, so call this once per test. max_output becomes the model's output limit;
    // the default of 512 is below the 1024 floor that section_max_tokens keeps.
    void lay_out(const std::string& tender_text, int max_output = 512) {
        nlohmann::json input{{"provider", "custom"}, {"baseUrl", "http://127.0.0.1:9/v1"}, {"model", "fake-chat"},
                             {"embedModel", ""},     {"proxyMode", "off"},                 {"maxOutput", max_output}};
        ASSERT_TRUE(env.call("byok_set_config", nlohmann::json{{"input", input}}).ok);
        exec("INSERT INTO company_profile (id, name, credit_code, is_default) VALUES (1, '甲建设有限公司', "
             "'91110000000000001A', 1)");
        exec("INSERT INTO tender_project (id, code, name, category, deadline, budget, company_id) VALUES "
             "(1, 'ZB-2026-001', '某学校教学楼新建工程', '工程', '2026-12-31', 1234.5, 1)");
        exec("INSERT INTO staff (id, company_id, name, title, cert_info) VALUES (1, 1, '张三', '项目经理', '一级建造师')");
        exec("INSERT INTO cert (id, company_id, name, cert_no, expire_date) VALUES "
             "(1, 1, '建筑工程施工总承包二级', 'D123456789', '2028-06-30')");
        // Rows 10 and 11 are the scoring items that the tests assign to a section. Their prompt
        // text ends up in the golden file, so editing a row means renewing that file.
        exec("INSERT INTO parse_result (id, project_id, category, title, content, extra_json) VALUES "
             "(1, 1, 'basic', '工期', '365日历天', ''),"
             "(2, 1, 'basic', '质量标准', '合格', ''),"
             "(3, 1, 'invalid', '投标保证金', '未按要求提交投标保证金的，投标无效', ''),"
             "(10, 1, 'scoring', '施工进度计划', '进度计划合理、关键节点明确', '{\"score\":\"0-5分\"}'),"
             "(11, 1, 'scoring', '质量保证措施', '措施具体可行', '{\"score\":\"0-4分\"}')");
        // The staffId inside the JSON must match the staff row inserted above. The brief is looked
        // for word for word in the system message.
        exec("INSERT INTO setting (key, value, enc, updated_at) VALUES "
             "('bid.team.1', '[{\"role\":\"项目负责人\",\"staffId\":1}]', 0, ''),"
             "('bid.brief.1', '进度计划按 365 天编排', 0, '')");
        // The hash is repeated in the save_text_cache call below; change both together.
        exec("INSERT INTO tender_file (id, project_id, file_name, file_kind, sha256) VALUES (1, 1, 't.pdf', 'tender', 'h1')");
        auto g = env.db().conn();
        store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        doc.pages = {{1, tender_text, 0}};
        doc.page_count = 1;
        ASSERT_TRUE(store::tender::save_text_cache(g.value().get(), 1, "h1", doc).ok());
    }

    // Builds the request for one section of project 1. Without a target, the length follows from
    // the number of ids passed.
    Result<commands::SectionRequest> request(std::string_view doc_type, std::vector<std::int64_t> ids,
                                             std::optional<std::uint64_t> target = std::nullopt) {
        store::gen::GenSection s;
        s.idx = 0;
        s.title = "第一章 施工组织设计";
        s.anchor = "sec-00000001";
        s.scoring_ids = std::move(ids);
        s.rag_queries = {"施工组织设计 进度计划"};
        commands::GenHandle job;
        std::vector<std::string> warnings;
        llm::CallCtx ctx;
        return commands::build_section_request(ctx, env.db(), 1, doc_type, s, target, job, 1, warnings);
    }
};

const char* kTender =
    "某学校教学楼新建工程施工招标公告\n本工程计划工期365日历天。\n施工组织设计应包含施工进度计划与质量保证措施。\n"
    "投标人须派驻项目经理。\n本工程为新建框架结构，含基础工程与主体结构。";

}  // namespace promptgolden

using promptgolden::Fixture;

// The derived targets fit 400 plus 320 for each id, stopped at 2400: three ids give 400 + 960 =
// 1360, while seven would give 2640 and end at 2400. An explicit target is returned as it is.
TEST(SectionLimits, TargetAndOutputLimit) {
    EXPECT_EQ(commands::section_target_chars(std::nullopt, 0), 400u);
    EXPECT_EQ(commands::section_target_chars(std::nullopt, 7), 2400u);
    EXPECT_EQ(commands::section_target_chars(std::nullopt, 3), 1360u);
    EXPECT_EQ(commands::section_target_chars(5000, 7), 5000u);
    // The floor of 1024 wins even over a model limit of 512.
    EXPECT_EQ(commands::section_max_tokens(400, 512), 1024u);
    EXPECT_EQ(commands::section_max_tokens(5000, 16000), 8000u);
    EXPECT_EQ(commands::section_max_tokens(5000, std::nullopt), 4096u);
    // A model limit below 8000 is what counts; above it, 8000 does. Targets near the top of 32 and
    // 64 bits must end at that limit and not wrap round to a small number.
    EXPECT_EQ(commands::section_max_tokens(4294967295ull, 6000), 6000u);
    EXPECT_EQ(commands::section_max_tokens(4294967295ull, 16000), 8000u);
    EXPECT_EQ(commands::section_max_tokens(UINT64_MAX, 16000), 8000u);
    EXPECT_EQ(commands::section_max_tokens(100, 16000), 1024u);
}

TEST_F(Fixture, UserPromptMatchesTheGoldenFile) {
    lay_out(promptgolden::kTender);
    auto r = request("technical", {10});
    ASSERT_TRUE(r.ok()) << r.error();
    // Stops here on a wrong count, because the code below indexes both messages.
    ASSERT_EQ(r->messages.size(), 2u);
    const std::string& user = r->messages[1].content;
    // With the variable set, the new text is written first. The temporary stream closes at the end
    // of its statement, so the comparison below reads the finished file and matches its own
    // output.
    if (std::getenv("VORLA_UPDATE_GOLDEN")) {
        std::ofstream(promptgolden::kGolden, std::ios::binary) << user;
    }
    EXPECT_EQ(user, promptgolden::read_file(promptgolden::kGolden));
    EXPECT_EQ(r->max_tokens, 1024u);  // a 512-token model
    // One id gives 400 + 320.
    EXPECT_EQ(r->target_chars, 720u);
    EXPECT_TRUE(r->has_company_text);
    const std::string& system = r->messages[0].content;
    EXPECT_NE(system.find("正文长度控制在 720 字左右"), std::string::npos);
    // The brief is appended after the skill guidance, both after the rules.
    auto skill = system.find("【写作技能：");
    auto brief = system.find("【投标人写作要求】");
    // Both positions are asserted before they are compared: npos is the largest size_t, so a
    // missing brief would otherwise pass as coming after the skill.
    ASSERT_NE(skill, std::string::npos);
    ASSERT_NE(brief, std::string::npos);
    EXPECT_LT(skill, brief);
    EXPECT_NE(system.find("进度计划按 365 天编排"), std::string::npos);
}

TEST_F(Fixture, TargetFollowsTheAssignedIds) {
    // The higher output limit lets 5200 and 8000 show; a limit of 512 would turn both into 1024.
    lay_out(promptgolden::kTender, 16000);
    auto none = request("technical", {});
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none->target_chars, 400u);
    EXPECT_NE(none->messages[1].content.find("【本章关联的评分点】\n（无直接关联的评分点。"), std::string::npos);
    // Only 10 and 11 have rows. The target counts the ids assigned, not the rows found: two would
    // give 1040, seven reach 2400.
    auto seven = request("technical", {10, 11, 97, 98, 99, 100, 101});
    ASSERT_TRUE(seven.ok()) << seven.error();
    EXPECT_EQ(seven->target_chars, 2400u);
    EXPECT_EQ(seven->max_tokens, 5200u);
    auto huge = request("technical", {}, 4294967295ull);
    ASSERT_TRUE(huge.ok()) << huge.error();
    EXPECT_EQ(huge->max_tokens, 8000u);
}

TEST_F(Fixture, BlindBlockOnlyForTheTechnicalBidOfABlindTender) {
    lay_out(std::string(promptgolden::kTender) + "\n技术标采用暗标评审，技术标中不得出现投标人名称及任何可识别投标人身份的内容。");
    auto tech = request("technical", {10});
    ASSERT_TRUE(tech.ok()) << tech.error();
    // rfind with position 0 matches only at the very start, so the block has to open the user
    // message.
    EXPECT_EQ(tech->messages[1].content.rfind("【暗标要求（违反即无效投标）】\n", 0), 0u);
    auto biz = request("business", {10});
    ASSERT_TRUE(biz.ok()) << biz.error();
    // The phrase searched for differs from the added tender sentence, which says 暗标评审, so tender
    // text quoted in the prompt can't trip this check.
    EXPECT_EQ(biz->messages[1].content.find("暗标要求"), std::string::npos);
}
