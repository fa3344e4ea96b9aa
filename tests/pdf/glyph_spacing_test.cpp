// Spaces between glyphs only where the gap is a word gap: digits set with
// character spacing by LibreOffice, and the published WPS tender whose digits
// PDFium's guessed spaces split ("4000 00元", "[22 .5-20)"), against pdftotext.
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

std::string all_text(const ExtractedDoc& d) {
    std::string s;
    for (const auto& p : d.pages) s += p.text + "\n";
    return s;
}

struct Spaced {
    const char* spacing;  // fo:letter-spacing of the run, "" for none
    bool justify;
};

// One paragraph per case, each the same sentence of figures; then a title typed with blanks, a title set out by
// character spacing and the blanks of a date to fill in.
std::string spaced_fodt(const std::vector<Spaced>& cases) {
    std::string styles, body;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string n = std::to_string(i);
        styles += "<style:style style:name=\"L" + n + "\" style:family=\"text\"><style:text-properties fo:letter-spacing=\"" +
                  (*cases[i].spacing ? cases[i].spacing : "normal") + "\"/></style:style>";
        // A justified paragraph of two lines: its first line is spread to the measure.
        std::string sentence = "显示器分辨率不低于1920×1080，噪声不大于120dB，采购预算400000元";
        if (cases[i].justify) sentence += "，电源功率不小于850W，内存容量不低于64GB，硬盘容量不低于2TB，以先到的为准";
        body += std::string("<text:p") + (cases[i].justify ? " text:style-name=\"J\"" : "") + "><text:span text:style-name=\"L" + n +
                "\">" + sentence + "</text:span></text:p>";
    }
    body += "<text:p>投 标 函</text:p>";
    body += "<text:p><text:span text:style-name=\"Wide\">招标公告</text:span></text:p>";
    body += "<text:p>日期：<text:s text:c=\"6\"/>年<text:s text:c=\"4\"/>月<text:s text:c=\"4\"/>日</text:p>";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:text-properties style:font-name-asian="Noto Serif CJK SC" fo:font-size="10.5pt" style:font-size-asian="10.5pt" fo:language="zh" fo:country="CN"/></style:default-style></office:styles>
<office:automatic-styles><style:style style:name="J" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/></style:style><style:style style:name="Wide" style:family="text"><style:text-properties fo:letter-spacing="0.5cm"/></style:style>)" +
           styles + R"(</office:automatic-styles>
<office:body><office:text>)" +
           body + "</office:text></office:body></office:document>\n";
}

}  // namespace

TEST(GlyphSpacing, LetterSpacedDigitsReadWhole) {
    TempHome th;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    if (!have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    // Character spacing from a hair to about half an em, plain and justified.
    const std::vector<Spaced> cases{{"", false},       {"0.02cm", false}, {"0.05cm", false}, {"0.1cm", false},
                                    {"0.2cm", false},  {"0.3cm", false},  {"", true},        {"0.05cm", true}};
    write_file(th.root() / "spaced.fodt", spaced_fodt(cases));
    fs::path pdf = soffice_convert(th.root() / "spaced.fodt", "pdf", th.root() / "out");
    ASSERT_FALSE(pdf.empty());
    auto d = extract::extract_document(pdf);
    ASSERT_TRUE(d.ok()) << d.error();
    std::string text = all_text(*d);
    for (const char* figure : {"1920×1080", "120dB", "400000"}) {
        std::size_t n = 0;
        for (std::size_t at = text.find(figure); at != std::string::npos; at = text.find(figure, at + 1)) ++n;
        EXPECT_EQ(n, cases.size()) << figure << ":\n" << text;
    }
    EXPECT_EQ(blank_splits(text).digits, 0u) << text;
    // pdftotext keeps the runs of the narrow spacings whole too, and spaces the wide ones out digit by digit.
    auto theirs = blank_splits(pdftotext_layout_text(pdf));
    EXPECT_GT(theirs.digits, 0u);
    EXPECT_LT(blank_splits(text).cjk, theirs.cjk) << text;
    // A title typed with blanks keeps them; one set out by spacing shows them; the blanks of a date stay.
    EXPECT_NE(text.find("\n投 标 函\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n招 标 公 告\n"), std::string::npos) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("日期： +年 +月 +日"))) << text;
}

TEST(GlyphSpacing, PublishedWpsTenderKeepsItsNumbersWhole) {
    fs::path dir = shared_tenders_dir();
    if (dir.empty()) GTEST_SKIP() << "the shared tenders are not there";
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    ::unsetenv("VORLA_PDF_LAYOUT");
    // t02 is a WPS PDF: every glyph placed on its own, no space glyph anywhere, so every space is PDFium's guess
    // (placed anywhere on the line) or the rebuild's own from the gaps.
    auto d = extract::extract_document(dir / "t02.pdf");
    ASSERT_TRUE(d.ok()) << d.error();
    std::string text = all_text(*d);
    auto ours = blank_splits(text), theirs = blank_splits(pdftotext_layout_text(dir / "t02.pdf"));
    EXPECT_LE(ours.digits, theirs.digits) << text;
    EXPECT_LE(ours.cjk, theirs.cjk) << text;
    for (const char* whole : {"总预算 400000 元", "[22.5-20)", "0574-27707118", "2025 年 11 月"}) {
        EXPECT_NE(text.find(whole), std::string::npos) << whole;
    }
    // CJK runs are not split where PDFium guessed a space ("本项 目", "不得开 启").
    for (const char* split : {"本项 目", "开 启", "信 息"}) EXPECT_EQ(text.find(split), std::string::npos) << split;
}
