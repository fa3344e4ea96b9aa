// The long-generation job end to end against a fake model service: every unit
// written with at most `concurrency` requests in flight, chapters assembled
// into the document, continuation of cut replies, empty replies, cancel, an
// unusable account, manual assembly, and the exclusion of drafts and jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "commands/longgen_job.hpp"
#include "longgen_env.hpp"
#include "store/longgen/plan.hpp"

namespace longgen_test {

namespace sl = telka_desktop_lib::store::longgen;
using test_support::Reply;
using test_support::Request;

constexpr const char* kContinue =
    "上一条回复因长度上限被截断了。请**紧接着**上次中断的位置继续写完，不要重复已经写过的内容，不要重新开头，同样只返回正文 "
    "HTML 片段。";

// A unit body streamed in `pieces` pieces `gap` apart.
Reply slow_body(const Request& rq, int pieces, std::chrono::milliseconds gap, const std::string& finish = "stop") {
    std::vector<std::string> parts;
    for (int i = 0; i < pieces; ++i) parts.push_back("<p>第" + std::to_string(i) + "段</p>");
    if (!wants_stream(rq)) {
        std::string all;
        for (auto& p : parts) all += p;
        return Reply::json(200, test_support::openai_chat_body(all, finish)).after(gap * pieces);
    }
    return Reply::sse(test_support::openai_stream_chunks(parts, finish), gap);
}

class LongJob : public LongGenFixture {
protected:
    std::size_t chat_count() const { return srv_.count("chat/completions"); }
    int count_of(const std::string& status) {
        return std::stoi(column("SELECT count(*) FROM long_gen_unit WHERE status='" + status + "'")[0]);
    }
};

struct ConcurrencyCase {
    std::optional<int> given;
    std::size_t workers;
};

class LongJobConcurrency : public LongJob, public ::testing::WithParamInterface<ConcurrencyCase> {};

TEST_P(LongJobConcurrency, WritesEveryUnitWithBoundedRequestsInFlight) {
    srv_.set_default("chat/completions", [](const Request& rq) { return slow_body(rq, 4, std::chrono::milliseconds(60)); });
    save(grid_plan(3, 3), 60, 800);  // 18 units
    const std::string id = std::to_string(doc_id());
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE bid_document SET content='<p>原有内容</p>' WHERE id=" + id).ok());
    }
    json extra = json::object();
    if (GetParam().given) extra["concurrency"] = *GetParam().given;
    auto st = ok("bid_long_start", extra);
    EXPECT_EQ(st["running"], true);
    st = wait_idle();
    EXPECT_EQ(st["done"], 18);
    EXPECT_EQ(st["running"], false);
    EXPECT_EQ(chat_count(), 18u);
    const std::size_t most = srv_.max_in_flight("chat/completions");
    EXPECT_LE(most, GetParam().workers);
    EXPECT_GE(most, std::min<std::size_t>(GetParam().workers, 2));
    if (GetParam().workers <= 3) {
        EXPECT_EQ(most, GetParam().workers);
    }

    // Each chapter stands once in the body, with its numbered headings.
    std::string body = column("SELECT content FROM bid_document WHERE id=" + std::to_string(doc_id()))[0];
    for (int c = 0; c < 3; ++c) {
        std::string title = "第" + std::to_string(c + 1) + "章 章" + std::to_string(c);
        auto first = body.find(title);
        ASSERT_NE(first, std::string::npos) << title;
        EXPECT_EQ(body.find(title, first + 1), std::string::npos) << title;
    }
    std::size_t sections = 0;
    for (auto at = body.find("<h2 data-section"); at != std::string::npos; at = body.find("<h2 data-section", at + 1))
        ++sections;
    EXPECT_EQ(sections, 3u);
    EXPECT_NE(body.find("<h3>"), std::string::npos);
    EXPECT_NE(body.find("<h4>2.1.3 小节1-0-2</h4>"), std::string::npos);
    EXPECT_EQ(column("SELECT count(*) FROM bid_snapshot WHERE label='长篇生成前' AND pinned=2 AND "
                     "content='<p>原有内容</p>'")[0],
              "1");
    EXPECT_NE(body.find("<p>原有内容</p>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Concurrency, LongJobConcurrency,
                         ::testing::Values(ConcurrencyCase{std::nullopt, 3}, ConcurrencyCase{0, 1},
                                           ConcurrencyCase{20, 8}));

TEST(LongGenTokens, UnitOutputLimitFollowsTargetAndModel) {
    namespace lg = telka_desktop_lib::longgen;
    EXPECT_EQ(lg::unit_max_tokens(600, std::nullopt), 1600u);
    EXPECT_EQ(lg::unit_max_tokens(5000, std::nullopt), 4096u);
    EXPECT_EQ(lg::unit_max_tokens(600, 512u), 1024u);
    EXPECT_EQ(lg::unit_max_tokens(5000, 20000u), 8000u);
}

TEST_F(LongJob, CutRepliesAreContinuedAtMostThreeCalls) {
    srv_.set_default("chat/completions", [](const Request& rq) { return chat_answer(rq, "<p>段</p>", "LENGTH"); });
    save(json::array({leaf("施工方案")}), 10, 800);
    ok("bid_long_start");
    wait_idle();
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 3u);
    for (int i = 1; i < 3; ++i) {
        auto msgs = reqs[i].json()["messages"];
        EXPECT_EQ(msgs.back()["role"], "user");
        EXPECT_EQ(msgs.back()["content"], kContinue);
        EXPECT_EQ(msgs[msgs.size() - 2]["role"], "assistant");
    }
    EXPECT_EQ(reqs[0].json()["max_tokens"], telka_desktop_lib::longgen::unit_max_tokens(
                                                 std::stoi(column("SELECT target_chars FROM long_gen_unit")[0]),
                                                 std::nullopt));
    EXPECT_EQ(column("SELECT html FROM long_gen_unit")[0], "<p>段</p><p>段</p><p>段</p>");
}

TEST_F(LongJob, FenceOnlyReplyFailsAfterTwoAttempts) {
    srv_.set_default("chat/completions", [](const Request& rq) { return chat_answer(rq, "```html\n```"); });
    save(json::array({leaf("施工方案")}), 10, 800);
    ok("bid_long_start");
    auto st = wait_idle();
    EXPECT_EQ(st["failed"], 1);
    EXPECT_EQ(column("SELECT status || '|' || error || '|' || attempts FROM long_gen_unit")[0],
              "failed|模型没有返回可用的正文内容|2");
    EXPECT_EQ(chat_count(), 2u);
}

TEST_F(LongJob, CancelReturnsUnitsInFlightAndKeepsDoneOnes) {
    std::atomic<int> n{0};
    srv_.set_default("chat/completions", [&n](const Request& rq) {
        return ++n <= 2 ? slow_body(rq, 1, std::chrono::milliseconds(1))
                        : slow_body(rq, 40, std::chrono::milliseconds(100));
    });
    save(grid_plan(1, 3), 30, 800);  // 6 units
    EXPECT_FALSE(json::parse(call("bid_long_cancel").body).get<bool>());
    ok("bid_long_start", {{"concurrency", 2}});
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((count_of("done") < 2 || chat_count() < 4) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(count_of("done"), 2);
    EXPECT_TRUE(json::parse(call("bid_long_cancel").body).get<bool>());
    auto st = wait_idle(std::chrono::seconds(10));
    EXPECT_EQ(st["done"], 2);
    EXPECT_EQ(count_of("running"), 0);
    EXPECT_EQ(count_of("pending"), 4);
    EXPECT_EQ(column("SELECT count(*) FROM long_gen_unit WHERE status='pending' AND attempts=1 AND error=''")[0], "2");
    EXPECT_EQ(st["lastError"], "");
}

TEST_F(LongJob, CancelEndsTheRetryPauseAtOnce) {
    srv_.set_default("chat/completions",
                     [](const Request&) { return Reply::json(400, json{{"error", {{"message", "bad request"}}}}); });
    save(json::array({leaf("施工方案")}), 10, 800);
    ok("bid_long_start");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (chat_count() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(chat_count(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // inside the five-second pause
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(json::parse(call("bid_long_cancel").body).get<bool>());
    auto st = wait_idle(std::chrono::seconds(10));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(count_of("pending"), 1);
    EXPECT_EQ(chat_count(), 1u);
    EXPECT_FALSE(st["running"].get<bool>());
}

TEST_F(LongJob, UnusableAccountStopsEveryWorker) {
    std::atomic<int> n{0};
    srv_.set_default("chat/completions", [&n](const Request& rq) {
        if (++n <= 3) return slow_body(rq, 2, std::chrono::milliseconds(20));
        return Reply::json(402, json{{"error", {{"message", "Insufficient Balance"}}}});
    });
    save(grid_plan(2, 3), 40, 800);  // 12 units
    ok("bid_long_start", {{"concurrency", 2}});
    auto st = wait_idle();
    const std::string last = st["lastError"];
    EXPECT_EQ(last.rfind("模型账户不可用：账户余额不足", 0), 0u) << last;
    const std::string tail = "。充值或换密钥后点「继续生成」，已写好的小节都保留";
    ASSERT_GE(last.size(), tail.size());
    EXPECT_EQ(last.substr(last.size() - tail.size()), tail);
    // The third unit may still be streaming when the other worker meets the
    // refusal; the stop then returns it too.
    const int done = st["done"].get<int>();
    EXPECT_GE(done, 2);
    EXPECT_LE(done, 3);
    EXPECT_EQ(count_of("done"), done);
    EXPECT_EQ(st["failed"], 0);
    EXPECT_EQ(count_of("running"), 0);
    EXPECT_EQ(count_of("pending"), 12 - done);
    EXPECT_LE(chat_count(), 5u);  // the stop reached the other worker at once
}

TEST_F(LongJob, AssemblyWritesPlaceholdersOnceAndWaitsForTheJob) {
    save(json::array({node("施工方案", json::array({node("准备", json::array({leaf("甲"), leaf("乙<丙"), leaf("丁")}))}))}),
         10, 800);
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get()
                        .exec("UPDATE long_gen_unit SET status='done', html='  <p>正文' || unit_idx || '</p> ' "
                              "WHERE unit_idx IN (0, 2)")
                        .ok());
    }
    EXPECT_EQ(ok("bid_long_assemble", {{"includePartial", false}})["chapters"], 0);
    EXPECT_EQ(ok("bid_long_assemble", {{"includePartial", true}})["chapters"], 1);
    EXPECT_EQ(ok("bid_long_assemble", {{"includePartial", true}})["chapters"], 1);
    std::string body = column("SELECT content FROM bid_document WHERE id=" + std::to_string(doc_id()))[0];
    auto at = body.find("<p>（本节待生成：1.1.2 乙&lt;丙）</p>");
    ASSERT_NE(at, std::string::npos) << body;
    EXPECT_EQ(body.find("<p>（本节待生成：", at + 1), std::string::npos);
    EXPECT_EQ(body.find("data-section", body.find("data-section") + 1), std::string::npos) << body;
    EXPECT_NE(body.find("<p>正文0</p>\n<h4>1.1.2 乙&lt;丙</h4>"), std::string::npos) << body;

    srv_.set_default("chat/completions", [](const Request& rq) { return slow_body(rq, 30, std::chrono::milliseconds(100)); });
    ok("bid_long_start");
    auto r = call("bid_long_assemble", {{"includePartial", true}});
    EXPECT_EQ(r.body, "这份标书正在生成中：写完的章会自动拼进正文，无需手动");
    EXPECT_EQ(call("bid_long_reset_chapter", {{"chapterIdx", 0}}).body, "这份标书正在生成中，请先停止");
    EXPECT_EQ(call("bid_long_start").body, "该标书正在生成中，请等待完成或点「停止生成」");
    ok("bid_long_cancel");
    wait_idle();
    EXPECT_EQ(ok("bid_long_reset_chapter", {{"chapterIdx", 0}}), 3);
    EXPECT_EQ(ok("bid_long_reset_chapter", {{"chapterIdx", 7}}), 0);
}

TEST_F(LongJob, StartWithoutPlanRegistersNothing) {
    auto r = call("bid_long_start");
    EXPECT_EQ(r.body, "还没有细纲：请先设定目标页数并生成细纲");
    EXPECT_EQ(ok("bid_long_get")["running"], false);
}

TEST_F(LongJob, DraftAndJobNeverWorkOnOnePlanAtOnce) {
    save(json::array({leaf("甲"), leaf("乙")}), 20, 800);
    std::atomic<bool> release{false};
    srv_.set_default("chat/completions", [&release](const Request& rq) {
        if (system_of(rq).find("排细纲") != std::string::npos) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return chat_answer(rq, R"({"sections":[{"title":"要点","children":[{"title":"细节"}]}]})");
        }
        return chat_answer(rq, "<p>正文</p>");
    });
    auto draft = std::async(std::launch::async, [this] {
        return call("bid_long_draft", {{"totalPages", 20}, {"keepChapters", true}, {"onProgress", "__CHANNEL__:1"}});
    });
    ASSERT_TRUE(srv_.wait_for_requests(1, std::chrono::seconds(20)));
    EXPECT_EQ(call("bid_long_start").body, sl::kDraftBusyStart);
    EXPECT_EQ(call("bid_long_save", {{"totalPages", 20}, {"charsPerPage", 800}, {"chapters", json::array({leaf("丙")})}})
                  .body,
              sl::kDraftBusySave);
    EXPECT_EQ(call("bid_long_draft", {{"totalPages", 20}, {"keepChapters", true}, {"onProgress", "__CHANNEL__:1"}}).body,
              sl::kDraftBusyDraft);
    EXPECT_EQ(call("bid_gen_section", {{"sectionIndex", 0}, {"onProgress", "__CHANNEL__:1"}}).body,
              sl::kDraftBusySection);
    EXPECT_EQ(ok("bid_long_get")["running"], false);
    release = true;
    auto d = draft.get();
    ASSERT_TRUE(d.ok) << d.body;
    EXPECT_EQ(json::parse(d.body)["warnings"], json::array());
    ok("bid_long_start");
    auto st = wait_idle();
    EXPECT_EQ(st["done"], 2);
    EXPECT_EQ(column("SELECT label FROM long_gen_unit ORDER BY chapter_idx, unit_idx"),
              (std::vector<std::string>{"1.1.1 细节", "2.1.1 细节"}));
}

}  // namespace longgen_test

namespace longgen_test {

// A job killed mid-unit leaves its row marked running; with no job holding the
// document the unit reads as pending (the next start takes it up), while the
// stored row is left for that start to reset.
TEST_F(LongJob, UnitLeftRunningByAKilledJobReadsAsPending) {
    save(grid_plan(1, 2), 60, 800);
    auto st = ok("bid_long_get");
    const int units = static_cast<int>(st["units"].size());
    ASSERT_GE(units, 2);
    const std::string id = std::to_string(doc_id());
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE long_gen_unit SET status='running' WHERE doc_id=" + id).ok());
    }
    st = ok("bid_long_get");
    EXPECT_EQ(st["running"], false);
    for (const auto& u : st["units"]) EXPECT_EQ(u["status"], "pending") << u.dump();
    EXPECT_EQ(count_of("running"), units);
}

}  // namespace longgen_test

namespace longgen_test {

// The h2 texts of a body, in order.
std::vector<std::string> chapter_heads(const std::string& body) {
    std::vector<std::string> out;
    for (auto at = body.find("<h2"); at != std::string::npos; at = body.find("<h2", at + 1)) {
        auto gt = body.find('>', at);
        out.push_back(body.substr(gt + 1, body.find("</h2>", gt) - gt - 1));
    }
    return out;
}

TEST_F(LongJob, IntoAnExistingBodyKeepsThePlanOrderAndAsksBeforeReplacing) {
    // 丙 is written last: chapters reach the body out of order.
    srv_.set_default("chat/completions", [](const Request& rq) {
        const bool third = rq.body.find("第3章 丙") != std::string::npos;
        return chat_answer(rq, third ? "<p>丙的正文</p>" : "<p>正文</p>").after(std::chrono::milliseconds(third ? 800 : 30));
    });
    save(json::array({leaf("甲"), leaf("乙"), leaf("丙"), leaf("丁"), leaf("戊")}), 10, 800);
    const std::string id = std::to_string(doc_id());
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get()
                        .exec("UPDATE bid_document SET content='<h2>投标函</h2><p>旧函</p>\n<h2>二、乙</h2><p>手写乙</p>\n"
                              "<h2>附件</h2><p>旧附件</p>' WHERE id=" + id)
                        .ok());
    }
    auto body = [&] { return column("SELECT content FROM bid_document WHERE id=" + id)[0]; };

    // Asked first: the refusal names the chapter and how the body heads it; nothing starts.
    auto r = call("bid_long_start", {{"replaceExisting", false}});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body, "[REPLACE_CHAPTERS]正文里已有这几章，写好后会替换掉正文里原来的内容：第2章 乙（正文里是「二、乙」）。");
    EXPECT_EQ(ok("bid_long_get")["running"], false);
    EXPECT_EQ(column("SELECT count(*) FROM bid_snapshot WHERE label='长篇生成前'")[0], "0");
    EXPECT_EQ(chat_count(), 0u);

    ok("bid_long_start", {{"replaceExisting", true}, {"concurrency", 3}});
    wait_idle();
    EXPECT_EQ(chapter_heads(body()), (std::vector<std::string>{"投标函", "第1章 甲", "第2章 乙", "第3章 丙", "第4章 丁",
                                                               "第5章 戊", "附件"}))
        << body();
    EXPECT_EQ(body().find("手写乙"), std::string::npos);

    // Assembling what is already there asks nothing; a chapter the writer changed since is named.
    EXPECT_EQ(ok("bid_long_assemble", {{"includePartial", true}, {"replaceExisting", false}})["chapters"], 5);
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE bid_document SET content=replace(content, '丙的正文', '改过的丙') WHERE id=" + id).ok());
    }
    r = call("bid_long_assemble", {{"includePartial", true}, {"replaceExisting", false}});
    EXPECT_EQ(r.body, "[REPLACE_CHAPTERS]正文里已有这几章，写好后会替换掉正文里原来的内容：第3章 丙。");
    EXPECT_NE(body().find("改过的丙"), std::string::npos);
    EXPECT_EQ(ok("bid_long_assemble", {{"includePartial", true}})["chapters"], 5);
    EXPECT_EQ(body().find("改过的丙"), std::string::npos);
    EXPECT_EQ(chapter_heads(body()).size(), 7u);
}

}  // namespace longgen_test

namespace longgen_test {

TEST_F(LongJob, WritesItsOwnChaptersAgainWithoutAskingAndNamesTheOnesTheWriterChanged) {
    // Every reply is a new draft, so a chapter written again reads otherwise than before.
    auto drafts = std::make_shared<std::atomic<int>>(0);
    srv_.set_default("chat/completions", [drafts](const Request& rq) {
        return chat_answer(rq, "<p>第" + std::to_string(++*drafts) + "稿</p>");
    });
    save(json::array({node("甲", json::array({leaf("甲一"), leaf("甲二")})), leaf("乙")}), 10, 800);
    const std::string id = std::to_string(doc_id());
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE bid_document SET content='<p>前言</p>' WHERE id=" + id).ok());
    }
    auto body = [&] { return column("SELECT content FROM bid_document WHERE id=" + id)[0]; };
    auto start_unasked = [&] {
        auto r = call("bid_long_start", {{"replaceExisting", false}});
        EXPECT_TRUE(r.ok) << r.body;
        wait_idle();
    };
    start_unasked();
    const std::string first = body();
    ASSERT_EQ(chapter_heads(first), (std::vector<std::string>{"第1章 甲", "第2章 乙"})) << first;

    // A chapter reset to be written again: the body holds the job's own text of it, replaced without a word.
    const std::string old_draft = first.substr(first.find("第2章 乙</h2>"));
    ok("bid_long_reset_chapter", {{"chapterIdx", 1}});
    start_unasked();
    EXPECT_EQ(chat_count(), 4u);
    EXPECT_NE(body().find("第2章 乙</h2>\n<p>第4稿</p>"), std::string::npos) << body();
    EXPECT_EQ(body().find(old_draft), std::string::npos) << body();

    // A section added to a written chapter: the chapter the job wrote takes it in, unasked.
    save(json::array({node("甲", json::array({leaf("甲一"), leaf("甲二"), leaf("甲三")})), leaf("乙")}), 10, 800);
    start_unasked();
    EXPECT_NE(body().find("甲三"), std::string::npos) << body();
    EXPECT_EQ(chapter_heads(body()), (std::vector<std::string>{"第1章 甲", "第2章 乙"})) << body();

    // The writer's own changes to a chapter are not the job's: writing it again asks, naming it.
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE bid_document SET content=replace(content, '第4稿', '我改的乙') WHERE id=" + id).ok());
    }
    ok("bid_long_reset_chapter", {{"chapterIdx", 1}});
    const auto calls = chat_count();
    auto r = call("bid_long_start", {{"replaceExisting", false}});
    EXPECT_EQ(r.body, "[REPLACE_CHAPTERS]正文里已有这几章，写好后会替换掉正文里原来的内容：第2章 乙。");
    EXPECT_EQ(ok("bid_long_get")["running"], false);
    EXPECT_EQ(chat_count(), calls);
    EXPECT_NE(body().find("我改的乙"), std::string::npos);
    ok("bid_long_start", {{"replaceExisting", true}});
    wait_idle();
    EXPECT_EQ(body().find("我改的乙"), std::string::npos);
    EXPECT_NE(body().find("<p>前言</p>"), std::string::npos);
}

}  // namespace longgen_test
