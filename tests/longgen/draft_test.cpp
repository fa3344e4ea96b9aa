// bid_long_draft against a fake model service: chapters from the model (reply
// wrapped in prose), outlines three at a time with their progress, a failing
// chapter as a warning, the nine standard chapters without a chapter request,
// and one chapter drafted again on its own.
#include <gtest/gtest.h>

#include <atomic>

#include "longgen_env.hpp"

namespace longgen_test {

using test_support::Reply;
using test_support::Request;

class LongDraft : public LongGenFixture {
protected:
    static bool is_chapter_plan(const Request& rq) {
        return system_of(rq).find("排定**一级章节**") != std::string::npos;
    }
    static bool is_outline(const Request& rq) { return system_of(rq).find("排细纲") != std::string::npos; }
    static std::string user_of(const Request& rq) {
        const auto body = rq.json();
        if (!body.is_object() || !body.contains("messages")) return {};
        for (const auto& m : body["messages"])
            if (m.value("role", "") == "user") return m.value("content", "");
        return {};
    }
    std::vector<std::uint32_t> percents(const std::shared_ptr<vorla_test::ProgressLog>& log) {
        std::vector<std::uint32_t> out;
        for (const auto& t : log->texts()) {
            auto j = json::parse(t);
            EXPECT_EQ(j["phase"], "planning");
            out.push_back(j["percent"].get<std::uint32_t>());
        }
        return out;
    }
    static constexpr const char* kSections =
        R"({"sections":[{"title":"一、要点","weight":2,"children":[{"title":"细节甲"},{"title":"细节乙"}]},{"title":"收尾","weight":1}]})";
};

TEST_F(LongDraft, ModelChaptersThenOutlinesThreeAtATime) {
    srv_.set_default("chat/completions", [](const Request& rq) {
        if (is_chapter_plan(rq))
            return chat_answer(rq, "好的，章节如下：\n{\"chapters\":[{\"title\":\"第一章 工程概况\",\"weight\":3},"
                                   "{\"title\":\"施工部署\"},{\"title\":\"进度计划\"},{\"title\":\"质量管理\"},"
                                   "{\"title\":\"安全管理\"},{\"title\":\"文明施工\"},{\"title\":\"应急预案\"}]}\n请查收。");
        if (user_of(rq).find("【本章】第4章 质量管理") != std::string::npos) return chat_answer(rq, "暂时无法给出");
        return chat_answer(rq, kSections).after(std::chrono::milliseconds(200));
    });
    auto log = env_.progress();
    auto r = env_.call("bid_long_draft",
                       args({{"totalPages", 140}, {"keepChapters", false}, {"onProgress", "__CHANNEL__:1"}}), log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_EQ(percents(log), (std::vector<std::uint32_t>{5, 22, 34, 46, 58, 70, 82, 95, 100}));
    EXPECT_EQ(out["warnings"],
              json::array({"「第4章 质量管理」细纲没排出来（模型没有返回 JSON），可在面板里单独重排这一章"}));
    const auto& ch = out["plan"]["chapters"];
    ASSERT_EQ(ch.size(), 7u);
    EXPECT_EQ(ch[0]["title"], "第1章 工程概况");
    EXPECT_EQ(ch[0]["children"][0]["title"], "要点");
    EXPECT_EQ(ch[3]["children"], json::array());
    EXPECT_EQ(out["plan"]["charsPerPage"], 800);
    EXPECT_LE(srv_.max_in_flight("chat/completions"), 3u);
    EXPECT_EQ(srv_.max_in_flight("chat/completions"), 3u);
    std::size_t plans = 0;
    for (const auto& rq : srv_.requests("chat/completions")) {
        plans += is_chapter_plan(rq);
    }
    EXPECT_EQ(plans, 1u);
    EXPECT_EQ(srv_.count("chat/completions"), 1u + 6u + 2u);  // the failing chapter is asked twice
    // 6 chapters × 3 leaves + the single-unit chapter.
    EXPECT_EQ(column("SELECT count(*) FROM long_gen_unit")[0], "19");
    EXPECT_EQ(column("SELECT label FROM long_gen_unit WHERE chapter_idx=3")[0], "第4章 质量管理");
}

TEST_F(LongDraft, StandardScoringTableGivesTheNineChaptersWithoutAsking) {
    add_tender_text("评分项：总体概述；各阶段进度的保证措施及违约责任承诺；劳动力和材料投入计划及其保证措施；机械设备投入计划；"
                    "施工平面布置和临时设施布置；重点、难点分析和解决方案；安全文明施工措施。");
    srv_.set_default("chat/completions", [](const Request& rq) { return chat_answer(rq, kSections); });
    auto log = env_.progress();
    auto r = env_.call("bid_long_draft",
                       args({{"totalPages", 200}, {"keepChapters", false}, {"onProgress", "__CHANNEL__:1"}}), log);
    ASSERT_TRUE(r.ok) << r.body;
    auto ch = json::parse(r.body)["plan"]["chapters"];
    std::vector<double> weights;
    for (const auto& c : ch) weights.push_back(c["weight"].get<double>());
    EXPECT_EQ(weights, (std::vector<double>{15, 15, 9, 8, 7, 15, 10, 15, 6}));
    EXPECT_EQ(ch[0]["title"], "第1章 总体概述");
    for (const auto& rq : srv_.requests("chat/completions")) EXPECT_FALSE(is_chapter_plan(rq));
    EXPECT_EQ(srv_.count("chat/completions"), 9u);
    auto p = percents(log);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), 5u);
    EXPECT_EQ(json::parse(log->texts().front())["message"], "招标文件用的是广东标准技术评分表，按 9 个评分项排章…");
}

TEST_F(LongDraft, ChapterOnlyRedraftsOneChapter) {
    srv_.set_default("chat/completions", [](const Request& rq) { return chat_answer(rq, kSections); });
    save(json::array({node("甲", json::array({leaf("留着")})), leaf("乙"), leaf("丙")}), 30, 1000);
    srv_.clear_journal();
    auto r = call("bid_long_draft",
                  {{"totalPages", 30}, {"keepChapters", false}, {"chapterOnly", 1}, {"onProgress", "__CHANNEL__:1"}});
    ASSERT_TRUE(r.ok) << r.body;
    auto ch = json::parse(r.body)["plan"]["chapters"];
    EXPECT_EQ(srv_.count("chat/completions"), 1u);
    EXPECT_EQ(ch[0]["children"][0]["title"], "留着");
    EXPECT_EQ(ch[1]["children"][0]["title"], "要点");
    EXPECT_EQ(ch[2]["children"], json::array());
    EXPECT_EQ(json::parse(r.body)["plan"]["charsPerPage"], 1000);
    r = call("bid_long_draft",
             {{"totalPages", 30}, {"keepChapters", false}, {"chapterOnly", 3}, {"onProgress", "__CHANNEL__:1"}});
    EXPECT_EQ(r.body, "章序号 3 超出范围");
    r = call("bid_long_draft", {{"totalPages", 9}, {"keepChapters", false}, {"onProgress", "__CHANNEL__:1"}});
    EXPECT_EQ(r.body, "目标页数请填 10–2000 页");
}

TEST_F(LongDraft, EveryChapterFailingIsAFailureWithItsCause) {
    srv_.set_default("chat/completions", [](const Request& rq) { return chat_answer(rq, kSections); });
    save(json::array({node("甲", json::array({leaf("留着")})), leaf("乙")}), 30, 800);
    const auto before = column("SELECT outline_json FROM long_gen_plan");
    // A refusing model service: every chapter fails, the answer names the cause, the plan stays.
    srv_.set_default("chat/completions", [](const Request&) {
        return Reply::json(500, {{"error", {{"message", "upstream exploded"}}}});
    });
    auto r = call("bid_long_draft", {{"totalPages", 30}, {"keepChapters", true}, {"onProgress", "__CHANNEL__:1"}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("细纲没排出来：2 章都没能从模型拿到细纲。原因：", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("upstream exploded"), std::string::npos) << r.body;
    EXPECT_EQ(column("SELECT outline_json FROM long_gen_plan"), before);
    EXPECT_EQ(column("SELECT label FROM long_gen_unit ORDER BY chapter_idx, unit_idx"),
              (std::vector<std::string>{"1.1 留着", "第2章 乙"}));

    // No model at all: the same, with the settings' own text; one chapter drafted alone says so.
    json none{{"provider", "custom"}, {"baseUrl", ""}, {"model", ""}, {"apiKey", ""}, {"proxyMode", "off"}};
    ASSERT_TRUE(env_.call("byok_set_config", json{{"input", none}}).ok);
    r = call("bid_long_draft", {{"totalPages", 30}, {"keepChapters", false}, {"chapterOnly", 0}, {"onProgress", "__CHANNEL__:1"}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("细纲没排出来：这一章没能从模型拿到细纲。原因：", 0), 0u) << r.body;
    EXPECT_EQ(column("SELECT outline_json FROM long_gen_plan"), before);
}

}  // namespace longgen_test
