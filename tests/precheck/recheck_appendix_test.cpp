// bid_recheck_word on Word files written by LibreOffice and by our own
// export, and the self-check appendix the Word export writes beside the bid.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "precheck_env.hpp"
#include "store/recheck/recheck.hpp"

namespace recheck_appendix_test {

using precheck_env::json;
namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(RecheckLines, LinesBecomeEscapedParagraphs) {
    using telka_desktop_lib::store::recheck::line_to_paragraph;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a & b < c > d", "<p>a &amp; b &lt; c &gt; d</p>"},
        {"&lt;", "<p>&amp;lt;</p>"},
        {"\"引号\"", "<p>\"引号\"</p>"},
        {"", "<p></p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(line_to_paragraph(c.in), c.out) << c.in;
}

class Recheck : public precheck_env::PrecheckFixture {
protected:
    // A .docx written by LibreOffice from text lines; empty when it is missing.
    fs::path word_file(const std::string& name, const std::string& text) {
        fs::path dir = env_->root() / ("word-" + name);
        fs::create_directories(dir);
        { std::ofstream(dir / (name + ".txt"), std::ios::binary) << text; }
        return vorla_test::soffice_convert(dir / (name + ".txt"), "docx", dir / "out");
    }
};

const char* kSharedParagraph =
    "本项目采用分区分段流水施工组织方式，主体结构施工阶段投入两台塔吊和一台施工电梯，确保垂直运输满足高峰期需要。";

TEST_F(Recheck, PlaceholdersRivalParagraphsAndUnbackedClaims) {
    int64_t ours = project("ZB-2026-09", "城东学校改造", company("某某建设有限公司"));
    int64_t rival = project("zb-2026-09 ", "城东学校改造（乙）", company("另一家建筑有限公司"));
    body(rival, "technical", std::string("<p>") + kSharedParagraph + "</p>");
    fs::path docx = word_file("bid",
                              "第一章 施工组织\n项目经理：★需人工填写\n技术负责人：★需人工填写\n" +
                                  std::string(kSharedParagraph) +
                                  "\n我公司具有市政公用工程施工总承包一级资质。\n安全员：★需人工填写\n");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    json r = ok("bid_recheck_word", json{{"projectId", ours}, {"path", docx.string()}});
    ASSERT_EQ(r["placeholders"].size(), 1u) << r.dump();
    EXPECT_EQ(r["placeholders"][0]["token"], "★需人工填写");
    EXPECT_EQ(r["placeholders"][0]["location"], "Word");
    EXPECT_EQ(r["placeholders"][0]["count"], 3);
    EXPECT_EQ(r["placeholderCount"], 3);
    ASSERT_EQ(r["rivals"].size(), 1u) << r.dump();
    EXPECT_EQ(r["rivals"][0]["sourceKind"], "rival");
    EXPECT_NE(r["rivals"][0]["sourceLabel"].get<std::string>().find("（同场投标）"), std::string::npos);
    EXPECT_GE(r["factTotal"], 1);
    ASSERT_FALSE(r["suspects"].empty());
    for (const auto& s : r["suspects"]) EXPECT_EQ(s["verified"], false);
    EXPECT_EQ(r["hasCompanyAssets"], false);
    // Member order.
    std::string raw = env_->call("bid_recheck_word", json{{"projectId", ours}, {"path", docx.string()}}).body;
    EXPECT_EQ(raw.find("{\"paragraphs\":"), 0u);
    EXPECT_LT(raw.find("\"factTotal\""), raw.find("\"suspects\""));
}

TEST_F(Recheck, EmptyFilesAndOtherKindsAreRefused) {
    int64_t pid = project("R2", "空文件项目", company("某某建设有限公司"));
    fs::path blank = word_file("blank", "\n   \n\n");
    if (blank.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    EXPECT_EQ(fails("bid_recheck_word", json{{"projectId", pid}, {"path", blank.string()}}), "这份 Word 里没有读到文字");
    fs::path doc = word_file("legacy", "旧格式文件\n");
    fs::path legacy = vorla_test::soffice_convert(doc, "doc", doc.parent_path() / "doc");
    ASSERT_FALSE(legacy.empty());
    std::string e = fails("bid_recheck_word", json{{"projectId", pid}, {"path", legacy.string()}});
    EXPECT_NE(e.find("docx"), std::string::npos) << e;
}

TEST_F(Recheck, OurOwnDraftExportGivesThePrecheckPlaceholders) {
    int64_t pid = project("R3", "草稿项目", company("某某建设有限公司"));
    body(pid, "technical", "<p>项目经理：★需人工填写</p><p>承诺档位（请确认承诺档位）</p><p>电话：★需人工填写</p>");
    fs::path out = env_->root() / "草稿.docx";
    ok("bid_export_word", json{{"projectId", pid}, {"docType", "technical"}, {"savePath", out.string()}, {"draft", true}});
    json pre = ok("bid_export_precheck", json{{"projectId", pid}, {"docType", "technical"}});
    json r = ok("bid_recheck_word", json{{"projectId", pid}, {"path", out.string()}});
    std::vector<std::pair<std::string, int>> want, got;
    for (const auto& h : pre["placeholders"]) want.emplace_back(h["token"], h["count"].get<int>());
    for (const auto& h : r["placeholders"]) got.emplace_back(h["token"], h["count"].get<int>());
    EXPECT_EQ(got, want) << r.dump();
}

class Appendix : public precheck_env::PrecheckFixture {};

const char* kMarkedBody =
    "<h2 data-gen-source=\"kb:405\">第一章 工程概况</h2>"
    "<p>采用<span data-company-source=\"true\" data-source-type=\"cert\" data-source-label=\"建筑业企业资质证书\">"
    "施工总承包一级</span>资质</p>";

TEST_F(Appendix, TheWordExportWritesTheAppendixBesideTheBid) {
    int64_t pid = project("A1", "甲项目", company("某某建设有限公司"));
    body(pid, "technical", kMarkedBody);
    fs::path dir = env_->root() / "投标";
    fs::create_directories(dir);
    fs::path target = dir / "甲项目.docx";
    json r = ok("bid_export_word", json{{"projectId", pid}, {"docType", "technical"}, {"savePath", target.string()}});
    fs::path appendix = dir / "甲项目（自查附表）.docx";
    EXPECT_EQ(r["selfcheckPath"], appendix.string()) << r.dump();
    ASSERT_TRUE(fs::exists(appendix));
    auto [rc, xml] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(appendix.string()) +
                                             " word/document.xml");
    ASSERT_EQ(rc, 0);
    EXPECT_NE(xml.find("技术标·自查附表（不随标书递交）"), std::string::npos);
    EXPECT_NE(xml.find("建筑业企业资质证书"), std::string::npos);
    EXPECT_EQ(xml.find("TOC \\"), std::string::npos);
    // LibreOffice opens it.
    fs::path txt = vorla_test::soffice_convert(appendix, "txt:Text", dir / "txt");
    if (!txt.empty()) EXPECT_NE(read_all(txt).find("事实来源对照表"), std::string::npos);

    // With the table in the bid itself, no appendix and no selfcheckPath.
    json layout = ok("doc_layout_get", json::object());
    layout["factSourceAppendix"] = true;
    ok("doc_layout_set", json{{"layout", layout}});
    fs::path second = dir / "乙.终稿.docx";
    r = ok("bid_export_word", json{{"projectId", pid}, {"docType", "technical"}, {"savePath", second.string()}});
    EXPECT_FALSE(r.contains("selfcheckPath")) << r.dump();
    EXPECT_FALSE(fs::exists(dir / "乙.终稿（自查附表）.docx"));
}

TEST_F(Appendix, AWriteCutShortLeavesTheEarlierAppendixWhole) {
    int64_t pid = project("A2", "丙项目", company("某某建设有限公司"));
    // Many marked facts whose record labels do not compress: the appendix
    // outgrows the bid, which only shows the short marked words.
    std::string html = "<p>";
    std::uint32_t x = 2024;
    for (int i = 0; i < 150; ++i) {
        std::string label;
        for (int k = 0; k < 120; ++k) {
            x = x * 1103515245u + 12345u;
            label.push_back("0123456789abcdef"[(x >> 16) & 15]);
        }
        html += "<span data-company-source=\"true\" data-source-type=\"cert\" data-source-label=\"" + label +
                "\">证</span>";
    }
    html += "</p>";
    body(pid, "technical", html);
    fs::path dir = env_->root() / "限长";
    fs::create_directories(dir);
    fs::path target = dir / "丙.docx";
    ok("bid_export_word", json{{"projectId", pid}, {"docType", "technical"}, {"savePath", target.string()}});
    fs::path appendix = dir / "丙（自查附表）.docx";
    ASSERT_TRUE(fs::exists(appendix));
    const std::string before = read_all(appendix);
    const auto bid_size = fs::file_size(target), appendix_size = before.size();
    ASSERT_GT(appendix_size, bid_size + 4096) << "the limit must fall between the two files";
    body(pid, "technical", html + "<p data-gen-source=\"kb:7\">新增一段</p>");
    // vorla-cli under a file-size limit between the two sizes, the signal
    // ignored so the cut write fails with an error instead of killing it.
    const auto limit_kib = (bid_size + appendix_size) / 2 / 1024;
    auto r = env_->run_cli_args("/bin/bash",
                                {"-c", "trap '' XFSZ; ulimit -f " + std::to_string(limit_kib) + "; exec \"$0\" \"$@\"",
                                 VORLA_CLI_PATH, "bid_export_word",
                                 json{{"projectId", pid}, {"docType", "technical"}, {"savePath", target.string()}}.dump()});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("自查附表（事实来源对照表）未能另存：写入自查附表失败: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("selfcheckPath"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(appendix), before);
    // No temporary sibling left behind.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
}

}  // namespace recheck_appendix_test
