// Scoring-point coverage: chapter location, the 120-character threshold, the
// body's n-gram lookup, the user's marks, the rate and the item order.
#include "cov_fixture.hpp"

#include "store/coverage/coverage.hpp"

namespace cov_test {
namespace {

namespace cv = telka_desktop_lib::store::coverage;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(CoverageCompute, ThresholdOfAChapter) {
    std::vector<cv::ScoringInput> items = {{1, "施工组织设计", "", "10", 3}};
    std::vector<std::string> outline = {"一、施工组织设计", "二、质量保证"};
    for (int n : {119, 120}) {
        std::string body = "一、施工组织设计\n" + repeat("甲", n) + "\n二、质量保证\n乙乙";
        auto rep = cv::coverage_of(items, outline, body, {});
        ASSERT_EQ(rep.items.size(), 1u);
        const auto& it = rep.items[0];
        EXPECT_EQ(it.state, n == 120 ? "answered" : "planned") << n;
        EXPECT_EQ(it.hit_where, n == 120 ? "section" : "outline");
        EXPECT_EQ(it.hit_section, "一、施工组织设计");
        EXPECT_EQ(it.section_chars, n);
        EXPECT_EQ(rep.body_chars, n + 16);  // the two headings hold 8 and 6 visible characters, then 乙乙
    }
}

TEST(CoverageCompute, OutlineOnlyAndBodyEvidence) {
    std::vector<cv::ScoringInput> items = {{1, "售后服务方案", "", "-", std::nullopt}};
    // Chapter named only in the outline; the body speaks of 运维服务 (folded to 售后服务).
    std::string body = "运维服务方案如下。" + repeat("丙", 120);
    auto rep = cv::coverage_of(items, {"第五章 售后服务方案"}, body, {});
    EXPECT_EQ(rep.items[0].state, "answered");
    EXPECT_EQ(rep.items[0].hit_where, "content");
    EXPECT_EQ(rep.items[0].hit_section, "第五章 售后服务方案");
    EXPECT_EQ(rep.items[0].section_chars, rep.body_chars);
    auto thin = cv::coverage_of(items, {"第五章 售后服务方案"}, "短文", {});
    EXPECT_EQ(thin.items[0].state, "planned");
    EXPECT_EQ(thin.items[0].section_chars, 0);
    auto none = cv::coverage_of(items, {}, "", {});
    EXPECT_FALSE(none.has_bid);
    EXPECT_EQ(none.items[0].state, "unanswered");
    EXPECT_EQ(none.items[0].hit_where, "none");
    EXPECT_FALSE(none.items[0].hit_section.has_value());
    // A one-character title never matches.
    auto tiny = cv::coverage_of({{2, "甲", "", "-", std::nullopt}}, {}, repeat("甲", 200), {});
    EXPECT_EQ(tiny.items[0].state, "unanswered");
}

TEST(CoverageCompute, SameStartSectionsAndLookupAgreesWithSearch) {
    auto secs = cv::locate_sections({"质量", "质量保证", "缺席"}, "质量保证措施" + repeat("丁", 5));
    ASSERT_EQ(secs.size(), 3u);
    EXPECT_TRUE(secs[0].found);
    EXPECT_EQ(secs[0].chars, 0);
    EXPECT_TRUE(secs[1].found);
    EXPECT_EQ(secs[1].chars, 7);  // 措施 and five 丁
    EXPECT_FALSE(secs[2].found);
    // Trigrams split across a removed mark still count, as with a substring search.
    auto rep = cv::coverage_of({{1, "安全文明", "", "-", std::nullopt}}, {}, "安全、文明" + repeat("戊", 130), {});
    EXPECT_EQ(rep.items[0].state, "answered");
}

TEST(CoverageCompute, MarksRateAndOrder) {
    std::string body = "技术方案" + repeat("己", 130);
    std::vector<cv::ScoringInput> items = {{5, "技术方案", "", "-", std::nullopt},
                                           {6, "业绩证明材料", "", "-", std::nullopt},
                                           {7, "信誉评价", "", "-", std::nullopt}};
    auto base = cv::coverage_of(items, {}, body, {{6, "answered"}});
    EXPECT_EQ(base.answered, 2);
    EXPECT_EQ(base.rate, 66);
    ASSERT_EQ(base.items.size(), 3u);
    EXPECT_EQ(base.items[0].scoring_id, 7);  // unanswered first, then answered in id order
    EXPECT_EQ(base.items[1].scoring_id, 5);
    EXPECT_EQ(base.items[2].scoring_id, 6);
    EXPECT_EQ(base.items[2].hit_where, "manual");
    auto na = cv::coverage_of(items, {}, body, {{7, "na"}, {6, "odd"}});
    EXPECT_EQ(na.not_applicable, 1);
    EXPECT_EQ(na.rate, 50);
    EXPECT_EQ(na.items.back().state, "na");
    EXPECT_EQ(na.items[0].manual_mark, "odd");
    auto all_na = cv::coverage_of({{1, "甲乙", "", "-", std::nullopt}}, {}, "", {{1, "na"}});
    EXPECT_EQ(all_na.rate, 0);
}

class CoverageCommands : public CovEnv {};

TEST_F(CoverageCommands, ReportAndMarks) {
    int64_t scoring = insert("INSERT INTO parse_result (project_id, category, title, content, extra_json, source_page) "
                             "VALUES (" + std::to_string(project_) + ", 'scoring', '施工组织设计', '', '{\"score\":8}', 4)");
    int64_t other = insert("INSERT INTO parse_result (project_id, category, title) VALUES (" + std::to_string(project_) +
                           ", 'qualification', '营业执照')");
    exec("INSERT INTO bid_document (project_id, doc_type, outline_json, content) VALUES (" + std::to_string(project_) +
         ", 'technical', '[{\"title\":\"一、施工组织设计\",\"children\":[]}]', '<h1>一、施工组织设计</h1><p>" +
         repeat("甲", 119) + "</p>')");
    auto rep = ok("bid_coverage", {{"projectId", project_}});
    std::vector<std::string> keys;
    for (auto it = rep.begin(); it != rep.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"total", "answered", "planned", "unanswered", "notApplicable", "rate",
                                              "hasBid", "bodyChars", "answeredMinChars", "items"}));
    EXPECT_EQ(rep["planned"], 1);
    EXPECT_EQ(rep["items"][0]["score"], "8");
    EXPECT_EQ(rep["items"][0]["sourcePage"], 4);
    EXPECT_EQ(rep["items"][0]["sectionChars"], 119);

    EXPECT_EQ(fail("bid_coverage_mark", {{"projectId", project_}, {"scoringId", scoring}, {"mark", "Answered"}}),
              "不支持的标记: Answered");
    EXPECT_EQ(fail("bid_coverage_mark", {{"projectId", project_}, {"scoringId", other}, {"mark", "na"}}),
              "该评分点不存在或不属于当前项目");
    ok("bid_coverage_mark", {{"projectId", project_}, {"scoringId", scoring}, {"mark", "answered"}});
    auto marked = ok("bid_coverage", {{"projectId", project_}});
    EXPECT_EQ(marked["answered"], 1);
    EXPECT_EQ(marked["rate"], 100);
    EXPECT_EQ(marked["items"][0]["hitWhere"], "manual");
    ok("bid_coverage_mark", {{"projectId", project_}, {"scoringId", scoring}, {"mark", ""}});
    EXPECT_EQ(ok("bid_coverage", {{"projectId", project_}})["planned"], 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM coverage_mark"), "0");
}

}  // namespace
}  // namespace cov_test
