// Section generation through the commands, against a scripted model service:
// the events, continuation, the whole-reply fall-back, the busy refusal, the
// regeneration pin and cancellation of a stalled call.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <thread>

#include "llm/http.hpp"
#include "store/kb/kb.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/fake_model_server.hpp"

using namespace telka_desktop_lib;
using nlohmann::json;
using test_support::Reply;
using namespace std::chrono_literals;

namespace gensectest {

// Fixture for the section tests. The model service is a member, so a test starts with an empty
// reply queue and zero requests, while the command environment is shared and its database rows
// outlive the test. SetUp therefore makes a new project and bid, and the queries below filter on
// those ids. A test scripts its replies first, then runs the command, then reads the events, the
// returned JSON and the recorded requests.
struct GenSection : ::testing::Test {
    test_support::FakeModelServer srv;
    vorla_test::CommandEnv& env = vorla_test::CommandEnv::shared();
    int64_t project = 0, doc = 0;

    void SetUp() override {
        // The proxy is switched off here and again in the saved configuration, so that requests go
        // straight to the fake service.
        llm::set_proxy_setting(llm::ProxySetting::off());
        json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"}, {"embedModel", ""},
                   {"proxyMode", "off"}, {"maxOutput", 4096}};
        // Has to run again for each test: the service belongs to the fixture, so a base URL saved
        // by an earlier test would point at a server that is gone.
        auto cfg = env.call("byok_set_config", json{{"input", input}});
        // A fatal failure inside SetUp makes gtest skip the test body, so no test runs against a
        // half-built bid.
        ASSERT_TRUE(cfg.ok) << cfg.body;
        project = vorla_test::create_project(env, "某学校施工总承包");
        doc = vorla_test::create_bid(env, project);
        // Two chapters, so the section indexes 0 and 1 are valid and 2 is the first one out of
        // range. Later checks quote these titles in pin labels and error texts.
        auto o = env.call("bid_save_outline",
                          json{{"id", doc}, {"outlineJson", R"([{"title":"第一章 施工组织设计"},{"title":"第二章 质量保证"}])"}});
        ASSERT_TRUE(o.ok) << o.body;
    }

    // The section index sent to the command counts from zero, whereas events and messages count
    // from one: args(0) is reported as sectionIndex 1. The log that receives the events is handed
    // to env.call separately.
    json args(uint64_t index) const {
        return json{{"projectId", project}, {"docType", "technical"}, {"sectionIndex", index}, {"onProgress", "__CHANNEL__:1"}};
    }
    // Keeps the order in which the events were logged, which the tests rely on when they look at
    // the first, the last and the last but one.
    static std::vector<json> events(const std::shared_ptr<vorla_test::ProgressLog>& log) {
        std::vector<json> out;
        for (const auto& t : log->texts()) out.push_back(json::parse(t));
        return out;
    }
    // Body of the newest chat request, or a null JSON value when the service has had none, so that
    // back() is not called on an empty list.
    static json last_body(const test_support::FakeModelServer& s) {
        auto rq = s.requests("chat/completions");
        return rq.empty() ? json() : rq.back().json();
    }
};

std::vector<std::string> pieces_of(const std::string& s, size_t n) {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(s);
    return out;
}

}  // namespace gensectest

using gensectest::GenSection;

TEST_F(GenSection, StreamsEventsAndMerges) {
    // The heading is cut in the middle, between two deltas, so a piece of the stream need not be
    // well-formed HTML. Three deltas are expected to give three streaming events.
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<h3>进度", "安排</h3>", "<p>按期完成。</p>"})));
    auto log = vorla_test::CommandEnv::progress();
    auto r = env.call("bid_gen_section", args(0), log);
    ASSERT_TRUE(r.ok) << r.body;
    auto ev = events(log);
    // Planning, context, three streaming events, merging and done make seven. The check is fatal
    // because the fixed positions read below need that many.
    ASSERT_GE(ev.size(), 7u);
    EXPECT_EQ(ev[0]["phase"], "planning");
    EXPECT_EQ(ev[0]["percent"], 5);
    EXPECT_EQ(ev[1]["phase"], "context");
    EXPECT_EQ(ev[1]["percent"], 12);
    // Starting from zero makes the first streaming event report some text as well; after that the
    // count has to grow strictly from event to event.
    uint32_t last_chars = 0;
    size_t streamed = 0;
    for (const auto& e : ev)
        if (e["phase"] == "streaming") {
            ++streamed;
            EXPECT_GE(e["percent"].get<int>(), 12);
            EXPECT_LE(e["percent"].get<int>(), 90);
            EXPECT_GT(e["chars"].get<uint32_t>(), last_chars);
            last_chars = e["chars"];
            EXPECT_EQ(e["sectionIndex"], 1);
            EXPECT_EQ(e["sectionTotal"], 2);
        }
    EXPECT_EQ(streamed, 3u);
    // Counts characters, tags included, not bytes: "<h3>进度" is 6, "安排</h3>" is 7 and
    // "<p>按期完成。</p>" is 12, together 25.
    EXPECT_EQ(last_chars, 25u);
    EXPECT_EQ(ev[ev.size() - 2]["phase"], "merging");
    EXPECT_EQ(ev[ev.size() - 2]["percent"], 92);
    EXPECT_EQ(ev.back()["phase"], "done");
    EXPECT_EQ(ev.back()["percent"], 100);
    auto res = json::parse(r.body);
    EXPECT_EQ(res["cancelled"], false);
    EXPECT_EQ(res["llmCalls"], 1);
    EXPECT_NE(res["docHtml"].get<std::string>().find("按期完成"), std::string::npos);
    auto body = last_body(srv);
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["max_tokens"], 1200);  // target 400: 2 × 400 + 400
    // The snapshot of the merge carries the reason "gen".
    auto g = env.db().conn();
    // SetUp made a new document, so the filter leaves out snapshots that other tests put into the
    // shared database; the highest version is the one this merge wrote.
    auto st = g.value()->prepare("SELECT reason FROM bid_snapshot WHERE document_id=? ORDER BY version DESC LIMIT 1");
    st->bind(1, doc);
    // The statement has no current row until step() answers true, so this comes before the column
    // is read.
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(*st->text_opt(0), "gen");
}

TEST_F(GenSection, ContinuesOnceAfterLength) {
    // The finish reason is in capitals here and in small letters in the next test; both have to
    // count as a length stop.
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<p>前半"}, "LENGTH")));
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"后半</p>"})));
    auto log = vorla_test::CommandEnv::progress();
    auto r = env.call("bid_gen_section", args(0), log);
    ASSERT_TRUE(r.ok) << r.body;
    ASSERT_EQ(srv.count("chat/completions"), 2u);
    auto msgs = last_body(srv)["messages"];
    // The continuation request ends with two added messages, the partial reply and the instruction
    // to go on, after at least two from the original request.
    ASSERT_GE(msgs.size(), 4u);
    // The partial text goes back to the model exactly as it came, with its paragraph still open,
    // so that the second reply can close it.
    EXPECT_EQ(msgs[msgs.size() - 2], json({{"role", "assistant"}, {"content", "<p>前半"}}));
    EXPECT_EQ(msgs.back()["content"],
              "上一条回复因长度上限被截断了。请**紧接着**上次中断的位置继续写完，不要重复已经写过的内容，不要重新开头，"
              "同样只返回正文 HTML 片段。");
    auto res = json::parse(r.body);
    // Unlike the fall-back to a whole reply, a continuation counts as a further model call.
    EXPECT_EQ(res["llmCalls"], 2);
    EXPECT_NE(std::find(res["warnings"].begin(), res["warnings"].end(), "第 1 段输出顶到长度上限，已自动续写。"),
              res["warnings"].end());
    // The two replies are joined with nothing between them: "<p>前半" and "后半</p>" become one
    // paragraph.
    EXPECT_NE(res["sectionHtml"].get<std::string>().find("前半后半"), std::string::npos);
    bool continuing = false;
    for (const auto& e : events(log))
        if (e["phase"] == "continuing") {
            continuing = true;
            EXPECT_EQ(e["percent"], 47);
            EXPECT_EQ(e["message"], "本章内容较长，正在续写第 1 段…");
        }
    EXPECT_TRUE(continuing);
}

TEST_F(GenSection, ThreeLengthsFailWithoutMerging) {
    // One first reply and two continuations, all cut off. The third length stop ends the run,
    // which is why the message speaks of two continuations.
    for (int i = 0; i < 3; ++i)
        srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<p>段</p>"}, "length")));
    // The stored version is read before and after the failed run; equal numbers show that the
    // partial text was not saved.
    auto before = env.call("bid_get_or_create", json{{"projectId", project}, {"docType", "technical"}});
    auto r = env.call("bid_gen_section", args(1), vorla_test::CommandEnv::progress());
    ASSERT_FALSE(r.ok);
    // The 24 characters in the message are the three replies added up, 3 × 8, with tags counted.
    // Index 1 appears as chapter 2, and the title's own "第二章" is rewritten as "第2章".
    EXPECT_EQ(r.body,
              "模型输出被截断(finish_reason=length)：几乎没写出正文（约 24 字）就顶到了输出上限，多半是模型的「思考 / 推理」过程占满了输出额度。"
              "请在「系统设置 · AI 模型」换用非思考（非推理）模型，或在服务商控制台关闭该模型的深度思考后重试。"
              "（本章已续写 2 次仍未写完）。建议把「第2章 质量保证」在大纲里拆成两章后分别生成，或换用输出上限更大的模型。");
    auto after = env.call("bid_get_or_create", json{{"projectId", project}, {"docType", "technical"}});
    EXPECT_EQ(json::parse(before.body)["version"], json::parse(after.body)["version"]);
}

TEST_F(GenSection, FallsBackToAWholeReply) {
    // The refusal of the streaming request uses up the first scripted reply; the retry without
    // streaming takes the second.
    srv.push("chat/completions", Reply::json(400, {{"error", {{"message", "stream not supported"}}}}));
    srv.push("chat/completions", Reply::json(200, test_support::openai_chat_body("<p>整段正文。</p>")));
    auto log = vorla_test::CommandEnv::progress();
    auto r = env.call("bid_gen_section", args(0), log);
    ASSERT_TRUE(r.ok) << r.body;
    int forty = 0, streamed = 0;
    for (const auto& e : events(log)) {
        if (e["phase"] != "streaming") continue;
        // A whole reply has no deltas to report, so the run sends a single streaming event fixed
        // at 40 percent. Any other percent would mean that pieces had been streamed.
        if (e["percent"] == 40) ++forty;
        else ++streamed;
    }
    EXPECT_EQ(forty, 1);
    EXPECT_EQ(streamed, 0);
    // Accepts a request that leaves the field out as well as one that sets it to false.
    EXPECT_EQ(last_body(srv).value("stream", false), false);
    // The service saw two requests, but the refused one is not counted as a model call.
    EXPECT_EQ(json::parse(r.body)["llmCalls"], 1);
}

TEST_F(GenSection, RangeAndBusyAndRegenerationPin) {
    // No reply is scripted for this call. The refusal must come before any request, because the
    // wait further down counts two requests: the first run's and the stalled run's.
    auto out = env.call("bid_gen_section", args(2), vorla_test::CommandEnv::progress());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.body, "章节序号 2 超出范围（本次共 2 章）");

    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<p>第一次</p>"})));
    // Gives the chapter some content, so that the next run is a regeneration. This text is also
    // what must survive the cancellation.
    ASSERT_TRUE(env.call("bid_gen_section", args(0), vorla_test::CommandEnv::progress()).ok);

    // A stalled second run holds the document; a third is refused without events or pins.
    srv.push("chat/completions", Reply::sse({"data: {\"choices\":[{\"delta\":{\"content\":\"<p>慢\"}}]}\n\n",
                                             "data: [DONE]\n\n"},
                                            5000ms));
    // The call blocks until the run ends, so it needs its own thread. A future from std::async
    // waits in its destructor, so even a failed assertion that leaves the test early does not
    // leave the run using destroyed locals.
    auto running = std::async(std::launch::async, [&] {
        return env.call("bid_gen_section", args(0), vorla_test::CommandEnv::progress());
    });
    // Once the second request has arrived, the run is known to hold the document and to have
    // passed the point where it makes its pin.
    ASSERT_TRUE(srv.wait_for_requests(2));
    auto count_pins = [&] {
        auto g = env.db().conn();
        auto st = g.value()->prepare("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=? AND label=?");
        st->bind(1, doc).bind(2, std::string("重新生成「第一章 施工组织设计」前"));
        EXPECT_TRUE(*st->step());
        return *st->i64(0);
    };
    // One pin after two runs: the first run had nothing to protect and made none, and the second
    // made its pin before asking the model.
    EXPECT_EQ(count_pins(), 1);
    auto busy_log = vorla_test::CommandEnv::progress();
    auto busy = env.call("bid_gen_section", args(0), busy_log);
    EXPECT_FALSE(busy.ok);
    EXPECT_EQ(busy.body, "该标书正在生成中，请等待完成或点「停止生成」");
    // The refusal comes before even the planning event, and the pin count after it is unchanged.
    EXPECT_TRUE(busy_log->texts().empty());
    EXPECT_EQ(count_pins(), 1);

    // Cancel while the stream stalls: the run ends promptly and keeps the stored body.
    const int conns = srv.connections();
    auto t0 = std::chrono::steady_clock::now();
    auto c = env.call("bid_gen_cancel", json{{"projectId", project}, {"docType", "technical"}});
    ASSERT_TRUE(c.ok);
    // The answer tells whether there was a run to stop; the last cancellation test gets "false".
    EXPECT_EQ(c.body, "true");
    // Waits for the run's thread to finish, so the time measured covers the cancellation and the
    // whole wind-down.
    auto res = running.get();
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, 2000ms);  // far below the 5 s stall; the 250 ms figure is measured in bench/
    // A cancelled run is a successful command with a flag set, not an error.
    ASSERT_TRUE(res.ok) << res.body;
    auto j = json::parse(res.body);
    EXPECT_EQ(j["cancelled"], true);
    EXPECT_NE(j["docHtml"].get<std::string>().find("第一次"), std::string::npos);
    // The piece that had already arrived before the stall is dropped, not returned as a partial
    // chapter.
    EXPECT_EQ(j["sectionHtml"], "");
    // The aborted transfer's connection is not reused.
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<p>再来</p>"})));
    // This run also shows that the cancelled one released the document; otherwise it would be
    // refused as busy.
    ASSERT_TRUE(env.call("bid_gen_section", args(1), vorla_test::CommandEnv::progress()).ok);
    EXPECT_GT(srv.connections(), conns);
}

TEST_F(GenSection, CancelDuringTheFallBack) {
    srv.push("chat/completions", Reply::json(400, {{"error", {{"message", "stream not supported"}}}}));
    // The second reply hangs, so the cancellation meets the request without streaming, where no
    // delta arrives at which the run could notice it.
    srv.push("chat/completions", Reply::fault_reply(Reply::Fault::Hang, 10000ms));
    auto log = vorla_test::CommandEnv::progress();
    auto running = std::async(std::launch::async, [&] { return env.call("bid_gen_section", args(0), log); });
    ASSERT_TRUE(srv.wait_for_requests(2));
    // The wait above ends when the service has seen the request; the pause gives the run time to
    // settle into waiting for the answer.
    std::this_thread::sleep_for(50ms);
    auto t0 = std::chrono::steady_clock::now();
    auto c = env.call("bid_gen_cancel", json{{"projectId", project}, {"docType", "technical"}});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.body, "true");
    auto res = running.get();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2000ms);  // the service hangs for 10 s
    ASSERT_TRUE(res.ok) << res.body;
    EXPECT_EQ(json::parse(res.body)["cancelled"], true);
    // Read after get(), when the run has ended and adds no more events.
    auto ev = events(log);
    ASSERT_FALSE(ev.empty());
    // The cancelled event takes the place of done as the last one, and its percent drops back to
    // 0.
    EXPECT_EQ(ev.back()["phase"], "cancelled");
    EXPECT_EQ(ev.back()["message"], "已停止生成，已写好的章节保持不变");
    EXPECT_EQ(ev.back()["percent"], 0);
}

TEST_F(GenSection, CancelWithoutDocumentCreatesNothing) {
    // The project has no bid of the type "price", so there is nothing to stop. Unlike
    // bid_get_or_create, the cancel command must not create the row while looking for it.
    auto c = env.call("bid_gen_cancel", json{{"projectId", project}, {"docType", "price"}});
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.body, "false");
    auto g = env.db().conn();
    auto st = g.value()->prepare("SELECT COUNT(*) FROM bid_document WHERE project_id=? AND doc_type='price'");
    st->bind(1, project);
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(*st->i64(0), 0);
}

TEST_F(GenSection, SourceRecordNamesScoringItemsAndKnowledge) {
    {
        // The inner blocks destroy their connection handles before the command runs.
        auto g = env.db().conn();
        ASSERT_TRUE(g.value()
                        ->exec("INSERT INTO parse_result (project_id, category, title, content, extra_json) VALUES (" +
                               std::to_string(project) +
                               ", 'scoring', '施工组织设计', '施工组织设计合理', '{\"score\":\"0-5分\"}')")
                        .ok());
        // The knowledge tables are shared between tests, so leftovers are removed to make the
        // chunk inserted below the only one that can be found.
        ASSERT_TRUE(g.value()->exec("DELETE FROM kb_chunk; DELETE FROM kb_doc;").ok());
    }
    {
        auto g = env.db().conn();
        // The path does not have to exist: the chunks are inserted directly and no file is read.
        // Their text shares "施工组织设计" with the chapter title and the scoring item, which is what
        // links the three.
        auto doc_id = store::kb::insert_doc(g.value().get(), "做法.md", "/nowhere/做法.md");
        ASSERT_TRUE(doc_id.ok());
        ASSERT_TRUE(store::kb::insert_chunks(g.value().get(), *doc_id, {{"施工组织设计 总体部署与流水段", ""}}).ok());
        store::kb::note_chunks_changed();
    }
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<p>正文</p>"})));
    auto r = env.call("bid_gen_section", args(0), vorla_test::CommandEnv::progress());
    ASSERT_TRUE(r.ok) << r.body;
    auto res = json::parse(r.body);
    const std::string src = res["genSource"];
    // rfind with position 0 tests for a prefix: the record opens with the scoring items, and the
    // knowledge part follows after a semicolon.
    EXPECT_EQ(src.rfind("scoring:", 0), 0u) << src;
    EXPECT_NE(src.find(";kb:"), std::string::npos) << src;
    // The same record is written into the section's HTML as an attribute, so it stays with the
    // chapter's text.
    EXPECT_NE(res["sectionHtml"].get<std::string>().find("data-gen-source=\"" + src + "\""), std::string::npos);
}

TEST_F(GenSection, HandTypedChapterRegeneratedThreeTimesLeavesOneCopy) {
    // The typed heading is numbered "二、" and the outline says "第二章", so the chapter has to be
    // recognised in spite of the different numbering. The appendix behind it belongs to no outline
    // chapter and must stay.
    auto saved = env.call("bid_save_content", json{{"id", doc},
                                                   {"content", "<h2>二、质量保证</h2><p>手写的质量章</p>\n<h2>附件</h2><p>留着</p>"},
                                                   {"expectedVersion", nullptr}, {"reason", "manual"}});
    ASSERT_TRUE(saved.ok) << saved.body;
    auto pins = [&] {
        auto g = env.db().conn();
        auto st = g.value()->prepare("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=? AND label=?");
        // The label uses the outline's title, not the heading that was typed by hand.
        st->bind(1, doc).bind(2, std::string("重新生成「第二章 质量保证」前"));
        EXPECT_TRUE(*st->step());
        return *st->i64(0);
    };
    std::string html;
    for (int run = 1; run <= 3; ++run) {
        // The model repeats the chapter's heading every time.
        srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks(
                                         {"<h2>第二章 质量保证</h2>", "<p>第" + std::to_string(run) + "次</p>"})));
        auto r = env.call("bid_gen_section", args(1), vorla_test::CommandEnv::progress());
        ASSERT_TRUE(r.ok) << r.body;
        html = json::parse(r.body)["docHtml"];
        // The hand-typed text counts as existing content, so the first run pins too: after run n
        // there are n pins.
        EXPECT_EQ(pins(), run);
    }
    // Counts the chapter title in the whole document. A second copy would come from the typed
    // heading left in place or from the heading the model repeats. The typed paragraph does not
    // add to the count, since it says "质量章".
    size_t copies = 0;
    for (size_t p = html.find("质量保证"); p != std::string::npos; p = html.find("质量保证", p + 1)) ++copies;
    EXPECT_EQ(copies, 1u) << html;
    EXPECT_EQ(html.find("手写的质量章"), std::string::npos) << html;
    EXPECT_NE(html.find("第3次"), std::string::npos) << html;
    // The new text takes the old chapter's place ahead of the appendix and is not appended at the
    // end.
    EXPECT_LT(html.find("第3次"), html.find("<h2>附件</h2><p>留着</p>")) << html;

    // A reply that is only the repeated heading writes nothing.
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<h2>第二章 质量保证</h2>"})));
    // Once the repeated heading is removed the reply is empty, and that is reported as an error
    // instead of replacing the chapter with nothing.
    auto empty = env.call("bid_gen_section", args(1), vorla_test::CommandEnv::progress());
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.body, "模型没有返回可用的正文内容（清洗后为空），请重试或换用其它模型");
}

// One of the bidder's own forms that the tender gives no format for: the model is not asked, the chapter
// holds a place to fill that the check counts, and the chapter's note says so. A plan of the same
// volume is written by the model as before.
TEST_F(GenSection, OwnFormWithoutTheTendersFormHoldsAPlaceNotTheModelsWords) {
    auto b = env.call("bid_get_or_create", json{{"projectId", project}, {"docType", "business"}});
    ASSERT_TRUE(b.ok) << b.body;
    const auto bid = json::parse(b.body)["id"].get<int64_t>();
    // The first two titles are forms and the third is a plan to be written, so one bid covers both
    // ways of filling a chapter.
    auto o = env.call("bid_save_outline", json{{"id", bid}, {"outlineJson", R"([{"title":"第1章 投标函及投标函附录"},{"title":"第2章 法定代表人身份证明及授权委托书"},{"title":"第3章 商务条款响应与偏离说明"}])"}});
    ASSERT_TRUE(o.ok) << o.body;
    auto business = [&](uint64_t i) {
        return json{{"projectId", project}, {"docType", "business"}, {"sectionIndex", i}, {"onProgress", "__CHANNEL__:1"}};
    };
    for (uint64_t i : {0u, 1u}) {
        // The number of requests is compared before and after, and no reply is scripted for these
        // two chapters.
        const size_t calls = srv.requests("chat/completions").size();
        auto r = env.call("bid_gen_section", business(i), vorla_test::CommandEnv::progress());
        ASSERT_TRUE(r.ok) << r.body;
        EXPECT_EQ(srv.requests("chat/completions").size(), calls) << "the model was asked for chapter " << i;
        auto res = json::parse(r.body);
        const std::string html = res["sectionHtml"];
        EXPECT_NE(html.find("<p>★需人工填写：招标文件没有给出「"), std::string::npos) << html;
        EXPECT_NE(html.find("本章没有让 AI 代写"), std::string::npos) << html;
        // Fatal, because the next line reads the first warning.
        ASSERT_EQ(res["warnings"].size(), 1u);
        EXPECT_NE(res["warnings"][0].get<std::string>().find("招标文件没有给出这份格式，本章没有让 AI 代写"), std::string::npos);
    }
    srv.push("chat/completions", Reply::sse(test_support::openai_stream_chunks({"<p>商务条款全部响应。</p>"})));
    auto r = env.call("bid_gen_section", business(2), vorla_test::CommandEnv::progress());
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_NE(json::parse(r.body)["docHtml"].get<std::string>().find("商务条款全部响应"), std::string::npos);
}
