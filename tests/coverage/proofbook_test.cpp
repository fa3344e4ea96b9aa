// The proof book: candidates checked on disk, scans rendered into images (PDF
// pages capped per kind), the chapter, and the automatic insertion into a body.
#include "cov_fixture.hpp"

#include <filesystem>
#include <fstream>

#include "store/proofbook/proofbook.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

namespace cov_test {
namespace {

namespace fs = std::filesystem;
namespace pb = telka_desktop_lib::store::proofbook;

bool have(const char* program) {
    return vorla_test::run_capture(std::string("command -v ") + program + " >/dev/null 2>&1").first == 0;
}

// PDFium is bound once per process, by the first test of this program that
// reads a PDF, and without the resource folder it stays unbound for the rest:
// the folder is set before any test runs, so the order of the tests does not
// matter.
class PdfiumResources : public ::testing::Environment {
public:
    void SetUp() override { telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir()); }
};
[[maybe_unused]] auto* const g_pdfium_resources = ::testing::AddGlobalTestEnvironment(new PdfiumResources);

class ProofBook : public CovEnv {
protected:
    void SetUp() override {
        CovEnv::SetUp();
        dir_ = env_->root() / "scans";
        fs::create_directories(dir_);
        company_ = ok("company_create", {{"input",
                                          {{"name", "甲公司"}, {"creditCode", "91110000MA01"}, {"legalPerson", "王五"},
                                           {"regCapital", ""}, {"address", ""}, {"establishedAt", nullptr},
                                           {"businessScope", ""}, {"licenseImage", ""}}}})
                       .get<int64_t>();
        ok("tender_set_company", {{"id", project_}, {"companyId", company_}});
    }
    std::string q(const fs::path& p) { return vorla_test::shell_quote(p.string()); }
    // A small PNG made by ImageMagick.
    fs::path png(const std::string& name) {
        fs::path p = dir_ / name;
        auto [rc, out] = vorla_test::run_capture("convert -size 120x160 xc:#d0d0d0 " + q(p) + " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        return p;
    }
    // A PDF of `pages` A4 scans (595 × 842 points), made by img2pdf.
    fs::path pdf(const std::string& name, int pages) {
        fs::path page = png("page.png");
        std::string cmd = "img2pdf --pagesize 595ptx842pt";
        for (int i = 0; i < pages; ++i) cmd += " " + q(page);
        fs::path p = dir_ / name;
        auto [rc, out] = vorla_test::run_capture(cmd + " -o " + q(p) + " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        return p;
    }
    int64_t cert(const std::string& name, const std::string& path, const std::string& expire = "2099-01-01") {
        return insert("INSERT INTO cert (company_id, name, expire_date, image_path) VALUES (" +
                      std::to_string(company_) + ", '" + name + "', '" + expire + "', '" + path + "')");
    }
    int64_t staff(const std::string& name, const std::string& title) {
        return insert("INSERT INTO staff (company_id, name, title) VALUES (" + std::to_string(company_) + ", '" + name +
                      "', '" + title + "')");
    }
    int64_t attach(int64_t staff_id, const std::string& kind, const std::string& path) {
        return insert("INSERT INTO staff_attachment (staff_id, kind, file_path, created_at) VALUES (" +
                      std::to_string(staff_id) + ", '" + kind + "', '" + path + "', '')");
    }
    fs::path dir_;
    int64_t company_ = 0;
};

TEST_F(ProofBook, CandidatesAndTheirOrder) {
    if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    fs::path scan = png("c.png");
    int64_t asked = cert("市政公用工程施工总承包贰级", scan.string());
    int64_t expired = cert("建筑工程施工总承包贰级", "  " + scan.string() + "  ", "2020-05-31");
    int64_t missing = cert("安全生产许可证", (dir_ / "gone.png").string());
    int64_t folder = cert("开户许可证", dir_.string());
    insert("INSERT INTO finance (company_id, year, report_type, file_path) VALUES (" + std::to_string(company_) +
           ", ' 2023 ', 'audit', '" + scan.string() + "')");
    attach(staff("张三", "项目经理"), "注册建造师证", scan.string());
    attach(staff("李四", " "), "身份证", scan.string());
    exec("INSERT INTO parse_result (project_id, category, title, content) VALUES (" + std::to_string(project_) +
         ", 'qualification', '资质', '具有市政公用工程施工总承包贰级资质')");
    auto list = ok("bid_proof_candidates", {{"projectId", project_}});
    std::vector<std::string> keys, member_keys;
    for (const auto& c : list) keys.push_back(c["key"]);
    for (auto it = list[0].begin(); it != list[0].end(); ++it) member_keys.push_back(it.key());
    EXPECT_EQ(member_keys, (std::vector<std::string>{"key", "kind", "title", "available", "recommended", "note"}));
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0]["title"], "营业执照");
    EXPECT_EQ(list[0]["note"], "没有上传扫描件");
    EXPECT_EQ(list[0]["available"], false);
    // The certificate the report asks for comes first, then the available one,
    // then the unavailable ones.
    EXPECT_EQ(list[1]["key"], "cert:" + std::to_string(asked));
    EXPECT_EQ(list[1]["recommended"], true);
    EXPECT_EQ(list[2]["key"], "cert:" + std::to_string(expired));
    EXPECT_EQ(list[2]["available"], true);
    EXPECT_EQ(list[2]["recommended"], false);
    EXPECT_EQ(list[2]["note"], "有效期至 2020-05-31，投标截止前已到期");
    EXPECT_EQ(list[3]["note"], "扫描件文件找不到了");
    EXPECT_EQ(list[4]["note"], "扫描件文件找不到了");
    EXPECT_TRUE(list[3]["key"] == "cert:" + std::to_string(missing) || list[3]["key"] == "cert:" + std::to_string(folder));
    EXPECT_EQ(list[5]["title"], "2023 审计报告");
    EXPECT_EQ(list[6]["title"], "张三（项目经理） 注册建造师证");
    EXPECT_EQ(list[7]["title"], "李四 身份证");
    EXPECT_EQ(list[7]["recommended"], true);
}

TEST_F(ProofBook, PagesCappedByKindAndRenderedAtA4Width) {
    if (!have("convert") || !have("img2pdf")) GTEST_SKIP() << "ImageMagick or img2pdf is not installed";
    fs::path scan = pdf("long.pdf", 25);
    int64_t c = cert("安全生产许可证", scan.string());
    int64_t p = insert("INSERT INTO performance (company_id, name, perf_date, proof_path) VALUES (" +
                       std::to_string(company_) + ", '某大厦工程', '2023-01', '" + scan.string() + "')");
    auto r = ok("bid_proof_build", {{"projectId", project_}, {"keys", {"cert:" + std::to_string(c), "perf:" + std::to_string(p)}}});
    EXPECT_EQ(r["images"], 45);
    // The answer's own JSON type on both sides: clang finds ordered_json == json ambiguous.
    EXPECT_EQ(r["warnings"], decltype(r)::array({"安全生产许可证：共 25 页，只排了前 20 页"}));
    std::string html = r["html"];
    EXPECT_EQ(html.rfind("<h1>证明材料汇编</h1><h2>安全生产许可证</h2><img src=\"asset:", 0), 0u);
    EXPECT_NE(html.find("\" alt=\"某大厦工程\" data-seal=\"proof\">"), std::string::npos);
    // Identical pages are one stored image.
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_asset"), "1");

    auto files = pb::proof_file_images(scan.string(), 20);
    ASSERT_TRUE(files.ok()) << files.error();
    ASSERT_EQ(files->images.size(), 20u);
    EXPECT_EQ(files->images[0].mime, "image/jpeg");
    fs::path out = dir_ / "page.jpg";
    std::ofstream(out, std::ios::binary) << files->images[0].bytes;
    auto [rc, width] = vorla_test::run_capture("identify -format %w " + q(out));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(width, "1239");
    EXPECT_EQ(pb::page_render_width(595, 842), 1239u);
    EXPECT_EQ(pb::page_render_width(842, 595), 1600u);
    EXPECT_EQ(pb::page_render_width(100, 2000), 200u);
    EXPECT_EQ(pb::page_render_width(0, 10), 1600u);
}

TEST_F(ProofBook, UnusableScansBecomeWarnings) {
    if (!have("convert") || !have("img2pdf")) GTEST_SKIP() << "ImageMagick or img2pdf is not installed";
    fs::path tif = dir_ / "scan.tif";
    ASSERT_EQ(vorla_test::run_capture("convert -size 20x20 xc:white " + q(tif)).first, 0);
    fs::path tall = dir_ / "tall.pdf";
    vorla_test::PdfPage page;
    page.width = 1;
    page.height = 14400;
    std::ofstream(tall, std::ios::binary) << vorla_test::make_pdf({page});
    int64_t a = cert("甲证", tif.string());
    int64_t b = cert("乙证", dir_.string());
    int64_t c = cert("丙证", tall.string());
    int64_t d = cert("丁证", "");
    auto r = ok("bid_proof_build", {{"projectId", project_},
                                    {"keys", {"cert:" + std::to_string(a), "cert:" + std::to_string(b),
                                              "cert:" + std::to_string(c), "cert:" + std::to_string(d)}}});
    auto w = r["warnings"];
    ASSERT_GE(w.size(), 3u) << w.dump();
    EXPECT_EQ(w[0].get<std::string>().rfind("甲证：证明材料只接受", 0), 0u) << w[0];
    EXPECT_EQ(w[1].get<std::string>().rfind("乙证：证明材料只接受普通文件", 0), 0u) << w[1];
    // The tall page renders (width raised to the lower bound) or is refused; either way no crash.
    if (r["images"] == 1) EXPECT_EQ(w.size(), 3u);
    EXPECT_EQ(w.back().get<std::string>().rfind("丁证：", 0), 0u);
    EXPECT_EQ(fail("bid_proof_build", {{"projectId", project_}, {"keys", {"cert:999"}}}),
              "所选材料不属于这个项目的投标人，请重新打开列表");
    auto none = ok("bid_proof_build", {{"projectId", project_}, {"keys", json::array()}});
    EXPECT_EQ(none["html"], "");
    EXPECT_EQ(none["images"], 0);
}

TEST_F(ProofBook, AutomaticInsertion) {
    if (!have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    exec("UPDATE company_profile SET license_image='" + png("licence.png").string() + "' WHERE id=" + std::to_string(company_));
    int64_t legal = staff("王五", "");
    attach(legal, "身份证", png("id.png").string());
    int64_t pm = staff("张三", "项目经理");
    attach(pm, "注册建造师证", png("pm.png").string());
    attach(pm, "毕业证", png("grad.png").string());
    int64_t stranger = staff("高强", "施工员");
    attach(stranger, "身份证", png("stranger.png").string());
    ok("bid_team_save", {{"projectId", project_}, {"slots", {{{"role", "项目经理"}, {"staffId", pm}}}}});

    std::string body = "<h1>资格证明文件</h1><h2>营业执照</h2><p>见附件</p><h2>法定代表人身份证明</h2><p>王五</p>"
                       "<h2>项目经理</h2><p>张三负责，选用高强螺栓。</p><h2>安全生产许可证</h2><p>附后</p>";
    auto doc = ok("bid_get_or_create", {{"projectId", project_}, {"docType", "qualification"}});
    int64_t doc_id = doc["id"];
    ok("bid_save_content", {{"id", doc_id}, {"content", body}, {"expectedVersion", nullptr}, {"reason", "manual"}});
    int64_t version = std::stoll(one("SELECT version FROM bid_document WHERE id=" + std::to_string(doc_id)));

    auto progress = vorla_test::CommandEnv::progress();
    auto call = env_->call("bid_proof_auto",
                           json{{"projectId", project_}, {"docType", "qualification"}, {"onProgress", "__CHANNEL__:7"}},
                           progress);
    ASSERT_TRUE(call.ok) << call.body;
    auto r = ojson::parse(call.body);
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"content", "version", "images", "placed", "appended", "warnings"}));
    EXPECT_EQ(r["version"], version + 1);
    EXPECT_EQ(r["images"], 3);
    EXPECT_EQ(r["placed"], decltype(r)::array({"营业执照 → 营业执照", "王五 身份证 → 法定代表人身份证明",
                                        "张三（项目经理） 注册建造师证 → 项目经理"}));
    EXPECT_EQ(r["appended"], decltype(r)::array());
    EXPECT_EQ(r["warnings"], decltype(r)::array({"高强（施工员） 身份证：正文提到此人，但不在已保存的项目班子里，未自动插入"}));
    std::string content = r["content"];
    EXPECT_EQ(content.find("毕业证"), std::string::npos);
    // Each block sits at the end of its heading's section.
    EXPECT_LT(content.find("<h4>王五 身份证</h4>"), content.find("<h2>项目经理</h2>"));
    EXPECT_GT(content.find("<h4>王五 身份证</h4>"), content.find("<h2>法定代表人身份证明</h2>"));
    EXPECT_LT(content.find("<h4>营业执照</h4>"), content.find("<h2>法定代表人身份证明</h2>"));

    std::vector<int> percents;
    for (const auto& t : progress->texts()) percents.push_back(json::parse(t)["percent"]);
    EXPECT_EQ(percents, (std::vector<int>{33, 66, 100}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=" + std::to_string(doc_id) +
                  " AND label='自动插入证明材料前' AND version=" + std::to_string(version)),
              "1");

    auto again = ok("bid_proof_auto", {{"projectId", project_}, {"docType", "qualification"}, {"onProgress", "__CHANNEL__:8"}});
    EXPECT_EQ(again["content"], "");
    EXPECT_EQ(again["version"], 0);
    EXPECT_EQ(again["warnings"], decltype(again)::array({"正文里已有证明材料，没有重复插入（要重排请先删掉再点）"}));
}

TEST(ProofBookText, HeadingsAndKeywords) {
    auto spans = pb::heading_spans("<p>x</p><h2 class=\"a\">一、<b>营业执照</b> </h2><H3>大写</H3><h3>甲&amp;乙</h4>");
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].level, 2);
    EXPECT_EQ(spans[0].text, "一、营业执照");
    EXPECT_EQ(spans[0].start, 8u);
    EXPECT_EQ(spans[1].text, "甲&amp;乙");
    pb::ProofCandidate c;
    c.kind = "cert";
    c.title = "质量管理体系认证证书";
    EXPECT_EQ(pb::heading_keywords(c), (std::vector<std::string>{"认证", "体系", "资格证明文件", "其他资料"}));
    c.kind = "staff";
    c.title = "王五 身份证";
    c.note = "legal";
    EXPECT_EQ(pb::heading_keywords(c)[0], "法定代表人");
}

}  // namespace
}  // namespace cov_test
