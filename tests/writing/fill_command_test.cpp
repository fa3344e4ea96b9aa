// bid_fill_questions end to end against a fake model service: library answers
// without a model call, batches of 40 three at a time, fallbacks for unusable
// replies, quoted project facts, and the order of the answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "store/records/tender.hpp"
#include "store/writing/fillfact.hpp"
#include "store/writing/fillq.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

using nlohmann::json;
namespace store = telka_desktop_lib::store;

namespace fill_command_test {

// Googletest builds a new fixture for every test, so each one starts with its own environment, its
// own fake server with no recorded requests, and a freshly made project. Tests queue or install
// replies on srv_, send items through fill(), then check both the answer and the requests the
// server received.
class FillCommand : public ::testing::Test {
protected:
    // The model settings are saved first, with the fake server's address as base URL, so chat
    // requests end up at srv_. The rows follow in dependency order: the project, the staff member
    // and the certificate need the company's id. An ASSERT here ends SetUp early, and googletest
    // then skips the test body.
    void SetUp() override {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}};
        auto r = env_.call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        auto& c = g->get();
        store::company::CompanyInput co;
        co.name = "岚溪建设有限公司";
        co.credit_code = "91440101MA5XXXXX1X";
        co.legal_person = "王五";
        auto company = store::company::create_company(c, co);
        ASSERT_TRUE(company.ok()) << company.error();
        company_ = *company;
        store::tender::ProjectInput p;
        p.name = "某小学改造工程";
        auto project = store::tender::create_project(c, p, company_);
        ASSERT_TRUE(project.ok()) << project.error();
        project_ = *project;
        store::company::StaffInput s;
        // The spaces around the name are deliberate: LibraryAndTeamAnswersNeedNoModel expects the
        // suggestion without them, so they have to be trimmed somewhere between this insert and
        // the answer.
        s.name = " 张三 ";
        s.title = "项目经理";
        s.cert_info = "一级建造师";
        auto staff = store::company::insert_staff(c, company_, s);
        ASSERT_TRUE(staff.ok());
        staff_ = *staff;
        store::company::CertInput cert;
        cert.name = "安全生产许可证";
        cert.cert_no = "(粤)JZ安许证字[2020]0001";
        ASSERT_TRUE(store::company::insert_cert(c, company_, cert).ok());
    }
    // Stores the slots text as given under "bid.team." plus the project id. A test that doesn't
    // call this runs with no saved team, which ProjectFactsNeedAQuote relies on for its hint.
    void save_team(const std::string& slots) {
        auto g = env_.db().conn();
        ASSERT_TRUE(store::setting::set(g->get(), "bid.team." + std::to_string(project_), slots, false).ok());
    }
    void add_tender_text(const std::string& text) {
        auto g = env_.db().conn();
        auto& c = g->get();
        ASSERT_TRUE(c.exec("INSERT INTO tender_file (project_id, file_name, file_kind, sha256) VALUES (" +
                           std::to_string(project_) + ", 'zb.pdf', 'tender', 'h-1')")
                        .ok());
        // Read straight after the insert, because a further insert on this connection would
        // replace the value. The file row and the text cache carry the same hash, "h-1".
        std::int64_t id = c.last_insert_rowid();
        store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        doc.pages.push_back({1, text, 0});
        doc.page_count = 1;
        ASSERT_TRUE(store::tender::save_text_cache(c, id, "h-1", doc).ok());
    }
    // On success body holds the JSON array of questions as text; on failure it holds the message
    // itself, so check ok before parsing.
    telka_desktop_lib::ipc::Outcome fill(const json& items) {
        return env_.call("bid_fill_questions", json{{"projectId", project_}, {"items", items}});
    }
    // The heading is fixed, and a fallback question shows it again as its hint.
    static json item(std::uint32_t id, const std::string& before, const std::string& token = "【待补】",
                     const std::string& after = "") {
        return json{{"id", id}, {"token", token}, {"heading", "第三章"}, {"before", before}, {"after", after}};
    }
    // The ids listed in a question batch's user message.
    static std::vector<std::uint32_t> listed_ids(const test_support::Request& rq) {
        std::vector<std::uint32_t> ids;
        std::string user = rq.json()["messages"][1]["content"];
        // Each entry starts a line with "#" and its id, and stoul stops at the first character
        // that isn't a digit, so "\n#12 [" gives 12. The count in the opening line is not picked
        // up, because no "\n#" stands before it. A "#" line without a number would make stoul
        // throw.
        for (std::size_t at = user.find("\n#"); at != std::string::npos; at = user.find("\n#", at + 2))
            ids.push_back(static_cast<std::uint32_t>(std::stoul(user.substr(at + 2))));
        return ids;
    }
    // Sends the whole content as a single chunk of an event stream, since the command asks for
    // streaming.
    static test_support::Reply streamed(const std::string& content) {
        return test_support::Reply::sse(test_support::openai_stream_chunks({content}));
    }

    vorla_test::CommandEnv env_;
    test_support::FakeModelServer srv_;
    // Zero until SetUp has created the rows; the helpers build their setting key, SQL and
    // arguments from these.
    std::int64_t company_ = 0, project_ = 0, staff_ = 0;
};

}  // namespace fill_command_test

using fill_command_test::FillCommand;

// Checks both sides of the limit: 3001 items are refused as a whole, and the same list with one
// item less is accepted.
TEST_F(FillCommand, EmptyAndOversizedRequests) {
    auto empty = fill(json::array());
    ASSERT_TRUE(empty.ok) << empty.body;
    EXPECT_EQ(empty.body, "[]");
    json many = json::array();
    for (std::uint32_t i = 0; i < 3001; ++i) many.push_back(item(i, "项目经理："));
    auto refused = fill(many);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.body, "待补处超过 3000 个，请先分章节处理");
    many.erase(many.size() - 1);
    auto accepted = fill(many);  // every one a team question: no model call
    ASSERT_TRUE(accepted.ok) << accepted.body;
    // Identical items are not merged: 3000 equal places give 3000 questions.
    EXPECT_EQ(json::parse(accepted.body).size(), 3000u);
    EXPECT_EQ(srv_.total(), 0u);
    // The id is the only thing wrong here, as heading, before and after may be left out. A
    // negative id fails while the arguments are read, so the error names the argument and the
    // command.
    auto bad = env_.call("bid_fill_questions", json{{"projectId", project_}, {"items", json::array({{{"id", -1}, {"token", "x"}}})}});
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.body.find("invalid args `items` for command `bid_fill_questions`"), std::string::npos) << bad.body;
}

TEST_F(FillCommand, LibraryAndTeamAnswersNeedNoModel) {
    // One post is filled and the other has a null staffId, so the saved team covers both a name
    // that can be given and one that can't.
    save_team(R"([{"role":"项目负责人","staffId":)" + std::to_string(staff_) + R"(},{"role":"技术负责人","staffId":null}])");
    // The blank is the third cell of the row. Its column header asks for the certificate number
    // and the second cell names the certificate, which together lead to the stored number.
    json items = json::array({item(1, "表头：序号 | 证书名称 | 证书编号；本行：1 | 安全生产许可证 | "),
                              item(2, "项目经理："), item(3, "技术负责人："), item(4, "项目总工："),
                              item(5, "总工程师为"), item(6, "统一社会信用代码：")});
    auto r = fill(items);
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(srv_.total(), 0u);
    json qs = json::parse(r.body);
    ASSERT_EQ(qs.size(), 6u);
    EXPECT_EQ(qs[0]["source"], "企业库 · 证书");
    EXPECT_EQ(qs[0]["suggestion"], "(粤)JZ安许证字[2020]0001");
    // The text says 项目经理 while the saved team says 项目负责人; both must be taken as the same post for
    // the name to be found.
    EXPECT_EQ(qs[1]["question"], "项目负责人的姓名");
    EXPECT_EQ(qs[1]["suggestion"], "张三");
    EXPECT_EQ(qs[1]["source"], "项目班子 · 项目负责人");
    // Items 3 to 5 word the same unfilled post in three ways. Each keeps its own question with an
    // empty suggestion, and the hint counts all three places.
    for (int i = 2; i < 5; ++i) {
        std::string hint = qs[i]["hint"];
        EXPECT_TRUE(hint.ends_with("（本次共 3 处）")) << hint;
        EXPECT_EQ(qs[i]["suggestion"], "");
    }
    EXPECT_EQ(qs[5]["suggestion"], "91440101MA5XXXXX1X");
    // Checked on the raw text, because nlohmann's default object sorts its keys and would hide the
    // order in which they were sent.
    EXPECT_EQ(r.body.substr(0, 13), R"([{"question":)");
}

TEST_F(FillCommand, BatchesOfFortyAtMostThreeInFlight) {
    // Atomic because handlers for different calls run at the same time. They are captured by
    // reference and outlive the calls, which end before fill() returns.
    std::atomic<int> in_flight{0}, peak{0};
    srv_.set_default("chat/completions", [&](const test_support::Request& rq) {
        int now = ++in_flight;
        // Raises peak to now unless it is already that high. A failed exchange reloads seen, so
        // with peak at 1 and calls holding 2 and 3, the result is 3 whichever call stores first.
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        // Holds each call open long enough for the others of its group to arrive; with instant
        // replies the peak could stay below 3.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        json qs = json::array();
        for (auto id : listed_ids(rq)) qs.push_back({{"id", id}, {"question", "第" + std::to_string(id) + "处填什么"}, {"kind", "param"}, {"suggestion", "3"}});
        // Counted down before the reply leaves, so a call the client starts after receiving it
        // can't be counted together with this one.
        --in_flight;
        return streamed(json{{"questions", qs}}.dump());
    });
    json items = json::array();
    for (std::uint32_t i = 1; i <= 120; ++i) items.push_back(item(i, "每班组不超过", "【待补】", "人"));
    auto r = fill(items);
    ASSERT_TRUE(r.ok) << r.body;
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 3u);
    // With just three batches this shows that they run in parallel. That a fourth would wait is
    // tested with 300 items further down.
    EXPECT_EQ(peak.load(), 3);
    // Three batches of 40 with 120 distinct ids between them mean that no item was sent twice or
    // left out.
    std::set<std::uint32_t> all;
    for (const auto& rq : reqs) {
        auto ids = listed_ids(rq);
        EXPECT_EQ(ids.size(), 40u);
        all.insert(ids.begin(), ids.end());
        json body = rq.json();
        EXPECT_EQ(body["messages"][0]["content"], store::fillq::question_prompt());
        EXPECT_EQ(body["temperature"], 0.3);
        EXPECT_EQ(body["max_tokens"], 4096);
        EXPECT_EQ(body["stream"], true);
        std::string user = body["messages"][1]["content"];
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(user.rfind("待补处共 40 个：\n#", 0), 0u) << user.substr(0, 80);
    }
    EXPECT_EQ(all.size(), 120u);
    json qs = json::parse(r.body);
    ASSERT_EQ(qs.size(), 120u);
    for (std::size_t i = 0; i < qs.size(); ++i) {
        // Batches may finish in any order, yet the answer follows the item ids: index 0 holds id 1
        // and index 119 holds id 120.
        EXPECT_EQ(qs[i]["ids"][0], i + 1);
        EXPECT_EQ(qs[i]["suggestion"], "3");
    }
}

TEST_F(FillCommand, GarbageTwiceGivesFallbackQuestions) {
    // The first reply has no JSON and the second has a null question, so neither can be read. Two
    // requests in total show that one batch gets one repeat and then falls back instead of failing
    // the command.
    srv_.push("chat/completions", streamed("抱歉，我无法回答"));
    srv_.push("chat/completions", streamed(R"({"questions": [{"id": 1, "question": null}]})"));
    json items = json::array({item(1, "项目部设在距现场约", "【待补】", "米处"),
                              item(2, "投标保证金", "（请确认承诺档位）")});
    auto r = fill(items);
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(srv_.count("chat/completions"), 2u);
    json qs = json::parse(r.body);
    ASSERT_EQ(qs.size(), 2u);
    // The second item comes first because its token makes it a "commit" question, and that kind
    // sorts before "other".
    EXPECT_EQ(qs[0]["kind"], "commit");
    EXPECT_EQ(qs[0]["question"], "…投标保证金【待补】");
    EXPECT_EQ(qs[1]["kind"], "other");
    EXPECT_EQ(qs[1]["question"], "…项目部设在距现场约【待补】");
    EXPECT_EQ(qs[1]["hint"], "第三章");
}

TEST_F(FillCommand, AccountErrorEndsTheCommand) {
    // Unlike an unreadable reply, a 402 is not covered by fallback questions: the whole command
    // fails with a message about the model account.
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return test_support::Reply::json(402, json{{"error", {{"message", "insufficient balance"}}}});
    });
    auto r = fill(json::array({item(1, "项目部设在距现场约")}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("模型账户不可用：", 0), 0u) << r.body;
}

TEST_F(FillCommand, ProjectFactsNeedAQuote) {
    add_tender_text("工程概况：本工程为3#楼改造，3#楼地上六层框架结构。\n计划工期：180日历天");
    // The queue order matters: the first reply answers the question batch and the second the fact
    // request that follows it. Places 1 to 3 are of kind "project" and so need proof from the
    // tender text.
    srv_.push("chat/completions",
              streamed(json{{"questions",
                             {{{"id", 1}, {"question", "3#楼的层数"}, {"kind", "project"}, {"suggestion", "六层"}},
                              {{"id", 2}, {"question", "计划工期"}, {"kind", "project"}},
                              {{"id", 3}, {"question", "供应商名称"}, {"kind", "project"}},
                              {{"id", 4}, {"question", "负责检查的岗位"}, {"kind", "role"}, {"suggestion", "质量负责人"}},
                              {{"id", 5}, {"question", "班组人数"}, {"kind", "param"}, {"suggestion", "不超过1个"}}}}}
                           .dump()));
    // The first answer is backed by its quote. The second quotes a real line, but its value has a
    // number the line doesn't contain.
    srv_.push("chat/completions",
              streamed(json{{"answers",
                             {{{"id", 1}, {"value", "地上六层"}, {"quote", "3#楼地上六层框架结构。"}},
                              {{"id", 2}, {"value", "200 日历天"}, {"quote", "计划工期：180日历天"}}}}}
                           .dump()));
    json items = json::array({item(1, "3#楼为地上"), item(2, "工期为"), item(3, "供应商为"),
                              item(4, "表头：工作 | 责任岗位；本行：质量检查 | "), item(5, "每班组不超过", "【待补】", "个作业班"),
                              item(6, "项目经理：")});
    auto r = fill(items);
    ASSERT_TRUE(r.ok) << r.body;
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 2u);
    json fact_body = reqs[1].json();
    EXPECT_EQ(fact_body["messages"][0]["content"], store::fillfact::fact_prompt());
    std::string user = fact_body["messages"][1]["content"];
    // Place 1 is looked up although the model had already suggested "六层": for a project question
    // that suggestion alone doesn't count.
    EXPECT_NE(user.find("#1 问题：3#楼的层数\n原句：…3#楼为地上【待补】…\n资料：\n【招标文件】"), std::string::npos) << user;
    EXPECT_NE(user.find("#2 问题：计划工期"), std::string::npos);
    // No tender line fits the supplier question, so it is left out of the fact request and ends
    // with an empty suggestion.
    EXPECT_EQ(user.find("#3 "), std::string::npos);
    json qs = json::parse(r.body);
    std::vector<std::string> order;
    for (const auto& q : qs) order.push_back(q["kind"].get<std::string>() + std::to_string(q["ids"][0].get<int>()));
    // Each entry is the kind followed by the first id. Kinds are grouped in a fixed order, and ids
    // rise within a kind.
    EXPECT_EQ(order, (std::vector<std::string>{"company6", "param5", "role4", "project1", "project2", "project3"}));
    EXPECT_EQ(qs[0]["hint"], "项目班子还没保存：到「项目班子」核对每个岗位的人选并保存，再打开集中填写会自动带出姓名");
    // "不超过1个" loses the words that already stand on both sides of the blank, leaving "1".
    EXPECT_EQ(qs[1]["suggestion"], "1");
    EXPECT_EQ(qs[2]["suggestion"], "质量负责人");
    EXPECT_EQ(qs[3]["suggestion"], "地上六层");
    EXPECT_EQ(qs[3]["source"], "招标文件原文：3#楼地上六层框架结构。");
    EXPECT_EQ(qs[4]["suggestion"], "");  // 200 is not in the quote
    EXPECT_EQ(qs[5]["suggestion"], "");
}

TEST_F(FillCommand, ThreeHundredItemsGoOutAsEightBatchesInGroupsOfThree) {
    std::mutex mu;
    std::vector<std::pair<int, int>> spans;  // (start, end) ticks of each call, in arrival order
    // clock hands out increasing ticks instead of times, so any two events have a definite order
    // and the comparison below doesn't depend on timer precision.
    std::atomic<int> clock{0}, in_flight{0}, peak{0};
    srv_.set_default("chat/completions", [&](const test_support::Request& rq) {
        int now = ++in_flight;
        for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
        }
        int start = ++clock;
        // In item order the batches begin at 1, 41, 81, 121 and so on. The remainder by 120 is 1
        // for 1, 121 and 241, so batches one, four and seven are the slow ones.
        auto ids = listed_ids(rq);
        // The first batch of a group is slow: the next group must wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(ids.front() % 120 == 1 ? 400 : 100));
        json qs = json::array();
        for (auto id : ids) qs.push_back({{"id", id}, {"question", "q" + std::to_string(id)}, {"kind", "other"}});
        // Taken before the reply is returned, so a call that waited for this one must get a higher
        // start tick.
        int end = ++clock;
        {
            // Calls of one group can finish together, and a vector can't be appended to from two
            // threads at once.
            std::lock_guard<std::mutex> lock(mu);
            spans.emplace_back(start, end);
        }
        --in_flight;
        return streamed(json{{"questions", qs}}.dump());
    });
    json items = json::array();
    for (std::uint32_t i = 1; i <= 300; ++i) items.push_back(item(i, "距离约", "【待补】", "米"));
    auto r = fill(items);
    ASSERT_TRUE(r.ok) << r.body;
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 8u);
    EXPECT_EQ(peak.load(), 3);
    std::vector<std::size_t> sizes;
    for (const auto& rq : reqs) sizes.push_back(listed_ids(rq).size());
    // Requests may arrive in any order within a group, so the sizes are compared sorted: seven
    // batches of 40 and one of 20 make 300.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 40, 40, 40, 40, 40, 40, 40}));
    // Groups of three: no call of a later group starts before every call of
    // the group before it has ended.
    ASSERT_EQ(spans.size(), 8u);
    // Entries were added as calls finished; sorting the pairs puts them in order of start, which
    // makes positions 0-2, 3-5 and 6-7 the groups.
    std::sort(spans.begin(), spans.end());
    for (std::size_t g = 3; g < spans.size(); g += 3) {
        int latest_end = 0;
        for (std::size_t k = g - 3; k < g; ++k) latest_end = std::max(latest_end, spans[k].second);
        // Catches a sliding window of three: there the fourth call would start as soon as a 100 ms
        // call ended, while the 400 ms call was still running. The min keeps the last group at its
        // two calls.
        for (std::size_t k = g; k < std::min(spans.size(), g + 3); ++k) EXPECT_GT(spans[k].first, latest_end) << k;
    }
    json qs = json::parse(r.body);
    ASSERT_EQ(qs.size(), 300u);
    for (std::size_t i = 0; i < qs.size(); ++i) EXPECT_EQ(qs[i]["ids"][0], i + 1);
}
