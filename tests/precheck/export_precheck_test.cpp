// The export verdict through bid_export_precheck and the Word export's guard.
#include <gtest/gtest.h>

#include "precheck_env.hpp"
#include "store/anonbid/export_precheck.hpp"
#include "support/pdf_maker.hpp"

#include <algorithm>

namespace export_precheck_test {

using precheck_env::json;
namespace precheck = telka_desktop_lib::store::precheck;

class ExportPrecheck : public precheck_env::PrecheckFixture {};

TEST(ExportPrecheckClip, ClausesLongerThanFortyCharactersAreCut) {
    const std::string forty(40, 'a');
    struct Case {
        std::string in, out;
    } cases[] = {
        {forty, forty},
        {forty + "b", forty + "…"},
        {"  ★工期不超过90日历天\n", "★工期不超过90日历天"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十甲",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十…"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(precheck::clip_clause(c.in), c.out) << c.in;
}

TEST_F(ExportPrecheck, ReasonsComeInTheirFixedOrderWhateverTheOrderFound) {
    int64_t co = company("城南建设工程有限公司");
    int64_t pid = project("ZB-1", "城南污水厂", co);
    body(pid, "technical",
         "<p>项目经理：★需人工填写</p><p>联系电话：★需人工填写；传真：★需人工填写</p>"
         "<p>注册资本（此处需补充企业实际资料）</p>");
    deviation(pid, "technical", "★设备须为原厂正品", "pending", true);
    deviation(pid, "technical", "★工期不超过90日历天", "negative", true, "120日历天");
    deviation(pid, "technical", "设备颜色", "pending", false);
    deviation(pid, "technical", "质保期", "none", false, "完全响应");
    int64_t blank = deviation(pid, "invalid", "★未按要求密封的投标文件", "pending", true);
    exec("UPDATE deviation SET result='' WHERE id=" + std::to_string(blank));

    json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_EQ(v["starPending"], json({"★设备须为原厂正品", "★未按要求密封的投标文件"}));
    EXPECT_EQ(v["starNegative"], json({"★工期不超过90日历天"}));
    // Own rows only: the ★ pending one and the plain pending one.
    EXPECT_EQ(v["pendingCount"], 2);
    EXPECT_EQ(v["anonymous"], false);
    ASSERT_EQ(v["placeholders"].size(), 2u) << v.dump();
    EXPECT_EQ(v["placeholders"][0]["count"], 3);
    EXPECT_EQ(v["placeholders"][0]["location"], "正文");
    EXPECT_EQ(v["placeholders"][0]["snippet"], "<p>项目经理：★需人工填写</p><p>联系电话：★需人工填写；传");
    EXPECT_EQ(v["blockingReasons"],
              json({"★条款尚未应答：★设备须为原厂正品", "★条款尚未应答：★未按要求密封的投标文件",
                    "★条款负偏离（废标级）：★工期不超过90日历天", "正文残留占位符「★需人工填写」（3 处）",
                    "正文残留占位符「（此处需补充企业实际资料）」"}));
    EXPECT_EQ(v["blocking"], true);
    // Key order of the answer.
    auto raw = env_->call("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}}).body;
    EXPECT_EQ(raw.find("{\"blocking\":"), 0u);
    EXPECT_LT(raw.find("\"anonymousLeaks\""), raw.find("\"blockingReasons\""));
}

TEST_F(ExportPrecheck, APendingStarDisqualificationRowBlocksEveryDocumentButIsNotCounted) {
    int64_t pid = project("ZB-2", "城北管网", company("城北市政有限公司"));
    deviation(pid, "invalid", "★投标保证金未按时足额缴纳", "pending", true);
    deviation(pid, "business", "付款方式", "pending", false);
    for (const char* type : {"business", "technical"}) {
        json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", type}});
        EXPECT_EQ(v["blockingReasons"], json({"★条款尚未应答：★投标保证金未按时足额缴纳"})) << type;
        EXPECT_EQ(v["pendingCount"], std::string(type) == "business" ? 1 : 0) << type;
    }
    // The document that was asked for now exists, empty.
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_document WHERE project_id=" + std::to_string(pid)), "2");
}

TEST_F(ExportPrecheck, NoBidderBlocksTheCoverOfAPlainDocument) {
    int64_t pid = project("ZB-3", "无投标人项目", std::nullopt);
    json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}});
    ASSERT_EQ(v["placeholders"].size(), 1u);
    EXPECT_EQ(v["placeholders"][0],
              json({{"token", "（请在企业信息库维护）"}, {"location", "封面"}, {"count", 1}, {"snippet", "投标人：（请在企业信息库维护）"}}));
    EXPECT_EQ(v["blockingReasons"], json({"封面残留占位符「（请在企业信息库维护）」"}));
}

TEST_F(ExportPrecheck, AnonymousTenderFindsTheBidderInBodyCreditCodeAndFooter) {
    int64_t co = company("某某建设有限公司", "91330100MA2ABCDE1X");
    int64_t pid = project("ZB-4", "暗标项目", co);
    if (!tender_pdf(pid, "第三章 评标办法\n本项目技术标采用暗\n标评审方式，技术标正文中不得出现投标人\n名称、商标等可识别信息，技术方案另行装订。\n"))
        GTEST_SKIP() << "LibreOffice is not installed";
    body(pid, "technical",
         "<p>我公司某某建设有限公司承诺按期完工。</p><p>本工程由某某建设有限公司实施。</p>"
         "<p>某某建设项目部驻场管理。</p><p>统一社会信用代码 91330100MA2ABCDE1X</p>");
    json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_EQ(v["anonymous"], true);
    EXPECT_EQ(v["anonymousLeaks"],
              json({"「某某建设有限公司」×2：…我公司某某建设有限公司承诺按期完工。本工程由某某建设…",
                    "「某某建设」×1：…本工程由某某建设有限公司实施。某某建设项目部驻场管理。统一社会信用代…",
                    "「91330100MA2ABCDE1X」×1：…部驻场管理。统一社会信用代码 91330100MA2ABCDE1X…"}))
        << v.dump();
    // The business document of the same tender is never anonymous.
    EXPECT_EQ(ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}})["anonymous"], false);

    footer("某某建设有限公司 第{page}页");
    v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    ASSERT_EQ(v["anonymousLeaks"].size(), 4u) << v.dump();
    EXPECT_EQ(v["anonymousLeaks"][3], "「某某建设有限公司」×1（页脚）：…某某建设有限公司 第{page}页…");
    EXPECT_EQ(v["blockingReasons"].back(), "暗标技术标出现投标人名称「某某建设有限公司」×1（页脚）：…某某建设有限公司 第{page}页…");
    // No cover placeholder for an anonymous document, even without a bidder name.
    exec("UPDATE company_profile SET name='', credit_code=''");
    v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_TRUE(v["placeholders"].empty()) << v.dump();
    EXPECT_TRUE(v["anonymousLeaks"].empty());
}

TEST_F(ExportPrecheck, ANegatedMentionIsNoDemand) {
    int64_t pid = project("ZB-5", "明标项目", company("某某建设有限公司"));
    if (!tender_pdf(pid, "本项目不采用暗标，技术标中不得出现投标人名称的要求不适用。\n"))
        GTEST_SKIP() << "LibreOffice is not installed";
    body(pid, "technical", "<p>某某建设有限公司</p>");
    json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_EQ(v["anonymous"], false);
    EXPECT_EQ(v["blocking"], false) << v.dump();
}

TEST_F(ExportPrecheck, AnUnreadableDeviationTableFailsClosed) {
    int64_t pid = project("ZB-6", "坏库项目", company("某某建设有限公司"));
    body(pid, "technical", "<p>正文</p>");
    sqlite3("ALTER TABLE deviation RENAME TO deviation_gone;");
    std::string e = fails("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    EXPECT_NE(e.find("no such table: deviation"), std::string::npos) << e;
    auto target = env_->root() / "坏库.docx";
    e = fails("bid_export_word", json{{"projectId", pid}, {"docType", "technical"}, {"savePath", target.string()}});
    EXPECT_NE(e.find("deviation"), std::string::npos) << e;
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ExportPrecheck, TheWordExportRefusesAFormalCopyAndMarksADraft) {
    int64_t pid = project("ZB-7", "导出项目", company("某某建设有限公司"));
    body(pid, "business", "<p>授权代表：★需人工填写</p>");
    auto target = env_->root() / "商务标.docx";
    std::string e =
        fails("bid_export_word", json{{"projectId", pid}, {"docType", "business"}, {"savePath", target.string()}});
    EXPECT_EQ(e, "存在废标级问题，已阻止导出：\n正文残留占位符「★需人工填写」");
    EXPECT_FALSE(std::filesystem::exists(target));
    ok("bid_export_word",
       json{{"projectId", pid}, {"docType", "business"}, {"savePath", target.string()}, {"draft", true}});
    auto [rc, xml] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(target.string()) +
                                             " word/document.xml");
    ASSERT_EQ(rc, 0);
    EXPECT_NE(xml.find("w:highlight"), std::string::npos);
    // Answered, the formal copy goes out.
    body(pid, "business", "<p>授权代表：李四</p>");
    ok("bid_export_word", json{{"projectId", pid}, {"docType", "business"}, {"savePath", target.string()}});
}

}  // namespace export_precheck_test

namespace export_precheck_test {

namespace fs = std::filesystem;

// Tender pages whose text was never read hold ★ clauses no check can see: the verdict names them, and refuses
// while not one page of a main tender file was read.
TEST_F(ExportPrecheck, UnreadTenderPagesAreNamedAndAnUnreadMainFileBlocks) {
    int64_t pid = project("ZB-9", "城东污水厂", company("城东建设有限公司"));
    fs::path dir = env_->root() / "scan";
    fs::create_directories(dir);
    {
        // Seventy lines: two pages.
        std::ofstream out(dir / "tender.txt", std::ios::binary);
        out << "第一章 招标公告\n★投标人须提供有效的营业执照副本，否则投标无效。\n";
        for (int i = 1; i <= 68; ++i) out << i << "．投标人应当按照招标文件的要求编制投标文件。\n";
    }
    fs::path text_pdf = vorla_test::soffice_convert(dir / "tender.txt", "pdf", dir / "out");
    if (text_pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    int rc = 0;
    vorla_test::run_cmd("pdftoppm -r 40 -png '" + text_pdf.string() + "' '" + (dir / "img").string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    std::vector<std::string> pngs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") pngs.push_back("'" + e.path().string() + "'");
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), 2u);
    fs::path scanned = dir / "招标文件（扫描）.pdf";
    vorla_test::run_cmd("img2pdf " + pngs[0] + " " + pngs[1] + " -o '" + scanned.string() + "'", &rc);
    ASSERT_EQ(rc, 0);
    auto save = [&](const fs::path& pdf) {
        auto f = ok("tender_save_file", json{{"projectId", pid}, {"fileKind", "tender"}, {"srcPath", pdf.string()}});
        ok("tender_extract_text", json{{"fileId", f["file"]["id"]}});
        return f["file"]["id"].get<int64_t>();
    };
    struct Row {
        std::string step;
        std::vector<std::string> blocking, warnings;
    };
    // Step by step: the scanned file alone, then marked as an addendum, then beside a read main file.
    int64_t scan_id = save(scanned);
    const std::string blocked =
        "主招标文件「招标文件（扫描）.pdf」一页文字也没有读出（扫描页，没有文字层），★ 条款与废标项无从核对："
        "请先识别扫描页，或换用文字版 PDF / Word 重新解析";
    const std::string named =
        "招标文件「招标文件（扫描）.pdf」第 1、2 页没有读出文字（扫描页，没有文字层），这些页里的 ★ 条款与废标项未经核对";
    std::vector<Row> rows{{"scanned main file", {blocked}, {}}, {"scanned addendum", {}, {named}}};
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 1) ok("tender_set_file_role", json{{"id", scan_id}, {"role", "addendum"}});
        json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}});
        EXPECT_EQ(v["blockingReasons"], json(rows[i].blocking)) << rows[i].step;
        EXPECT_EQ(v["warnings"], json(rows[i].warnings)) << rows[i].step;
        EXPECT_EQ(v["blocking"], !rows[i].blocking.empty()) << rows[i].step;
    }
    // A main file that was read: until it is parsed it blocks; parsed, the addendum's pages are still named and
    // nothing blocks but the ★ clause the parse found, until it is imported.
    int64_t main_id = save(text_pdf);
    json v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}});
    EXPECT_EQ(v["blockingReasons"], json({"主招标文件「" + text_pdf.filename().string() +
                                          "」的文字已读出，但尚未解析，★ 条款与废标项无从核对：请先到「解析结果」解析该文件"}));
    parse(main_id);
    ok("deviation_import_from_parse", json{{"projectId", pid}, {"dtype", "invalid"}});
    json ids = json::array();
    for (const auto& r : ok("deviation_list", json{{"projectId", pid}, {"dtype", "invalid"}})) ids.push_back(r["id"]);
    EXPECT_FALSE(ids.empty());
    ok("deviation_batch_set", json{{"ids", ids}, {"result", "none"}});
    v = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}});
    EXPECT_EQ(v["blockingReasons"], json::array());
    EXPECT_EQ(v["warnings"], json({named}));
    auto raw = env_->call("bid_export_precheck", json{{"projectId", pid}, {"docType", "business"}}).body;
    EXPECT_LT(raw.find("\"blockingReasons\""), raw.find("\"warnings\""));
}

}  // namespace export_precheck_test
