// Running headers and footers removed on every page they stand on: pages with a
// bordered table (where the table leaves a few lines and no line pitch) and pages
// of text (where the header stands close above the title) alike, as LibreOffice
// writes them, and on the published tender whose header stayed on 22 pages.
#include <gtest/gtest.h>

#include <regex>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"
#include "support/tender_key.hpp"
#include "support/word_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "城西体育中心设备采购项目招标文件";  // blanks left out
constexpr const char* kAgency = "某某招标代理有限公司";

bool table_page(int p) { return p % 3 != 0; }  // eight of twelve pages

// Twelve pages at 1.5 line spacing under a header set `header_gap` above the body
// ("城西体育中心设备采购项目   招标文件") and over a footer of the agency and the page
// number: pages 2, 3, 5, 6, 8, 9, 11 and 12 hold a caption and a bordered table,
// the others a section of numbered clauses.
std::string tables_fodt(const std::string& header_gap) {
    std::string body;
    auto cell = [](const std::string& t) {
        return "<table:table-cell table:style-name=\"Cell\"><text:p>" + t + "</text:p></table:table-cell>";
    };
    for (int p = 1; p <= 12; ++p) {
        std::string pb = p > 1 ? " text:style-name=\"PB\"" : "";
        if (table_page(p)) {
            body += "<text:p" + pb + ">表" + std::to_string(p) + " 设备技术参数</text:p>";
            body += "<table:table table:name=\"T" + std::to_string(p) +
                    "\" table:style-name=\"Tbl\"><table:table-column table:number-columns-repeated=\"3\"/>";
            body += "<table:table-row>" + cell("序号") + cell("设备名称") + cell("技术要求") + "</table:table-row>";
            for (int r = 1; r <= 5; ++r)
                body += "<table:table-row>" + cell(std::to_string(r)) + cell("台式计算机" + std::to_string(r) + "型") +
                        cell("处理器不低于十核，内存不低于三十二吉字节，固态硬盘不低于一太字节，显示器分辨率不低于两千五百六十乘一千四百四十") +
                        "</table:table-row>";
            body += "</table:table>";
        } else {
            body += "<text:p" + pb + ">第" + std::to_string(p) + "节 投标人须知</text:p>";
            for (int k = 1; k <= 12; ++k)
                body += "<text:p>" + std::to_string(k) +
                        "．投标人应当按照招标文件的要求编制投标文件，并对所提供资料的真实性、合法性负责，逾期送达的投标文件将被拒收。</text:p>";
        }
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:line-height="150%"/><style:text-properties style:font-name-asian="Noto Serif CJK SC" fo:font-size="10.5pt" style:font-size-asian="10.5pt" fo:language="zh" fo:country="CN"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="16cm" table:align="left"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.2cm" fo:margin-bottom="1.2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom=")" +
           header_gap + R"("/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.2cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL"><style:header><text:p>城西体育中心设备采购项目<text:s text:c="3"/>招标文件</text:p></style:header><style:footer><text:p>)" +
           std::string(kAgency) + R"(<text:s text:c="20"/><text:page-number text:select-page="current">1</text:page-number></text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>)" +
           body + "</office:text></office:body></office:document>\n";
}

// Lines of a page text that are the footer: the agency and a page number.
int footer_lines(const std::string& text, const std::string& agency) {
    int n = 0;
    const std::regex number("[0-9]+");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string line = no_ws(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (line.rfind(agency, 0) == 0 && std::regex_match(line.substr(agency.size()), number)) ++n;
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return n;
}

}  // namespace

TEST(RunningFurniture, GoesOnPagesWithAndWithoutTables) {
    TempHome th;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    if (!have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    // Header spacing: close above the body (the gap test fails on text pages), and set apart.
    for (std::string gap : {"0.2cm", "0.8cm"}) {
        fs::path dir = th.root() / ("gap-" + gap);
        fs::create_directories(dir);
        write_file(dir / "tables.fodt", tables_fodt(gap));
        fs::path pdf = soffice_convert(dir / "tables.fodt", "pdf", dir / "out");
        ASSERT_FALSE(pdf.empty());
        auto d = extract::extract_document(pdf);
        ASSERT_TRUE(d.ok()) << d.error();
        ASSERT_EQ(d->pages.size(), 12u) << gap;
        for (int p = 1; p <= 12; ++p) {
            const std::string& text = d->pages[static_cast<std::size_t>(p - 1)].text;
            EXPECT_EQ(no_ws(text).find(kHeader), std::string::npos) << gap << " page " << p << ":\n" << text;
            EXPECT_EQ(footer_lines(text, kAgency), 0) << gap << " page " << p << ":\n" << text;
            // The body stays whole: a table's caption is the body's first line, not a header.
            std::string first = table_page(p) ? "表" + std::to_string(p) + "设备技术参数" : "第" + std::to_string(p) + "节投标人须知";
            EXPECT_EQ(no_ws(text).rfind(first, 0), 0u) << gap << " page " << p << ":\n" << text;
            if (table_page(p)) EXPECT_NE(text.find("| 序号 | 设备名称 | 技术要求 |"), std::string::npos) << gap << " page " << p;
        }
        EXPECT_EQ(d->layout.dropped_count, 24u) << gap;
    }
}

TEST(RunningFurniture, PublishedTenderHeaderAndFooterOnNoPage) {
    fs::path dir = shared_tenders_dir();
    if (dir.empty()) GTEST_SKIP() << "the shared tenders are not there";
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    ::unsetenv("VORLA_PDF_LAYOUT");
    // t01: a Word PDF whose header stands close above the title on text pages and alone on its table pages.
    std::string header;
    for (const auto& k : tender_keys())
        if (k.file == "t01.pdf") header = k.header;
    ASSERT_FALSE(header.empty());
    auto d = extract::extract_document(dir / "t01.pdf");
    ASSERT_TRUE(d.ok()) << d.error();
    ASSERT_EQ(d->pages.size(), 60u);
    for (const auto& p : d->pages) {
        EXPECT_EQ(no_ws(p.text).find(header), std::string::npos) << "page " << p.page << ":\n" << p.text;
        EXPECT_EQ(footer_lines(p.text, "浙江和诚房地产估价有限公司"), 0) << "page " << p.page << ":\n" << p.text;
    }
    // 60 headers and 60 footers; the agency's name as the notice's signature (page 5) stays.
    EXPECT_EQ(d->layout.dropped_count, 120u);
    EXPECT_NE(d->pages[4].text.find("浙江和诚房地产估价有限公司\n2026 年 1 月 16 日"), std::string::npos) << d->pages[4].text;
}
