// The tender parse job end to end against the fake model service, and the
// fall-back ladder of one chunk with a scripted model call.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "commands/parse_job.hpp"
#include "store/records/parse.hpp"
#include "store/database/mod.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "support/test_proxy.hpp"
#include "util/utf8.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using test_support::FakeModelServer;
using test_support::Reply;
using vorla_test::CommandEnv;
namespace fs = std::filesystem;

// ---- documents ------------------------------------------------------------------

const char* const kPjWords[] = {"投标人应当", "按照招标文件", "要求编制", "技术方案", "施工组织设计", "质量保证措施",
                                "安全文明施工", "工期安排", "项目经理", "资格证书", "业绩证明", "财务报表"};

// A text PDF of `pages` pages, about 1000 characters each; page 2 carries a ★ clause.
std::vector<vorla_test::PdfPage> pj_text_pages(int pages) {
    std::vector<vorla_test::PdfPage> out(pages);
    int k = 0;
    for (int p = 0; p < pages; ++p) {
        for (int line = 0; line < 34; ++line) {
            std::string s = "第" + std::to_string(p + 1) + "页" + std::to_string(line) + "：";
            for (int w = 0; w < 5; ++w) s += kPjWords[(k++) % 12];
            if (p == 1 && line == 3) s = "★投标人须提供有效的营业执照副本，否则投标无效。";
            out[p].texts.push_back({40, 800.0 - 22 * line, 10, s, true});
        }
    }
    return out;
}

fs::path pj_write_pdf(const fs::path& dir, const std::string& name, int pages) {
    fs::create_directories(dir);
    auto p = dir / name;
    vorla_test::write_file(p, vorla_test::make_pdf(pj_text_pages(pages)));
    return p;
}

std::string pj_six_reply(const std::string& tag, bool with_invalid = false) {
    json six{{"basic", json::array({{{"title", "项目名称"}, {"content", "测试项目" + tag}, {"source_page", 1}}})},
             {"qualification", json::array({{{"title", "资格要求" + tag}, {"content", "具备独立法人资格"}}})},
             {"scoring", json::array({{{"title", "技术方案评分" + tag}, {"content", "方案完整得10分"}, {"score", "10分"}}})},
             {"invalid", json::array()},
             {"docReq", json::array({{{"title", "投标文件格式" + tag}, {"content", "按格式编制"}}})},
             {"materials", json::array({{{"title", "营业执照副本" + tag}, {"content", "加盖公章"}}})}};
    if (with_invalid) six["invalid"].push_back({{"title", "未按要求盖章" + tag}, {"content", "投标无效"}});
    return six.dump();
}

class ParseJobEnv : public ::testing::Test {
protected:
    void SetUp() override {
        store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
        set_model(8000);
    }
    void set_model(int context_window) {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}, {"contextWindow", context_window}};
        auto r = env_.call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
    }
    void answer_six() {
        srv_.set_default("chat/completions", [n = std::make_shared<int>(0)](const test_support::Request&) {
            return Reply::json(200, test_support::openai_chat_body(pj_six_reply(std::to_string(++*n))));
        });
    }
    ipc::Outcome parse(std::int64_t file_id, bool scanned, bool cost, std::shared_ptr<vorla_test::ProgressLog> log) {
        return env_.call("tender_parse_file",
                         json{{"fileId", file_id}, {"confirmScanned", scanned}, {"confirmCost", cost},
                              {"onProgress", "__CHANNEL__:7"}},
                         log);
    }
    std::vector<json> events(const vorla_test::ProgressLog& log) {
        std::vector<json> out;
        for (const auto& t : log.texts()) out.push_back(json::parse(t));
        return out;
    }
    store::tender::TenderFile file_row(std::int64_t id) {
        auto g = env_.db().conn();
        EXPECT_TRUE(g.ok());
        auto f = store::tender::get_file(g->get(), id);
        EXPECT_TRUE(f.ok()) << f.error();
        return *f;
    }
    std::int64_t count(const std::string& sql) {
        auto g = env_.db().conn();
        auto v = g->get().query_i64(sql);
        EXPECT_TRUE(v.ok());
        return v->value_or(-1);
    }

    CommandEnv env_;
    FakeModelServer srv_;
};

TEST_F(ParseJobEnv, ThreeChunkTextPdfParsesWithProgressTraceAndLog) {
    answer_six();
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "three.pdf", 3));
    auto log = CommandEnv::progress();
    auto r = parse(id, false, false, log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_FALSE(out["cancelled"]);
    EXPECT_FALSE(out["needsScanConfirm"]);
    EXPECT_FALSE(out["needsCostConfirm"]);
    std::set<std::string> cats;
    for (const auto& it : out["items"]) cats.insert(it["category"].get<std::string>());
    EXPECT_EQ(cats, (std::set<std::string>{"basic", "qualification", "scoring", "invalid", "docReq", "materials"}));
    bool star = false;
    for (const auto& it : out["items"])
        if (it["category"] == "invalid" && it["title"].get<std::string>().find("营业执照") != std::string::npos) star = true;
    EXPECT_TRUE(star) << "the rule layer's ★ clause is an invalid item although the model gave none";

    auto ev = events(*log);
    ASSERT_GE(ev.size(), 8u);
    EXPECT_EQ(ev.front(), json::parse(R"({"phase":"extract","current":0,"total":0,"message":"准备读取原文…","percent":1})"));
    std::vector<std::string> phases;
    std::vector<int> llm_percent;
    for (const auto& e : ev) {
        if (phases.empty() || phases.back() != e["phase"]) phases.push_back(e["phase"]);
        if (e["phase"] == "llm") llm_percent.push_back(e["percent"]);
    }
    EXPECT_EQ(phases, (std::vector<std::string>{"extract", "extracted", "rules", "llm", "saving", "done"}));
    EXPECT_EQ(llm_percent, (std::vector<int>{55, 70, 86}));
    EXPECT_EQ(srv_.count("chat/completions"), 3u);
    EXPECT_EQ(ev[ev.size() - 2], json::parse(R"({"phase":"saving","current":0,"total":0,"message":"正在整理抽取结果…","percent":88})"));
    EXPECT_EQ(ev.back()["phase"], "done");
    EXPECT_EQ(ev.back()["percent"], 100);
    EXPECT_EQ(ev.back()["message"], "解析完成，抽取 " + std::to_string(count("SELECT COUNT(*) FROM parse_result WHERE file_id=" + std::to_string(id))) + " 条");
    for (const auto& e : ev)
        if (e["phase"] == "extracted") EXPECT_NE(e["message"].get<std::string>().find("（本次抽取）"), std::string::npos);

    auto f = file_row(id);
    EXPECT_EQ(f.status, "parsed");
    EXPECT_EQ(f.parse_progress, 100);
    EXPECT_EQ(f.parse_error, "");
    EXPECT_FALSE(f.parse_coverage_json.empty());
    EXPECT_FALSE(f.section_json.empty());
    EXPECT_FALSE(f.facts_json.empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM op_log WHERE action='tender.parse'"), 1);

    // The second run reads the cached text and says so.
    auto log2 = CommandEnv::progress();
    auto r2 = parse(id, false, false, log2);
    ASSERT_TRUE(r2.ok) << r2.body;
    auto ev2 = events(*log2);
    ASSERT_GE(ev2.size(), 3u);
    EXPECT_EQ(ev2[1]["phase"], "extract");
    EXPECT_EQ(ev2[1]["message"], "原文已就绪（读自本地缓存）");
    EXPECT_EQ(ev2[1]["percent"], 35);
    EXPECT_NE(ev2[2]["message"].get<std::string>().find("（读自缓存）"), std::string::npos);
}

TEST_F(ParseJobEnv, ScannedPagesStopFirstThenTheCostEstimate) {
    auto dir = env_.root() / "scan";
    auto text = pj_write_pdf(dir, "text.pdf", 9);
    // Pages 1 and 2 become images: 2 of 5 pages (40%) have no text layer.
    int rc = 0;
    vorla_test::run_cmd("pdftoppm -r 40 -f 1 -l 2 -png '" + text.string() + "' '" + (dir / "img").string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    std::vector<std::string> pngs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") pngs.push_back(e.path().string());
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), 2u);
    auto images = dir / "images.pdf";
    vorla_test::run_cmd("img2pdf '" + pngs[0] + "' '" + pngs[1] + "' -o '" + images.string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    auto mixed = dir / "mixed.pdf";
    vorla_test::run_cmd("qpdf --empty --pages '" + images.string() + "' '" + text.string() + "' 3-5 -- '" +
                            mixed.string() + "'",
                        &rc);
    ASSERT_EQ(rc, 0);
    auto id = env_.add_tender_file(mixed);
    auto log = CommandEnv::progress();
    auto r = parse(id, false, false, log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_TRUE(out["needsScanConfirm"]);
    EXPECT_FALSE(out["needsCostConfirm"]);
    EXPECT_EQ(out["scan"]["ocrPercent"], 40);
    EXPECT_FALSE(out["scan"]["summary"].get<std::string>().empty());
    EXPECT_EQ(out["estimate"]["chunks"], 0);
    EXPECT_EQ(srv_.total(), 0u) << "no model request before the user confirmed";
    EXPECT_EQ(events(*log).back()["message"], "等待确认扫描页后再继续");
    EXPECT_EQ(file_row(id).status, "uploaded");

    // A long text: confirmed scanned pages, then the cost question.
    auto long_pdf = pj_write_pdf(dir, "long.pdf", 7);
    auto id2 = env_.add_tender_file(long_pdf);
    auto r2 = parse(id2, true, false, CommandEnv::progress());
    ASSERT_TRUE(r2.ok) << r2.body;
    auto est = json::parse(r2.body)["estimate"];
    EXPECT_TRUE(json::parse(r2.body)["needsCostConfirm"]);
    EXPECT_EQ(est["chunks"], 7);
    EXPECT_EQ(est["estTokens"], est["sentChars"].get<std::uint64_t>() + 6300);
    EXPECT_EQ(est["estSecsMin"], 21);
    EXPECT_EQ(est["estSecsMax"], 105);
    EXPECT_TRUE(est["needsConfirm"]);
    EXPECT_EQ(srv_.total(), 0u);
}

TEST_F(ParseJobEnv, CancelDuringSlowReplyAnswersQuicklyAndKeepsResults) {
    answer_six();
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "cancel.pdf", 3));
    ASSERT_TRUE(parse(id, false, false, CommandEnv::progress()).ok);
    auto before = count("SELECT COUNT(*) FROM parse_result");
    auto sum_before = count("SELECT SUM(id) FROM parse_result");
    srv_.clear_journal();
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::fault_reply(Reply::Fault::Hang, std::chrono::seconds(20));
    });
    auto log = CommandEnv::progress();
    auto fut = std::async(std::launch::async, [&] { return parse(id, false, false, log); });
    ASSERT_TRUE(srv_.wait_for_requests(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto t0 = std::chrono::steady_clock::now();
    auto c = env_.call("tender_parse_cancel", json{{"fileId", id}});
    ASSERT_TRUE(c.ok) << c.body;
    EXPECT_EQ(c.body, "true");
    auto r = fut.get();
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::milliseconds(250));
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_TRUE(json::parse(r.body)["cancelled"]);
    EXPECT_EQ(events(*log).back()["message"], "已取消，未改动任何解析结果");
    EXPECT_EQ(count("SELECT COUNT(*) FROM parse_result"), before);
    EXPECT_EQ(count("SELECT SUM(id) FROM parse_result"), sum_before);
    EXPECT_EQ(file_row(id).status, "parsed");
    EXPECT_EQ(srv_.count("chat/completions"), 1u);
    EXPECT_TRUE(srv_.wait_for_peer_close(1, std::chrono::seconds(1))) << "the dropped call closes its connection";
}

TEST_F(ParseJobEnv, DeletingTheFileMidParseStopsTheParseWithoutAConstraintFailure) {
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "deleted.pdf", 3));
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::fault_reply(Reply::Fault::Hang, std::chrono::seconds(20));
    });
    auto fut = std::async(std::launch::async, [&] { return parse(id, false, false, CommandEnv::progress()); });
    ASSERT_TRUE(srv_.wait_for_requests(1));
    auto d = env_.call("tender_delete_file", json{{"id", id}});
    ASSERT_TRUE(d.ok) << d.body;
    auto r = fut.get();
    EXPECT_EQ(r.body.find("FOREIGN KEY"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("保存解析条目失败"), std::string::npos) << r.body;
    EXPECT_EQ(count("SELECT COUNT(*) FROM parse_result WHERE file_id=" + std::to_string(id)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tender_file WHERE id=" + std::to_string(id)), 0);

    // Past the last cancel check the save itself finds the file gone.
    auto g = env_.db().conn();
    ASSERT_TRUE(g.ok());
    telka_desktop_lib::store::parse::ExtractedItem item;
    item.category = "qualification";
    item.content = "具有独立承担民事责任的能力";
    auto saved = telka_desktop_lib::store::parse::save_file_results(g->get(), 1, id, {item});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), telka_desktop_lib::store::parse::kFileDeletedDuringParse);
}

// ---- the ladder through the model service ---------------------------------------

std::vector<std::string> pj_strings(const json& a) {
    std::vector<std::string> out;
    for (const auto& v : a) out.push_back(v.get<std::string>());
    return out;
}

bool pj_any_has(const std::vector<std::string>& list, const std::string& what) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& w) { return w.find(what) != std::string::npos; });
}

TEST_F(ParseJobEnv, CutOffReplyGivesOnePlusSixRequestsAndCountsTheExtraCalls) {
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "cut.pdf", 1));
    srv_.push("chat/completions", Reply::json(200, test_support::openai_chat_body("{\"basic\":[{\"title\":", "length")));
    answer_six();
    auto r = parse(id, false, false, CommandEnv::progress());
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_EQ(srv_.count("chat/completions"), 7u);
    auto warnings = pj_strings(out["warnings"]);
    EXPECT_TRUE(pj_any_has(warnings, "第 1/1 块一次性抽取六类失败（输出被截断：模型输出被截断(finish_reason=length)"))
        << out["warnings"].dump();
    EXPECT_TRUE(pj_any_has(warnings, "本次解析实际调用模型 7 次，多于开始前预估的 1 次")) << out["warnings"].dump();
    // The single-category requests name one category each.
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 7u);
    EXPECT_EQ(file_row(id).status, "parsed");
}

TEST_F(ParseJobEnv, ContextErrorsHalveTheChunkAndTheUnsentTailIsNotCovered) {
    set_model(128000);  // chunks of up to 10,000 characters: the nine pages are one chunk
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "ctx.pdf", 9));
    auto overflow = [] {
        return Reply::json(400, {{"error", {{"message", "This model's maximum context length is 4096 tokens"}}}});
    };
    srv_.push("chat/completions", overflow());
    srv_.push("chat/completions", overflow());
    answer_six();
    auto r = parse(id, false, false, CommandEnv::progress());
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 3u);
    auto user_chars = [](const test_support::Request& rq) {
        return telka_desktop_lib::util::utf8_length(rq.json()["messages"].back()["content"].get<std::string>());
    };
    EXPECT_LT(user_chars(reqs[1]), user_chars(reqs[0]));
    EXPECT_LT(user_chars(reqs[2]), user_chars(reqs[1]));
    auto warnings = pj_strings(out["warnings"]);
    EXPECT_TRUE(pj_any_has(warnings, "第 1/1 块模型报告上下文超长（输入超出模型上下文窗口")) << out["warnings"].dump();
    EXPECT_TRUE(pj_any_has(warnings, "没有送给模型")) << out["warnings"].dump();
    const auto& cov = out["coverage"];
    EXPECT_TRUE(cov["truncated"]);
    EXPECT_LT(cov["coveredChars"].get<std::uint64_t>(), cov["totalChars"].get<std::uint64_t>());
    EXPECT_LT(cov["coveredChars"].get<std::uint64_t>() * 3, cov["totalChars"].get<std::uint64_t>());
    EXPECT_LT(cov["coveredUnits"].get<std::uint32_t>(), cov["totalUnits"].get<std::uint32_t>());
    EXPECT_EQ(file_row(id).status, "parsed");
}

TEST_F(ParseJobEnv, PartialCategoriesWriteDiagnosticsAndWarnThroughTheService) {
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "partial.pdf", 1));
    auto say = [](const std::string& content) { return Reply::json(200, test_support::openai_chat_body(content)); };
    srv_.push("chat/completions", say("这不是 JSON"));
    for (int i = 0; i < 4; ++i) srv_.push("chat/completions", say(pj_six_reply("p" + std::to_string(i))));
    srv_.push("chat/completions", say("还是不行"));
    srv_.push("chat/completions", say("{\"materials\": [{"));
    auto r = parse(id, false, false, CommandEnv::progress());
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_EQ(srv_.count("chat/completions"), 7u);
    auto warnings = pj_strings(out["warnings"]);
    EXPECT_TRUE(pj_any_has(warnings, "一次性抽取六类失败（返回内容不是合法 JSON")) << out["warnings"].dump();
    EXPECT_TRUE(pj_any_has(warnings, "第 1/1 块逐类重试后，仍有 2 类没抽出来：投标文件要求、应标需提交材料。"))
        << out["warnings"].dump();
    bool dumped = false;
    for (const auto& e : fs::directory_iterator(env_.data_dir() / "diagnostics"))
        if (e.path().filename().string().rfind("llm-raw-chunk1-", 0) == 0) {
            std::ifstream f(e.path());
            std::stringstream ss;
            ss << f.rdbuf();
            dumped = ss.str().find("—— 模型原始回复 ——\n{\"materials\": [{") != std::string::npos;
        }
    EXPECT_TRUE(dumped);
    EXPECT_FALSE(out["items"].empty());
}

// ---- the same through vorla-cli ---------------------------------------------------

TEST_F(ParseJobEnv, ThroughTheCommandLineProgressAndCancel) {
    answer_six();
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "cli.pdf", 3));
    json args{{"fileId", id}, {"confirmScanned", false}, {"confirmCost", false}, {"onProgress", "__CHANNEL__:1"}};
    auto done = env_.cli("tender_parse_file", args.dump());
    ASSERT_EQ(done.code, 0) << done.err;
    auto out = json::parse(done.out);
    EXPECT_FALSE(out["cancelled"]);
    EXPECT_EQ(srv_.count("chat/completions"), 3u);
    std::vector<std::string> phases;
    for (std::size_t at = 0; at < done.err.size();) {
        std::size_t nl = done.err.find('\n', at);
        std::string line = done.err.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? done.err.size() : nl + 1;
        auto ev = json::parse(line, nullptr, false);
        if (ev.is_object() && ev.contains("phase") && ev.contains("percent"))
            phases.push_back(ev["phase"].get<std::string>() + "@" + std::to_string(ev["percent"].get<int>()));
    }
    // The text reader's own "extract" events (page by page, up to 35) come
    // between the first event and "extracted".
    std::vector<std::string> fixed;
    int last_reader = 1;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        if (i > 0 && phases[i].rfind("extract@", 0) == 0) {
            int pct = std::stoi(phases[i].substr(8));
            EXPECT_GT(pct, last_reader);
            EXPECT_LE(pct, 35);
            last_reader = pct;
            continue;
        }
        fixed.push_back(phases[i]);
    }
    EXPECT_EQ(fixed, (std::vector<std::string>{"extract@1", "extracted@36", "rules@38", "llm@55", "llm@70", "llm@86",
                                               "saving@88", "done@100"}));
    auto before = count("SELECT SUM(id) FROM parse_result");

    // A hanging reply, cancelled from the same process: the parse answers
    // cancelled, nothing changes and the service sees its connection closed.
    srv_.clear_journal();
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::fault_reply(Reply::Fault::Hang, std::chrono::seconds(20));
    });
    auto t0 = std::chrono::steady_clock::now();
    auto run = env_.cli_args({"&tender_parse_file", args.dump(), "sleep", R"({"ms":2500})", "tender_parse_cancel",
                              json{{"fileId", id}}.dump()});
    auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_LT(took, std::chrono::seconds(10));
    auto nl = run.out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(run.out.substr(0, nl), "true");
    auto cancelled = json::parse(run.out.substr(nl + 1));
    EXPECT_TRUE(cancelled["cancelled"]);
    EXPECT_EQ(srv_.count("chat/completions"), 1u);
    EXPECT_TRUE(srv_.wait_for_peer_close(1, std::chrono::seconds(1)));
    EXPECT_NE(run.err.find("已取消，未改动任何解析结果"), std::string::npos);
    EXPECT_EQ(count("SELECT SUM(id) FROM parse_result"), before);
    EXPECT_EQ(file_row(id).status, "parsed");
}

TEST_F(ParseJobEnv, FailedReParseKeepsTheProjectStageThroughTheCommandLine) {
    answer_six();
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "again.pdf", 3));
    const auto project = count("SELECT project_id FROM tender_file WHERE id=" + std::to_string(id));
    json args{{"fileId", id}, {"confirmScanned", false}, {"confirmCost", false}, {"onProgress", "__CHANNEL__:1"}};
    ASSERT_EQ(env_.cli("tender_parse_file", args.dump()).code, 0);
    auto doc = env_.cli("bid_get_or_create", json{{"projectId", project}, {"docType", "technical"}}.dump());
    ASSERT_EQ(doc.code, 0) << doc.err;
    auto saved = env_.cli("bid_save_content", json{{"id", json::parse(doc.out)["id"]}, {"content", "<p>已写的标书</p>"},
                                                   {"expectedVersion", nullptr}, {"reason", "manual"}}
                                                  .dump());
    ASSERT_EQ(saved.code, 0) << saved.err;
    auto stage = [&] {
        auto list = env_.cli("tender_list_projects", "{}");
        EXPECT_EQ(list.code, 0) << list.err;
        for (const auto& p : json::parse(list.out))
            if (p["id"] == project) return p["derivedStage"].get<std::string>();
        return std::string("(none)");
    };
    auto parsed_files = [&] {
        auto d = env_.cli("dashboard_stats", "{}");
        EXPECT_EQ(d.code, 0) << d.err;
        return json::parse(d.out)["parsedFiles"].get<int>();
    };
    ASSERT_EQ(stage(), "编制中 · 1 册有正文");
    ASSERT_EQ(parsed_files(), 1);
    const auto results = count("SELECT SUM(id) FROM parse_result");

    // The model refuses the re-parse: the failure is on the file, the stage and the counts stay.
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::json(401, {{"error", {{"message", "invalid api key"}}}});
    });
    auto failed = env_.cli("tender_parse_file", args.dump());
    EXPECT_NE(failed.code, 0);
    EXPECT_EQ(stage(), "编制中 · 1 册有正文");
    EXPECT_EQ(parsed_files(), 1);
    auto files = json::parse(env_.cli("tender_list_files", json{{"projectId", project}}.dump()).out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["status"], "parsed");
    EXPECT_EQ(files[0]["parseProgress"], 100);
    EXPECT_EQ(files[0]["parseError"].get<std::string>().rfind("全部 3 块都抽取失败，未产生任何结果。", 0), 0u)
        << files[0]["parseError"];
    EXPECT_EQ(count("SELECT SUM(id) FROM parse_result"), results);

    // A file never parsed that fails reads failed; its project waits for a parse.
    auto fresh = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "fresh.pdf", 3));
    EXPECT_NE(env_.cli("tender_parse_file", json{{"fileId", fresh}, {"onProgress", "__CHANNEL__:1"}}.dump()).code, 0);
    EXPECT_EQ(file_row(fresh).status, "failed");
    EXPECT_EQ(file_row(fresh).parse_progress, 0);
    EXPECT_EQ(parsed_files(), 1);
}

TEST_F(ParseJobEnv, BusyFileIsRefusedAndAccountErrorsFailEveryChunk) {
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "acct.pdf", 3));
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::json(401, {{"error", {{"message", "invalid api key"}}}});
    });
    auto r = parse(id, false, false, CommandEnv::progress());
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("全部 3 块都抽取失败，未产生任何结果。", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("模型账户不可用"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("。该部分"), std::string::npos) << r.body;
    auto f = file_row(id);
    EXPECT_EQ(f.status, "failed");
    EXPECT_EQ(f.parse_progress, 0);
    EXPECT_EQ(f.parse_error, r.body);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parse_result"), 0);

    // A later successful parse clears the error.
    answer_six();
    ASSERT_TRUE(parse(id, false, false, CommandEnv::progress()).ok);
    EXPECT_EQ(file_row(id).parse_error, "");
}

TEST_F(ParseJobEnv, EveryChunkFailedNamesTheFirstChunksCause) {
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "busy.pdf", 3));
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::json(400, {{"error", {{"message", "model fake-chat does not exist"}}}});
    });
    auto r = parse(id, false, false, CommandEnv::progress());
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body.rfind("全部 3 块都抽取失败，未产生任何结果。第 1 块的原因：", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("model fake-chat does not exist"), std::string::npos) << r.body;
    EXPECT_EQ(r.body.find("上方提醒"), std::string::npos) << r.body;
    EXPECT_EQ(file_row(id).parse_error, r.body);
}

TEST_F(ParseJobEnv, EveryChunkFailedAdvisesByItsCause) {
    // A refused connection is the address's or the server's fault; a model's refusal is the model's.
    const std::string dead = "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port()) + "/v1";
    struct Row {
        std::string name, base_url;
        std::string advice, not_advice;
    };
    const std::vector<Row> rows{
        {"refused connection", dead, "请检查「系统设置 · AI 模型」里的接口地址，并确认模型服务已启动", "换一个模型"},
        {"model error", srv_.base_url(), "可换一个模型", "接口地址"},
    };
    srv_.set_default("chat/completions", [](const test_support::Request&) {
        return Reply::json(400, {{"error", {{"message", "model fake-chat does not exist"}}}});
    });
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "advice.pdf", 1));
    for (const auto& row : rows) {
        json input{{"provider", "custom"}, {"baseUrl", row.base_url}, {"model", "fake-chat"}, {"apiKey", ""},
                   {"proxyMode", "off"}};
        ASSERT_TRUE(env_.call("byok_set_config", json{{"input", input}}).ok) << row.name;
        auto r = parse(id, false, false, CommandEnv::progress());
        ASSERT_FALSE(r.ok) << row.name;
        EXPECT_EQ(r.body.rfind("全部 1 块都抽取失败，未产生任何结果。第 1 块的原因：", 0), 0u) << r.body;
        EXPECT_NE(r.body.find(row.advice), std::string::npos) << row.name << ": " << r.body;
        EXPECT_EQ(r.body.find(row.not_advice), std::string::npos) << row.name << ": " << r.body;
    }
}

TEST_F(ParseJobEnv, UnconfiguredChatModelRefusesBeforeAnyChunk) {
    struct Row {
        std::string base_url, model, api_key;
        std::string want;
    };
    const std::vector<Row> rows{
        {"https://api.deepseek.com/v1", "deepseek-chat", "", "未配置 API Key，请在「系统设置 · AI 模型」填写（指向本机模型服务时可留空）"},
        {srv_.base_url(), "", "sk-test", "未配置模型名：请在「系统设置 · AI 模型」选择或填写对话模型"},
    };
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "nomodel.pdf", 8));
    answer_six();
    for (const auto& row : rows) {
        json input{{"provider", "custom"}, {"baseUrl", row.base_url}, {"model", row.model}, {"apiKey", row.api_key},
                   {"proxyMode", "off"}};
        auto set = env_.call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(set.ok) << set.body;
        srv_.clear_journal();
        auto r = parse(id, false, false, CommandEnv::progress());
        ASSERT_FALSE(r.ok) << row.want;
        EXPECT_EQ(r.body, row.want);
        EXPECT_EQ(srv_.total(), 0u);  // no chunk was sent, no cost estimate asked first
        EXPECT_EQ(file_row(id).status, "failed");
    }
}

TEST_F(ParseJobEnv, StaleParsingFileIsResetAndBusyTextIsTheRegistrys) {
    auto id = env_.add_tender_file(pj_write_pdf(env_.root() / "in", "stale.pdf", 1));
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(store::tender::set_file_status(g->get(), id, "parsing", 40, "").ok());
    }
    store::job::ParseJobs jobs;
    EXPECT_EQ(commands::reset_stale_parsing(env_.db(), jobs), 1u);
    EXPECT_EQ(file_row(id).status, "uploaded");
    auto flag = jobs.begin(id);
    ASSERT_TRUE(flag.ok());
    auto busy = commands::run_tender_parse_job(env_.db(), jobs, id, false, false, nullptr);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error(), store::job::kParseBusy);
    EXPECT_EQ(file_row(id).status, "uploaded");
    // A start-up finds the file left "parsing" and puts it back.
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(store::tender::set_file_status(g->get(), id, "parsing", 40, "").ok());
    }
    auto cli = env_.cli("store_health");
    EXPECT_EQ(cli.code, 0) << cli.err;
    EXPECT_EQ(file_row(id).status, "uploaded");
}

// ---- one chunk, scripted -----------------------------------------------------------

struct ScriptedModel {
    std::vector<Result<std::string>> replies;
    std::size_t next = 0;
    std::vector<std::vector<llm::ChatMessage>> seen;
    Result<std::string> operator()(const std::vector<llm::ChatMessage>& m) {
        seen.push_back(m);
        if (next < replies.size()) return replies[next++];
        return replies.back();
    }
};

store::chunk::TextChunk pj_chunk(std::size_t chars, std::uint32_t index = 3) {
    store::chunk::TextChunk c;
    std::uint32_t page = 1;
    for (std::size_t i = 0; i < chars; ++i) {
        // Page marks as the chunk builder writes them, each on a line of its own.
        if (i % 1000 == 0) c.text += "\n[第" + std::to_string(page++) + "页]\n";
        c.text += "字";
    }
    c.pages = {1, page - 1};
    c.chars = chars;
    c.index = index;
    c.total = 5;
    return c;
}

class ChunkLadder : public ::testing::Test {
protected:
    commands::ChunkItems run(ScriptedModel& m, const store::chunk::TextChunk& c, commands::ChunkExtraction* x = nullptr) {
        commands::ChunkSettings s;
        s.max_page = 100;
        s.doc_kind = "pdf";
        s.call = [&m](const std::vector<llm::ChatMessage>& msgs) { return m(msgs); };
        commands::ParseJob job{std::make_shared<std::atomic<bool>>(false), nullptr};
        auto r = commands::extract_chunk(c, s, job, warnings);
        EXPECT_TRUE(r.ok());
        if (x) *x = *r;
        if (auto* items = std::get_if<commands::ChunkItems>(&r->result)) return *items;
        failure = std::get<std::string>(r->result);
        return {};
    }
    std::vector<std::string> warnings;
    std::string failure;
};

TEST_F(ChunkLadder, CutOffReplyFallsBackToSixSingleCategoryCalls) {
    CommandEnv::shared();
    ScriptedModel m{{err("模型输出被截断(finish_reason=length)：max_tokens 太小"), pj_six_reply("a")}};
    commands::ChunkExtraction x;
    auto items = run(m, pj_chunk(3000), &x);
    EXPECT_EQ(m.seen.size(), 7u);
    EXPECT_EQ(x.calls, 7u);
    EXPECT_FALSE(items.items.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("第 3/5 块一次性抽取六类失败（输出被截断："), std::string::npos) << warnings[0];
}

TEST_F(ChunkLadder, ContextErrorsHalveTheChunkDownToTheFloor) {
    ScriptedModel m{{err("输入超出模型上下文窗口（HTTP 400）")}};
    commands::ChunkExtraction x;
    auto c = pj_chunk(9000);
    std::uint64_t n = util::utf8_length(c.text);
    run(m, c, &x);
    ASSERT_EQ(m.seen.size(), 4u);
    EXPECT_EQ(failure, "输入超出模型上下文窗口（HTTP 400）");
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("已把该块缩到约 " + std::to_string(n / 2) + " 字重试"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[2].find("已把该块缩到约 " + std::to_string(n / 2 / 2 / 2) + " 字重试"), std::string::npos);
    EXPECT_EQ(x.unsent_chars, n - n / 2 / 2 / 2);
    auto pages = x.unsent_pages;
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::uint32_t>{3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(ChunkLadder, NetworkErrorFailsWithoutFallBack) {
    ScriptedModel m{{err("网络错误: connection refused")}};
    run(m, pj_chunk(3000));
    EXPECT_EQ(m.seen.size(), 1u);
    EXPECT_EQ(failure, "网络错误: connection refused");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ChunkLadder, PartialCategoriesWriteDiagnosticsAndNameTheMissingLabels) {
    auto& env = CommandEnv::shared();
    json one{{"basic", json::array()}, {"qualification", json::array({{{"title", "资格"}, {"content", "法人"}}})}};
    ScriptedModel m{{std::string("{\"basic\": [{\"title\": "), one.dump(), one.dump(), one.dump(), one.dump(),
                     std::string("这不是 JSON"), std::string("")}};
    auto items = run(m, pj_chunk(3000));
    EXPECT_EQ(m.seen.size(), 7u);
    EXPECT_FALSE(items.items.empty());
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("（输出被截断："), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("仍有 2 类没抽出来：投标文件要求、应标需提交材料"), std::string::npos) << warnings[1];
    auto diag = env.data_dir() / "diagnostics";
    bool found = false;
    for (const auto& e : fs::directory_iterator(diag)) {
        if (e.path().filename().string().rfind("llm-raw-chunk3-", 0) != 0) continue;
        std::ifstream f(e.path());
        std::stringstream ss;
        ss << f.rdbuf();
        if (ss.str().find("（空：模型没有返回任何正文") != std::string::npos) found = true;
    }
    EXPECT_TRUE(found);
}

// ---- small helpers ---------------------------------------------------------------

TEST(ParseHelpers, AnchorLabelsExcerptsAndClasses) {
    EXPECT_EQ(commands::chunk_anchor_label("pdf", {}), "未知位置");
    EXPECT_EQ(commands::chunk_anchor_label("pdf", {7, 7}), "P.7");
    EXPECT_EQ(commands::chunk_anchor_label("pdf", {3, 4, 5}), "P.3~5");
    EXPECT_EQ(commands::chunk_anchor_label("DOCX", {12, 40}), "约第 12 段~40");
    EXPECT_EQ(commands::account_error_excerpt("第 1/2 块（原文 P.1）抽取失败：HTTP 401 模型账户不可用：密钥无效。该部分的评分点"),
              "模型账户不可用：密钥无效");
    EXPECT_EQ(commands::account_error_excerpt("别的错误"), "别的错误");
    EXPECT_EQ(commands::failure_class("模型输出被截断(finish_reason=length)", "x"), "输出被截断");
    EXPECT_EQ(commands::failure_class("bad", "{{"), "输出被截断");
    EXPECT_EQ(commands::failure_class("bad", "一句话"), "返回内容不是合法 JSON");
    EXPECT_EQ(commands::failure_class("bad", "  "), "返回内容不是合法 JSON");
}

TEST(ParseHelpers, ChatSettingsAndProgressPercents) {
    struct Case {
        std::optional<std::uint32_t> out, window;
        std::uint32_t want;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, 128000, 4096}, {60000, 128000, 32000}, {60000, 32000, 8000}, {512, std::nullopt, 1024}}) {
        llm::ModelLimits l;
        l.maxOutput = c.out;
        l.contextWindow = c.window;
        auto req = commands::parse_chat_request(l);
        EXPECT_EQ(req.max_tokens, c.want);
        EXPECT_TRUE(req.json_mode);
        EXPECT_FLOAT_EQ(*req.temperature, 0.2f);
    }
    std::vector<std::uint32_t> ten;
    for (std::uint32_t i = 1; i <= 10; ++i) ten.push_back(commands::llm_progress_percent(i, 10));
    EXPECT_EQ(ten, (std::vector<std::uint32_t>{44, 49, 53, 58, 63, 67, 72, 76, 81, 86}));
    EXPECT_EQ(commands::llm_progress_percent(3, 3), 86u);
}

}  // namespace
