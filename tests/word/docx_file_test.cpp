// Reading whole .docx packages: files made by LibreOffice and pandoc, the
// package failures and the part cap, and the dispatcher's Word branch.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "store/reading/docx.hpp"
#include "store/reading/extract.hpp"
#include "support/temp_home.hpp"
#include "support/word_maker.hpp"

namespace ex = telka_desktop_lib::store::extract;
namespace job = telka_desktop_lib::store::job;

namespace docx_file {

namespace fs = std::filesystem;

// A flat OpenDocument text: a heading, multi-level decimal lists, Chinese
// chapter counting to 十一 (numbers in a Simplified Chinese character style), a list starting at 3, circled numbers, bullets, a
// table with a spanned header and a '|', and a text box.
const char* kFodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:style style:name="NumZh" style:family="text"><style:text-properties style:language-asian="zh" style:country-asian="CN"/></style:style></office:styles>
<office:automatic-styles>
<text:list-style style:name="LDec">
 <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/>
 <text:list-level-style-number text:level="2" style:num-format="1" text:display-levels="2"/>
</text:list-style>
<text:list-style style:name="LChap"><text:list-level-style-number text:level="1" text:style-name="NumZh" style:num-prefix="第" style:num-suffix="章" style:num-format="一, 二, 三, ..."/></text:list-style>
<text:list-style style:name="LParen"><text:list-level-style-number text:level="1" text:style-name="NumZh" style:num-prefix="（" style:num-suffix="）" style:num-format="一, 二, 三, ..." text:start-value="3"/></text:list-style>
<text:list-style style:name="LCirc"><text:list-level-style-number text:level="1" style:num-format="①, ②, ③, ..."/></text:list-style>
<text:list-style style:name="LBul"><text:list-level-style-bullet text:level="1" text:bullet-char="•"/></text:list-style>
</office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">概述</text:h>
<text:list text:style-name="LDec">
 <text:list-item><text:p>总则</text:p><text:list><text:list-item><text:p>适用范围</text:p></text:list-item><text:list-item><text:p>定义</text:p></text:list-item></text:list></text:list-item>
 <text:list-item><text:p>要求</text:p><text:list><text:list-item><text:p>资格</text:p></text:list-item></text:list></text:list-item>
</text:list>
<text:list text:style-name="LChap">CHAPTERS</text:list>
<text:list text:style-name="LParen"><text:list-item><text:p>评标办法</text:p></text:list-item></text:list>
<text:list text:style-name="LCirc"><text:list-item><text:p>圆一</text:p></text:list-item><text:list-item><text:p>圆二</text:p></text:list-item></text:list>
<text:list text:style-name="LBul"><text:list-item><text:p>设备清单</text:p></text:list-item></text:list>
<table:table table:name="T1"><table:table-column table:number-columns-repeated="3"/>
 <table:table-row><table:table-cell table:number-columns-spanned="3"><text:p>合并表头</text:p></table:table-cell><table:covered-table-cell/><table:covered-table-cell/></table:table-row>
 <table:table-row><table:table-cell><text:p>A|B</text:p></table:table-cell><table:table-cell><text:p>甲</text:p><text:p>乙</text:p></table:table-cell><table:table-cell><text:p>C</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>框前<draw:frame draw:name="F1" text:anchor-type="as-char" svg:width="4cm" svg:height="2cm"><draw:text-box><text:p>文本框内容</text:p></draw:text-box></draw:frame></text:p>
<text:p>结尾段落</text:p>
</office:text></office:body></office:document>
)";

std::string fodt_text() {
    std::string chapters;
    for (int i = 1; i <= 11; ++i) chapters += "<text:list-item><text:p>章" + std::to_string(i) + "</text:p></text:list-item>";
    std::string s = kFodt;
    s.replace(s.find("CHAPTERS"), 8, chapters);
    return s;
}

job::JobHandle<job::StepProgress> fresh_job() {
    job::JobHandle<job::StepProgress> j;
    j.cancel = std::make_shared<std::atomic<bool>>(false);
    return j;
}

std::string all_text(const ex::ExtractedDoc& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.text;
    return s;
}

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class DocxFile : public ::testing::Test {
protected:
    void SetUp() override { dir_ = vorla_test::make_temp_dir("vorla-docx"); }
    void TearDown() override { std::error_code ec; fs::remove_all(dir_, ec); }
    fs::path dir_;
};

TEST_F(DocxFile, LibreOfficeDocument) {
    fs::path src = dir_ / "lo.fodt";
    vorla_test::write_file(src, fodt_text());
    fs::path docx = vorla_test::soffice_convert(src, "docx", dir_ / "out");
    if (docx.empty()) GTEST_SKIP() << "LibreOffice not available";
    std::vector<job::StepProgress> events;
    auto j = fresh_job();
    j.progress = std::make_shared<std::function<void(job::StepProgress)>>([&](job::StepProgress e) { events.push_back(e); });
    auto r = ex::read_docx(docx, j);
    ASSERT_TRUE(r.ok()) << r.error();
    std::string t = all_text(r.value());
    EXPECT_EQ(r.value().kind, "docx");
    for (const char* line : {"# 概述", "1. 总则", "1.1 适用范围", "1.2 定义", "2. 要求", "2.1 资格", "第一章 章1",
                             "第十章 章10", "第十一章 章11", "（三） 评标办法", "① 圆一", "② 圆二", "- 设备清单",
                             "| 合并表头 |  |  |", "| --- | --- | --- |", "| A\\|B | 甲 乙 | C |", "结尾段落"}) {
        EXPECT_TRUE(has_line(t, line)) << line << "\n---\n" << t;
    }
    size_t first = t.find("文本框内容");
    ASSERT_NE(first, std::string::npos) << t;
    EXPECT_EQ(t.find("文本框内容", first + 1), std::string::npos) << t;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].percent, 5u);
    EXPECT_EQ(events[0].message, "正在读取 Word 文档…");
    EXPECT_EQ(events[1].percent, 35u);
    EXPECT_NE(events[1].message.find("按每 3000 字切成 1 个段落块定位"), std::string::npos) << events[1].message;
}

TEST_F(DocxFile, PandocDocument) {
    fs::path md = dir_ / "p.md";
    vorla_test::write_file(md,
                           "# 投标须知\n\n## 第二级\n\n####### 七级\n\n1. 第一项\n2. 第二项\n\n- 设备清单\n- 材料\n\n"
                           "| 甲 | 乙 |\n|---|---|\n| C | D\\|E |\n\n普通段落\n");
    fs::path docx = dir_ / "p.docx";
    if (!vorla_test::pandoc_convert(md, docx)) GTEST_SKIP() << "pandoc not available";
    auto r = ex::read_docx(docx, fresh_job());
    ASSERT_TRUE(r.ok()) << r.error();
    std::string t = all_text(r.value());
    for (const char* line : {"# 投标须知", "## 第二级", "1. 第一项", "2. 第二项", "- 设备清单", "- 材料", "| 甲 | 乙 |",
                             "| --- | --- |", "| C | D\\|E |", "普通段落"}) {
        EXPECT_TRUE(has_line(t, line)) << line << "\n---\n" << t;
    }
}

TEST_F(DocxFile, PackageFailures) {
    auto j = fresh_job();
    auto missing = ex::read_docx(dir_ / "none.docx", j);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("打开 DOCX 失败: ", 0), 0u) << missing.error();

    vorla_test::write_file(dir_ / "plain.docx", "not a zip at all");
    auto plain = ex::read_docx(dir_ / "plain.docx", j);
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error().rfind("解压 DOCX 失败: ", 0), 0u) << plain.error();

    vorla_test::write_zip(dir_ / "nodoc.docx", {{"word/Document.xml", "<x/>"}});
    auto nodoc = ex::read_docx(dir_ / "nodoc.docx", j);
    ASSERT_FALSE(nodoc.ok());
    EXPECT_EQ(nodoc.error().rfind("DOCX 缺 word/document.xml: ", 0), 0u) << nodoc.error();

    vorla_test::write_docx(dir_ / "latin1.docx", "<w:document><w:body><w:p><w:r><w:t>\xE9t\xE9</w:t></w:r></w:p></w:body></w:document>");
    auto latin = ex::read_docx(dir_ / "latin1.docx", j);
    ASSERT_FALSE(latin.ok());
    EXPECT_EQ(latin.error().rfind("document.xml 不是 UTF-8 文本: ", 0), 0u) << latin.error();

    j.cancel->store(true);
    vorla_test::write_docx(dir_ / "ok.docx", vorla_test::word_document("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
    auto cancelled = ex::read_docx(dir_ / "ok.docx", j);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error(), "__VORLA_JOB_CANCELLED__");
}

TEST_F(DocxFile, OversizedDocumentPartIsRefused) {
    // 101 MiB of paragraphs, deflated to a small package.
    std::string p = "<w:p><w:r><w:t>填充文字填充文字填充文字</w:t></w:r></w:p>";
    std::string body;
    body.reserve(101u * 1024 * 1024 + p.size());
    while (body.size() < 101u * 1024 * 1024) body += p;
    vorla_test::write_docx(dir_ / "huge.docx", vorla_test::word_document(body));
    body.clear();
    body.shrink_to_fit();
    auto r = ex::read_docx(dir_ / "huge.docx", fresh_job());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "DOCX 的 word/document.xml 解压后超过上限 100.0 MB，已中止（疑似压缩炸弹）");
}

TEST_F(DocxFile, TruncatedDocumentPartStillReads) {
    std::string doc = vorla_test::word_document("<w:p><w:r><w:t>第一段</w:t></w:r></w:p><w:p><w:r><w:t>第二段</w:t></w:r></w:p>"
                                                "<w:p><w:r><w:t>断在这里");
    vorla_test::write_docx(dir_ / "cut.docx", doc.substr(0, doc.find("断在") + 3));
    auto r = ex::read_docx(dir_ / "cut.docx", fresh_job());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(all_text(r.value()), "第一段\n第二段\n");
}

TEST_F(DocxFile, MissingStylesStillGiveLevelsFromStyleIds) {
    vorla_test::write_docx(dir_ / "ids.docx",
                           vorla_test::word_document("<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t>二级</w:t></w:r></w:p>"
                                                     "<w:p><w:pPr><w:pStyle w:val=\"3\"/></w:pPr><w:r><w:t>三级</w:t></w:r></w:p>"),
                           "<w:styles", "");
    auto r = ex::read_docx(dir_ / "ids.docx", fresh_job());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(all_text(r.value()), "## 二级\n### 三级\n");
}

TEST_F(DocxFile, DispatcherRoutesWordFiles) {
    vorla_test::write_docx(dir_ / "标书.DOCX", vorla_test::word_document("<w:p><w:r><w:t>正文</w:t></w:r></w:p>"));
    auto r = ex::extract_document(dir_ / "标书.DOCX");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().kind, "docx");
    EXPECT_EQ(r.value().pages.at(0).text, "正文\n");
    EXPECT_EQ(ex::max_page(r.value()), 1u);
}

}  // namespace docx_file
