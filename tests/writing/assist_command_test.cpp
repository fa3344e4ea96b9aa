// Expand, instruct, the parameter table and grounded answers end to end against
// a fake model service: refusals, what is sent, and the cleaned answers.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "commands/longgen.hpp"
#include "jobs/job.hpp"
#include "llm/http.hpp"
#include "llm/prompts.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "store/writing/ask_answer.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"

using nlohmann::json;
namespace store = telka_desktop_lib::store;
namespace prompts = telka_desktop_lib::llm::prompts;

namespace assist_command_test {

std::string chars(const char* unit, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
}

class Assist : public ::testing::Test {
protected:
    void SetUp() override {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "deepseek-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}};
        ASSERT_TRUE(env_.call("byok_set_config", json{{"input", input}}).ok);
        auto g = env_.db().conn();
        store::tender::ProjectInput p;
        p.name = "某小学改造工程";
        project_ = *store::tender::create_project(g->get(), p, std::nullopt);
    }
    void exec(const std::string& sql) {
        auto g = env_.db().conn();
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error();
    }
    void answer(const std::string& content) {
        srv_.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body(content)));
    }
    json last_body() {
        auto reqs = srv_.requests("chat/completions");
        return reqs.empty() ? json() : reqs.back().json();
    }
    std::int64_t project_of(std::int64_t file_id) {
        auto g = env_.db().conn();
        auto st = g->get().prepare("SELECT project_id FROM tender_file WHERE id=?");
        st->bind(1, file_id);
        EXPECT_TRUE(*st->step());
        return *st->i64(0);
    }
    std::filesystem::path write_file(const std::string& name, const std::string& bytes) {
        auto p = env_.root() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    vorla_test::CommandEnv env_;
    test_support::FakeModelServer srv_;
    std::int64_t project_ = 0;
};

}  // namespace assist_command_test

using assist_command_test::Assist;
using assist_command_test::chars;

TEST_F(Assist, ExpandSendsTheSelectionAndCleansTheReply) {
    auto blank = env_.call("bid_expand", json{{"text", " \n "}});
    EXPECT_EQ(blank.body, "请先选中要扩写的文本");
    EXPECT_EQ(srv_.total(), 0u);
    answer("```html\n<p onclick=\"x()\">扩写后的段落</p><script>alert(1)</script>\n```");
    auto r = env_.call("bid_expand", json{{"text", "  原文一段  "}, {"projectId", nullptr}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(json::parse(r.body), "<p>扩写后的段落</p>");
    json body = last_body();
    EXPECT_EQ(body["messages"][0]["content"], prompts::expand_system_prompt(false));
    EXPECT_EQ(body["messages"][1]["content"], "扩写下面这段投标文字：\n\n原文一段");
    EXPECT_FALSE(body.contains("response_format"));
}

TEST_F(Assist, InstructLimitsAreCheckedInOrder) {
    EXPECT_EQ(env_.call("bid_ai_instruct", json{{"text", " "}, {"instruction", "改"}}).body, "请先选中要修改的文字");
    EXPECT_EQ(env_.call("bid_ai_instruct", json{{"text", "正文"}, {"instruction", " "}}).body,
              "请写一句修改要求，比如「改成钢结构做法」「补上雨季施工措施」");
    EXPECT_EQ(env_.call("bid_ai_instruct", json{{"text", chars("字", 6001)}, {"instruction", chars("改", 501)}}).body,
              "修改要求太长了（超过 500 字），写清楚要改什么就行");
    EXPECT_EQ(env_.call("bid_ai_instruct", json{{"text", chars("字", 6001)}, {"instruction", chars("改", 500)}}).body,
              "选中的文字太长（超过 6000 字），一次写不完会被截断。请分几段选中再改");
    EXPECT_EQ(srv_.total(), 0u);
    answer("<p>改好了</p>");
    auto ok = env_.call("bid_ai_instruct", json{{"text", chars("字", 6000)}, {"instruction", chars("改", 500)}});
    ASSERT_TRUE(ok.ok) << ok.body;
    EXPECT_EQ(json::parse(ok.body), "<p>改好了</p>");
    json body = last_body();
    EXPECT_EQ(body["messages"][0]["content"], prompts::instruct_system_prompt(false));
    EXPECT_EQ(body["messages"][1]["content"], "【修改要求】" + chars("改", 500) + "\n\n【待改正文】\n" + chars("字", 6000));
}

TEST_F(Assist, InstructWithAProjectCarriesItsScoringLines) {
    exec("INSERT INTO parse_result (project_id, category, title, content) VALUES (" + std::to_string(project_) +
         ", 'scoring', '施工组织设计', '内容完整合理')");
    answer("```\n<p>按评分点改写</p>\n```");
    auto r = env_.call("bid_ai_instruct", json{{"text", "原文"}, {"instruction", "补上雨季施工措施"},
                                               {"projectId", project_}, {"chapter", "  "}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(json::parse(r.body), "<p>按评分点改写</p>");
    json body = last_body();
    EXPECT_EQ(body["messages"][0]["content"], prompts::instruct_system_prompt(true));
    std::string user = body["messages"][1]["content"];
    EXPECT_EQ(user.rfind("【参考资料（补事实仅可依据此）】\n", 0), 0u) << user;
    EXPECT_NE(user.find("施工组织设计"), std::string::npos) << user;
    EXPECT_TRUE(user.ends_with("\n\n【修改要求】补上雨季施工措施\n\n【待改正文】\n原文")) << user;
}

TEST_F(Assist, ParamTableNeedsATenderFileWithText) {
    exec("INSERT INTO tender_file (project_id, file_name, file_path, file_kind, sha256) VALUES (" +
         std::to_string(project_) + ", '采购清单.xlsx', '/nowhere/a.xlsx', 'purchase', 'h')");
    EXPECT_EQ(env_.call("bid_gen_param_table", json{{"projectId", project_}}).body,
              "请先在「上传招标文件」上传招标文件（tender），再生成参数响应表");
    vorla_test::PdfPage page;
    page.image = true;
    auto scanned = write_file("scan.pdf", vorla_test::make_pdf({page, page}));
    std::int64_t file = env_.add_tender_file(scanned);
    auto r = env_.call("bid_gen_param_table", json{{"projectId", project_of(file)}});
    EXPECT_EQ(r.body,
              "未从招标文件抽取到文本：该文件是扫描件（图片型 PDF），一页文字层都没有。\n"
              "可先到「解析结果」页识别这些扫描页（默认本机识别、免费），或改上传文字版 PDF / Word");
    // A text layer that is there but cannot be used (CJK glyphs without a Unicode map) is not called a scan.
    vorla_test::PdfPage text_page;
    text_page.texts.push_back({72, 760, 12, "第一章 投标人须知 招标文件的组成与解释 本项目采用综合评估法", true});
    auto garbled = write_file("garbled.pdf", vorla_test::make_pdf({text_page}, vorla_test::CjkMode::IdentityNoToUnicode));
    std::int64_t garbled_file = env_.add_tender_file(garbled);
    EXPECT_EQ(env_.call("bid_gen_param_table", json{{"projectId", project_of(garbled_file)}}).body,
              "未从招标文件抽取到文本：该文件有文字层，但文字层乱码、无法使用（多半是字体缺少字符映射），一页文字也读不出。\n"
              "可先到「解析结果」页识别这些扫描页（默认本机识别、免费），或改上传文字版 PDF / Word");
    EXPECT_EQ(srv_.count("chat/completions"), 0u);
}

TEST_F(Assist, ParamTableAnswersTheCleanedTable) {
    vorla_test::PdfPage page;
    page.texts.push_back({72, 760, 12, "Technical requirements: pump flow 50 m3/h, head 32 m"});
    std::int64_t file = env_.add_tender_file(write_file("tender.pdf", vorla_test::make_pdf({page})));
    answer("```html\n<table class=\"x\"><tr><td colspan=\"2\" style=\"c\">流量</td></tr></table>\n```");
    auto r = env_.call("bid_gen_param_table", json{{"projectId", project_of(file)}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(json::parse(r.body), "<table><tr><td colspan=\"2\">流量</td></tr></table>");
    json body = last_body();
    EXPECT_EQ(body["messages"][0]["content"], prompts::param_table_system_prompt());
    std::string user = body["messages"][1]["content"];
    EXPECT_EQ(user.rfind("【招标文件原文】\n", 0), 0u) << user;
    EXPECT_NE(user.find("pump flow 50"), std::string::npos) << user;
    EXPECT_TRUE(user.ends_with("\n\n请据此抽取技术要求并生成参数响应对照表。")) << user;
    EXPECT_EQ(body["temperature"], 0.2);
    EXPECT_EQ(body["max_tokens"], 4096);
    answer("<script>only()</script>");
    auto empty = env_.call("bid_gen_param_table", json{{"projectId", project_of(file)}});
    EXPECT_EQ(empty.body, "模型没有返回可用的正文内容（清洗后为空），请重试或换用其它模型");
}

TEST_F(Assist, AskRefusalsAndMissingMaterial) {
    EXPECT_EQ(env_.call("bid_ask", json{{"projectId", project_}, {"question", "  "}, {"history", nullptr}}).body,
              "请先写下要问的问题");
    EXPECT_EQ(env_.call("bid_ask", json{{"projectId", project_}, {"question", chars("问", 501)}, {"history", nullptr}}).body,
              "问题太长了（超过 500 字），问得具体一点就行");
    EXPECT_EQ(env_.call("bid_ask", json{{"projectId", project_}, {"question", " " + chars("问", 500) + " "}, {"history", nullptr}}).body,
              "这个项目还没有解析过的招标文件，请先上传并解析招标文件");
    EXPECT_EQ(srv_.total(), 0u);
}

TEST_F(Assist, AskAnchorsTenderCitesInTheFile) {
    auto pdf = vorla_test::make_libreoffice_tender(env_.root());
    if (pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    std::int64_t file = env_.add_tender_file(pdf);
    std::int64_t project = project_of(file);
    auto text = env_.call("tender_extract_text", json{{"fileId", file}});
    ASSERT_TRUE(text.ok) << text.body;
    answer(R"(好的 {"answer":" 采用综合评估法。 ","cites":[{"kind":"tender","quote":"本次评标采用综合评估法"},
              {"kind":"Tender","quote":"本次评标采用综合评估法"},{"kind":"tender","quote":"不存在的一句话"},
              {"kind":"scoring","quote":"abc"}]})");
    json history = json::array();
    for (int i = 1; i <= 5; ++i) history.push_back({{"question", "问" + std::to_string(i)}, {"answer", "答" + std::to_string(i)}});
    auto r = env_.call("bid_ask", json{{"projectId", project}, {"question", "评标采用什么方法？"}, {"history", history}});
    ASSERT_TRUE(r.ok) << r.body;
    json a = json::parse(r.body);
    EXPECT_EQ(a["answer"], "采用综合评估法。");
    ASSERT_EQ(a["sources"].size(), 1u);
    EXPECT_EQ(a["sources"][0]["kind"], "tender");
    EXPECT_EQ(a["sources"][0]["fileId"], file);
    EXPECT_EQ(a["sources"][0]["page"], 3);
    EXPECT_EQ(a["unverified"], 3);
    EXPECT_EQ(r.body.rfind(R"({"answer":)", 0), 0u);
    json body = last_body();
    EXPECT_EQ(body["messages"][0]["content"], store::ask::system_prompt());
    std::string user = body["messages"][1]["content"];
    EXPECT_EQ(user.rfind("【招标原文（tender，按问题摘取的相关行）】\n[第3页] ", 0), 0u) << user.substr(0, 200);
    EXPECT_NE(user.find("问：问3\n答：答3\n问：问4"), std::string::npos);
    EXPECT_EQ(user.find("问：问2"), std::string::npos);
    EXPECT_TRUE(user.ends_with("【本次问题】评标采用什么方法？"));
    EXPECT_EQ(body["max_tokens"], 2000);
    EXPECT_EQ(body["response_format"]["type"], "json_object");

    // A first question has no history: missing, null and empty all send none.
    struct Form {
        const char* name;
        json args;
    } forms[] = {
        {"missing", json{{"projectId", project}, {"question", "工期多少天？"}}},
        {"null", json{{"projectId", project}, {"question", "工期多少天？"}, {"history", nullptr}}},
        {"empty", json{{"projectId", project}, {"question", "工期多少天？"}, {"history", json::array()}}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        answer(R"({"answer":"工期为 180 日历天。","cites":[]})");
        auto first = env_.call("bid_ask", f.args);
        ASSERT_TRUE(first.ok) << first.body;
        EXPECT_EQ(json::parse(first.body)["answer"], "工期为 180 日历天。");
        std::string sent = last_body()["messages"][1]["content"];
        EXPECT_EQ(sent.find("之前的问答"), std::string::npos) << sent;
        EXPECT_TRUE(sent.ends_with("【本次问题】工期多少天？"));
    }
}

namespace assist_command_test {

// A model call raced against a flag: a stalled stream and a stalled plain call
// (after the service refused to stream) both end soon after the flag rises.
class Cancellable : public ::testing::Test {
protected:
    telka_desktop_lib::llm::LlmConfig config() {
        telka_desktop_lib::llm::LlmConfig cfg;
        cfg.baseUrl = srv_.base_url();
        cfg.model = "fake-chat";
        cfg.apiKey = "sk-test";
        return cfg;
    }
    test_support::FakeModelServer srv_;
};

}  // namespace assist_command_test

using assist_command_test::Cancellable;

TEST_F(Cancellable, StalledStreamEndsWithTheMarker) {
    telka_desktop_lib::llm::set_proxy_setting(telka_desktop_lib::llm::ProxySetting::off());
    auto chunks = test_support::openai_stream_chunks({"开头"});
    srv_.push("chat/completions", test_support::Reply::sse({chunks[0], chunks[1]}, std::chrono::milliseconds(20000)));
    std::atomic<bool> flag{false};
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flag = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    auto r = telka_desktop_lib::longgen::chat_cancellable({}, config(), {{"user", "写"}}, {}, flag);
    auto took = std::chrono::steady_clock::now() - t0;
    raiser.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), telka_desktop_lib::store::job::kCancelledMarker);
    EXPECT_LT(took, std::chrono::milliseconds(300 + 1500));
}

TEST_F(Cancellable, PlainFallBackEndsWithTheMarker) {
    telka_desktop_lib::llm::set_proxy_setting(telka_desktop_lib::llm::ProxySetting::off());
    srv_.push("chat/completions", test_support::Reply::json(400, json{{"error", {{"message", "stream not supported"}}}}));
    srv_.push("chat/completions", test_support::Reply::fault_reply(test_support::Reply::Fault::Hang, std::chrono::seconds(20)));
    std::atomic<bool> flag{false};
    std::thread raiser([&] {
        ASSERT_TRUE(srv_.wait_for_requests(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        flag = true;
    });
    auto t0 = std::chrono::steady_clock::now();
    auto r = telka_desktop_lib::longgen::chat_cancellable({}, config(), {{"user", "写"}}, {}, flag);
    auto took = std::chrono::steady_clock::now() - t0;
    raiser.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), telka_desktop_lib::store::job::kCancelledMarker);
    EXPECT_EQ(srv_.count("chat/completions"), 2u);
    EXPECT_EQ(srv_.requests("chat/completions")[1].json().value("stream", false), false);
    EXPECT_LT(took, std::chrono::milliseconds(5000));
}

TEST(AppendBlock, JoinsOnlyABlockWithText) {
    using telka_desktop_lib::longgen::append_block;
    EXPECT_EQ(append_block("提示", " \n "), "提示");
    EXPECT_EQ(append_block("提示", "\n 块 \n"), "提示\n\n块");
}
