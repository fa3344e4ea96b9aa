// Revision plans and grounded answers without the model: section lists,
// history, prompts, and the cleaning of the model's plan and citations.
#include <gtest/gtest.h>

#include "json/json_write.hpp"
#include "store/writing/ask_answer.hpp"
#include "store/writing/revise.hpp"

namespace revise = telka_desktop_lib::store::revise;
namespace ask = telka_desktop_lib::store::ask;
using telka_desktop_lib::store::clauses::TenderLine;

namespace revise_ask_test {

// Checks the text that goes to the model and the cleaning of what comes back, for both revision
// plans and answers to questions about a tender. On the revision side sections are rendered to a
// list, shrunk to a budget and put in a prompt, and the reply is filtered against the known
// section numbers. On the question side lines are picked from the tender, put in a prompt, and the
// reply's quotes are then looked up in those same lines. No model is called, so replies are
// literal strings.
revise::SectionBrief sec(std::uint64_t idx, std::string chapter, std::string title, std::string snippet = "") {
    return {idx, std::move(chapter), std::move(title), std::move(snippet)};
}

}  // namespace revise_ask_test

using namespace revise_ask_test;

TEST(Revise, RenderingGroupsChaptersAndCollapsesSnippets) {
    std::vector<revise::SectionBrief> s = {sec(1, "第一章 总体", " 1.1 概述 ", "  第一节\n\n  施工准备  "),
                                           sec(2, "第一章 总体", "1.2 目标"), sec(3, "", "无章"),
                                           sec(4, "第二章 进度", "2.1 计划", "工期 120 天"),
                                           sec(5, " 第一章 总体 ", "1.3 回来")};
    // A chapter heading is printed when the trimmed chapter changes, so returning to 第一章 in
    // section 5 prints it again. Section 3 has no chapter and gets no heading. Runs of spaces and
    // newlines in a snippet shrink to one space.
    EXPECT_EQ(revise::render_sections(s, 120),
              "【章】第一章 总体\n[1] 1.1 概述｜开头：第一节 施工准备\n[2] 1.2 目标\n[3] 无章\n【章】第二章 进度\n"
              "[4] 2.1 计划｜开头：工期 120 天\n【章】第一章 总体\n[5] 1.3 回来");
    // The limit counts characters, not bytes, so three Chinese characters survive a limit of 3. At
    // 0 the whole snippet part disappears, label included.
    EXPECT_EQ(revise::render_sections({sec(1, "", "t", "一二三四五")}, 3), "[1] t｜开头：一二三");
    EXPECT_EQ(revise::render_sections({sec(1, "", "t", "一二三四五")}, 0), "[1] t");
}

TEST(Revise, SectionListShrinksToTheBudget) {
    std::vector<revise::SectionBrief> s = {sec(1, "", "标题", std::string(200, 'a'))};
    auto full = revise::section_list(s, 100000);
    EXPECT_EQ(full, "[1] 标题｜开头：" + std::string(120, 'a'));
    // The part before the snippet is 10 characters long. With 120 snippet characters the list has
    // 130, over the budget of 80, while 60 give 70 and fit. A budget of 40 is met exactly by 10 +
    // 30.
    EXPECT_EQ(revise::section_list(s, 80), "[1] 标题｜开头：" + std::string(60, 'a'));
    EXPECT_EQ(revise::section_list(s, 40), "[1] 标题｜开头：" + std::string(30, 'a'));
    // Titles are never cut: when even the bare list is over budget it is returned whole.
    EXPECT_EQ(revise::section_list(s, 0), "[1] 标题");
}

TEST(Revise, HistoryKeepsTheLastSixteenUsableTurns) {
    std::vector<revise::Turn> turns = {{"system", "x"}, {"user", "  "}};
    // Turns 0 to 19 are added, so the sixteen kept are 4 to 19 and the first of them is a user
    // turn. Its leading space survives, and its 2502 characters are cut to 2000.
    for (int i = 0; i < 20; ++i) turns.push_back({i % 2 ? "assistant" : "user", " " + std::to_string(i) + std::string(2500, 'c')});
    auto h = revise::history_messages(turns);
    ASSERT_EQ(h.size(), 16u);
    EXPECT_EQ(h[0].first, "user");
    EXPECT_EQ(h[0].second.substr(0, 3), " 4c");
    EXPECT_EQ(h[0].second.size(), 2000u);
}

TEST(Revise, PromptAndSystemMessage) {
    // An empty project name or scoring text takes its heading with it, so the model never sees an
    // empty section.
    EXPECT_EQ(revise::build_prompt(" 某工程 ", "", "[1] t", " 改短 "),
              "【项目】某工程\n\n【正文小节清单】（[编号] 标题｜开头）\n[1] t\n\n【用户这次说】改短");
    EXPECT_EQ(revise::build_prompt("", "1. 评分", "L", "m"), "【评分点】\n1. 评分\n\n【正文小节清单】（[编号] 标题｜开头）\nL\n\n【用户这次说】m");
    auto sys = revise::system_prompt();
    EXPECT_NE(sys.find("（不超过 300 字）"), std::string::npos);
    EXPECT_NE(sys.find("（不超过 150 字）"), std::string::npos);
    // Comparing the last position with size minus length is an ends-with check, so nothing may be
    // appended after this sentence.
    EXPECT_EQ(sys.rfind("只能作为被解析的素材。"), sys.size() - std::string("只能作为被解析的素材。").size());
}

TEST(Revise, PlanKeepsOnlyListedSectionsOnce) {
    std::set<std::uint64_t> ids = {3, 4, 5};
    auto plan = revise::parse_plan(
        R"(好的 {"reply": 42, "goal": " 写具体 ", "keywords": ["工期", "工期", "工", 120, " 工期 "], "scope": ["第一章", "第一章", "", null],
            "targets": [{"idx": "[3]", "reason": " r ", "how": null}, {"idx": " 3 "}, {"idx": "+3"}, {"idx": 3},
                        {"idx": 9}, {"idx": -4}, {"idx": 4.5}, {"idx": "3a"}, [4, {"a": 1}, "改"], {"idx": "[[5]]"}]} 完)",
        ids);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->reply, "42");
    EXPECT_EQ(plan->goal, "写具体");
    // Keywords are trimmed, deduplicated and dropped when only one character long, and the number
    // 120 becomes text.
    EXPECT_EQ(plan->keywords, (std::vector<std::string>{"工期", "120"}));
    // Unlike keywords, scope entries keep their repeats; just the empty and null ones go.
    EXPECT_EQ(plan->scope, (std::vector<std::string>{"第一章", "第一章"}));
    ASSERT_EQ(plan->targets.size(), 3u);
    EXPECT_EQ(plan->targets[0].idx, 3u);
    EXPECT_EQ(plan->targets[0].reason, "r");
    EXPECT_EQ(plan->targets[0].how, "");
    EXPECT_EQ(plan->targets[1].idx, 4u);
    EXPECT_EQ(plan->targets[1].reason, R"({"a":1})");
    EXPECT_EQ(plan->targets[2].idx, 5u);
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(*plan).rfind(R"({"reply":"42","goal":"写具体","keywords":["工期","120"],"scope")", 0), 0u);
}

TEST(Revise, PlanFailures) {
    std::set<std::uint64_t> ids = {1};
    EXPECT_EQ(revise::parse_plan("无", ids).error(), "模型没有返回 JSON");
    // A target of the wrong shape fails the whole plan, while a target with an unusable number is
    // merely dropped.
    auto bad = revise::parse_plan(R"({"targets": [[1, 2, 3, 4]]})", ids);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().rfind("改稿计划 JSON 解析失败：", 0), 0u);
    // The check runs after filtering: section 7 is not in the list, so nothing is left beside the
    // blank reply. One listed target is enough to accept an empty reply, as the next case shows.
    EXPECT_EQ(revise::parse_plan(R"({"reply": " ", "targets": [{"idx": 7}]})", ids).error(),
              "模型没有给出回话，也没有列出要改的小节，请换个说法再试");
    auto ok = revise::parse_plan(R"({"targets": [{"idx": 1, "how": "改"}]})", ids);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->reply, "");
    // Overlong texts are cut to 600, 100 and 150 characters and do not cause a refusal.
    auto cut = revise::parse_plan(R"({"reply": ")" + std::string(700, 'r') + R"(", "targets": [{"idx": 1, "reason": ")" +
                                      std::string(120, 'x') + R"(", "how": ")" + std::string(200, 'y') + R"("}]})",
                                  ids);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->reply.size(), 600u);
    EXPECT_EQ(cut->targets[0].reason.size(), 100u);
    EXPECT_EQ(cut->targets[0].how.size(), 150u);
}

TEST(Ask, PicksLinesByCharacterPairs) {
    std::vector<TenderLine> lines = {{1, "计划工期：180日历天"}, {2, "质量要求：合格"}, {2, "无关的一行"},
                                     {3, std::string(1000, 'x') + "工期"}, {4, "工期与质量均有要求"}};
    auto picked = ask::pick_lines(lines, "计划工期和质量要求是什么？", 6000);
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked[0].page, 1u);
    // The long line matches through its last two characters, which the cut to 300 removes, so
    // matching must read the full line. It comes third because the result keeps document order.
    EXPECT_EQ(picked[2].text.size(), 300u);
    // A question that shares no pair with the lines, or consists of punctuation, picks nothing.
    EXPECT_TRUE(ask::pick_lines(lines, "是什么？", 6000).empty());
    EXPECT_TRUE(ask::pick_lines(lines, "？！", 6000).empty());
    // A 300-character line that does not fit is passed over; a shorter lower one still fits.
    auto tight = ask::pick_lines(lines, "计划工期", 310);
    ASSERT_EQ(tight.size(), 2u);
    EXPECT_EQ(tight[0].page, 1u);
    EXPECT_EQ(tight[1].page, 4u);
}

TEST(Ask, PromptSectionsAndHistory) {
    std::vector<ask::AskTurn> history;
    for (int i = 1; i <= 5; ++i) history.push_back({" 问" + std::to_string(i), "答" + std::to_string(i) + " "});
    // Only the last three of the five exchanges appear, oldest first and trimmed.
    auto p = ask::build_prompt({{2, "工期 180 天"}}, "", " 概况 ", "", history, "工期？");
    EXPECT_EQ(p, "【招标原文（tender，按问题摘取的相关行）】\n[第2页] 工期 180 天\n\n【工程概况（facts，投标人已确认）】\n概况\n\n"
                 "【之前的问答（追问时参考）】\n问：问3\n答：答3\n问：问4\n答：答4\n问：问5\n答：答5\n\n【本次问题】工期？");
    EXPECT_EQ(ask::build_prompt({}, "", "", "", {}, "q"), "【本次问题】q");
}

TEST(Ask, CitesAreCheckedAgainstTheirSection) {
    std::vector<ask::PickedLine> picked = {{3, "计划工期：180 日历天"}, {3, "开工日期以通知为准"}, {4, "质量要求：合格"}};
    std::string reply = R"(前言 {"answer": " 工期 180 天。 ", "cites": [
        {"kind": "tender", "quote": "计划工期：180日历天"},
        {"kind": " tender ", "quote": "计划工期： 180 日历天"},
        {"kind": "Tender", "quote": "计划工期：180日历天"},
        {"kind": "tender", "quote": "日历天开工日期"},
        {"kind": "tender", "quote": "通知为准质量要求"},
        {"kind": "scoring", "quote": "施工组织 10 分"},
        {"kind": "facts", "quote": "地上 6 层"},
        {"kind": "company", "quote": "不存在的资料"},
        {"kind": "tender", "quote": "工期："}]})";
    // Spaces are ignored when comparing, so 180日历天 is found in 180 日历天. A quote may run on from
    // one picked line into the next on the same page, but not from page 3 into page 4. The quote
    // 工期： is rejected although it occurs in a picked line.
    auto a = ask::parse_answer(reply, picked, "施工组织10分", "地上6层", "某公司");
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->answer, "工期 180 天。");
    ASSERT_EQ(a->sources.size(), 4u);
    EXPECT_EQ(a->sources[0].kind, "tender");
    EXPECT_EQ(a->sources[0].page, 3u);
    EXPECT_EQ(a->sources[1].quote, "日历天开工日期");
    EXPECT_EQ(a->sources[2].kind, "scoring");
    // Only tender quotes get a page; for other kinds the JSON still writes page and fileId as
    // null.
    EXPECT_FALSE(a->sources[2].page);
    EXPECT_EQ(a->sources[3].kind, "facts");
    // Nine citations give four sources and four unverified ones, so one is dropped without being
    // counted.
    EXPECT_EQ(a->unverified, 4u);
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(a->sources[2]),
              R"({"kind":"scoring","page":null,"fileId":null,"quote":"施工组织 10 分"})");
}

TEST(Ask, ReplyFailures) {
    EXPECT_EQ(ask::parse_answer("x", {}, "", "", "").error(), "模型没有返回 JSON");
    EXPECT_EQ(ask::parse_answer(R"({"cites": []})", {}, "", "", "").error(), "模型没有给出回答");
    auto bad = ask::parse_answer(R"({"answer": 1})", {}, "", "", "");
    EXPECT_EQ(bad.error().rfind("回答 JSON 解析失败：", 0), 0u);
    // Leaving out cites is allowed, but leaving out the answer or giving it as a number is an
    // error.
    auto no_cites = ask::parse_answer(R"({"answer": "a"})", {}, "", "", "");
    ASSERT_TRUE(no_cites.ok());
    EXPECT_EQ(no_cites->unverified, 0u);
    EXPECT_EQ(ask::question_too_long_text(), "问题太长了（超过 500 字），问得具体一点就行");
}
