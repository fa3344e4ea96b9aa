// The deviation import over a real tender PDF written by LibreOffice: numbered
// business terms with ★, a service table demanding a 2-hour response, parse
// rows seeded by sqlite3 and a bid body promising 4 hours and 1 hour.
#include "cov_fixture.hpp"
#include "support/word_maker.hpp"

#include <filesystem>
#include <fstream>

namespace cov_test {
namespace {

namespace fs = std::filesystem;

const char* kTender = R"FODT(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" fo:language="zh" fo:country="CN"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
</office:automatic-styles>
<office:body><office:text>
<text:p>第三章 采购需求</text:p>
<text:p>三、商务要求</text:p>
<text:p>1. 付款方式：合同签订后按月支付进度款</text:p>
<text:p>2. ★投标有效期：自投标截止之日起九十日历天</text:p>
<text:p>3. ★履约保证金：中标金额的百分之五</text:p>
<text:p>四、售后服务要求</text:p>
<table:table table:name="T1" table:style-name="Tbl"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell table:style-name="Cell"><text:p>服务项目</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>要求</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell table:style-name="Cell"><text:p>响应时间</text:p></table:table-cell><table:table-cell table:style-name="Cell"><text:p>接到报修后2小时内响应</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>以上为售后服务要求。</text:p>
</office:text></office:body></office:document>
)FODT";

class DeviationFromPdf : public CovEnv {};

TEST_F(DeviationFromPdf, ImportAndRebuild) {
    if (!vorla_test::have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    fs::path dir = env_->root() / "lo";
    fs::create_directories(dir);
    std::ofstream(dir / "tender.fodt") << kTender;
    auto [rc, out] = vorla_test::run_capture("timeout 180 soffice -env:UserInstallation=file://" + (dir / "p").string() +
                                             " --headless --convert-to pdf --outdir " + dir.string() + " " +
                                             (dir / "tender.fodt").string() + " 2>&1");
    ASSERT_TRUE(fs::exists(dir / "tender.pdf")) << out;
    int64_t file = env_->add_tender_file(dir / "tender.pdf");
    ASSERT_TRUE(env_->call("tender_extract_text", json{{"fileId", file}}).ok);
    int64_t project = std::stoll(one("SELECT project_id FROM tender_file WHERE id=" + std::to_string(file)));
    auto [src, seeded] = sqlite3_cli(
        "INSERT INTO parse_result (project_id, file_id, category, title, content, source_page) VALUES (" +
        std::to_string(project) + ", " + std::to_string(file) +
        ", 'invalid', '【废标条款】投标文件未密封的。', '投标文件未密封的，按无效投标处理', 1), (" + std::to_string(project) +
        ", " + std::to_string(file) + ", 'invalid', '【废标条款】投标文件未予密封的情形', '投标文件未密封的；按无效投标处理', 1);");
    ASSERT_EQ(src, 0) << seeded;
    exec("INSERT INTO bid_document (project_id, doc_type, content) VALUES (" + std::to_string(project) +
         ", 'business', '<p>我方承诺接到报修后4小时内响应。</p><p>重大故障1小时内响应。</p>')");

    auto r = ok("deviation_import_from_parse", {{"projectId", project}, {"dtype", "business"}});
    std::vector<std::string> keys;
    for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"inserted", "removed", "uncovered", "unusableLayer", "notes"}));
    auto biz = rows("SELECT tender_clause, bid_response, result, is_star FROM deviation WHERE project_id=" +
                    std::to_string(project) + " AND deviation_type='business' ORDER BY id");
    std::string all;
    for (const auto& row : biz) all += row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3] + "\n";
    ASSERT_EQ(biz.size(), 4u) << all;
    EXPECT_EQ(biz[1][3], "1") << all;
    EXPECT_EQ(biz[2][3], "1") << all;
    EXPECT_EQ(biz[3][0].rfind("【服务承诺】", 0), 0u) << all;
    EXPECT_NE(biz[3][1].find("4小时内响应"), std::string::npos) << all;
    EXPECT_EQ(biz[3][2], "negative");
    EXPECT_EQ(rows("SELECT tender_clause FROM deviation WHERE deviation_type='invalid'"),
              (std::vector<std::vector<std::string>>{{"【废标条款】投标文件未密封的，按无效投标处理（招标文件 P.1）"}}));
    EXPECT_EQ(r["inserted"], 5);
    EXPECT_EQ(ok("deviation_import_from_parse", {{"projectId", project}, {"dtype", "business"}})["inserted"], 0);
}

}  // namespace
}  // namespace cov_test
