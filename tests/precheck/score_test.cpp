// Hand-set scores through bid_precheck_score and the estimate built on them.
#include <gtest/gtest.h>

#include "precheck_env.hpp"
#include "store/coverage/coverage.hpp"
#include "store/dedup/dedup.hpp"
#include "store/factcheck/factcheck.hpp"
#include "json/json_write.hpp"
#include "store/precheck/score.hpp"

namespace score_test {

using precheck_env::json;
namespace store = telka_desktop_lib::store;

class Score : public precheck_env::PrecheckFixture {
protected:
    store::precheck::ScoreEstimate estimate(int64_t pid, const std::vector<store::coverage::CoverageItem>& cov,
                                            const store::factcheck::FactCheckReport& facts = {},
                                            const store::dedup::DupReport& dups = {}) {
        auto g = env_->db().conn();
        EXPECT_TRUE(g.ok());
        auto r = store::precheck::score_estimate(g->get(), pid, cov, facts, dups, false);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : store::precheck::ScoreEstimate{};
    }
    static store::coverage::CoverageItem item(int64_t id, const std::string& state) {
        store::coverage::CoverageItem c;
        c.scoring_id = id;
        c.state = state;
        return c;
    }
};

TEST_F(Score, ScoresAreStoredInTheirShortestFormAndRefusedWhenNegative) {
    int64_t pid = project("P1", "估分项目", std::nullopt);
    int64_t a = scoring(pid, "施工组织设计", "15分");
    int64_t b = scoring(pid, "项目管理机构", "10分");
    EXPECT_TRUE(ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", 12.5}}).is_null());
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", b}, {"score", 10}});
    EXPECT_EQ(one("SELECT value FROM precheck_mark WHERE kind='score' AND ref_key='" + std::to_string(a) + "'"), "12.5");
    EXPECT_EQ(one("SELECT value FROM precheck_mark WHERE kind='score' AND ref_key='" + std::to_string(b) + "'"), "10");
    EXPECT_EQ(fails("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", -1}}),
              "估分必须是不小于 0 的数");
    // A later score replaces the earlier; null clears it; clearing twice is fine.
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", 3}});
    EXPECT_EQ(one("SELECT value FROM precheck_mark WHERE kind='score' AND ref_key='" + std::to_string(a) + "'"), "3");
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", nullptr}});
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", nullptr}});
    EXPECT_EQ(one("SELECT COUNT(*) FROM precheck_mark WHERE kind='score'"), "1");
    // A clear is the score null or left out, whichever item it is.
    const json clears[] = {json{{"projectId", pid}, {"scoringId", b}},
                           json{{"projectId", pid}, {"scoringId", a}, {"score", nullptr}},
                           json{{"projectId", pid}, {"scoringId", a}}};
    for (const auto& clear : clears) {
        SCOPED_TRACE(clear.dump());
        ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", clear["scoringId"]}, {"score", 7}});
        EXPECT_TRUE(ok("bid_precheck_score", clear).is_null());
        EXPECT_EQ(one("SELECT COUNT(*) FROM precheck_mark WHERE kind='score' AND ref_key='" +
                      std::to_string(clear["scoringId"].get<int64_t>()) + "'"),
                  "0");
    }
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", b}, {"score", 10}});
    // Another project's item is refused before its value is looked at.
    int64_t other = project("P2", "别的项目", std::nullopt);
    EXPECT_EQ(fails("bid_precheck_score", json{{"projectId", other}, {"scoringId", a}, {"score", 1}}),
              "该评分点不属于当前项目");
    EXPECT_EQ(fails("bid_precheck_score", json{{"projectId", other}, {"scoringId", a}, {"score", -1}}),
              "该评分点不属于当前项目");
    EXPECT_FALSE(env_->call("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", "5"}}).ok);
}

TEST_F(Score, AStoredNanLeavesTheAutomaticEstimate) {
    int64_t pid = project("P3", "坏值项目", std::nullopt);
    int64_t a = scoring(pid, "施工组织设计", "10分");
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", a}, {"score", 4}});
    sqlite3("UPDATE precheck_mark SET value='nan' WHERE kind='score';");
    auto e = estimate(pid, {item(a, "answered")});
    ASSERT_EQ(e.items.size(), 1u);
    EXPECT_FALSE(e.items[0].manual_score.has_value());
    EXPECT_DOUBLE_EQ(e.items[0].score, 8.0);
    std::string text = telka_desktop_lib::ipc::json::to_text(e);
    EXPECT_NE(text.find("\"manualScore\":null"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    for (const char* bad : {"inf", "-inf", "abc", "", "1e999"}) {
        sqlite3(std::string("UPDATE precheck_mark SET value='") + bad + "' WHERE kind='score';");
        EXPECT_FALSE(estimate(pid, {item(a, "answered")}).items[0].manual_score.has_value()) << bad;
    }
}

TEST_F(Score, StatesFactorsDiscountsAndUnits) {
    int64_t pid = project("P4", "估分表", std::nullopt);
    int64_t ans = scoring(pid, "施工方案", "10分");
    int64_t plan = scoring(pid, "进度计划", "10分");
    int64_t none = scoring(pid, "安全措施", "10分");
    int64_t na = scoring(pid, "业绩", "");
    int64_t pct = scoring(pid, "报价", "30%");
    ok("bid_precheck_score", json{{"projectId", pid}, {"scoringId", na}, {"score", 2}});
    auto e = estimate(pid, {item(ans, "answered"), item(plan, "planned"), item(na, "na"), item(pct, "answered")});
    ASSERT_EQ(e.items.size(), 5u);
    struct Row {
        const char* state;
        double auto_score, score;
    } rows[] = {{"answered", 8.0, 8.0}, {"planned", 3.0, 3.0}, {"unanswered", 0, 0}, {"na", 0, 2}, {"answered", 24, 24}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(e.items[i].state, rows[i].state) << i;
        EXPECT_DOUBLE_EQ(e.items[i].auto_score, rows[i].auto_score) << i;
        EXPECT_DOUBLE_EQ(e.items[i].score, rows[i].score) << i;
    }
    EXPECT_EQ(e.items[3].reason, "人工标为不适用，不计入分母；已被人工手调覆盖");
    EXPECT_DOUBLE_EQ(e.total_max, 60);
    EXPECT_DOUBLE_EQ(e.total, 35);
    EXPECT_EQ(e.percent, 58);
    EXPECT_EQ(e.unscored, 1u);
    EXPECT_NE(e.unit_warning.find("本项目有 3 条评分点按「分」、1 条按「权重百分比」"), std::string::npos);
    EXPECT_EQ(e.formula, "单条得分 = 满分 × 应答系数（已应答 80% / 已规划 30% / 未应答 0%）× 疑似编造折扣 1.00 × "
                         "雷同折扣 1.00；人工手调优先。");
    (void)none;

    store::factcheck::FactCheckReport facts;
    facts.total = 20;
    facts.suspect = 5;
    facts.has_company_assets = true;
    store::dedup::DupReport dups;
    dups.paragraphs = 100;
    for (uint64_t i = 0; i < 30; i += 2) dups.pairs.push_back({i, i + 1, 80, "", "", "", ""});
    dups.external.push_back({0, 90, "", "", "history", "", ""});
    auto d = estimate(pid, {item(ans, "answered")}, facts, dups);
    EXPECT_DOUBLE_EQ(d.suspect_discount, 0.85);
    EXPECT_DOUBLE_EQ(d.dup_discount, 0.85);
    EXPECT_DOUBLE_EQ(d.items[0].auto_score, 5.8);  // 10 × 0.8 × 0.85 × 0.85 = 5.78
    EXPECT_EQ(d.items[0].reason, "已应答，按满分八成估（写够 ≠ 拿满分）；已乘疑似编造折扣 0.85 × 雷同折扣 0.85");
    facts.suspect = 10;
    facts.total = 10;
    EXPECT_DOUBLE_EQ(estimate(pid, {}, facts).suspect_discount, 0.7);
    facts.has_company_assets = false;
    EXPECT_DOUBLE_EQ(estimate(pid, {}, facts).suspect_discount, 1.0);
}

TEST_F(Score, NoScoringItemsStillGiveTheFormula) {
    int64_t pid = project("P5", "空项目", std::nullopt);
    auto e = estimate(pid, {});
    EXPECT_FALSE(e.has_scoring);
    EXPECT_TRUE(e.items.empty());
    EXPECT_EQ(e.percent, 0);
    EXPECT_FALSE(e.formula.empty());
    EXPECT_TRUE(e.unit_warning.empty());
}

}  // namespace score_test
