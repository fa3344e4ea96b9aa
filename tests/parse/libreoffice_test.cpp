// The rule layer on a real tender: a document written by LibreOffice, turned
// into a PDF and read back by the PDF reader, then scanned for key facts,
// invalid-bid clauses and sections, planned into chunks and priced.
#include <gtest/gtest.h>

#include <fstream>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
namespace fs = std::filesystem;

namespace lo_parse_test {

std::string para(const std::string& text, bool page_break = false) {
    return std::string("<text:p") + (page_break ? " text:style-name=\"PB\"" : "") + ">" + text + "</text:p>\n";
}

std::string tender_fodt() {
    std::string body;
    body += para("目录");
    body += para("第一章 招标公告……………………1");
    body += para("第二章 投标人须知……………………3");
    body += para("第三章 评标办法……………………4");
    body += para("投标无效的情形……………………3");
    body += para("第一章 招标公告", true);
    body += para("项目名称：某某市政道路改造工程");
    body += para("项目编号：SZ-2026-0815");
    body += para("采购人：某某市城市建设局");
    body += para("预算金额：人民币 1,200 万元");
    body += para("投标保证金：人民币壹万元整");
    body += para("四、投标文件递交");
    body += para("1. 时间：2026年12月30日");
    body += para("09:30");
    body += para("2. 地点：某某市公共资源交易中心");
    body += para("五、开标");
    body += para("开标时间：2026年12月30日上午10时00分");
    body += para("第二章 投标人须知", true);
    body += para("投标人有下列情形之一的，其投标无效：");
    body += para("（1）未按招标文件要求提交投标保证金的；");
    body += para("（2）投标文件未按规定签字盖章的；");
    body += para("投标文件应按要求密封并加盖公章。");
    body += para("★投标人须具备市政公用工程施工总承包资质。");
    body += para("未按时参加开标会的，视为放弃投标。");
    body += para("第三章 评标办法", true);
    body += para("本次评标采用综合评估法。");
    body += para("第四章 技术要求");
    body += para("第五章 资格审查");
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/></office:font-face-decls>
<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Noto Serif CJK SC" style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN"/></style:default-style>
</office:styles>
<office:automatic-styles>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/><style:header-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-bottom="0.8cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0.8cm" fo:margin-top="0.8cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL"><style:header><text:p>某某市政道路改造工程招标文件</text:p></style:header><style:footer><text:p>第 <text:page-number text:select-page="current">1</text:page-number> 页</text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
)" + body + "</office:text></office:body></office:document>\n";
}

fs::path make_pdf(const fs::path& dir) {
    int st = 0;
    vorla_test::run_cmd("command -v soffice >/dev/null 2>&1", &st);
    if (st != 0) return {};
    auto src = dir / "parse_tender.fodt";
    std::ofstream(src, std::ios::binary) << tender_fodt();
    vorla_test::run_cmd("soffice -env:UserInstallation=file://" + (dir / "lo-profile").string() +
                            " --headless --convert-to pdf --outdir " + dir.string() + " " + src.string() +
                            " >/dev/null 2>&1",
                        &st);
    auto pdf = dir / "parse_tender.pdf";
    return st == 0 && fs::exists(pdf) ? pdf : fs::path();
}

}  // namespace lo_parse_test

TEST(LibreOfficeTenderRules, KeyFactsClausesSectionsAndChunks) {
    vorla_test::CommandEnv env;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    fs::path pdf = lo_parse_test::make_pdf(env.root());
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto read = extract::extract_document(pdf);
    ASSERT_TRUE(read.ok()) << read.error();
    const auto& doc = *read;
    ASSERT_EQ(doc.pages.size(), 4u);

    auto stage = rules::run_rule_stage(doc);
    EXPECT_EQ(stage.limit_hits, 0u);
    std::map<std::string, rules::Fact> facts;
    for (const auto& f : stage.facts.facts) facts[f.key] = f;
    EXPECT_EQ(facts["bidDeadline"].value, "2026-12-30T09:30:00") << doc.pages[1].text;
    EXPECT_EQ(facts["openTime"].value, "2026-12-30T10:00:00");
    EXPECT_EQ(facts["budgetYuan"].value, "12000000");
    EXPECT_EQ(facts["depositYuan"].value, "10000");
    EXPECT_EQ(facts["projectName"].value, "某某市政道路改造工程");
    EXPECT_EQ(facts["projectCode"].value, "SZ-2026-0815");
    EXPECT_EQ(facts["purchaser"].value, "某某市城市建设局");
    EXPECT_EQ(facts["submitPlace"].value, "某某市公共资源交易中心");
    EXPECT_EQ(facts["budgetYuan"].anchor, std::optional<uint32_t>(2));

    std::vector<std::string> texts;
    for (const auto& c : stage.clauses) texts.push_back(c.text);
    ASSERT_EQ(stage.clauses.size(), 4u) << ::testing::PrintToString(texts);  // the list's head alone is no item
    EXPECT_EQ(stage.clauses[0].text, "投标人有下列情形之一的，其投标无效：（1）未按招标文件要求提交投标保证金的；");
    EXPECT_EQ(stage.clauses[0].page, 3u) << "the table of contents on page 1 is skipped";
    EXPECT_EQ(stage.clauses[2].mark_kind, "star");
    EXPECT_EQ(stage.clauses[3].mark_kind, "waiver");

    EXPECT_TRUE(stage.sections.missing.empty()) << stage.sections.note;
    auto items = parse::invalid_clause_items(stage.clauses);
    EXPECT_EQ(items[2].title, "★投标人须具备市政公用工程施工总承包资质。");

    // Chunk plan over the same text: every non-blank page is in exactly one chunk.
    auto plan = chunk::build_coverage(doc, 2000, 200);
    std::vector<uint32_t> pages;
    for (const auto& c : plan.chunks) pages.insert(pages.end(), c.pages.begin(), c.pages.end());
    EXPECT_EQ(pages, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_FALSE(plan.coverage.truncated);
    EXPECT_EQ(plan.coverage.covered_chars, plan.coverage.total_chars);
    auto cost = chunk::plan_parse_cost(plan.chunks, plan.coverage.total_chars);
    EXPECT_EQ(cost.chunks, plan.chunks.size());
    EXPECT_FALSE(cost.needs_confirm);
    EXPECT_EQ(plan.chunks[0].text.rfind("\n[第1页]\n", 0), 0u);
}
