// Tenders whose text could not be read, through vorla-cli on a fresh data folder: a normal PDF written by
// LibreOffice, the same pages scanned (img2pdf of their images), the same PDF with its ToUnicode maps taken out
// (a text layer that is there but cannot be used), pages of each mixed, a file that is not a PDF inside, and one
// never extracted. What the reading says about each, what the parse says when nothing came out, and what the
// export verdict makes of each as the main tender file and as an addendum.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

#include "precheck_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"

namespace unread_tender_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;

struct TenderPdfs {
    fs::path normal, scanned, garbled, mixed, partly, broken;
    fs::path other;  // another readable tender, to stand beside the others as their main file
};

std::string uq(const fs::path& p) { return vorla_test::shell_quote(p.string()); }

bool sh(const std::string& cmd) {
    int rc = 0;
    vorla_test::run_cmd(cmd + " 2>/dev/null", &rc);  // the standard output is taken and dropped
    return rc == 0;
}

// Empty paths when LibreOffice is missing; a failed tool fails the test.
TenderPdfs make_tender_pdfs(const fs::path& dir) {
    TenderPdfs t;
    fs::create_directories(dir);
    {
        // Seventy lines: two pages.
        std::ofstream out(dir / "tender.txt", std::ios::binary);
        out << "第一章 招标公告\n★投标人须提供有效的营业执照副本，否则投标无效。\n";
        for (int i = 1; i <= 68; ++i) out << i << "．投标人应当按照招标文件的要求编制投标文件。\n";
    }
    fs::path lo = vorla_test::soffice_convert(dir / "tender.txt", "pdf", dir / "lo");
    if (lo.empty()) return t;
    t.normal = dir / "招标文件.pdf";
    fs::copy_file(lo, t.normal);

    EXPECT_TRUE(sh("pdftoppm -r 40 -png " + uq(t.normal) + " " + uq(dir / "img")));
    std::vector<std::string> pngs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") pngs.push_back(uq(e.path()));
    std::sort(pngs.begin(), pngs.end());
    EXPECT_EQ(pngs.size(), 2u);
    t.scanned = dir / "招标文件（扫描）.pdf";
    EXPECT_TRUE(sh("img2pdf " + pngs.at(0) + " " + pngs.at(1) + " -o " + uq(t.scanned)));

    // The embedded subset fonts keep their glyphs but lose the map back to Unicode.
    fs::path qdf = dir / "tender.qdf";
    EXPECT_TRUE(sh("qpdf --qdf --object-streams=disable " + uq(t.normal) + " " + uq(qdf)));
    std::string q = vorla_test::read_file(qdf);
    EXPECT_NE(q.find("/ToUnicode"), std::string::npos);
    vorla_test::write_file(qdf, std::regex_replace(q, std::regex("/ToUnicode [0-9]+ 0 R"), ""));
    t.garbled = dir / "招标文件（乱码）.pdf";
    EXPECT_TRUE(sh("fix-qdf " + uq(qdf) + " > " + uq(t.garbled)));

    t.mixed = dir / "招标文件（混合）.pdf";
    EXPECT_TRUE(sh("qpdf --empty --pages " + uq(t.scanned) + " 1 " + uq(t.garbled) + " 2 -- " + uq(t.mixed)));
    t.partly = dir / "招标文件（第二页扫描）.pdf";
    EXPECT_TRUE(sh("qpdf --empty --pages " + uq(t.normal) + " 1 " + uq(t.scanned) + " 2 -- " + uq(t.partly)));

    {
        std::ofstream out(dir / "main.txt", std::ios::binary);
        out << "第一章 招标公告\n本项目为城东污水处理厂提标改造工程，现进行公开招标。\n";
    }
    t.other = vorla_test::soffice_convert(dir / "main.txt", "pdf", dir / "lo");

    t.broken = dir / "招标文件（损坏）.pdf";
    vorla_test::write_file(t.broken, "%PDF-1.7\nthis is no PDF body at all, only a header and some words\n");
    return t;
}

class UnreadTenderCli : public ::testing::Test {
protected:
    void SetUp() override {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}, {"contextWindow", 16000}};
        cli_ok("byok_set_config", json{{"input", input}});
    }

    json cli_ok(const std::string& cmd, const json& args) {
        auto r = env_.cli(cmd, args.dump());
        EXPECT_EQ(r.code, 0) << cmd << " " << args.dump() << ": " << r.err;
        return r.code == 0 ? json::parse(r.out) : json();
    }
    int64_t project(const std::string& name) {
        json company{{"name", name + "建设有限公司"}, {"creditCode", ""},         {"legalPerson", "张三"},
                     {"regCapital", ""},           {"address", ""},           {"establishedAt", nullptr},
                     {"businessScope", ""},        {"licenseImage", ""}};
        auto co = cli_ok("company_create", json{{"input", company}});
        return cli_ok("tender_create_project",
                      json{{"input", precheck_env::project_input("ZB-" + name, name)}, {"companyId", co}})
            .get<int64_t>();
    }
    int64_t save(int64_t pid, const fs::path& pdf) {
        auto f = cli_ok("tender_save_file", json{{"projectId", pid}, {"fileKind", "tender"}, {"srcPath", pdf.string()}});
        return f["file"]["id"].get<int64_t>();
    }

    // Every chunk answered with six empty lists: what a parse finds is the rule layer's alone.
    void answer_nothing() {
        json empty{{"basic", json::array()},  {"qualification", json::array()}, {"scoring", json::array()},
                   {"invalid", json::array()}, {"docReq", json::array()},        {"materials", json::array()}};
        srv_.set_default("chat/completions", [reply = empty.dump()](const test_support::Request&) {
            return test_support::Reply::json(200, test_support::openai_chat_body(reply));
        });
    }
    json parse_ok(int64_t file_id) {
        return cli_ok("tender_parse_file", json{{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true},
                                               {"onProgress", "__CHANNEL__:1"}});
    }

    vorla_test::CommandEnv env_;
    test_support::FakeModelServer srv_;
};

// The tender's one ★ line, found by the rule layer and not yet in the deviation table.
const std::string kUnimportedOne =
    "解析出的 1 条 ★ / 否决条款还没有导入偏离表，未经逐条核对：请到「偏离表 · 废标项自查」导入后逐条应答";

// What reading and the parse say of each file: a missing text layer in the words for a scan, a layer that is
// there but unusable in words of its own, both named page by page when a file has some of each.
TEST_F(UnreadTenderCli, ReadingAndTheParseSayWhichLayerIsMissingAndWhichCannotBeUsed) {
    auto t = make_tender_pdfs(env_.root() / "pdfs");
    if (t.normal.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    struct Row {
        fs::path file;
        json ocr, garbled;
        std::string summary, parse_error;  // parse_error empty: the parse gets past its text
    };
    const std::string advice = "可在下方「扫描页」处识别这些页（默认本机识别、免费），或改上传文字版 PDF / Word";
    const std::vector<Row> rows{
        {t.normal, json::array(), json::array(), "全部 2 页均有文字层，可直接解析", ""},
        {t.scanned, {1, 2}, json::array(), "共 2 页，其中 2 页没有文字层（约 100%），这些页不会参与解析",
         "未抽取到文本：该文件是扫描件（图片型 PDF），一页文字层都没有。" + advice},
        {t.garbled, {1, 2}, {1, 2}, "共 2 页，其中 2 页有文字层但无法使用（乱码，约 100%），这些页不会参与解析",
         "未抽取到文本：该文件有文字层，但文字层乱码、无法使用（多半是字体缺少字符映射），一页文字也读不出。" + advice},
        {t.mixed, {1, 2}, {2},
         "共 2 页，其中 2 页读不出文字（1 页没有文字层、1 页的文字层乱码、无法使用，约 100%），这些页不会参与解析",
         "未抽取到文本：该文件一页文字也读不出：第 1 页没有文字层，第 2 页的文字层乱码、无法使用。" + advice},
        {t.partly, {2}, json::array(), "共 2 页，其中 1 页没有文字层（约 50%），这些页不会参与解析", ""},
    };
    int64_t pid = project("读取");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.filename().string());
        int64_t id = save(pid, row.file);
        for (bool cached : {false, true}) {
            auto a = cli_ok("tender_extract_text", json{{"fileId", id}});
            EXPECT_EQ(a["fromCache"], cached);
            EXPECT_EQ(a["doc"]["ocrPages"], row.ocr);
            EXPECT_EQ(a["doc"]["garbledPages"], row.garbled);
            EXPECT_EQ(a["scan"]["garbledPages"], row.garbled);
            EXPECT_EQ(a["scan"]["summary"], row.summary);
        }
        if (row.parse_error.empty()) continue;
        json args{{"fileId", id}, {"confirmScanned", true}, {"confirmCost", true}, {"onProgress", "__CHANNEL__:1"}};
        auto r = env_.cli("tender_parse_file", args.dump());
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find(row.parse_error), std::string::npos) << r.err;
        EXPECT_EQ(env_.one("SELECT parse_error FROM tender_file WHERE id=" + std::to_string(id)), row.parse_error);
    }
    EXPECT_EQ(srv_.count("chat/completions"), 0u);  // nothing was sent for files without text
}

// The export verdict for each file as the project's main tender file, and as an addendum beside a main file that
// was parsed: a main file of which not one page was read, whose text was never had, or which was read but never
// parsed blocks; anything else unread is a warning naming the file and its pages. A parse puts the file's ★ clause
// into the parse results, which blocks until it is imported, whatever the file's role.
TEST_F(UnreadTenderCli, TheExportVerdictNamesUnreadFilesAndPagesAndBlocksAnUnreadMainFile) {
    auto t = make_tender_pdfs(env_.root() / "pdfs");
    if (t.normal.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    answer_nothing();
    const std::string advice = "，★ 条款与废标项无从核对：请先识别扫描页，或换用文字版 PDF / Word 重新解析";
    const std::string never_advice =
        "」的文字尚未读出（还没有解析，或读取失败），★ 条款与废标项无从核对：请先解析该文件；读不出时识别扫描页，或换用"
        "文字版 PDF / Word 重新解析";
    const std::string unchecked = "，这些页里的 ★ 条款与废标项未经核对";
    auto unparsed = [](const std::string& name) {
        return "主招标文件「" + name + "」的文字已读出，但尚未解析，★ 条款与废标项无从核对：请先到「解析结果」解析该文件";
    };
    auto unparsed_warning = [](const std::string& name) {
        return "招标文件「" + name + "」的文字已读出，但尚未解析，其中的 ★ 条款与废标项未经核对";
    };
    const std::string star = kUnimportedOne;
    const std::string partly_pages = "招标文件「招标文件（第二页扫描）.pdf」第 2 页没有读出文字（扫描页，没有文字层）" + unchecked;
    enum class Step { None, Extract, Parse };
    struct Row {
        std::string name;
        fs::path file;
        Step step;
        std::vector<std::string> as_main, main_warnings;          // the verdict with the file as the main tender
        std::vector<std::string> as_addendum, addendum_warnings;  // beside a parsed main file
    };
    const std::vector<Row> rows{
        {"normal, only read", t.normal, Step::Extract, {unparsed("招标文件.pdf")}, {}, {},
         {unparsed_warning("招标文件.pdf")}},
        {"normal, parsed", t.normal, Step::Parse, {star}, {}, {star}, {}},
        {"scanned", t.scanned, Step::Extract,
         {"主招标文件「招标文件（扫描）.pdf」一页文字也没有读出（扫描页，没有文字层）" + advice}, {}, {},
         {"招标文件「招标文件（扫描）.pdf」第 1、2 页没有读出文字（扫描页，没有文字层）" + unchecked}},
        {"garbled", t.garbled, Step::Extract,
         {"主招标文件「招标文件（乱码）.pdf」一页文字也没有读出（文字层乱码、无法使用）" + advice}, {}, {},
         {"招标文件「招标文件（乱码）.pdf」第 1、2 页没有读出文字（文字层乱码、无法使用）" + unchecked}},
        {"mixed", t.mixed, Step::Extract,
         {"主招标文件「招标文件（混合）.pdf」一页文字也没有读出（第 1 页没有文字层，第 2 页的文字层乱码、无法使用）" + advice},
         {}, {},
         {"招标文件「招标文件（混合）.pdf」第 1、2 页没有读出文字（第 1 页没有文字层，第 2 页的文字层乱码、无法使用）" +
          unchecked}},
        {"partly read, only read", t.partly, Step::Extract, {unparsed("招标文件（第二页扫描）.pdf")}, {partly_pages}, {},
         {unparsed_warning("招标文件（第二页扫描）.pdf"), partly_pages}},
        {"partly read, parsed", t.partly, Step::Parse, {star}, {partly_pages}, {star}, {partly_pages}},
        {"never extracted", t.normal, Step::None, {"主招标文件「招标文件.pdf" + never_advice}, {}, {},
         {"招标文件「招标文件.pdf」的文字尚未读出（还没有解析，或读取失败），其中的 ★ 条款与废标项未经核对"}},
        {"extraction failed", t.broken, Step::Extract, {"主招标文件「招标文件（损坏）.pdf" + never_advice}, {}, {},
         {"招标文件「招标文件（损坏）.pdf」的文字尚未读出（还没有解析，或读取失败），其中的 ★ 条款与废标项未经核对"}},
    };
    auto verdict = [&](int64_t pid) {
        return cli_ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}});
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int64_t pid = project(row.name);
        int64_t id = save(pid, row.file);
        if (row.step == Step::Extract) {
            auto r = env_.cli("tender_extract_text", json{{"fileId", id}}.dump());
            EXPECT_EQ(r.code == 0, row.file != t.broken) << r.err;
        } else if (row.step == Step::Parse) {
            parse_ok(id);
        }
        auto v = verdict(pid);
        EXPECT_EQ(v["blockingReasons"], json(row.as_main));
        EXPECT_EQ(v["blocking"], !row.as_main.empty());
        EXPECT_EQ(v["warnings"], json(row.main_warnings));

        // The same file as an addendum beside a main file that was parsed.
        cli_ok("tender_set_file_role", json{{"id", id}, {"role", "addendum"}});
        parse_ok(save(pid, t.other));
        v = verdict(pid);
        EXPECT_EQ(v["blockingReasons"], json(row.as_addendum));
        EXPECT_EQ(v["blocking"], !row.as_addendum.empty());
        EXPECT_EQ(v["warnings"], json(row.addendum_warnings));
    }
}

}  // namespace unread_tender_cli_test

namespace unread_tender_cli_test {

// The formal export through vorla-cli on a fresh data folder: refused while the main tender was only read (as the
// parse page reads it when the file is opened), again after a parse of which every chunk failed, and after a parse
// whose ★ clause never reached the deviation table; imported, it still waits for its answer; answered, it goes out.
// Drafts go out all along. The self-check names each reason as a finding of its own.
TEST_F(UnreadTenderCli, TheFormalExportWaitsForAParseAndForEveryStarClauseToBeAnswered) {
    auto t = make_tender_pdfs(env_.root() / "pdfs");
    if (t.normal.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    int64_t pid = project("导出关口");
    auto doc = cli_ok("bid_get_or_create", json{{"projectId", pid}, {"docType", "business"}});
    cli_ok("bid_save_content", json{{"id", doc["id"]}, {"content", "<p>我方完全响应招标文件的商务要求。</p>"}});
    int64_t id = save(pid, t.normal);
    const fs::path target = env_.root() / "商务标.docx";
    auto export_word = [&](bool draft) {
        fs::remove(target);
        return env_.cli("bid_export_word",
                        json{{"projectId", pid}, {"docType", "business"}, {"savePath", target.string()}, {"draft", draft}}
                            .dump());
    };
    json report;
    auto red_ids = [&] {
        std::vector<std::string> ids;
        report = cli_ok("bid_precheck", json{{"projectId", pid}, {"docType", "business"}});
        for (const auto& f : report["red"]) ids.push_back(f["id"]);
        return ids;
    };
    auto deviation_summary = [&] {
        for (const auto& g : report["sections"])
            if (g["key"] == "deviation") return g["summary"].get<std::string>();
        return std::string();
    };
    const std::string refused = "存在废标级问题，已阻止导出：\n";
    struct Step {
        std::string name;
        std::function<void()> act;
        std::string reason;  // empty: the formal export goes out
        std::vector<std::string> red;
    };
    const std::vector<Step> steps{
        {"never read", [] {},
         "主招标文件「招标文件.pdf」的文字尚未读出（还没有解析，或读取失败），★ 条款与废标项无从核对：请先解析该文件；"
         "读不出时识别扫描页，或换用文字版 PDF / Word 重新解析",
         {"tender.unread"}},
        {"only read",
         [&] { cli_ok("tender_extract_text", json{{"fileId", id}}); },
         "主招标文件「招标文件.pdf」的文字已读出，但尚未解析，★ 条款与废标项无从核对：请先到「解析结果」解析该文件",
         {"tender.unread"}},
        {"every chunk failed",
         [&] {
             // The built-in reply is no JSON at all: each chunk fails its whole ladder.
             json args{{"fileId", id}, {"confirmScanned", true}, {"confirmCost", true}, {"onProgress", "__CHANNEL__:1"}};
             auto r = env_.cli("tender_parse_file", args.dump());
             EXPECT_NE(r.code, 0);
             EXPECT_NE(r.err.find("全部 1 块都抽取失败，未产生任何结果。"), std::string::npos) << r.err;
         },
         "主招标文件「招标文件.pdf」尚未解析成功（上次解析失败：全部 1 块都抽取失败，未产生任何结果），★ 条款与废标项"
         "无从核对：请换用可用的模型后到「解析结果」重新解析该文件",
         {"tender.unread"}},
        {"parsed, ★ clause never imported",
         [&] {
             answer_nothing();
             parse_ok(id);
         },
         kUnimportedOne, {"dev.star_unimported"}},
        {"imported, not answered",
         [&] { cli_ok("deviation_import_from_parse", json{{"projectId", pid}, {"dtype", "invalid"}}); },
         "★条款尚未应答：★投标人须提供有效的营业执照副本，否则投标无效。（招标文件 P.1）", {"dev.star_pending"}},
        {"answered",
         [&] {
             json ids = json::array();
             for (const auto& r : cli_ok("deviation_list", json{{"projectId", pid}, {"dtype", "invalid"}}))
                 ids.push_back(r["id"]);
             cli_ok("deviation_batch_set", json{{"ids", ids}, {"result", "none"}});
         },
         "", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        auto formal = export_word(false);
        if (step.reason.empty()) {
            EXPECT_EQ(formal.code, 0) << formal.err;
            EXPECT_TRUE(fs::exists(target));
        } else {
            EXPECT_NE(formal.code, 0);
            EXPECT_NE(formal.err.find(refused + step.reason), std::string::npos) << formal.err;
            EXPECT_FALSE(fs::exists(target));
            auto draft = export_word(true);
            EXPECT_EQ(draft.code, 0) << draft.err;
        }
        EXPECT_EQ(red_ids(), step.red);
        // The deviation group leads with the unread tender while there is one, never only with the import advice.
        const bool unread = step.red == std::vector<std::string>{"tender.unread"};
        EXPECT_EQ(deviation_summary().rfind("1 个主招标文件的 ★ 条款与废标项无从核对 · ", 0) == 0, unread)
            << deviation_summary();
    }
    auto v = cli_ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}});
    EXPECT_EQ(v["starUnimported"], json::array());
    EXPECT_EQ(v["tenderUnread"], json::array());
}

}  // namespace unread_tender_cli_test
