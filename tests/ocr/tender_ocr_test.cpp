// tender_ocr_estimate / tender_ocr_run on image-only PDFs: the vision road
// against a fake model server on 127.0.0.1, cancel, busy, and the write-back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <map>
#include <thread>

#include "store/ocr/ocr.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/call_sink.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "util/base64.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using test_support::Reply;
using vorla_test::CommandEnv;
namespace fs = std::filesystem;

// An image-only A4 PDF of `pages` pages (img2pdf over PNGs drawn by ImageMagick).
fs::path scanned_pdf(const fs::path& dir, const std::string& name, int pages) {
    fs::create_directories(dir);
    std::string pngs;
    for (int i = 1; i <= pages; ++i) {
        auto png = dir / (name + std::to_string(i) + ".png");
        int rc = 0;
        vorla_test::run_cmd("convert -size 827x1169 xc:white -fill black -draw 'rectangle 100,100 700," +
                                std::to_string(120 + 10 * i) + "' '" + png.string() + "'",
                            &rc);
        EXPECT_EQ(rc, 0);
        pngs += " '" + png.string() + "'";
    }
    auto out = dir / name;
    int rc = 0;
    vorla_test::run_cmd("img2pdf --pagesize A4" + pngs + " -o '" + out.string() + "'", &rc);
    EXPECT_EQ(rc, 0);
    return out;
}

std::string long_reply(int n) {
    std::string s;
    while (s.size() < static_cast<size_t>(n) * 3) s += "投标人须知前附表第一章招标公告如有空白页请注明";
    return s;
}

class TenderOcr : public ::testing::Test {
protected:
    void SetUp() override {
        store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}};
        auto r = env().call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
    }
    CommandEnv& env() { return CommandEnv::shared(); }
    ipc::Outcome run(std::int64_t id, const json& engine, std::shared_ptr<vorla_test::ProgressLog> log,
                     json pages = nullptr) {
        return env().call("tender_ocr_run",
                          json{{"fileId", id}, {"pages", pages}, {"engine", engine}, {"onProgress", "__CHANNEL__:3"}},
                          log);
    }
    std::int64_t count(const std::string& sql) {
        CommandEnv::flush_call_log();
        auto g = env().db().conn();
        auto v = g->get().query_i64(sql);
        return v.ok() ? v->value_or(-1) : -2;
    }
    json text_of(std::int64_t id) {
        auto r = env().call("tender_extract_text", json{{"fileId", id}});
        EXPECT_TRUE(r.ok) << r.body;
        return r.ok ? json::parse(r.body) : json();
    }
    static std::vector<json> events(const vorla_test::ProgressLog& log) {
        std::vector<json> out;
        for (const auto& t : log.texts()) out.push_back(json::parse(t));
        return out;
    }

    test_support::FakeModelServer srv_;
};

}  // namespace

TEST_F(TenderOcr, EstimateOffersEveryScannedPage) {
    auto id = env().add_tender_file(scanned_pdf(env().root() / "est", "est.pdf", 3));
    auto r = env().call("tender_ocr_estimate", json{{"fileId", id}, {"pages", nullptr}, {"engine", "local"}});
    ASSERT_TRUE(r.ok) << r.body;
    auto p = json::parse(r.body);
    EXPECT_EQ(p["candidatePages"], json({1, 2, 3}));
    EXPECT_EQ(p["pages"], json({1, 2, 3}));
    EXPECT_EQ(p["local"], true);
    EXPECT_EQ(p["maxPages"], 500);
    EXPECT_EQ(p["estSecsMin"], 3);
    EXPECT_EQ(p["visionReady"], true);
    EXPECT_EQ(p["note"].get<std::string>().rfind("将在本机识别 3 页", 0), 0u);
    std::vector<std::string> keys;
    for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.size(), 11u);
    auto v = json::parse(env().call("tender_ocr_estimate", json{{"fileId", id}, {"pages", {2}}, {"engine", " vision "}}).body);
    EXPECT_EQ(v["pages"], json({2}));
    EXPECT_EQ(v["local"], false);
    EXPECT_EQ(v["estTokens"], 1200);
}

TEST_F(TenderOcr, VisionRoadPromptsRepliesAndWriteBack) {
    auto id = env().add_tender_file(scanned_pdf(env().root() / "vis", "vis.pdf", 3));
    srv_.push("chat/completions", Reply::json(200, test_support::openai_chat_body("无文字")));
    srv_.push("chat/completions", Reply::json(200, test_support::openai_chat_body("抱歉，这张图片太模糊，我无法看清其中的文字内容。")));
    std::string good = long_reply(150);
    srv_.push("chat/completions", Reply::json(200, test_support::openai_chat_body("\n\n" + good + "\n")));
    auto before_calls = count("SELECT COUNT(*) FROM llm_call_log WHERE scene='ocr'");
    auto log = CommandEnv::progress();
    auto r = run(id, " vision ", log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_EQ(out["cancelled"], false);
    auto& res = out["outcome"]["results"];
    ASSERT_EQ(res.size(), 3u);
    EXPECT_EQ(res[0]["error"], store::ocr::kUnreadable);
    EXPECT_EQ(res[1]["error"], store::ocr::kUnreadable);
    EXPECT_EQ(res[2]["error"], "");
    EXPECT_EQ(res[2]["text"], good);
    EXPECT_EQ(out["outcome"]["succeeded"], 1);
    EXPECT_EQ(out["outcome"]["failed"], 2);
    EXPECT_EQ(out["scan"]["ocrPages"], json({1, 2}));

    auto reqs = srv_.requests("chat/completions");
    ASSERT_EQ(reqs.size(), 3u);
    auto body = reqs[0].json();
    EXPECT_EQ(body["messages"][0]["content"], store::ocr::kSystemPrompt);
    EXPECT_EQ(body["messages"][1]["content"][0]["text"], store::ocr::kPagePrompt);
    std::string uri = body["messages"][1]["content"][1]["image_url"]["url"];
    const std::string head = "data:image/jpeg;base64,";
    ASSERT_EQ(uri.rfind(head, 0), 0u);
    auto bytes = util::base64_decode(uri.substr(head.size()));
    ASSERT_TRUE(bytes.ok());
    auto img = store::ofd::render::decode_image(*bytes, 10000000);
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->width, 1240u);
    EXPECT_EQ(img->height, 1754u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM llm_call_log WHERE scene='ocr'"), before_calls + 3)
        << count("SELECT COUNT(*) FROM llm_call_log") << " " << (lib::call_sink() ? "sink" : "nosink");

    auto ev = events(*log);
    std::vector<json> ocr_ev;
    for (const auto& e : ev)
        if (e["phase"] == "ocr") ocr_ev.push_back(e);
    ASSERT_EQ(ocr_ev.size(), 3u);
    EXPECT_EQ(ocr_ev[0], json::parse(R"({"phase":"ocr","current":1,"total":3,"message":"正在识别第 1 页（1/3）…","percent":33})"));
    EXPECT_EQ(ev.back()["phase"], "done");
    EXPECT_EQ(ev.back()["message"], out["outcome"]["note"]);

    EXPECT_EQ(count("SELECT COUNT(*) FROM op_log WHERE action='tender.ocr' AND detail_json='{\"pages\":3,\"succeeded\":1,\"failed\":2,\"chars\":" +
                    std::to_string(res[2]["charCount"].get<int>()) + "}'"),
              1);
    auto t = text_of(id);
    EXPECT_EQ(t["doc"]["ocrRecoveredPages"], json({3}));
    EXPECT_EQ(t["doc"]["ocrPages"], json({1, 2}));
    EXPECT_EQ(t["fromCache"], true);

    // "Vision" (capital V) selects the local engine, which is not installed here.
    auto l = run(id, "Vision", CommandEnv::progress());
    ASSERT_FALSE(l.ok);
    EXPECT_EQ(l.body, "本机识别组件还没下载，请在弹出的窗口里下载后再试（或改用视觉模型）");
}

TEST_F(TenderOcr, CancelDuringPageThreeKeepsTheCacheAndParseIsBusy) {
    auto id = env().add_tender_file(scanned_pdf(env().root() / "cancel", "cancel.pdf", 5));
    auto before = text_of(id);
    auto rows_before = count("SELECT COUNT(*) FROM op_log WHERE action='tender.ocr'");
    std::string busy;
    auto n = std::make_shared<int>(0);
    srv_.set_default("chat/completions", [&, n](const test_support::Request&) {
        if (++*n == 3) {
            env().state()->parse_jobs.cancel(id);
            auto p = env().call("tender_parse_file", json{{"fileId", id}, {"onProgress", "__CHANNEL__:9"}});
            busy = p.body;
        }
        return Reply::json(200, test_support::openai_chat_body(long_reply(150)));
    });
    auto log = CommandEnv::progress();
    auto r = run(id, "vision", log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_EQ(out["cancelled"], true);
    EXPECT_TRUE(out["outcome"]["results"].empty());
    EXPECT_EQ(out["outcome"]["note"], "");
    EXPECT_EQ(*n, 3);
    EXPECT_EQ(busy, "该文件正在解析中，请等待完成或点「取消」");
    auto ev = events(*log);
    EXPECT_EQ(ev.back(), json::parse(R"({"phase":"cancelled","current":0,"total":0,"message":"已取消识别","percent":0})"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM op_log WHERE action='tender.ocr'"), rows_before);
    auto after = text_of(id);
    EXPECT_EQ(after["doc"], before["doc"]);
    EXPECT_EQ(out["scan"]["ocrPages"], json({1, 2, 3, 4, 5}));
    // The three pages read before the cancel are kept for the next run, outside the text cache.
    EXPECT_EQ(env().one("SELECT COUNT(*) FROM setting WHERE key LIKE 'ocr.resume." + std::to_string(id) + ".%'"), "3");
}

TEST_F(TenderOcr, RefusalsBeforeAndDuringTheRun) {
    auto id = env().add_tender_file(scanned_pdf(env().root() / "ref", "ref.pdf", 1));
    auto r = run(id, "vision", CommandEnv::progress(), json{7});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body, "没有需要识别的页面");
    auto missing = env().call("tender_ocr_run", json{{"pages", nullptr}});
    ASSERT_FALSE(missing.ok);
    EXPECT_NE(missing.body.find("fileId"), std::string::npos);
}

// A scanned page read by the vision model, then parsed, through vorla-cli: every item taken from that page (the
// model's and the rule layer's ★ clause) is saved for review, and the parse says so, naming that page alone (the
// second page, never recognised, holds none of them).
TEST_F(TenderOcr, ItemsFromARecognisedPageAreSavedForReview) {
    auto id = env().add_tender_file(scanned_pdf(env().root() / "review", "review.pdf", 2));
    const std::string page_text =
        "第一章 招标公告\n一、项目名称：城东污水处理厂提标改造工程\n★投标人须具备市政公用工程施工总承包二级及以上资质，"
        "否则投标无效。\n二、评分标准：施工组织设计完整合理得10分，基本合理得6分。\n三、投标人应提交营业执照副本复印件并加盖公章。";
    srv_.push("chat/completions", Reply::json(200, test_support::openai_chat_body(page_text)));
    json ocr_args{{"fileId", id}, {"pages", {1}}, {"engine", "vision"}, {"onProgress", "__CHANNEL__:1"}};
    auto ocr = env().cli("tender_ocr_run", ocr_args.dump());
    ASSERT_EQ(ocr.code, 0) << ocr.err;
    ASSERT_EQ(json::parse(ocr.out)["outcome"]["succeeded"], 1) << ocr.out;

    json six{{"basic", json::array()},
             {"qualification", json::array({{{"title", "资质要求"},
                                              {"content", "市政公用工程施工总承包二级及以上资质"},
                                              {"source_page", 1}}})},
             {"scoring", json::array({{{"title", "施工组织设计"}, {"content", "完整合理得10分"}, {"score", "10分"}, {"source_page", 1}}})},
             {"invalid", json::array()},
             {"docReq", json::array()},
             {"materials", json::array({{{"title", "营业执照副本"}, {"content", "复印件加盖公章"}, {"source_page", 1}}})}};
    srv_.set_default("chat/completions", [reply = six.dump()](const test_support::Request&) {
        return Reply::json(200, test_support::openai_chat_body(reply));
    });
    json parse_args{{"fileId", id}, {"confirmScanned", true}, {"confirmCost", true}, {"onProgress", "__CHANNEL__:2"}};
    auto parsed = env().cli("tender_parse_file", parse_args.dump());
    ASSERT_EQ(parsed.code, 0) << parsed.err;
    auto out = json::parse(parsed.out);
    std::map<std::string, std::pair<std::string, std::string>> from_page;  // title -> source, confirmStatus
    for (const auto& it : out["items"])
        if (it["sourcePage"] == 1) from_page[it["category"].get<std::string>() + "/" + it["title"].get<std::string>()] = {it["source"], it["confirmStatus"]};
    ASSERT_GE(from_page.size(), 4u) << out["items"].dump();
    bool star = false;
    for (const auto& [title, marks] : from_page) {
        EXPECT_EQ(marks.first, "ocr") << title;
        EXPECT_EQ(marks.second, "doubt") << title;
        star = star || title.rfind("invalid/", 0) == 0;
    }
    EXPECT_TRUE(star) << "the rule layer's ★ clause of the recognised page";
    bool said = false;
    for (const auto& w : out["warnings"])
        said = said || w.get<std::string>().rfind("有 " + std::to_string(from_page.size()) + " 条内容来自识别的扫描页（第 1 页），已自动标为「存疑」", 0) == 0;
    EXPECT_TRUE(said) << out["warnings"].dump();
    EXPECT_EQ(env().one("SELECT COUNT(*) FROM parse_result WHERE file_id=" + std::to_string(id) +
                        " AND source_page=1 AND NOT (source='ocr' AND confirm_status='doubt')"),
              "0");
}

// A run through vorla-cli killed while the model reads page 3 of 5, then run
// again: pages 1 and 2 are taken up from the first run, only pages 3 to 5 go
// to the model (6 calls in all instead of 8), all five are written back with
// the texts the model gave, and nothing of the first run is left behind.
TEST_F(TenderOcr, KilledRunIsTakenUpWhereItStopped) {
    auto id = env().add_tender_file(scanned_pdf(env().root() / "killed", "killed.pdf", 5));
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto child = std::make_shared<std::atomic<pid_t>>(-1);
    srv_.set_default("chat/completions", [calls, child](const test_support::Request&) {
        const int n = ++*calls;
        if (n == 3 && *child > 0) ::kill(*child, SIGKILL);
        return Reply::json(200, test_support::openai_chat_body("第" + std::to_string(n) + "次答复：" + long_reply(150)));
    });
    const json args{{"fileId", id}, {"engine", "vision"}, {"onProgress", "__CHANNEL__:1"}};
    *child = vorla_test::spawn_quiet({VORLA_CLI_PATH, "tender_ocr_run", args.dump()}, env().bounded_env({}));
    ASSERT_GT(*child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(*child, &status, 0), *child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first run was to be killed on its third page";
    EXPECT_EQ(calls->load(), 3);
    EXPECT_EQ(env().one("SELECT COUNT(*) FROM setting WHERE key LIKE 'ocr.resume." + std::to_string(id) + ".%'"), "2");

    auto again = env().cli("tender_ocr_run", args.dump());
    ASSERT_EQ(again.code, 0) << again.err;
    auto out = json::parse(again.out);
    EXPECT_EQ(out["outcome"]["succeeded"], 5) << again.out;
    EXPECT_EQ(calls->load(), 6);
    const auto& results = out["outcome"]["results"];
    ASSERT_EQ(results.size(), 5u);
    const char* first_words[] = {"第1次答复", "第2次答复", "第4次答复", "第5次答复", "第6次答复"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(results[i]["page"], i + 1);
        EXPECT_EQ(results[i]["text"].get<std::string>().rfind(first_words[i], 0), 0u) << results[i]["text"];
    }
    EXPECT_EQ(out["scan"]["ocrPages"], json::array());
    EXPECT_EQ(env().one("SELECT COUNT(*) FROM setting WHERE key LIKE 'ocr.resume." + std::to_string(id) + ".%'"), "0");
    EXPECT_EQ(env().one("PRAGMA integrity_check"), "ok");

    // The pages now come from the text cache: a further run has nothing to do.
    auto third = env().cli("tender_ocr_run", args.dump());
    EXPECT_GT(third.code, 0);
    EXPECT_NE(third.err.find("没有需要识别的页面"), std::string::npos) << third.err;
    EXPECT_EQ(calls->load(), 6);
}
