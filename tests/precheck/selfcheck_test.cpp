// The self-check report through bid_precheck.
#include <gtest/gtest.h>

#include "precheck_env.hpp"

namespace selfcheck_test {

using precheck_env::json;

class SelfCheck : public precheck_env::PrecheckFixture {
protected:
    json run(int64_t pid, const std::string& type) { return ok("bid_precheck", json{{"projectId", pid}, {"docType", type}}); }
    static const json* finding(const json& report, const std::string& id) {
        for (const char* list : {"red", "yellow"})
            for (const auto& f : report[list])
                if (f["id"] == id) return &f;
        return nullptr;
    }
    static const json& group(const json& report, const std::string& key) {
        for (const auto& g : report["sections"])
            if (g["key"] == key) return g;
        static const json none;
        return none;
    }
};

TEST_F(SelfCheck, WithoutABodyAllSixGroupsStillAnswer) {
    int64_t pid = project("S1", "空白项目", company("某某建设有限公司"));
    json r = run(pid, "technical");
    std::vector<std::string> keys, labels;
    for (const auto& g : r["sections"]) keys.push_back(g["key"]), labels.push_back(g["label"]);
    EXPECT_EQ(keys, (std::vector<std::string>{"body", "deviation", "coverage", "factcheck", "dedup", "compliance"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"正文完整性", "偏离表", "评分点勾稽", "防幻觉核查", "查重降重", "合规自检"}));
    EXPECT_EQ(r["hasBid"], false);
    EXPECT_EQ(group(r, "factcheck")["level"], "unknown");
    EXPECT_EQ(group(r, "factcheck")["summary"], "还没有投标正文可核查");
    EXPECT_EQ(group(r, "dedup")["summary"], "还没有投标正文可查重");
    EXPECT_EQ(group(r, "deviation")["summary"], "偏离表还是空的，可从解析结果一键导入招标条款");
    EXPECT_EQ(group(r, "deviation")["level"], "unknown");
    // No scoring items: a yellow finding, so the group is yellow, not unknown.
    EXPECT_EQ(group(r, "coverage")["level"], "yellow");
    ASSERT_NE(finding(r, "cov.no_scoring"), nullptr);
    EXPECT_EQ(r["blocking"], false);
    EXPECT_EQ(r["level"], "yellow");
    // The document was left behind, empty.
    EXPECT_EQ(one("SELECT content FROM bid_document WHERE project_id=" + std::to_string(pid) +
                  " AND doc_type='technical'"),
              "");
    // Members in their order.
    std::string raw = env_->call("bid_precheck", json{{"projectId", pid}, {"docType", "technical"}}).body;
    std::vector<size_t> at;
    for (const char* k : {"\"projectId\":", "\"docType\":", "\"level\":", "\"blocking\":", "\"sections\":",
                          "\"red\":", "\"yellow\":", "\"export\":", "\"score\":", "\"hasBid\":", "\"elapsedMs\":"})
        at.push_back(raw.find(k));
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << raw.substr(0, 300);
}

TEST_F(SelfCheck, FindingsCarryTheirGroupLevelAndCutLists) {
    int64_t pid = project("S2", "偏离项目", company("某某建设有限公司"));
    body(pid, "business", "<p>商务部分正文，联系人：★需人工填写</p>");
    for (int i = 1; i <= 9; ++i) deviation(pid, "business", "条款" + std::to_string(i), "none", false, " ");
    deviation(pid, "business", "★投标有效期", "pending", true);
    json r = run(pid, "business");
    const json* hollow = finding(r, "dev.hollow_none");
    ASSERT_NE(hollow, nullptr);
    EXPECT_EQ((*hollow)["title"], "9 条声明「无偏离」但投标响应栏是空的");
    ASSERT_EQ((*hollow)["items"].size(), 9u);
    EXPECT_EQ((*hollow)["items"][8], "…还有 1 条，去对应 Tab 查看完整清单");
    const json* placeholder = finding(r, "dev.placeholder");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ((*placeholder)["level"], "red");
    EXPECT_EQ((*placeholder)["section"], "body");
    EXPECT_EQ(group(r, "body")["summary"], "1 处残留占位符待补全");
    EXPECT_EQ(group(r, "body")["level"], "red");
    const json* star = finding(r, "dev.star_pending");
    ASSERT_NE(star, nullptr);
    EXPECT_EQ((*star)["title"], "1 条 ★ 实质性条款尚未应答");
    EXPECT_EQ(group(r, "deviation")["summary"], "1 条 ★ 条款待应答 · 0 条 ★ 负偏离");
    EXPECT_EQ(group(r, "deviation")["red"], 1);
    EXPECT_EQ(r["blocking"], true);
    EXPECT_EQ(r["level"], "red");
    EXPECT_EQ(r["export"]["blockingReasons"].size(), 2u);
    EXPECT_EQ(r["score"]["invalidRisk"], true);
    // Eight hollow rows are listed whole.
    exec("DELETE FROM deviation WHERE tender_clause='条款9'");
    r = run(pid, "business");
    EXPECT_EQ((*finding(r, "dev.hollow_none"))["items"].size(), 8u);
}

TEST_F(SelfCheck, ChapterOrderAgainstTheOutline) {
    int64_t pid = project("S3", "章序项目", company("某某建设有限公司"));
    body(pid, "technical", "<h1>第二章 施工方案</h1><p>内容甲</p><h1>多余章</h1><h1>第一章 工程概况</h1><p>内容乙</p>",
         R"([{"title":"第一章 工程概况"},{"title":"第二章 施工方案"}])");
    json r = run(pid, "technical");
    const json* order = finding(r, "cov.chapter_order");
    ASSERT_NE(order, nullptr) << r.dump();
    EXPECT_EQ((*order)["items"], json({"第二章 施工方案", "第一章 工程概况"}));
    const json* orphans = finding(r, "cov.orphan_chapters");
    ASSERT_NE(orphans, nullptr);
    EXPECT_EQ((*orphans)["items"], json({"多余章"}));
}

TEST_F(SelfCheck, PageLimitAtExactlyThirtyPagesAndOneCharacterMore) {
    int64_t pid = project("S4", "页数项目", company("某某建设有限公司"));
    if (!tender_pdf(pid, "第二章 投标须知\n技术标正文不超过30页，超出部分不予评审。\n"))
        GTEST_SKIP() << "LibreOffice is not installed";
    auto chars = [](std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += (i % 2 ? "甲" : "乙");
        return s;
    };
    body(pid, "technical", "<p>" + chars(12000) + "</p><p>" + chars(12000) + "</p>");
    json r = run(pid, "technical");
    EXPECT_EQ(finding(r, "body.page_limit"), nullptr);
    EXPECT_TRUE(r["export"]["pageOverrun"].is_null());
    body(pid, "technical", "<p>" + chars(12000) + "</p><p>" + chars(12001) + "</p>");
    r = run(pid, "technical");
    const json* limit = finding(r, "body.page_limit");
    ASSERT_NE(limit, nullptr) << r.dump().substr(0, 2000);
    EXPECT_EQ((*limit)["title"], "技术标按字数估算约 31 页，超过招标文件规定的 30 页");
    EXPECT_NE((*limit)["detail"].get<std::string>().find("估算按每页 800 字"), std::string::npos);
    // The export verdict carries the same overrun, not as a reason to refuse.
    json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_EQ(v["pageOverrun"]["estimatedPages"], 31);
    EXPECT_EQ(v["pageOverrun"]["limitPages"], 30);
    EXPECT_EQ(v["pageOverrun"]["charsPerPage"], 800);
    EXPECT_EQ(v["pageOverrun"]["note"].get<std::string>().rfind("技术标按字数估算约 31 页，超过招标文件规定的 30 页（招标文件原文：「…", 0), 0u)
        << v["pageOverrun"];
    EXPECT_EQ(v["blocking"], false) << v.dump();
    EXPECT_TRUE(ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}})["pageOverrun"].is_null());
    // A business document is never measured.
    body(pid, "business", "<p>" + chars(30000) + "</p>");
    EXPECT_EQ(finding(run(pid, "business"), "body.page_limit"), nullptr);
}

TEST_F(SelfCheck, AFailedProbeLeavesItsGroupUnknownWithTheReason) {
    int64_t pid = project("S5", "坏表项目", company("某某建设有限公司"));
    body(pid, "technical", "<p>正文一段，无占位符。</p>");
    sqlite3("ALTER TABLE project_material RENAME TO project_material_gone;");
    json r = run(pid, "technical");
    const json& g = group(r, "body");
    EXPECT_EQ(g["level"], "unknown") << g.dump();
    EXPECT_NE(g["summary"].get<std::string>().find(" · 未能检查 body.drawing_mismatch："), std::string::npos)
        << g.dump();
    EXPECT_NE(g["summary"].get<std::string>().find("project_material"), std::string::npos) << g.dump();
    EXPECT_EQ(r["level"], "yellow");  // other groups decide; unknown stays below yellow
}

TEST_F(SelfCheck, AnUnreadableDeviationTableStopsTheRun) {
    int64_t pid = project("S6", "坏库项目", company("某某建设有限公司"));
    sqlite3("ALTER TABLE deviation RENAME TO deviation_gone;");
    std::string e = fails("bid_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_NE(e.find("no such table: deviation"), std::string::npos) << e;
}

}  // namespace selfcheck_test
