// The guide's progress: the whole answer compared as JSON text, on a real store
// seeded through commands and SQL, and once through vorla-cli.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "store/onboarding/onboarding.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/shell.hpp"

namespace onboarding_test {

using nlohmann::json;
using ojson = nlohmann::ordered_json;
namespace ob = telka_desktop_lib::store::onboarding;

// The answer for a project with nothing in it, every field written out; tests
// change the fields they expect to differ.
ojson blank_answer(const json& project_id) {
    // ordered_json keeps fields in the order written here, so a comparison of dump() strings
    // checks names, values and field order at once. Moving an entry in this list breaks such
    // comparisons even when the values still agree.
    return ojson{{"projectId", project_id},  {"stepModel", false},       {"stepCompany", false},
                 {"companyExists", false},   {"certCount", 0},           {"stepProject", false},
                 {"projectCount", 0},        {"stepFile", false},        {"tenderFileCount", 0},
                 {"stepParse", false},       {"scoringTotal", 0},        {"scoringConfirmed", 0},
                 {"stepDraft", false},       {"draftChars", 0},          {"stepHealth", false},
                 {"healthEvaluated", false}, {"starNegatives", 0},       {"uncovered", 0},
                 {"suspect", 0},             {"dupPairs", 0},            {"stepExport", false},
                 {"everExported", false}};
}

// `n` characters of plain prose with no amount, qualification or number in it.
std::string prose(std::size_t n) {
    // 26 characters, taken round and round: prose(27) ends with 我 again.
    static const std::u32string base = U"我们将按照既定计划组织人员进场并逐项落实施工准备工作";
    std::u32string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(base[i % base.size()]);
    std::string utf8;
    for (char32_t ch : out) {
        // ASCII goes out as a single byte. The characters of base take the three-byte form below.
        if (ch < 0x80) utf8.push_back(static_cast<char>(ch));
        else {
            // Top 4 bits, then 6 and 6. For 我 (U+6211) this gives E6 88 91.
            utf8.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return utf8;
}

// GoogleTest builds a new fixture object for each test, so each gets its own CommandEnv. The tests
// lean on that, because projectCount, certCount and everExported describe the store as a whole and
// a leftover row would shift them.
class Onboarding : public ::testing::Test {
protected:
    void SetUp() override { env_ = std::make_unique<vorla_test::CommandEnv>(); }

    int64_t new_project(const std::string& name) {
        return vorla_test::create_project(*env_, name, "P-" + name);
    }
    int64_t new_company(const std::string& name, const std::string& code) {
        return vorla_test::create_company(*env_, name, code);
    }
    void exec(const std::string& sql) {
        // The guard ends with this method, so the connection is given back before a test goes on
        // to call a command. The ASSERTs return from exec() alone; the calling test carries on
        // after a failure.
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g->get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error() << " in " << sql;
    }
    // The first `confirmed` rows get that status and the rest stay 'ai': scoring(p, 10, 8)
    // confirms items 0 to 7 and leaves 8 and 9 open.
    void scoring(int64_t project, int total, int confirmed) {
        for (int i = 0; i < total; ++i)
            exec("INSERT INTO parse_result (project_id, category, title, confirm_status) VALUES (" +
                 std::to_string(project) + ", 'scoring', '评分项" + std::to_string(i) + "', '" +
                 (i < confirmed ? "confirmed" : "ai") + "')");
    }
    void document(int64_t project, const std::string& doc_type, const std::string& html) {
        std::string q;
        // Doubles single quotes so the HTML can stand in an SQL literal. Going byte by byte is
        // fine for UTF-8, as no byte of a multi-byte character equals an ASCII quote.
        for (char ch : html) q += ch == '\'' ? std::string("''") : std::string(1, ch);
        exec("INSERT INTO bid_document (project_id, doc_type, content) VALUES (" + std::to_string(project) + ", '" +
             doc_type + "', '" + q + "')");
    }
    // On a failed call the test is marked failed and a null value comes back, so later comparisons
    // report a mismatch instead of throwing on an error text that is not JSON.
    ojson progress(const json& args) {
        auto r = env_->call("onboarding_progress", args);
        EXPECT_TRUE(r.ok) << r.body;
        return r.ok ? ojson::parse(r.body) : ojson();
    }
    std::string refusal(const json& args) {
        auto r = env_->call("onboarding_progress", args);
        EXPECT_FALSE(r.ok) << r.body;
        return r.body;
    }
    // Changes the database file from a separate process, outside the program's own connection.
    // Returns the exit code and the output; 2>&1 puts the tool's error message into that output,
    // so a failed ASSERT on the code can print it.
    std::pair<int, std::string> sqlite3(const std::string& sql) {
        return vorla_test::run_capture("sqlite3 " + vorla_test::shell_quote(env_->db_path().string()) + " " +
                                       vorla_test::shell_quote(sql) + " 2>&1");
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
};

TEST_F(Onboarding, WithoutProjectOnlyGlobalFieldsAreFilled) {
    EXPECT_EQ(progress(json::object()).dump(), blank_answer(nullptr).dump());

    const int64_t cid = new_company("甲公司", "91X");
    exec("INSERT INTO cert (company_id, name) VALUES (" + std::to_string(cid) + ", '安全生产许可证')");
    // This project has 800 characters of text and a Word export, yet the request below names no
    // project. draftChars, stepDraft and stepExport therefore stay blank, while everExported turns
    // true because it looks at the whole log.
    const int64_t p = new_project("甲");
    document(p, "business", "<p>" + prose(800) + "</p>");
    exec("INSERT INTO op_log (action, project_id) VALUES ('word.export', " + std::to_string(p) + ")");

    auto want = blank_answer(nullptr);
    want["stepCompany"] = true;
    want["companyExists"] = true;
    want["certCount"] = 1;
    want["stepProject"] = true;
    want["projectCount"] = 1;
    want["everExported"] = true;
    // An explicit null means the same as the missing key in the first call.
    EXPECT_EQ(progress(json{{"projectId", nullptr}}).dump(), want.dump());
}

TEST_F(Onboarding, ParseStepNeedsFourFifthsConfirmed) {
    struct Case {
        int total, confirmed;
        // The bound is inclusive: 4 of 5 and 8 of 10 are exactly 0.8 and pass, 7 of 10 is 0.7 and
        // fails. 0 of 0 must fail too, although 0 >= 0.8 * 0 would hold, so an empty list needs
        // its own condition.
        bool step;
    } cases[] = {{10, 8, true}, {10, 7, false}, {0, 0, false}, {1, 1, true}, {5, 4, true}, {5, 3, false}};
    for (const auto& c : cases) {
        const int64_t p = new_project("评分" + std::to_string(c.total) + "-" + std::to_string(c.confirmed));
        scoring(p, c.total, c.confirmed);
        // A confirmed row of another category must not enter either count. If it did, the 10/8
        // case would report 11 and 9.
        exec("INSERT INTO parse_result (project_id, category, confirm_status) VALUES (" + std::to_string(p) +
             ", 'qualification', 'confirmed')");
        auto got = progress(json{{"projectId", p}});
        EXPECT_EQ(got["stepParse"], c.step) << c.total << "/" << c.confirmed;
        EXPECT_EQ(got["scoringTotal"], c.total);
        EXPECT_EQ(got["scoringConfirmed"], c.confirmed);
    }
}

TEST_F(Onboarding, DraftOfFiveHundredCharactersRunsNoHealthCheck) {
    const int64_t p500 = new_project("五百");
    // Tags and blank ends are not text.
    document(p500, "business", "<p>  \n" + prose(300) + "</p><p><b>" + prose(200) + "</b>\n </p>");
    // The documents are not added up: 500 characters in one and 120 in the other must give 500,
    // not 620.
    document(p500, "technical", "<p>" + prose(120) + "</p>");
    // This row would show up as starNegatives 1 if the health check ran. The expected answer keeps
    // 0 and healthEvaluated false, which proves the check was skipped.
    exec("INSERT INTO deviation (project_id, is_star, result) VALUES (" + std::to_string(p500) + ", 1, 'negative')");
    auto want = blank_answer(p500);
    want["stepProject"] = true;
    want["projectCount"] = 1;
    // stepDraft stays false at exactly 500. The second project, with 501, is the first length that
    // passes and that starts the health check.
    want["draftChars"] = 500;
    EXPECT_EQ(progress(json{{"projectId", p500}}).dump(), want.dump());

    const int64_t p501 = new_project("五百零一");
    document(p501, "business", "<p>" + prose(501) + "</p>");
    auto got = progress(json{{"projectId", p501}});
    EXPECT_EQ(got["draftChars"], 501);
    EXPECT_EQ(got["stepDraft"], true);
    EXPECT_EQ(got["healthEvaluated"], true);
    EXPECT_EQ(got["stepHealth"], true) << got.dump();
}

TEST_F(Onboarding, HealthFailsOnStarNegativeAndOnAnUnreadableDeviationTable) {
    const int64_t p = new_project("健康");
    document(p, "business", "<p>" + prose(600) + "</p>");
    // Baseline: 600 characters and no deviation rows pass, so the failures further down come from
    // the changes made in between.
    auto clean = progress(json{{"projectId", p}});
    ASSERT_EQ(clean["stepHealth"], true) << clean.dump();

    // A negative answer on a plain item does not count; on a ★ item it does.
    exec("INSERT INTO deviation (project_id, is_star, result) VALUES (" + std::to_string(p) + ", 0, 'negative')");
    // A ★ item answered positively is harmless as well; it takes both the star and the negative
    // result to count.
    exec("INSERT INTO deviation (project_id, is_star, result) VALUES (" + std::to_string(p) + ", 1, 'positive')");
    EXPECT_EQ(progress(json{{"projectId", p}})["stepHealth"], true);
    exec("INSERT INTO deviation (project_id, is_star, result) VALUES (" + std::to_string(p) + ", 1, 'negative')");
    auto want = blank_answer(p);
    want["stepProject"] = true;
    want["projectCount"] = 1;
    want["stepDraft"] = true;
    want["draftChars"] = 600;
    want["healthEvaluated"] = true;
    want["starNegatives"] = 1;
    EXPECT_EQ(progress(json{{"projectId", p}}).dump(), want.dump());

    // A check that cannot run never reads as passed.
    auto [code, out] = sqlite3("ALTER TABLE deviation RENAME TO deviation_gone;");
    // Without this stop, a rename that failed would leave the table readable and the checks below
    // would test the wrong state.
    ASSERT_EQ(code, 0) << out;
    auto broken = progress(json{{"projectId", p}});
    // The count falls back to 0 here, which by itself looks like a pass. stepHealth must therefore
    // take the failed read into account and not just the number.
    EXPECT_EQ(broken["starNegatives"], 0);
    EXPECT_EQ(broken["healthEvaluated"], true);
    EXPECT_EQ(broken["stepHealth"], false);
}

TEST_F(Onboarding, HealthCountsUncoveredScoringItems) {
    const int64_t p = new_project("覆盖");
    // Two confirmed items whose titles 评分项0 and 评分项1 do not occur in the prose, so both count as
    // uncovered. Confirming them also affects the parse fields, hence the comparison of single
    // fields here instead of the whole answer.
    scoring(p, 2, 2);
    document(p, "business", "<p>" + prose(700) + "</p>");
    auto got = progress(json{{"projectId", p}});
    EXPECT_EQ(got["healthEvaluated"], true);
    EXPECT_EQ(got["uncovered"], 2) << got.dump();
    EXPECT_EQ(got["stepHealth"], false);
}

TEST_F(Onboarding, OnlyWordAndPdfExportsCount) {
    const int64_t a = new_project("导出甲");
    const int64_t b = new_project("导出乙");
    // An export under another action name moves neither the project's step nor the global flag.
    exec("INSERT INTO op_log (action, project_id) VALUES ('ofd.export', " + std::to_string(a) + ")");
    auto got = progress(json{{"projectId", a}});
    EXPECT_EQ(got["stepExport"], false);
    EXPECT_EQ(got["everExported"], false);
    // The PDF export belongs to project b. Asked about a, the global everExported becomes true
    // while a's own stepExport stays false.
    exec("INSERT INTO op_log (action, project_id) VALUES ('pdf.export', " + std::to_string(b) + ")");
    got = progress(json{{"projectId", a}});
    EXPECT_EQ(got["stepExport"], false);
    EXPECT_EQ(got["everExported"], true);
    EXPECT_EQ(progress(json{{"projectId", b}})["stepExport"], true);
}

TEST_F(Onboarding, MissingProjectOrDeletedBidderFails) {
    EXPECT_EQ(refusal(json{{"projectId", 999}}), "项目不存在或已删除");
    const std::string company = std::to_string(new_company("乙公司", "91Y"));
    const int64_t p = new_project("删企业");
    exec("UPDATE tender_project SET company_id=" + company + " WHERE id=" + std::to_string(p));
    auto bound = progress(json{{"projectId", p}});
    EXPECT_EQ(bound["companyExists"], true);
    // A bound company is not enough for the step: this one has no certificate, whereas the company
    // with one certificate in the first test passes.
    EXPECT_EQ(bound["stepCompany"], false);
    // Leaves tender_project.company_id pointing at a row that is gone, which is the state the next
    // call has to refuse.
    auto [code, out] = sqlite3("DELETE FROM company_profile WHERE id=" + company + ";");
    ASSERT_EQ(code, 0) << out;
    EXPECT_EQ(refusal(json{{"projectId", p}}), "这个项目的投标企业已被删除，请在项目信息里重新选择投标人");
    // A numeric string is not converted to an id. The whole message is compared, so its wording is
    // part of the contract.
    EXPECT_EQ(refusal(json{{"projectId", "1"}}),
              "invalid args `projectId` for command `onboarding_progress`: invalid type: string \"1\", expected i64");
}

TEST_F(Onboarding, CliAnswersTheSameJson) {
    auto r = env_->cli("onboarding_progress", "{}");
    ASSERT_EQ(r.code, 0) << r.err;
    // Parsing and dumping again evens out whitespace from the command line, while ordered_json
    // still exposes a different field order.
    EXPECT_EQ(ojson::parse(r.out).dump(), blank_answer(nullptr).dump());
}

TEST(OnboardingText, DraftCharsCountCodePointsOfPlainText) {
    // Entities are decoded before counting (a&amp;b is a&b, 3). 𠀀 lies outside the BMP and takes
    // four UTF-8 bytes, but counts once, so 标题正文𠀀 is 5. Blank ends are dropped, and the break
    // between two paragraphs adds nothing.
    struct Case {
        const char* html;
        int64_t want;
    } cases[] = {
        {"", 0},
        {"<p> </p>", 0},
        {"<p>\n  一二三 </p>\n", 3},
        {"<p>a&amp;b</p>", 3},
        {"<h1>标题</h1><p>正文𠀀</p>", 5},
        {"<p>一</p><p>二</p>", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(ob::draft_chars(c.html), c.want) << c.html;
}

}  // namespace onboarding_test
