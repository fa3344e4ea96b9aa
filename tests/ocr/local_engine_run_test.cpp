// The real local engine, installed from the bundled component folder
// (scripts/fetch-ocr.sh): a LibreOffice tender rasterised at 200 dpi and
// wrapped as an image-only PDF, certificate pages, a licence picture.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "store/localocr/install.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"
#include "support/sanitizer_bounds.hpp"
#include "util/utf8.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using vorla_test::CommandEnv;
namespace fs = std::filesystem;
namespace install = store::localocr::install;

// SetUp skips a test when this is false, so a checkout without the fetched component gives skips,
// not failures.
bool component_bundled() {
    auto dir = vorla_test::build_resources_dir() / "ocr" / "v1";
    return install::status_of(dir, install::engine_files()).installed;
}

// Decodes to one element per code point, so a three-byte character such as 招 counts once in
// accuracy. utf8_next moves i past the bytes it read, and that is what ends the loop.
std::u32string u32(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) out.push_back(util::utf8_next(s, i));
    return out;
}

// A licence picture as a scan would give it: `annotations` are ImageMagick's
// -annotate options placing each line; answers convert's exit status.
int draw_licence(const fs::path& png, const std::string& annotations) {
    // run_cmd writes the exit status through the pointer. The annotations go into the command as
    // they are, so they must bring their own quotes; only the output path is quoted here.
    int rc = 0;
    vorla_test::run_cmd("convert -size 1400x900 xc:white -font /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc -pointsize 36 "
                        "-fill black " + annotations + " '" + png.string() + "'",
                        &rc);
    return rc;
}

// 1 − edit distance ÷ reference length, over characters.
double accuracy(const std::string& ref, const std::string& got) {
    auto a = u32(ref), b = u32(got);
    // An empty reference is answered here, before the division at the end could divide by zero.
    // Otherwise the result can drop below zero: a one-character reference against three wrong
    // characters has distance 3 and gives 1 - 3/1 = -2.
    if (a.empty()) return b.empty() ? 1.0 : 0.0;
    // Two rows are enough for the edit distance: prev holds the costs for the first i - 1
    // reference characters, cur those for the first i.
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Matching i reference characters against nothing costs i deletions.
        cur[0] = i;
        // Takes the cheapest of dropping a reference character, adding a recognised one, or
        // pairing the two, which is free when they are equal. For "abcd" read as "abxd" the
        // distance is 1 and the accuracy 0.75.
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // After the swap the finished row is in prev, which is why the result is read from prev
        // and not from cur. The old row left in cur is overwritten in the next round.
        std::swap(prev, cur);
    }
    return 1.0 - static_cast<double>(prev[b.size()]) / static_cast<double>(a.size());
}

// An image-only PDF of `n` certificate pages drawn by ImageMagick.
fs::path cert_pdf(const fs::path& dir, int n) {
    fs::create_directories(dir);
    std::string pngs;
    for (int i = 1; i <= n; ++i) {
        auto png = dir / ("c" + std::to_string(i) + ".png");
        int rc = 0;
        // The pages differ only in the last digit of the certificate number, which is the page
        // number: page 1 ends in 000121, page 2 in 000122.
        vorla_test::run_cmd(
            "convert -size 1240x1754 xc:white -font /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc -fill black "
            "-pointsize 64 -annotate +300+200 '安全生产许可证' -pointsize 36 "
            "-annotate +120+400 '证书编号：粤JZ安许证字〔2020〕00012" + std::to_string(i) + "' "
            "-annotate +120+500 '企业名称：广州市测试建设有限公司' "
            "-annotate +120+600 '有效期：2020年1月1日至2026年1月1日' "
            "-annotate +120+1400 '发证机关：广东省住房和城乡建设厅' "
            "-annotate +120+1500 '发证日期：2020年1月1日' '" + png.string() + "'",
            &rc);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns a path.
        EXPECT_EQ(rc, 0);
        // Each path brings its own leading space and is appended in drawing order, so img2pdf
        // makes c1.png page 1, c2.png page 2 and so on.
        pngs += " '" + png.string() + "'";
    }
    auto pdf = dir / "certs.pdf";
    int rc = 0;
    vorla_test::run_cmd("img2pdf" + pngs + " -o '" + pdf.string() + "'", &rc);
    EXPECT_EQ(rc, 0);
    return pdf;
}

// Cancels the certificate recognition when page 3 is announced, and tries a
// second run meanwhile.
class CancelAtThird : public vorla_test::ProgressLog {
public:
    // The environment is held by reference and must outlive this log; the path is a copy of its
    // own.
    explicit CancelAtThird(CommandEnv& env, fs::path pdf) : env_(env), pdf_(std::move(pdf)) {}
    telka_desktop_lib::Status send(uint32_t channel, std::string text) override {
        // Parsed before the text is moved into the base class on the next line; afterwards it
        // could no longer be read.
        auto j = json::parse(text);
        auto st = ProgressLog::send(channel, std::move(text));
        // current counts the pages already finished, so 2 goes with the announcement of the third.
        // The closing message of a run carries page 0, and the second condition keeps it from
        // triggering the cancel.
        if (j.value("current", -1) == 2 && j.value("page", 0) != 0) {
            // Called from inside the first run's progress message, so that run is still under way.
            // The second run is tried before the cancel is sent, so its answer is the one given to
            // a run in progress and not to a stopped one.
            busy = env_.call("cert_ocr_pdf", json{{"path", pdf_.string()}, {"pages", {1}}, {"onProgress", "__CHANNEL__:6"}}).body;
            (void)env_.call("cert_ocr_cancel", "{}");
        }
        return st;
    }
    // Stays empty if the third page is never announced, and then the comparison in the test fails.
    std::string busy;

private:
    CommandEnv& env_;
    fs::path pdf_;
};

// The engine is installed into a data folder of these tests' own, removed when
// they are done: installed into the shared one it stayed there, and the tests
// after these that expect no engine (the local road refused before download)
// failed in a whole-program run while passing alone.
class LocalEngineRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        (void)CommandEnv::shared();  // the process-wide call-log sink stays bound to the shared folder
        own_ = std::make_unique<CommandEnv>();
    }
    // The folder lives as long as the suite, so files and database rows left by one test are there
    // for the next. That is why the tests use names of their own, such as certs and certs5.
    static void TearDownTestSuite() { own_.reset(); }
    // Runs before each test, so from the second test on the install command meets an engine that
    // is already there and must still answer installed as true. A skip or a fatal failure here
    // keeps the test body from running.
    void SetUp() override {
        if (!component_bundled()) GTEST_SKIP() << "the OCR component is not in build/resources (scripts/fetch-ocr.sh)";
        // The resource folder has to be set before ensure_bound, which is the call that needs it.
        store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
        auto r = env().call("ocr_engine_install", json{{"onProgress", "__CHANNEL__:1"}}, CommandEnv::progress());
        ASSERT_TRUE(r.ok) << r.body;
        ASSERT_EQ(json::parse(r.body)["installed"], true);
    }
    CommandEnv& env() { return *own_; }
    static inline std::unique_ptr<CommandEnv> own_;
};

}  // namespace

TEST_F(LocalEngineRun, ScannedLibreOfficeTenderReadsAtNinetyFivePercent) {
    auto dir = env().root() / "lo-scan";
    fs::create_directories(dir);
    auto pdf = vorla_test::make_libreoffice_tender(dir);
    if (pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    // The reference is taken from the original PDF, whose text layer is lost once the pages are
    // turned into pictures. It holds one entry per page.
    auto ref = vorla_test::pdftotext_raw_pages(pdf);
    int rc = 0;
    vorla_test::run_cmd("pdftoppm -r 200 -png '" + pdf.string() + "' '" + (dir / "pg").string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    std::vector<std::string> pngs;
    // The source PDF is in the same folder, so only the .png files are taken.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") pngs.push_back(e.path().string());
    // A directory iterator promises no order. pdftoppm pads its page numbers to equal width, so
    // sorting by name gives page order, and ref[i] belongs to picture i.
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), ref.size());
    std::string cmd = "img2pdf";
    for (const auto& p : pngs) cmd += " '" + p + "'";
    auto scanned = dir / "scanned.pdf";
    vorla_test::run_cmd(cmd + " -o '" + scanned.string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    auto id = env().add_tender_file(scanned);

    auto est = json::parse(env().call("tender_ocr_estimate", json{{"fileId", id}}).body);
    // No page of the scan has a text layer, so the estimate has to list them all.
    EXPECT_EQ(est["pages"].size(), ref.size());
    EXPECT_EQ(est["localReady"], true);
    // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the note free.
    EXPECT_EQ(est["note"].get<std::string>().rfind("将在本机识别", 0), 0u);

    auto log = CommandEnv::progress();
    auto r = env().call("tender_ocr_run", json{{"fileId", id}, {"engine", "local"}, {"onProgress", "__CHANNEL__:2"}}, log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    ASSERT_EQ(out["outcome"]["results"].size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        const auto& res = out["outcome"]["results"][i];
        ASSERT_EQ(res["error"], "") << "page " << i + 1;
        // Whitespace is taken out of both sides, so line breaks and spacing do not count as
        // reading errors.
        double acc = accuracy(vorla_test::no_ws(ref[i]), vorla_test::no_ws(res["text"].get<std::string>()));
        // The limit holds for each page and not for the average. On a page of 400 characters 19
        // edits pass (0.9525) and 21 fail (0.9475).
        EXPECT_GE(acc, 0.95) << "page " << i + 1 << ": " << res["text"].get<std::string>();
    }
    // After the run no page is left waiting for recognition, and the separate extraction call
    // below must find the recognised pages without a new run.
    EXPECT_TRUE(out["scan"]["ocrPages"].empty());
    auto text = json::parse(env().call("tender_extract_text", json{{"fileId", id}}).body);
    EXPECT_EQ(text["doc"]["ocrRecoveredPages"].size(), ref.size());
    EXPECT_TRUE(text["doc"]["ocrPages"].empty());
}

TEST_F(LocalEngineRun, LicencePictureGivesItsFields) {
    auto png = env().root() / "licence.png";
    ASSERT_EQ(draw_licence(png,
        "-annotate +500+80 '营业执照' -annotate +80+180 '统一社会信用代码  91440300MA5F1234OJ' "
        "-annotate +80+260 '名称  深圳市测试科技有限公司' -annotate +800+260 '注册资本  壹仟万元整' "
        "-annotate +80+340 '法定代表人  张三' -annotate +800+340 '成立日期  二〇一五年三月二日' "
        "-annotate +80+420 '经营范围  软件开发；信息技术咨询；' -annotate +800+420 '住所  深圳市南山区某路1号' "
        "-annotate +310+480 '计算机系统集成；数据处理；' -annotate +310+540 '技术推广服务。' "
        "-annotate +80+700 '登记机关  深圳市市场监督管理局'"),
              0);
    auto r = env().call("company_ocr_license", json{{"imagePath", png.string()}});
    ASSERT_TRUE(r.ok) << r.body;
    auto f = json::parse(r.body);
    EXPECT_EQ(f["name"], "深圳市测试科技有限公司");
    EXPECT_EQ(f["creditCode"], "91440300MA5F12340J");  // the letter O read back as a zero
    EXPECT_EQ(f["legalPerson"], "张三");
    EXPECT_EQ(f["regCapital"], "壹仟万元整");
    // The date is drawn in Chinese numerals, 二〇一五年三月二日, and must come back in ISO form, while the
    // capital above keeps its characters.
    EXPECT_EQ(f["establishedAt"], "2015-03-02");
    // Three drawn lines joined without a separator. The address stands to the right of the first
    // one at the same height and must not slip in between.
    EXPECT_EQ(f["businessScope"], "软件开发；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");
    // A picture from outside the data folder is answered as its copy among the company scans,
    // so a company saved with the recognised facts may keep it.
    const std::string kept = f["licenseImage"];
    EXPECT_NE(kept, png.string());
    EXPECT_EQ(fs::path(kept).parent_path(), env().data_dir() / "company-scans");
    EXPECT_EQ(fs::path(kept).extension(), ".png");
    // Equal sizes show that the picture was not scaled or encoded again on its way into the
    // folder.
    EXPECT_EQ(fs::file_size(kept), fs::file_size(png));
    auto made = env().call("company_create", json{{"input", {{"name", "执照测试公司"}, {"creditCode", ""}, {"legalPerson", ""},
                                                             {"regCapital", ""}, {"address", ""}, {"businessScope", ""},
                                                             {"licenseImage", kept}}}});
    EXPECT_TRUE(made.ok) << made.body;
    // The same kind of input as the call before, but with the path outside company-scans: here the
    // picture's place decides between accepted and refused.
    auto refused = env().call("company_create", json{{"input", {{"name", "执照原图公司"}, {"creditCode", ""}, {"legalPerson", ""},
                                                                {"regCapital", ""}, {"address", ""}, {"businessScope", ""},
                                                                {"licenseImage", png.string()}}}});
    EXPECT_FALSE(refused.ok);
    // Read again from the stored copy: answered as it is, no second copy.
    auto again = env().call("company_ocr_license", json{{"imagePath", kept}});
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_EQ(json::parse(again.body)["licenseImage"], kept);

    // As a PDF it needs a page and leaves the page image as a company scan.
    auto pdf = env().root() / "licence.pdf";
    int rc = 0;
    vorla_test::run_cmd("img2pdf '" + png.string() + "' -o '" + pdf.string() + "'", &rc);
    // A picture needs no page number but a PDF does, and the call must ask for it instead of
    // quietly taking the first page.
    auto no_page = env().call("company_ocr_license", json{{"imagePath", pdf.string()}});
    ASSERT_FALSE(no_page.ok);
    EXPECT_EQ(no_page.body, "请先选择营业执照在 PDF 的第几页");
    auto from_pdf = env().call("company_ocr_license", json{{"imagePath", pdf.string()}, {"page", 1}});
    ASSERT_TRUE(from_pdf.ok) << from_pdf.body;
    std::string img = json::parse(from_pdf.body)["licenseImage"];
    EXPECT_NE(img.find("company-scans/license-"), std::string::npos);
    EXPECT_TRUE(fs::exists(img));
}

// A licence whose labels are centred against cells of several lines (the
// label beside the middle line or between two), read through vorla-cli: every
// line of the address and the scope is kept, none from a neighbouring label.
TEST_F(LocalEngineRun, LicenceWithLabelsCentredAgainstTheirCells) {
    auto png = env().root() / "centred.png";
    ASSERT_EQ(draw_licence(png,
        "-annotate +500+80 '营业执照' -annotate +80+160 '统一社会信用代码  91440300MA5F1234OJ' "
        "-annotate +80+230 '名称  杭州市测试科技有限公司' -annotate +80+300 '法定代表人  张三' "
        "-annotate +310+370 '软件开发；信息技术咨询；' -annotate +80+420 '经营范围' "
        "-annotate +310+420 '计算机系统集成；数据处理；' -annotate +310+470 '技术推广服务。' "
        "-annotate +310+570 '浙江省杭州市西湖区文三路' -annotate +80+595 '住所' -annotate +310+620 '100号8幢801室' "
        "-annotate +80+720 '登记机关  杭州市市场监督管理局'"),
              0);
    auto r = env().cli_bounded(3ULL << 30, "company_ocr_license", json{{"imagePath", png.string()}}.dump());
    // Printed before the assertions, so the figures are in the log even when one of them fails.
    // The shift by 20 turns bytes into MiB.
    std::cerr << "company_ocr_license: " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    ASSERT_EQ(r.code, 0) << r.err;
    auto f = json::parse(r.out);
    EXPECT_EQ(f["name"], "杭州市测试科技有限公司");
    // The label is drawn at height 595, between the address lines at 570 and 620, so neither line
    // shares its height; both must still be joined in order.
    EXPECT_EQ(f["address"], "浙江省杭州市西湖区文三路100号8幢801室");
    // The first scope line is drawn at 370, above its label at 420 and below the legal person at
    // 300. It must go to the scope and not to the field above.
    EXPECT_EQ(f["businessScope"], "软件开发；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");
    EXPECT_EQ(f["notes"], json::array());
    EXPECT_LT(r.seconds, vorla_test::time_bound(30.0));
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(1ULL << 30));
}

TEST_F(LocalEngineRun, CertificatePagesReadThenImportInOrder) {
    auto pdf = cert_pdf(env().root() / "certs", 3);
    auto log = CommandEnv::progress();
    // Page 1 exists and page 9 does not. The call still succeeds with one entry per requested
    // page, and the bad page reports its trouble in its own error field.
    auto r = env().call("cert_ocr_pdf", json{{"path", pdf.string()}, {"pages", {1, 9}}, {"onProgress", "__CHANNEL__:4"}},
                        log);
    ASSERT_TRUE(r.ok) << r.body;
    auto pages = json::parse(r.body);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]["name"], "安全生产许可证");
    EXPECT_EQ(pages[0]["company"], "广州市测试建设有限公司");
    EXPECT_EQ(pages[0]["issuer"], "广东省住房和城乡建设厅");
    EXPECT_EQ(pages[0]["expireDate"], "2026-01-01");
    EXPECT_EQ(pages[0]["issueDate"], "2020-01-01");
    EXPECT_EQ(pages[0]["error"], "");
    EXPECT_EQ(pages[1]["error"], "第 9 页不存在（共 3 页）");
    auto texts = log->texts();
    // Two pages give three messages: one announcing each page and a closing one with page 0. The
    // closing one is compared as parsed JSON, so the order of its keys does not matter.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(json::parse(texts.back()), json::parse(R"({"current":2,"total":2,"page":0})"));

    auto company = env().call("company_create", json{{"input", {{"name", "证书测试公司"}, {"creditCode", ""}, {"legalPerson", ""},
                                                             {"regCapital", ""}, {"address", ""}, {"establishedAt", nullptr},
                                                             {"businessScope", ""}, {"licenseImage", ""}}}});
    if (!company.ok) GTEST_SKIP() << company.body;
    auto cid = json::parse(company.body).get<std::int64_t>();
    // The imagePath given here is no certificate page. The loop at the end checks that the stored
    // paths are page images under company-scans instead.
    auto item = [](int page, const std::string& name) {
        return json{{"page", page},
                    {"input", {{"name", name}, {"certNo", "A1"}, {"issuer", ""}, {"issueDate", nullptr},
                               {"expireDate", nullptr}, {"imagePath", "/etc/passwd"}}}};
    };
    // A blank name anywhere: nothing stored.
    auto bad = env().call("cert_import_pdf_pages",
                          json{{"companyId", cid}, {"path", pdf.string()}, {"items", {item(3, "甲"), item(1, "  ")}}});
    // The valid item comes first and the blank one second, and two spaces count as blank. Storing
    // items one by one before checking them all would leave page 3 behind and upset the count
    // below.
    ASSERT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "第 1 页的证书名称不能为空");
    auto ok = env().call("cert_import_pdf_pages",
                         json{{"companyId", cid}, {"path", pdf.string()}, {"items", {item(3, "甲"), item(1, "乙")}}});
    ASSERT_TRUE(ok.ok) << ok.body;
    auto ids = json::parse(ok.body);
    ASSERT_EQ(ids.size(), 2u);
    // The ids rise in the order of the items, page 3 before page 1, and not by page number.
    EXPECT_LT(ids[0].get<std::int64_t>(), ids[1].get<std::int64_t>());
    // A missing page fails the whole call and stores nothing more.
    auto missing = env().call("cert_import_pdf_pages",
                              json{{"companyId", cid}, {"path", pdf.string()}, {"items", {item(2, "丙"), item(7, "丁")}}});
    ASSERT_FALSE(missing.ok);
    auto g = env().db().conn();
    // The company was made in this test, so the count covers only its own imports: two from the
    // good call, none from the two that failed. A null result becomes -1 and cannot pass.
    auto n = g->get().query_i64("SELECT COUNT(*) FROM cert WHERE company_id=" + std::to_string(cid));
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(n->value_or(-1), 2);
    auto paths = g->get().prepare("SELECT image_path FROM cert WHERE company_id=" + std::to_string(cid));
    while (*paths->step()) {
        std::string p = *paths->text_opt(0);
        EXPECT_NE(p.find("company-scans/cert-"), std::string::npos);
        EXPECT_TRUE(fs::exists(p));
    }
}

TEST_F(LocalEngineRun, CertificateCancelDuringThirdPage) {
    auto pdf = cert_pdf(env().root() / "certs5", 5);
    auto log = std::make_shared<CancelAtThird>(env(), pdf);
    auto r = env().call("cert_ocr_pdf", json{{"path", pdf.string()}, {"pages", {1, 2, 3, 4, 5}}, {"onProgress", "__CHANNEL__:5"}},
                        log);
    // Two pages were already read, yet a cancelled run answers with an error and not with a
    // partial list.
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.body, "已停止识别");
    std::vector<int> currents;
    for (const auto& t : log->texts()) currents.push_back(json::parse(t)["current"]);
    // The third announcement is the last message: no fourth page is started and no closing message
    // follows the cancel.
    EXPECT_EQ(currents, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(log->busy, "证书识别正在进行，请等这一次完成或停止后再试");
    // A later run is not affected by the earlier cancel.
    auto again = env().call("cert_ocr_pdf", json{{"path", pdf.string()}, {"pages", {2}}, {"onProgress", "__CHANNEL__:5"}},
                            CommandEnv::progress());
    ASSERT_TRUE(again.ok) << again.body;
}
