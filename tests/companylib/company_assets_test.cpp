// The company data block: round-robin fill, ranking by query, the staff-name
// switch and the budget, over a real database through the real commands.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/records/company.hpp"
#include "store/records/company_assets.hpp"
#include "support/command_env.hpp"
#include "util/utf8.hpp"

namespace {

namespace company = telka_desktop_lib::store::company;
using nlohmann::json;

// Each test gets a fresh environment with exactly one company already in it, so the assertions can
// count records without clearing anything first.
struct AssetsFixture : ::testing::Test {
    vorla_test::CommandEnv env;
    int64_t company_id = 0;

    // Runs a command that answers with a bare integer id. A refused command is a non-fatal failure
    // and yields 0, so the test runs on and later calls carry id 0; read the first failure in the
    // output, not the last.
    int64_t call_id(const char* name, const json& args) {
        auto o = env.call(name, args);
        EXPECT_TRUE(o.ok) << name << ": " << o.body;
        return o.ok ? json::parse(o.body).get<int64_t>() : 0;
    }

    void SetUp() override {
        company_id = call_id("company_create", {{"input",
                                                 {{"name", "甲建设有限公司"},
                                                  {"creditCode", "91330000MA0000000X"},
                                                  {"legalPerson", ""},
                                                  {"regCapital", ""},
                                                  {"address", ""},
                                                  {"establishedAt", nullptr},
                                                  {"businessScope", ""},
                                                  {"licenseImage", ""}}}});
    }

    // The certificate number takes the first three bytes of the name, not three characters. That
    // is one Chinese character in UTF-8, so "安全生产许可证" gives "NO-安". Names passed here must have a
    // character boundary at byte three, or the number is cut inside a character.
    void add_cert(const std::string& name, const std::string& expire) {
        call_id("cert_create", {{"companyId", company_id},
                                {"input",
                                 {{"name", name},
                                  {"certNo", "NO-" + name.substr(0, 3)},
                                  {"issuer", "住建厅"},
                                  {"issueDate", nullptr},
                                  {"expireDate", expire},
                                  {"imagePath", ""}}}});
    }
    // The amount is passed as json so that a whole number (1200) and a fraction (356.8) reach the
    // command in their own number types.
    void add_perf(const std::string& name, json amount, const std::string& unit, const std::string& date) {
        call_id("perf_create", {{"companyId", company_id},
                                {"input",
                                 {{"name", name},
                                  {"amount", amount},
                                  {"amountUnit", unit},
                                  {"perfDate", date},
                                  {"category", "房建"},
                                  {"proofPath", ""},
                                  {"remark", ""}}}});
    }
    // Social security is fixed to "有" for everybody, which is what appears in a staff line as
    // "已提供本单位社保证明".
    void add_staff(const std::string& name, const std::string& title, const std::string& cert) {
        call_id("staff_create", {{"companyId", company_id},
                                 {"input",
                                  {{"name", name},
                                   {"title", title},
                                   {"idCard", ""},
                                   {"socialSecurity", "有"},
                                   {"certInfo", cert},
                                   {"contractInfo", ""}}}});
    }
    void add_finance(const std::string& year, const std::string& summary) {
        call_id("finance_create", {{"companyId", company_id},
                                   {"input",
                                    {{"year", year}, {"reportType", "audit"}, {"filePath", ""}, {"summaryJson", summary}}}});
    }

    // Passes no company id, so the block is built for the company made in SetUp. The connection
    // guard must stay alive until the text is built. EXPECT is used because ASSERT cannot return
    // from a function with a result.
    company::CompanyAssets assets(size_t budget, std::vector<std::string> queries) {
        auto g = env.db().conn();
        EXPECT_TRUE(g.ok());
        return company::company_assets_text(g.value().get(), std::nullopt, budget, queries);
    }

    // Two records for each of the four kinds. Tests rely on the insertion order and on these exact
    // texts, so a changed name or date here alters the expected lines and budgets.
    void fill_two_each() {
        add_cert("安全生产许可证", "2027-06-30");
        add_cert("建筑业企业资质证书", "2028-01-01");
        add_perf("第一中学教学楼", 1200, "wan", "2023-05-01");
        add_perf("人民医院门诊楼", 356.8, "YUAN", "2022-01-01");
        add_staff("张三", "项目经理", "一级建造师");
        add_staff("李四", "技术负责人", "");
        add_finance("2023", "");
        add_finance("2022", "");
    }
};

// Splits on newlines and keeps empty pieces: "a\nb" gives two lines, while "a\n" gives "a" and an
// empty one. A stray newline at the end of a block therefore raises the line count.
std::vector<std::string> block_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The comparison is <= so that a start equal to the size still adds the last, empty piece; the
    // step past the final line then ends the loop.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

// The fixture's own environment already holds a company, so a second one without any is opened
// here.
TEST_F(AssetsFixture, NoCompanyGivesEmptyBlock) {
    vorla_test::CommandEnv bare;
    auto g = bare.db().conn();
    ASSERT_TRUE(g.ok());
    auto a = company::company_assets_text(g.value().get(), std::nullopt, 2000, {});
    EXPECT_EQ(a.text, "");
    EXPECT_TRUE(a.cert_ids.empty() && a.performance_ids.empty() && a.staff_ids.empty() && a.finance_ids.empty());
}

TEST_F(AssetsFixture, EmptyQueryFillsRoundRobin) {
    fill_two_each();
    auto a = assets(5000, {});
    auto lines = block_lines(a.text);
    // Four headings plus eight records make 12 lines. This has to be an ASSERT, since the lines
    // are indexed directly below.
    ASSERT_EQ(lines.size(), 12u) << a.text;
    EXPECT_EQ(lines[0], "【企业资质证书】");
    EXPECT_EQ(lines[1], "- 安全生产许可证｜编号 NO-安｜发证 住建厅｜有效期至 2027-06-30");
    EXPECT_EQ(lines[3], "【企业业绩】");
    EXPECT_EQ(lines[4], "- 第一中学教学楼｜房建｜金额 1200 万元｜2023-05-01");
    // The unit was stored as "YUAN" in capitals and still prints as 元, so the unit is matched
    // without regard to case.
    EXPECT_EQ(lines[5], "- 人民医院门诊楼｜房建｜金额 356.8 元｜2022-01-01");
    EXPECT_EQ(lines[6], "【企业人员配置】（共 2 人）");
    EXPECT_EQ(lines[7], "- 项目经理 张三｜持证 一级建造师｜已提供本单位社保证明");
    EXPECT_EQ(lines[9], "【企业财务与纳税资料】");
    EXPECT_NE(a.text.back(), '\n');

    // A budget that holds exactly the first of each kind takes one of each.
    size_t one_each = 0;
    for (int i : {1, 4, 7, 10}) one_each += telka_desktop_lib::util::utf8_length(lines[i]) + 1 + 18;
    auto small = assets(one_each, {});
    EXPECT_EQ(small.cert_ids.size(), 1u);
    EXPECT_EQ(small.performance_ids.size(), 1u);
    EXPECT_EQ(small.staff_ids.size(), 1u);
    EXPECT_EQ(small.finance_ids.size(), 1u);
    // The limit covers the whole text, headings and newlines included, not just the record lines.
    EXPECT_LE(telka_desktop_lib::util::utf8_length(small.text), one_each);
}

TEST_F(AssetsFixture, QueryAboutPerformancePutsItFirst) {
    fill_two_each();
    // Room for about two lines: both go to the performance records.
    auto a = assets(95, {"请介绍类似项目业绩"});
    EXPECT_EQ(a.performance_ids.size(), 2u) << a.text;
    EXPECT_TRUE(a.cert_ids.empty()) << a.text;
    // rfind with position 0 tests for a prefix: the block has to open with this heading.
    EXPECT_EQ(a.text.rfind("【企业业绩】", 0), 0u);
}

// The first name alone is 92 characters (30 + 2 + 60) and cannot fit a budget of 60. The short
// record must still be taken, so an entry that is too long is passed over and does not end the
// fill.
TEST_F(AssetsFixture, LongEntrySkippedShorterTaken) {
    add_perf(std::string(30, 'x') + "项目" + std::string(60, 'y'), 5, "wan", "2024-01-01");
    add_perf("短业绩", 5, "wan", "2020-01-01");
    auto a = assets(60, {"业绩"});
    ASSERT_EQ(a.performance_ids.size(), 1u) << a.text;
    EXPECT_NE(a.text.find("短业绩"), std::string::npos);
}

TEST_F(AssetsFixture, StaffNamesFollowTheSwitch) {
    add_staff("张三", "项目经理", "一级建造师");
    add_staff("王五", "", "安全员证");
    add_staff("赵六", "", "");
    // Both spellings turn names off; the spaces around 0 check that the value is trimmed before it
    // is compared. The title and certificate stay in the line, only the name goes.
    for (const char* v : {"false", " 0 "}) {
        ASSERT_TRUE(env.call("setting_set", json{{"key", "ai.sendStaffNames"}, {"value", v}}).ok);
        auto a = assets(2000, {});
        EXPECT_EQ(a.text.find("张三"), std::string::npos) << v;
        EXPECT_NE(a.text.find("- 项目经理｜持证 一级建造师"), std::string::npos) << a.text;
    }
    ASSERT_TRUE(env.call("setting_set", json{{"key", "ai.sendStaffNames"}, {"value", "yes"}}).ok);
    auto a = assets(2000, {});
    EXPECT_NE(a.text.find("- 项目经理 张三"), std::string::npos) << a.text;
    // An empty title is replaced by the general word 从业人员.
    EXPECT_NE(a.text.find("- 从业人员 王五｜持证 安全员证"), std::string::npos) << a.text;
    // 赵六 has neither title nor certificate, so he gets no line and no entry in staff_ids. He still
    // counts in the heading, which is why it says three people while two ids come back.
    EXPECT_EQ(a.text.find("赵六"), std::string::npos);
    EXPECT_NE(a.text.find("（共 3 人）"), std::string::npos);
    EXPECT_EQ(a.staff_ids.size(), 2u);
}

TEST_F(AssetsFixture, FinanceSummaryCutAndZeroBudget) {
    add_finance("2023", std::string(300, 'a'));
    auto a = assets(2000, {});
    // The two searches together fix the cut at exactly 120 characters: a run of 120 is present and
    // a run of 121 is not.
    EXPECT_NE(a.text.find("｜指标 " + std::string(120, 'a')), std::string::npos);
    EXPECT_EQ(a.text.find(std::string(121, 'a')), std::string::npos);
    // When no record fits, the result is empty; a heading is not left standing alone.
    EXPECT_EQ(assets(0, {}).text, "");
    EXPECT_EQ(assets(10, {}).text, "");
}

// 356.8 and 0.1 must print without binary rounding digits, and 1e20 must be written out in full,
// where default stream output would use an exponent.
TEST(AmountText, ShortestWithoutExponent) {
    EXPECT_EQ(company::format_amount(1200), "1200");
    EXPECT_EQ(company::format_amount(356.8), "356.8");
    EXPECT_EQ(company::format_amount(1e20), "100000000000000000000");
    EXPECT_EQ(company::format_amount(0.1), "0.1");
}

}  // namespace

namespace {

// A setting that was never written lets names through, as the round-robin test shows. A setting
// that cannot be read must do the opposite and hold them back. Renaming the table makes the read
// fail while the staff records stay readable.
TEST_F(AssetsFixture, UnreadableSettingWithholdsNames) {
    add_staff("张三", "项目经理", "一级建造师");
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g.value().get().exec("ALTER TABLE setting RENAME TO setting_away").ok());
    }
    auto a = assets(2000, {});
    EXPECT_NE(a.text.find("- 项目经理｜持证"), std::string::npos) << a.text;
    EXPECT_EQ(a.text.find("张三"), std::string::npos);
    auto g = env.db().conn();
    ASSERT_TRUE(g.value().get().exec("ALTER TABLE setting_away RENAME TO setting").ok());
}

}  // namespace
