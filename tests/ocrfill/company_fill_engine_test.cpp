// The company fill through the real local engine (installed from the bundled
// component folder): a licence picture, a certificate without number, a
// contract PDF whose facts are on page 2 of 3 and a constructor's certificate.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/localocr/install.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/company.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace {

using namespace telka_desktop_lib;
using nlohmann::json;
using vorla_test::CommandEnv;
namespace fs = std::filesystem;
namespace install = store::localocr::install;
namespace company = store::company;

constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

bool fill_component_bundled() {
    auto dir = vorla_test::build_resources_dir() / "ocr" / "v1";
    return install::status_of(dir, install::engine_files()).installed;
}

// A white A4-ish page with the given lines, drawn by ImageMagick.
fs::path draw_page(const fs::path& png, const std::vector<std::string>& lines, int size = 40) {
    fs::create_directories(png.parent_path());
    std::string cmd = "convert -size 1240x1754 xc:white -font " + std::string(kFont) + " -fill black -pointsize " +
                      std::to_string(size);
    int y = 200;
    for (const auto& l : lines) {
        cmd += " -annotate +120+" + std::to_string(y) + " '" + l + "'";
        y += 110;
    }
    int rc = 0;
    vorla_test::run_cmd(cmd + " '" + png.string() + "'", &rc);
    EXPECT_EQ(rc, 0) << cmd;
    return png;
}

fs::path licence_png(const fs::path& png) {
    fs::create_directories(png.parent_path());
    int rc = 0;
    vorla_test::run_cmd(
        "convert -size 1400x900 xc:white -font " + std::string(kFont) + " -pointsize 36 -fill black "
        "-annotate +500+80 '营业执照' -annotate +80+180 '统一社会信用代码  91440300MA5F12340J' "
        "-annotate +80+260 '名称  深圳市填充科技有限公司' -annotate +800+260 '注册资本  壹仟万元整' "
        "-annotate +80+340 '法定代表人  张三' -annotate +800+340 '成立日期  二〇一五年三月二日' "
        "-annotate +80+420 '经营范围  软件开发；信息技术咨询；' -annotate +800+420 '住所  深圳市南山区某路1号' "
        "-annotate +80+700 '登记机关  深圳市市场监督管理局' '" + png.string() + "'",
        &rc);
    EXPECT_EQ(rc, 0);
    return png;
}

json report_of(const ipc::Outcome& r) {
    EXPECT_TRUE(r.ok) << r.body;
    return r.ok ? json::parse(r.body) : json();
}

TEST(CompanyFillEngine, FillsOnlyBlanksThenRemembers) {
    auto& env = CommandEnv::shared();
    auto cid = [&] {
        auto g = env.db().conn();
        company::CompanyInput in;
        in.name = "深圳市填充科技有限公司";
        in.credit_code = "91440300MA5F1234XX";
        in.legal_person = "原法人";
        return *company::create_company(g->get(), in);
    }();
    // Before the component is downloaded the command refuses without progress.
    if (!report_of(env.call("ocr_engine_status", "{}")).value("installed", true)) {
        auto log = CommandEnv::progress();
        auto refused = env.call("company_ocr_fill", json{{"companyId", cid}, {"onProgress", "__CHANNEL__:1"}}, log);
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.body, "本机识别组件还没下载，请在弹出的窗口里下载后再试");
        EXPECT_TRUE(log->texts().empty());
    }
    if (!fill_component_bundled()) GTEST_SKIP() << "the OCR component is not in build/resources (scripts/fetch-ocr.sh)";
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    ASSERT_TRUE(env.call("ocr_engine_install", json{{"onProgress", "__CHANNEL__:1"}}, CommandEnv::progress()).ok);

    auto dir = env.root() / "fill-engine";
    auto lic = licence_png(dir / "licence.png");
    auto cert = draw_page(dir / "cert.png", {"安全生产许可证", "证书编号：粤JZ安许证字〔2020〕000123",
                                             "企业名称：深圳市填充科技有限公司", "有效期：2020年1月1日至2026年1月1日",
                                             "发证机关：广东省住房和城乡建设厅", "发证日期：2020年1月1日"});
    std::vector<fs::path> pages = {
        draw_page(dir / "k1.png", {"建设工程施工合同", "发包人：某某城市建设集团", "承包人：深圳市填充科技有限公司"}),
        draw_page(dir / "k2.png", {"第二条 合同价款", "合同金额：¥1000000元", "签订日期：2020年3月1日",
                                   "计划开工日期：2020年4月1日", "计划竣工日期：2021年6月30日"}),
        draw_page(dir / "k3.png", {"第三条 其他约定", "本合同一式四份"}),
    };
    auto contract = dir / "contract.pdf";
    int rc = 0;
    vorla_test::run_cmd("img2pdf '" + pages[0].string() + "' '" + pages[1].string() + "' '" + pages[2].string() +
                            "' -o '" + contract.string() + "'",
                        &rc);
    ASSERT_EQ(rc, 0);
    auto jz = draw_page(dir / "jz.png", {"中华人民共和国一级建造师注册证书", "姓名：王五", "证书编号：粤144201900001",
                                         "注册专业：建筑工程", "资格级别：一级", "有效期至：2026年5月31日"});

    auto note = draw_page(dir / "note.png", {"情况说明", "本页仅作说明"});
    std::int64_t cert_id = 0, perf_id = 0, staff_id = 0;
    {
        auto g = env.db().conn();
        auto& c = g->get();
        company::CompanyInput in;
        in.name = "深圳市填充科技有限公司";
        in.credit_code = "91440300MA5F1234XX";
        in.legal_person = "原法人";
        in.license_image = lic.string();
        ASSERT_TRUE(company::save_profile(c, cid, in).ok());
        cert_id = *company::insert_cert(c, cid, {"安全生产许可证", "", "", std::nullopt, std::nullopt, cert.string()});
        (void)*company::insert_cert(c, cid, {"说明材料", "", "", std::nullopt, std::nullopt, note.string()});
        perf_id = *company::insert_performance(c, cid, {"某某工程", std::nullopt, "wan", std::nullopt, "", contract.string(), "中标项目"});
        staff_id = *company::insert_staff(c, cid, {"王五", "项目经理", "", "", "职称证（高级工程师，编号 9）", ""});
        auto st = c.prepare("INSERT INTO staff_attachment(staff_id,kind,file_path,created_at) VALUES(?,?,?,'2024-01-01')");
        st->bind_all(staff_id, "注册建造师证", jz.string());
        ASSERT_TRUE(st->run().ok());
    }

    auto log = CommandEnv::progress();
    auto rep = report_of(env.call("company_ocr_fill", json{{"companyId", cid}, {"onProgress", "__CHANNEL__:2"}}, log));
    EXPECT_EQ(rep, json::parse(R"({"scanned":5,"certsFilled":1,"staffFilled":1,"perfFilled":1,"licenseFilled":1,
                                   "empty":1,"failed":[]})"));
    auto texts = log->texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(json::parse(texts[0]),
              json({{"phase", "ocr"}, {"current", 1}, {"total", 5}, {"message", "正在本机识别第 1/5 份（营业执照）…"}, {"percent", 0}}));
    EXPECT_EQ(json::parse(texts[1])["message"], "正在本机识别第 2/5 份（业绩合同）…");
    EXPECT_EQ(json::parse(texts[4])["message"], "正在本机识别第 5/5 份（注册建造师证）…");
    EXPECT_EQ(json::parse(texts[4])["percent"], 80);
    EXPECT_EQ(json::parse(texts[5]),
              json({{"phase", "done"}, {"current", 5}, {"total", 5}, {"message", "识别完成"}, {"percent", 100}}));

    {
    auto g = env.db().conn();
    auto& c = g->get();
    auto p = **company::get_company(c, cid);
    EXPECT_EQ(p.credit_code, "91440300MA5F1234XX");  // stored values stay
    EXPECT_EQ(p.legal_person, "原法人");
    EXPECT_EQ(p.reg_capital, "壹仟万元整");
    EXPECT_EQ(p.address, "深圳市南山区某路1号");
    EXPECT_EQ(p.established_at, "2015-03-02");
    auto ce = company::list_certs(c, cid)->front();
    EXPECT_EQ(ce.id, cert_id);
    EXPECT_EQ(ce.issuer, "广东省住房和城乡建设厅");
    EXPECT_EQ(ce.expire_date, "2026-01-01");
    EXPECT_EQ(ce.issue_date, "2020-01-01");
    EXPECT_NE(ce.cert_no.find("000123"), std::string::npos) << ce.cert_no;
    auto pf = company::list_performances(c, cid)->front();
    EXPECT_EQ(pf.id, perf_id);
    EXPECT_EQ(pf.amount, 100.0);
    EXPECT_EQ(pf.amount_unit, "wan");
    EXPECT_EQ(pf.perf_date, "2020-03-01");
    EXPECT_EQ(pf.remark, "中标项目；合同识别：计划开工2020-04-01、计划竣工2021-06-30（本机识别，请核对原件）");
    auto st = company::list_staff(c, cid)->front();
    EXPECT_EQ(st.cert_info, "职称证（高级工程师，编号 9）；注册建造师证（一级，专业 建筑工程，编号 粤144201900001，有效期至 2026-05-31）");
    }

    // A second run recognises nothing; the unchanged note page stays remembered
    // until the file changes.
    auto again = report_of(env.call("company_ocr_fill", json{{"companyId", cid}, {"onProgress", "__CHANNEL__:3"}},
                                     CommandEnv::progress()));
    EXPECT_EQ(again["scanned"], 0);
    draw_page(note, {"情况说明", "本页仅作说明", "另附一行"});
    auto third = report_of(env.call("company_ocr_fill", json{{"companyId", cid}, {"onProgress", "__CHANNEL__:3"}},
                                     CommandEnv::progress()));
    EXPECT_EQ(third["scanned"], 1);
    EXPECT_EQ(third["empty"], 1);
}

// A licence drawn with its right-hand column (注册资本, 成立日期, 住所) at `right_x`: at 800 the engine reads each
// column as boxes of their own; at 700 it reads the business scope and the address as one box.
fs::path licence_columns_png(const fs::path& png, int right_x) {
    fs::create_directories(png.parent_path());
    const std::string x = "+" + std::to_string(right_x);
    int rc = 0;
    vorla_test::run_cmd(
        "convert -size 1400x900 xc:white -font " + std::string(kFont) + " -pointsize 36 -fill black "
        "-annotate +500+80 '营业执照' -annotate +80+180 '统一社会信用代码  91440300MA5F12340J' "
        "-annotate +80+260 '名称  深圳市栏距科技有限公司' -annotate " + x + "+260 '注册资本  壹仟万元整' "
        "-annotate +80+340 '法定代表人  张三' -annotate " + x + "+340 '成立日期  二〇一五年三月二日' "
        "-annotate +80+420 '经营范围  软件开发；信息技术咨询；' -annotate " + x + "+420 '住所  深圳市南山区某路1号' "
        "-annotate +310+480 '计算机系统集成；' -annotate +310+540 '数据处理；技术推广' -annotate +310+600 '服务。' "
        "-annotate +80+760 '登记机关  深圳市市场监督管理局' '" + png.string() + "'",
        &rc);
    EXPECT_EQ(rc, 0);
    return png;
}

// What the fill stores from a licence and a certificate as the engine reads them: the address and the business
// scope apart however tight the columns, and the issuing body with its whole name.
TEST(CompanyFillEngine, LicenceColumnsAndIssuersAreStoredWhole) {
    if (!fill_component_bundled()) GTEST_SKIP() << "the OCR component is not in build/resources (scripts/fetch-ocr.sh)";
    auto& env = CommandEnv::shared();
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    ASSERT_TRUE(env.call("ocr_engine_install", json{{"onProgress", "__CHANNEL__:1"}}, CommandEnv::progress()).ok);
    struct Row {
        int right_x;
        std::string issuer;
    };
    const std::vector<Row> rows{
        {800, "苏州工业园区管理委员会"},
        {700, "广东省住房和城乡建设厅"},
        {700, "中华人民共和国住房和城乡建设部"},
        {800, "深圳市市场监督管理局"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(std::to_string(row.right_x) + " " + row.issuer);
        auto dir = env.root() / ("columns-" + std::to_string(i));
        auto lic = licence_columns_png(dir / "licence.png", row.right_x);
        auto cert = draw_page(dir / "cert.png", {"安全生产许可证", "证书编号：粤JZ安许证字〔2020〕00012" + std::to_string(i),
                                                 "企业名称：深圳市栏距科技有限公司", "有效期：2020年1月1日至2026年1月1日",
                                                 "发证机关：" + row.issuer, "发证日期：2020年1月1日"});
        std::int64_t cid = 0;
        {
            auto g = env.db().conn();
            company::CompanyInput in;
            in.name = "深圳市栏距科技有限公司" + std::to_string(i);
            in.license_image = lic.string();
            cid = *company::create_company(g->get(), in);
            (void)*company::insert_cert(g->get(), cid, {"安全生产许可证", "", "", std::nullopt, std::nullopt, cert.string()});
        }
        auto rep = report_of(env.call("company_ocr_fill", json{{"companyId", cid}, {"onProgress", "__CHANNEL__:4"}},
                                      CommandEnv::progress()));
        EXPECT_EQ(rep["licenseFilled"], 1);
        EXPECT_EQ(rep["certsFilled"], 1);
        auto g = env.db().conn();
        auto p = **company::get_company(g->get(), cid);
        EXPECT_EQ(p.address, "深圳市南山区某路1号");
        EXPECT_EQ(p.business_scope, "软件开发；信息技术咨询；计算机系统集成；数据处理；技术推广服务。");
        EXPECT_EQ(p.reg_capital, "壹仟万元整");
        EXPECT_EQ(company::list_certs(g->get(), cid)->front().issuer, row.issuer);
    }
}

}  // namespace
