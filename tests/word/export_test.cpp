// A fixture bid through bid_export_word and bid_preview_docx: the package is
// checked strictly, read back with python-docx and turned into text by
// LibreOffice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/word_export_guard.hpp"
#include "store/word/docx.hpp"
#include "store/word/html_body.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"
#include "util/base64.hpp"

namespace word_export_test {

namespace fs = std::filesystem;
namespace word = telka_desktop_lib::store::word;
using nlohmann::json;

std::string slurp_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class ExportWord : public ::testing::Test {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
        env_ = std::make_unique<vorla_test::CommandEnv>();
        dir_ = env_->root() / "out";
        fs::create_directories(dir_);
        project_ = vorla_test::create_project(*env_, "城南污水厂改造", " ZB-2026-01 ");
    }
    std::string data_uri(const std::string& name, const std::string& args, const std::string& mime) {
        auto p = dir_ / name;
        auto [rc, out] =
            vorla_test::run_capture("convert " + args + " " + vorla_test::shell_quote(p.string()) + " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        return "data:" + mime + ";base64," + telka_desktop_lib::util::base64_encode(slurp_file(p));
    }
    void save(const std::string& html) { vorla_test::create_bid(*env_, project_, "technical", html); }
    // A bidder for the project: a formal export refuses a cover without one.
    void bidder() {
        vorla_test::set_bidder(*env_, project_, vorla_test::create_company(*env_, "城南水务工程有限公司"));
    }
    json check(const fs::path& docx) {
        auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " +
                                                 vorla_test::shell_quote(std::string(VORLA_SOURCE_DIR) +
                                                                         "/tests/word/tools/docx_check.py") +
                                                 " " + vorla_test::shell_quote(docx.string()) + " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        return rc == 0 ? json::parse(out) : json::object();
    }
    std::string fixture_html() {
        std::string plain = data_uri("plain.png", "-size 800x600 gradient:white-blue", "image/png");
        std::string jpg = data_uri("photo.jpg", "-size 300x200 plasma:", "image/jpeg");
        std::string gif = data_uri("anim.gif", "-size 60x40 xc:orange", "image/gif");
        std::string bmp = data_uri("pic.bmp", "-size 60x40 xc:green", "image/bmp");
        std::string webp = data_uri("shot.webp", "-size 60x40 xc:purple", "image/webp");
        std::string seal = data_uri("seal.png", "-size 1240x1754 xc:white -fill red -draw 'circle 620,877 620,700'",
                                    "image/png");
        std::string proof = data_uri("proof.png", "-size 1000x1400 xc:lightgray", "image/png");
        return "<h2>第一章 技术方案</h2>"
               "<p>本项目概述：温度<5℃，湿度>80%，设备持续运行。</p>"
               "<h3>1.1 工艺流程</h3><ol><li>格栅除渣<li>沉砂处理</ol>"
               "<p>中间说明段落。</p>"
               "<ol><li>第二个清单甲</li><li>第二个清单乙</li></ol>"
               "<h4>1.1.1 设备表</h4>"
               "<table><tr><th>序号</th><th>设备</th><th>数量</th></tr>"
               "<tr><td rowspan=\"2\">1</td><td colspan=\"2\">提升泵组合</td></tr>"
               "<tr><td>备用泵<td>2 台</tr>"
               "<tr><td>2</td><td><table><tr><td>内层甲</td><td>内层乙</td></tr><tr><td>内层丙</td></tr></table></td>"
               "<td>1 套</td></tr></table>"
               "<p>详见 <a href=\"https://example.com/spec\">技术规范</a> 与 <a href=\"ftp://x\">旧链接</a>。</p>"
               "<hr data-page-break=\"1\"><h2>第二章 图片</h2>"
               "<p>普通图片：</p><img src=\"" + plain + "\">"
               "<img src=\"" + jpg + "\"><img src=\"" + gif + "\"><img src=\"" + bmp + "\"><img src=\"" + webp +
               "\"><p>盖章页：</p><img data-seal=\"page\" src=\"" + seal + "\">"
               "<p>营业执照（证明材料）</p><img data-seal=\"proof\" src=\"" + proof + "\">"
               "<img src=\"https://example.com/x.png\"><hr><p>结尾段落。</p>";
    }
    std::unique_ptr<vorla_test::CommandEnv> env_;
    fs::path dir_;
    int64_t project_ = 0;
};

TEST_F(ExportWord, FixtureBidPassesThePackageCheckAndReadsBack) {
    save(fixture_html());
    auto target = dir_ / "技术标.docx";
    // Without a bidder the cover keeps its placeholder: a formal export is
    // refused, a draft goes out.
    auto formal = env_->call("bid_export_word",
                             json{{"projectId", project_}, {"docType", "technical"}, {"savePath", target.string()}});
    ASSERT_FALSE(formal.ok);
    EXPECT_EQ(formal.body, "存在废标级问题，已阻止导出：\n封面残留占位符「（请在企业信息库维护）」");
    auto r = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                {"savePath", target.string()}, {"draft", true}});
    ASSERT_TRUE(r.ok) << r.body;
    json res = json::parse(r.body);
    ASSERT_TRUE(res.contains("dropped"));
    std::vector<std::string> notes = res["dropped"];
    // The notes in their order: dropped picture, rule, links as text.
    ASSERT_GE(notes.size(), 3u) << r.body;
    EXPECT_EQ(notes[notes.size() - 3], "1 张图片未导出：图片不是内嵌数据（外部路径或网络地址）");
    EXPECT_EQ(notes[notes.size() - 2], "1 条分隔线未导出");
    EXPECT_EQ(notes.back(), "1 个链接已按纯文本导出（无地址或协议不被允许，仅支持 http/https/mailto）");

    json c = check(target);
    ASSERT_TRUE(c.contains("problems"));
    EXPECT_TRUE(c["problems"].empty()) << c["problems"].dump();
    EXPECT_EQ(c["margins"], json({1440, 1440, 1440, 1440}));
    std::vector<std::string> styles;
    std::string all_text;
    for (const auto& p : c["paragraphs"]) {
        styles.push_back(p[0]);
        all_text += p[1].get<std::string>() + "\n";
    }
    for (const char* s : {"Heading 2", "Heading 3", "Heading 4"})
        EXPECT_NE(std::find(styles.begin(), styles.end(), s), styles.end()) << s;
    EXPECT_NE(all_text.find("温度<5℃，湿度>80%，设备持续运行。"), std::string::npos) << all_text;
    EXPECT_LT(all_text.find("格栅除渣"), all_text.find("第二个清单乙"));
    EXPECT_NE(all_text.find("结尾段落。"), std::string::npos);
    EXPECT_NE(all_text.find("采购编号：ZB-2026-01"), std::string::npos);
    EXPECT_NE(all_text.find("投标人：（请在企业信息库维护）（盖章）"), std::string::npos);
    bool found = false;
    for (const auto& p : c["pictures"])
        if (p == json({5731510, 4298315})) found = true;
    EXPECT_TRUE(found) << c["pictures"].dump();
    EXPECT_EQ(c["pictures"].size(), 7u);
    EXPECT_GE(c["merges"].get<int>(), 2);
    EXPECT_EQ(c["tables"], 1);  // the inner table became cell paragraphs
    // Nobody is named in the document properties.
    EXPECT_EQ(c["core"].get<std::string>().find("城南"), std::string::npos);
    EXPECT_EQ(c["core"].get<std::string>().find("creator"), std::string::npos);

    auto log = env_->call("op_log_list", json{{"projectId", project_}});
    ASSERT_TRUE(log.ok) << log.body;
    EXPECT_NE(log.body.find("word.export"), std::string::npos) << log.body;
    EXPECT_NE(log.body.find("技术标 v"), std::string::npos) << log.body;
}

TEST_F(ExportWord, LibreOfficeReadsTheTextInOrder) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    save(fixture_html());
    bidder();
    auto target = dir_ / "lo.docx";
    auto r = env_->call("bid_export_word",
                        json{{"projectId", project_}, {"docType", "technical"}, {"savePath", target.string()}});
    ASSERT_TRUE(r.ok) << r.body;
    auto profile = env_->root() / "lo-profile";
    auto [rc, out] = vorla_test::run_capture(
        "cd " + vorla_test::shell_quote(dir_.string()) + " && timeout 180 soffice -env:UserInstallation=file://" +
        profile.string() + " --headless --convert-to txt:Text lo.docx 2>&1");
    ASSERT_EQ(rc, 0) << out;
    std::string text = slurp_file(dir_ / "lo.txt");
    ASSERT_FALSE(text.empty()) << out;
    auto at = [&](const char* s) { return text.find(s); };
    EXPECT_NE(at("城南污水厂改造"), std::string::npos);
    EXPECT_NE(at("目  录"), std::string::npos);
    EXPECT_NE(at("温度<5℃，湿度>80%"), std::string::npos) << text;
    EXPECT_LT(at("技术方案"), at("工艺流程"));
    EXPECT_LT(at("工艺流程"), at("内层甲"));
    EXPECT_LT(at("内层甲"), at("结尾段落"));
    // The second numbered list counts from 1 again.
    auto second = at("第二个清单甲");
    ASSERT_NE(second, std::string::npos);
    auto line_start = text.rfind('\n', second);
    std::string line = text.substr(line_start + 1, second - line_start - 1);
    EXPECT_NE(line.find("1."), std::string::npos) << "[" << line << "]";
    // The contents were filled by the refresh: an entry with its page number.
    auto toc = at("目  录");
    auto entry = text.find("第一章 技术方案\t", toc);
    ASSERT_NE(entry, std::string::npos) << text.substr(toc, 200);
    char digit = text[entry + std::string("第一章 技术方案\t").size()];
    EXPECT_TRUE(digit >= '1' && digit <= '9') << text.substr(entry, 40);

    // As PDF: the header from page 2 on, the footer with the real page count.
    auto [prc, pout] = vorla_test::run_capture(
        "cd " + vorla_test::shell_quote(dir_.string()) + " && timeout 180 soffice -env:UserInstallation=file://" +
        profile.string() + " --headless --convert-to pdf lo.docx 2>&1 && pdfinfo lo.pdf && pdftotext -layout lo.pdf");
    ASSERT_EQ(prc, 0) << pout;
    auto pages_at = pout.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos);
    int pages = std::stoi(pout.substr(pages_at + 6));
    ASSERT_GE(pages, 4);
    std::string pdf_text = slurp_file(dir_ / "lo.txt");
    std::vector<std::string> page_texts;
    std::size_t from = 0;
    for (std::size_t ff; (ff = pdf_text.find('\f', from)) != std::string::npos; from = ff + 1)
        page_texts.push_back(pdf_text.substr(from, ff - from));
    ASSERT_GE(page_texts.size(), static_cast<std::size_t>(pages));
    for (int i = 0; i < pages; ++i) {
        // The text layer drops the blanks between the characters.
        std::string pt;
        for (char ch : page_texts[static_cast<std::size_t>(i)])
            if (ch != ' ') pt.push_back(ch);
        bool header = pt.find("城南污水厂改造·技术标") != std::string::npos;
        EXPECT_EQ(header, i > 0) << "page " << i + 1;
        std::string footer = "第" + std::to_string(i + 1) + "页共" + std::to_string(pages) + "页";
        EXPECT_NE(pt.find(footer), std::string::npos) << "page " << i + 1 << ": " << pt.substr(pt.size() > 300 ? pt.size() - 300 : 0);
    }
}

TEST_F(ExportWord, RefusalsAndASafeOverwrite) {
    save("<p>正文一段。</p>");
    bidder();
    auto doc = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                  {"savePath", (dir_ / "x.doc").string()}});
    ASSERT_FALSE(doc.ok);
    EXPECT_EQ(doc.body.rfind("投标文件导出", 0), 0u) << doc.body;
    EXPECT_FALSE(fs::exists(dir_ / "x.doc"));

    // An earlier export survives a write cut short by the file size limit.
    auto target = dir_ / "keep.docx";
    ASSERT_TRUE(env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                   {"savePath", target.string()}})
                    .ok);
    std::string before = slurp_file(target);
    ASSERT_GT(before.size(), 1000u);
    // A body that does not compress away: the new export is far over the limit.
    std::string noisy;
    std::uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        noisy.push_back("0123456789abcdef"[(x >> 16) & 15]);
    }
    save("<p>新的正文</p><p>" + noisy + "</p>");
    std::string args = json{{"projectId", project_}, {"docType", "technical"}, {"savePath", target.string()}}.dump();
    auto env = vorla_test::home_env(env_->home());
    env.push_back("PATH=/usr/bin/nonexistent");  // no contents refresh in these runs
    std::string cmd = "ulimit -f 100; exec " + vorla_test::shell_quote(VORLA_CLI_PATH) + " bid_export_word " +
                      vorla_test::shell_quote(args);
    auto cut = vorla_test::run_program({"/bin/sh", "-c", cmd}, env);
    EXPECT_NE(cut.code, 0) << cut.out << cut.err;
    EXPECT_EQ(slurp_file(target), before);
    // Without the limit the same export replaces the file.
    auto full = vorla_test::run_program({VORLA_CLI_PATH, "bid_export_word", args}, env);
    ASSERT_EQ(full.code, 0) << full.err;
    EXPECT_GT(slurp_file(target).size(), 51200u);

    // Without LibreOffice or Word on PATH the contents note says so.
    auto bare = env_->root() / "bare-bin";
    fs::create_directories(bare);
    env.pop_back();
    env.push_back("PATH=" + bare.string() + ":/usr/bin/nonexistent");
    save("<h2>标题</h2><p>正文</p>");
    std::string args2 =
        json{{"projectId", project_}, {"docType", "technical"}, {"savePath", (dir_ / "t.docx").string()}}.dump();
    auto nosoffice = vorla_test::run_program({VORLA_CLI_PATH, "bid_export_word", args2}, env);
    ASSERT_EQ(nosoffice.code, 0) << nosoffice.err;
    json res = json::parse(nosoffice.out);
    ASSERT_TRUE(res.contains("tocNote")) << nosoffice.out;
    EXPECT_EQ(res["tocNote"].get<std::string>().rfind("本机没有可用的 LibreOffice，目录未自动生成。", 0), 0u) << nosoffice.out;
}

TEST_F(ExportWord, PreviewFrameStartsWithTheNotesLength) {
    save("<p>预览正文</p>");
    auto r = env_->call("bid_preview_docx", json{{"projectId", project_}, {"docType", "technical"}});
    ASSERT_TRUE(r.ok) << r.body;
    json bytes = json::parse(r.body);
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], '[');
    EXPECT_EQ(bytes[5], ']');
    EXPECT_EQ(bytes[6], 'P');
    EXPECT_EQ(bytes[7], 'K');
}

// With automatic heading numbers on, a heading the writer numbered keeps its own number alone.
TEST(DocxBuilder, HeadingsNumberedByTheWriterGetNoSecondNumber) {
    struct Row {
        bool strip;
        std::string html, text;
        bool numbered;
    };
    const std::vector<Row> rows{
        {false, "<h2>一、工程概况</h2>", "一、工程概况", false},
        {false, "<h3>（二）施工部署</h3>", "（二）施工部署", false},
        {false, "<h3><b>1.2</b> 质量目标</h3>", "1.2", false},
        {false, "<h2>第三章 施工方案</h2>", "第三章 施工方案", false},
        {false, "<h2>施工组织设计</h2>", "施工组织设计", true},
        // Stripped on export, the chapter number gives way to the automatic one.
        {true, "<h2>第三章 施工方案</h2>", "施工方案", true},
        {true, "<h3>（二）施工部署</h3>", "施工部署", true},
    };
    for (const auto& row : rows) {
        auto layout = telka_desktop_lib::doclayout::default_layout();
        layout.headingNumbering = true;
        layout.stripChapterPrefix = row.strip;
        word::ExportMeta meta{"项目", "", "技术标", "某公司", false};
        auto parts = word::build_docx_parts(meta, row.html, std::nullopt, false, layout);
        ASSERT_TRUE(parts.ok()) << parts.error();
        const std::string& doc = *parts->find("word/document.xml");
        auto at = doc.find(">" + row.text + "<");
        ASSERT_NE(at, std::string::npos) << row.html << "\n" << doc;
        auto para = doc.substr(doc.rfind("<w:p>", at), at - doc.rfind("<w:p>", at));
        EXPECT_EQ(para.find("<w:numId w:val=\"103\"/>") != std::string::npos, row.numbered) << row.html << ": " << para;
    }
}

// The builder's own parts: numbering instances after the abstract ones, each
// further top-level list restarting, repeated header rows, the watermark.
TEST(DocxBuilder, PartsInSchemaOrder) {
    auto layout = telka_desktop_lib::doclayout::default_layout();
    word::ExportMeta meta{"项目", "", "技术标", "某公司", false};
    auto parts = word::build_docx_parts(
        meta, "<ol><li>a</li></ol><p>x</p><ol><li>b</li></ol><table><tr><th>h</th></tr><tr><td>c</td></tr></table>",
        std::string("投标文件展示版"), true, layout);
    ASSERT_TRUE(parts.ok()) << parts.error();
    const std::string* num = parts->find("word/numbering.xml");
    ASSERT_NE(num, nullptr);
    EXPECT_LT(num->rfind("<w:abstractNum "), num->find("<w:num "));
    EXPECT_NE(num->find("<w:num w:numId=\"104\"><w:abstractNumId w:val=\"102\"/><w:lvlOverride w:ilvl=\"0\">"
                        "<w:startOverride w:val=\"1\"/>"),
              std::string::npos)
        << *num;
    const std::string* doc = parts->find("word/document.xml");
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(doc->find("<w:numId w:val=\"104\"/>"), std::string::npos);
    EXPECT_NE(doc->find("<w:trPr><w:cantSplit/><w:tblHeader /></w:trPr>"), std::string::npos);
    std::size_t header_rows = 0;
    for (std::size_t at = 0; (at = doc->find("<w:tblHeader />", at)) != std::string::npos; ++at) ++header_rows;
    EXPECT_EQ(header_rows, 1u);
    const std::string* settings = parts->find("word/settings.xml");
    EXPECT_NE(settings->find("w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\""),
              std::string::npos);
    EXPECT_EQ(doc->find("w14"), std::string::npos);
    for (const char* h : {"word/header1.xml", "word/header2.xml"}) {
        const std::string* part = parts->find(h);
        ASSERT_NE(part, nullptr) << h;
        std::size_t shapes = 0;
        for (std::size_t at = 0; (at = part->find("<v:shape id=", at)) != std::string::npos; ++at) ++shapes;
        EXPECT_EQ(shapes, 3u) << h;
        EXPECT_NE(part->find("width:400pt;height:57pt"), std::string::npos) << h;
        EXPECT_EQ(part->find("TELKA-WATERMARK"), std::string::npos);
    }
    auto pieces = word::footer_pieces("{total}/{page}{PAGE}{x");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].kind, word::FooterPiece::Kind::Total);
    EXPECT_EQ(pieces[1].text, "/");
    EXPECT_EQ(pieces[2].kind, word::FooterPiece::Kind::Page);
    EXPECT_EQ(pieces[3].text, "{PAGE}{x");
    auto b = word::watermark_box("abc");
    EXPECT_EQ(b.width, 90u);
    EXPECT_EQ(b.height, 60u);
    EXPECT_EQ(b.offsets[0], 180);
    EXPECT_EQ(b.offsets[1], 391);
    EXPECT_EQ(b.offsets[2], 601);
}

// Contents entry styles: one per level the contents field lists, with
// Word's spacing for them; none without contents.
TEST(DocxBuilder, ContentsStylesForTheListedLevels) {
    word::ExportMeta meta{"项目", "", "技术标", "某公司", false};
    auto styles_for = [&](bool toc, unsigned levels) {
        auto layout = telka_desktop_lib::doclayout::default_layout();
        layout.toc = toc;
        layout.tocLevels = static_cast<std::uint8_t>(levels);
        auto parts = word::build_docx_parts(meta, "<h1>一、概况</h1><p>正文</p>", std::nullopt, false, layout);
        EXPECT_TRUE(parts.ok()) << parts.error();
        const std::string* s = parts.ok() ? parts->find("word/styles.xml") : nullptr;
        return s ? *s : std::string();
    };
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
        return n;
    };
    struct Case {
        bool toc;
        unsigned levels;
        unsigned expected;
    };
    for (const Case& c : {Case{true, 2, 2}, Case{true, 5, 5}, Case{true, 0, 1}, Case{true, 9, 5}, Case{false, 3, 0}}) {
        std::string s = styles_for(c.toc, c.levels);
        EXPECT_EQ(count(s, "w:styleId=\"TOC"), c.expected) << c.toc << " " << c.levels;
        for (unsigned n = 1; n <= c.expected; ++n) {
            std::string id = "w:styleId=\"TOC" + std::to_string(n) + "\"";
            std::size_t at = s.find(id);
            ASSERT_NE(at, std::string::npos) << id;
            std::string style = s.substr(at, s.find("</w:style>", at) - at);
            EXPECT_NE(style.find("<w:name w:val=\"toc " + std::to_string(n) + "\"/>"), std::string::npos) << style;
            EXPECT_NE(style.find("<w:basedOn w:val=\"Normal\"/>"), std::string::npos) << style;
            EXPECT_NE(style.find("<w:spacing w:before=\"0\" w:after=\"100\" w:line=\"240\" w:lineRule=\"auto\"/>"),
                      std::string::npos)
                << style;
            EXPECT_NE(style.find("<w:ind w:left=\"" + std::to_string((n - 1) * 210) + "\" w:right=\"0\" w:firstLine=\"0\"/>"),
                      std::string::npos)
                << style;
            EXPECT_EQ(style.find("<w:rPr>"), std::string::npos) << "entries take the body's run properties";
        }
        // The styles stand inside the styles part, after the heading styles.
        if (c.expected) EXPECT_LT(s.find("w:styleId=\"Heading5\""), s.find("w:styleId=\"TOC1\""));
        EXPECT_LT(s.rfind("w:styleId="), s.find("</w:styles>"));
    }
}

TEST_F(ExportWord, RivalBidForTheSameTenderBlocksEveryMode) {
    // Two bidders of one tender prepared in this installation, sharing a paragraph.
    const std::string shared = "<p>本项目污水处理工艺采用改良型氧化沟，出水稳定达到一级A排放标准，运行能耗低。</p>";
    save(shared + "<p>我方自有的施工组织安排，与其他单位无关。</p>");
    auto g = env_->db().conn();
    ASSERT_TRUE(g.ok());
    ASSERT_TRUE(g.value().get()
                    .exec("INSERT INTO company_profile (id, name, credit_code, is_default) VALUES "
                          "(1, '甲公司', 'A', 1), (2, '乙公司', 'B', 0);"
                          "UPDATE tender_project SET company_id=1;"
                          "INSERT INTO tender_project (id, code, name, company_id) VALUES (90, 'zb-2026-01', '城南（乙）', 2);"
                          "INSERT INTO bid_document (project_id, doc_type, content) VALUES (90, 'technical', '" +
                          shared + "')")
                    .ok());
    g = decltype(g)(telka_desktop_lib::err("released"));
    for (bool draft : {false, true}) {
        auto r = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                    {"savePath", (dir_ / "r.docx").string()}, {"draft", draft}});
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.body.rfind("有 1 处段落与同一招标项目的其他投标人标书雷同", 0), 0u) << r.body;
    }
    EXPECT_FALSE(fs::exists(dir_ / "r.docx"));
}

}  // namespace word_export_test

namespace word_export_test {

// The guard's two services replaced for one test, put back afterwards.
class GuardSeam : public ExportWord {
protected:
    void TearDown() override {
        telka_desktop_lib::commands::guard_services() = saved_;
        ExportWord::TearDown();
    }
    telka_desktop_lib::commands::GuardServices saved_ = telka_desktop_lib::commands::guard_services();
};

TEST_F(GuardSeam, FatalFindingsBlockFormalAndDuplicatesBlockEveryMode) {
    namespace cmd = telka_desktop_lib::commands;
    save("<p>保证金：★需人工填写</p><p>资质（此处需补充企业实际资料）</p>");
    // Contents off: the file is exactly what the builder wrote.
    json layout = json::parse(telka_desktop_lib::doclayout::layout_json(telka_desktop_lib::doclayout::default_layout()));
    layout["toc"] = false;
    ASSERT_TRUE(env_->call("doc_layout_set", json{{"layout", layout}}).ok);
    cmd::guard_services().blocking_reasons = [](telka_desktop_lib::store::Conn&, int64_t,
                                                const std::string&) -> telka_desktop_lib::Result<std::vector<std::string>> {
        return std::vector<std::string>{"★ 条款负偏离：工期", "缺少投标保证金"};
    };
    auto target = dir_ / "g.docx";
    auto formal = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                     {"savePath", target.string()}});
    ASSERT_FALSE(formal.ok);
    EXPECT_EQ(formal.body, "存在废标级问题，已阻止导出：\n★ 条款负偏离：工期\n缺少投标保证金");
    EXPECT_FALSE(fs::exists(target));
    auto draft = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                    {"savePath", target.string()}, {"draft", true}});
    ASSERT_TRUE(draft.ok) << draft.body;
    auto parts = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(target.string()) + " word/document.xml");
    EXPECT_NE(parts.second.find("<w:highlight w:val=\"yellow\"/></w:rPr><w:t xml:space=\"preserve\">★需人工填写"),
              std::string::npos);
    EXPECT_NE(parts.second.find("<w:highlight w:val=\"yellow\"/></w:rPr><w:t xml:space=\"preserve\">（此处需补充企业实际资料）"),
              std::string::npos);

    cmd::guard_services().rival_paragraphs = [](telka_desktop_lib::store::Conn&,
                                                int64_t) -> telka_desktop_lib::Result<std::uint64_t> {
        return std::uint64_t{1};
    };
    auto dup = env_->call("bid_export_word", json{{"projectId", project_}, {"docType", "technical"},
                                                  {"savePath", (dir_ / "d.docx").string()}, {"draft", true}});
    ASSERT_FALSE(dup.ok);
    EXPECT_EQ(dup.body.rfind("有 1 处段落与同一招标项目的其他投标人标书雷同", 0), 0u) << dup.body;
    // The preview is built whatever the guard says.
    auto pv = env_->call("bid_preview_docx", json{{"projectId", project_}, {"docType", "technical"}});
    EXPECT_TRUE(pv.ok) << pv.body;
    // A showcase watermark is checked before anything else is looked at.
    cmd::ExportMode blank{cmd::ExportMode::Kind::Showcase, "   "};
    EXPECT_EQ(cmd::guarded_export_docx(env_->db(), project_, "technical", blank).error(), "展示版必须填写水印文字");
    cmd::ExportMode long_mark{cmd::ExportMode::Kind::Showcase, std::string()};
    for (int i = 0; i < 41; ++i) long_mark.watermark += "展";
    EXPECT_EQ(cmd::guarded_export_docx(env_->db(), project_, "technical", long_mark).error(),
              "水印文字请控制在 40 个字以内");
}

}  // namespace word_export_test
