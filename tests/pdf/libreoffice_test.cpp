// The reading of a real LibreOffice PDF against pdftotext -raw.
#include <gtest/gtest.h>

#include <regex>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/lo_tender.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"
#include "support/word_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

// Markdown table markup out, white space out.
std::string plain(const std::string& s) {
    // Goes line by line, dropping table separator rows and every pipe, then all white space. "| a
    // | b |", "| --- | --- |", "| c | d |" comes out as "abcd", so a table compares equal to the
    // bare words pdftotext prints.
    std::string o;
    size_t start = 0;
    // start never passes s.size(), because nl + 1 is at most the size; the loop ends at the break,
    // after the last piece, even an empty one.
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        std::string line = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (line.find("| ---") == std::string::npos) {
            // A pipe that belongs to the text goes as well, while body_of keeps it, so the
            // comparison needs a document without pipes of its own.
            for (char c : line) if (c != '|') o.push_back(c);
            o.push_back('\n');
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return no_ws(o);
}

// pdftotext's page without its first (header) and last (footer) line.
std::string body_of(const std::string& page) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < page.size()) {
        size_t nl = page.find('\n', start);
        if (nl == std::string::npos) nl = page.size();
        // Empty lines are left out, so a blank line at either end is never taken for the header or
        // the footer.
        if (nl > start) lines.push_back(page.substr(start, nl - start));
        start = nl + 1;
    }
    std::string o;
    // Written as i + 1 < size because size() - 1 would wrap around for a page without lines. A
    // page of two lines or fewer gives an empty body.
    for (size_t i = 1; i + 1 < lines.size(); ++i) o += lines[i] + "\n";
    return no_ws(o);
}

}  // namespace

TEST(LibreOfficeTender, PdfiumTextMatchesPdftotext) {
    CommandEnv env;
    const auto& th = env;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    fs::path pdf = make_libreoffice_tender(th.root());
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto want = pdftotext_raw_pages(pdf);
    auto r = extract::extract_document(pdf);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& d = r.value();
    // Both counts are asserted, not just expected: the loops below index d.pages by want.size().
    ASSERT_EQ(d.page_count, want.size());
    ASSERT_EQ(d.pages.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Only the expected side is trimmed by body_of. Equality therefore shows that the reader
        // itself took the header and the footer out and lost nothing else.
        EXPECT_EQ(plain(d.pages[i].text), body_of(want[i])) << "page " << i + 1 << ":\n" << d.pages[i].text;
        EXPECT_EQ(d.pages[i].text.find("某某市政道路工程施工招标文件"), std::string::npos);
        EXPECT_EQ(d.pages[i].text.find("第 " + std::to_string(i + 1) + " 页"), std::string::npos);
    }
    // One header and one footer line a page: a tender of 3 pages must report 6.
    EXPECT_EQ(d.layout.dropped_count, 2 * want.size());
    EXPECT_GE(d.layout.tables, 1u);
    EXPECT_NE(d.pages[1].text.find("| 序号 | 材料名称 | 数量 |"), std::string::npos) << d.pages[1].text;
    EXPECT_TRUE(d.ocr_pages.empty());

    ::setenv("VORLA_PDF_LAYOUT", "off", 1);
    // With the layout rebuild off nothing is dropped, so the pages are held against the whole
    // pdftotext page, header and footer included. The variable is cleared before the assert, so a
    // failure here does not leave it set for later tests.
    auto off = extract::extract_document(pdf);
    ::unsetenv("VORLA_PDF_LAYOUT");
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off.value().layout.tables, 0u);
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(no_ws(off.value().pages[i].text), no_ws(want[i]));

    // The same through the command, then from the cache.
    int64_t id = env.add_tender_file(pdf);
    // The layout is on again, so the command must give the same page texts as the direct call.
    // This first call fills the cache that the second one, with the same file id, is answered
    // from.
    auto first = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(first.ok) << first.body;
    auto j = nlohmann::json::parse(first.body);
    ASSERT_EQ(j["doc"]["pages"].size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(j["doc"]["pages"][i]["text"], d.pages[i].text);
    EXPECT_FALSE(j["fromCache"].get<bool>());
    auto second = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(second.ok);
    EXPECT_TRUE(nlohmann::json::parse(second.body)["fromCache"].get<bool>());

    // Without its ToUnicode maps the text cannot be recovered: every page needs OCR.
    fs::path stripped = th.root() / "stripped.pdf";
    fs::path qdf = th.root() / "tender.qdf";
    int st = 0;
    // The QDF form writes the objects out as editable text, and without object streams the font
    // dictionaries stand in the open, where the regex can find their /ToUnicode entries.
    run_cmd("qpdf --qdf --object-streams=disable " + pdf.string() + " " + qdf.string(), &st);
    ASSERT_EQ(st, 0);
    std::string q = read_file(qdf);
    q = std::regex_replace(q, std::regex("/ToUnicode [0-9]+ 0 R"), "");
    write_file(qdf, q);
    // Cutting entries shifts the byte offsets, so fix-qdf rebuilds the cross-reference table. It
    // prints the repaired file to standard output, hence the redirect.
    run_cmd("fix-qdf " + qdf.string() + " > " + stripped.string(), &st);
    ASSERT_EQ(st, 0);
    auto s = extract::extract_document(stripped);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s.value().ocr_pages.size(), want.size());
}

namespace {

// A running header set close above each page's title (6 pt of spacing over a body at 1.5 line spacing, so its
// gap to the title is smaller than 1.25 body line pitches), as LibreOffice writes it from a .fodt.
std::string close_header_fodt(double header_gap_cm) {
    std::string body;
    const char* titles[] = {"第一章 招标公告", "第二章 投标人须知", "第三章 评标办法", "第四章 合同条款"};
    for (int p = 0; p < 4; ++p) {
        // Each title after the first carries the page-break style, which makes the four pages the
        // test counts.
        body += std::string("<text:p") + (p ? " text:style-name=\"PB\"" : "") + ">" + titles[p] + "</text:p>";
        // These paragraphs are the same on every page, so they also try whether repeated body text
        // is wrongly taken for a header or footer.
        for (int k = 1; k <= 6; ++k)
            body += "<text:p>" + std::to_string(k) + "．投标人应当按照招标文件的要求编制投标文件，并对所提供资料的真实性负责。</text:p>";
    }
    char gap[32];
    std::snprintf(gap, sizeof gap, "%.2fcm", header_gap_cm);
    // The gap becomes the bottom margin of the header area, the distance between the header and
    // the title below it.
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:line-height="150%"/><style:text-properties style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt" fo:language="zh" fo:country="CN"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.2cm" fo:margin-bottom="1.5cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/><style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom=")") +
           gap + R"("/></style:header-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="PL"><style:header><text:p>城东污水处理厂提标改造工程招标文件</text:p></style:header></style:master-page></office:master-styles>
<office:body><office:text>)" + body + "</office:text></office:body></office:document>\n";
}

}  // namespace

// Converts the same document with a narrow and a wide gap below its header; in both the header
// must go and the title stay.
TEST(LibreOfficeTender, RunningHeaderCloseAboveTheTitleIsRemoved) {
    CommandEnv env;
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    int st = 0;
    run_cmd("command -v soffice >/dev/null 2>&1", &st);
    if (st != 0) GTEST_SKIP() << "LibreOffice is not installed";
    struct Row {
        double gap_cm;  // spacing below the header
    };
    // 0.21 cm is about 6 pt, the close header; 0.8 cm is about 23 pt, one set well apart.
    for (Row r : {Row{0.21}, Row{0.8}}) {
        // Each gap has its own directory, so the second conversion cannot pick up the first one's
        // PDF.
        fs::path dir = env.root() / ("hdr-" + std::to_string(static_cast<int>(r.gap_cm * 100)));
        fs::create_directories(dir);
        write_file(dir / "tender.fodt", close_header_fodt(r.gap_cm));
        fs::path pdf = soffice_convert(dir / "tender.fodt", "pdf", dir / "out");
        ASSERT_FALSE(pdf.empty());
        auto d = extract::extract_document(pdf);
        ASSERT_TRUE(d.ok()) << d.error();
        ASSERT_EQ(d->pages.size(), 4u) << r.gap_cm;
        const char* titles[] = {"第一章 招标公告", "第二章 投标人须知", "第三章 评标办法", "第四章 合同条款"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(d->pages[i].text.find("城东污水处理厂提标改造工程招标文件"), std::string::npos)
                << r.gap_cm << " page " << i + 1 << ":\n" << d->pages[i].text;
            // rfind from position 0 matches only at the very start: the title must be the first
            // text left on its page.
            EXPECT_EQ(d->pages[i].text.rfind(titles[i], 0), 0u) << r.gap_cm << ":\n" << d->pages[i].text;
        }
        // The header is gone from four pages but listed once, and a single entry also proves that
        // no repeated body line was dropped.
        EXPECT_EQ(d->layout.dropped_header_footer, std::vector<std::string>{"城东污水处理厂提标改造工程招标文件"});
    }
}
