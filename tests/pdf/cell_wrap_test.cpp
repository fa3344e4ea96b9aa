// Words and numbers a ruled table's cell wraps, read from a PDF LibreOffice
// wrote: a token broken by the cell's width (a URL, a credit code, an English
// word in a Chinese paragraph, which LibreOffice breaks anywhere) is joined
// with no blank where the glyphs show none, while words broken at a space, a
// line the writer ended short and centred short lines keep their blank.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"
#include "support/word_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

struct Case {
    const char* paragraph;  // the cell's text:p elements as written (a style name, a line break)
    const char* reads;      // the cell as the reader gives it
};

// Narrow second and third columns: each cell below wraps over two or more lines.
const Case kCases[] = {
    // A URL in a Chinese sentence, broken inside "col" and again before "列入".
    {"<text:p>未被“信用中国（浙江）”网站（https://credit.zj.gov.cn/col/col1229858704/index.html）列入严重失信主体名单</text:p>",
     "未被“信用中国（浙江）”网站（https://credit.zj.gov.cn/col/col1229858704/index.html）列入严重失信主体名单"},
    // English in a Chinese paragraph: LibreOffice breaks its words anywhere ("si" / "xteen").
    {"<text:p>Intel Core i7 processor with sixteen gigabytes of memory and a solid state drive</text:p>",
     "Intel Core i7 processor with sixteen gigabytes of memory and a solid state drive"},
    // A code longer than a line, broken twice.
    {"<text:p>统一社会信用代码91330100MA2XXXXX1X913301000MA2XXXXX1X0123456789ABCDEFGHIJ</text:p>",
     "统一社会信用代码91330100MA2XXXXX1X913301000MA2XXXXX1X0123456789ABCDEFGHIJ"},
    // English text broken at its spaces.
    {"<text:p text:style-name=\"EN\">The supplier shall deliver every workstation within twenty calendar days of the notice</text:p>",
     "The supplier shall deliver every workstation within twenty calendar days of the notice"},
    // Lines the writer ended: a line break, two centred paragraphs.
    {"<text:p>Model A<text:line-break/>Model B</text:p>", "Model A Model B"},
    {"<text:p text:style-name=\"CT\">SN 2026</text:p><text:p text:style-name=\"CT\">0001</text:p>", "SN 2026 0001"},
    // A centred token longer than the line.
    {"<text:p text:style-name=\"CT\">ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ</text:p>",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ"},
};

std::string cells_fodt() {
    const std::string cell = "<table:table-cell table:style-name=\"Cell\">";
    std::string rows = "<table:table-row>" + cell + "<text:p>序号</text:p></table:table-cell>" + cell +
                       "<text:p>要求</text:p></table:table-cell>" + cell + "<text:p>说明</text:p></table:table-cell></table:table-row>";
    for (std::size_t i = 0; i < std::size(kCases); i += 2) {
        rows += "<table:table-row>" + cell + "<text:p>" + std::to_string(i / 2 + 1) + "</text:p></table:table-cell>";
        for (std::size_t k = i; k < i + 2; ++k)
            rows += cell + (k < std::size(kCases) ? kCases[k].paragraph : "<text:p/>") + "</table:table-cell>";
        rows += "</table:table-row>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name="Noto Serif CJK SC" style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Tbl" style:family="table"><style:table-properties style:width="15cm" table:align="left"/></style:style>
<style:style style:name="C1" style:family="table-column"><style:table-column-properties style:column-width="2cm"/></style:style>
<style:style style:name="C2" style:family="table-column"><style:table-column-properties style:column-width="6.5cm"/></style:style>
<style:style style:name="Cell" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000" fo:padding="0.1cm"/></style:style>
<style:style style:name="EN" style:family="paragraph"><style:text-properties fo:language="en" fo:country="US"/></style:style>
<style:style style:name="CT" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
</office:automatic-styles>
<office:body><office:text><text:p>资格要求一览表</text:p>
<table:table table:name="T1" table:style-name="Tbl"><table:table-column table:style-name="C1"/><table:table-column table:style-name="C2" table:number-columns-repeated="2"/>)" +
           rows + "</table:table><text:p>以上要求均为资格审查内容。</text:p></office:text></office:body></office:document>";
}

TEST(CellWrap, TokensWrappedByTheCellJoinWithoutABlankWordsKeepTheirs) {
    CommandEnv env;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    const fs::path dir = env.root() / "cells";
    fs::create_directories(dir);
    write_file(dir / "cells.fodt", cells_fodt());
    const fs::path pdf = soffice_convert(dir / "cells.fodt", "pdf", dir / "out");
    if (pdf.empty()) GTEST_SKIP() << "LibreOffice is not installed";
    auto d = extract::extract_document(pdf);
    ASSERT_TRUE(d.ok()) << d.error();
    ASSERT_EQ(d->pages.size(), 1u);
    const std::string& text = d->pages[0].text;
    // Every case wraps in the PDF: its text is not on one line of pdftotext's reading.
    const std::string laid = run_cmd("pdftotext -enc UTF-8 -layout '" + pdf.string() + "' - 2>/dev/null");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.reads);
        EXPECT_EQ(laid.find(c.reads), std::string::npos) << "the cell does not wrap:\n" << laid;
        EXPECT_NE(text.find("| " + std::string(c.reads) + " |"), std::string::npos) << text;
    }
}

}  // namespace
