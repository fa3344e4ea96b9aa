/*
 * Reads a tender PDF made by LibreOffice in a process where pdfium cannot be bound, and holds the
 * result against pdftotext. Text extraction has to work page by page without the engine, both
 * called directly and through the tender command. Whatever needs a drawn page has to fail with one
 * fixed message. At the end the same PDF loses its character maps, and its pages must then be
 * listed for OCR.
 */
#include <gtest/gtest.h>

#include <regex>

#include "store/reading/extract.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "support/lo_tender.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

TEST(LibreOfficeTenderFallback, TextMatchesPdftotextWithoutPdfium) {
    CommandEnv env;
    const auto& th = env;
    // Everything below depends on this status; where pdfium does bind, the test stops here.
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Unavailable);
    fs::path pdf = make_libreoffice_tender(th.root());
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto want = pdftotext_raw_pages(pdf);
    auto r = extract::extract_document(pdf);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r.value().pages.size(), want.size());
    EXPECT_FALSE(r.value().layout.enabled);
    EXPECT_TRUE(r.value().ocr_pages.empty());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(no_ws(r.value().pages[i].text), no_ws(want[i])) << "page " << i + 1 << ":\n" << r.value().pages[i].text;
    }
    EXPECT_EQ(pdf_view::render_page_jpeg(pdf, 1, 800).error(), "PDF 渲染引擎（pdfium）未就绪，无法显示原文件。请重新安装本软件");
    EXPECT_EQ(pdf_view::pdf_pages(pdf).error(), "PDF 渲染引擎（pdfium）未就绪，无法显示原文件。请重新安装本软件");

    int64_t id = env.add_tender_file(pdf);
    auto text = env.call("tender_extract_text", {{"fileId", id}});
    ASSERT_TRUE(text.ok) << text.body;
    EXPECT_EQ(nlohmann::json::parse(text.body)["doc"]["pages"].size(), want.size());
    auto img = env.call("tender_pdf_page_image", {{"fileId", id}, {"page", 1}, {"width", 800}});
    EXPECT_FALSE(img.ok);
    EXPECT_EQ(img.body, "PDF 渲染引擎（pdfium）未就绪，无法显示原文件。请重新安装本软件");
    auto company = env.call("company_pdf_page_image", {{"path", pdf.string()}, {"page", 1}, {"width", 800}});
    EXPECT_FALSE(company.ok);
    EXPECT_EQ(company.body, "PDF 渲染引擎（pdfium）未就绪，无法显示原文件。请重新安装本软件");

    // Embedded fonts without ToUnicode and without an encoding of their own cannot be mapped.
    fs::path qdf = th.root() / "t.qdf", stripped = th.root() / "stripped.pdf";
    int st = 0;
    run_cmd("qpdf --qdf --object-streams=disable " + pdf.string() + " " + qdf.string(), &st);
    ASSERT_EQ(st, 0);
    // The QDF form holds objects as plain text, so a regex can drop the references. The edit
    // shifts byte offsets, which fix-qdf then recomputes.
    write_file(qdf, std::regex_replace(read_file(qdf), std::regex("/ToUnicode [0-9]+ 0 R"), ""));
    run_cmd("fix-qdf " + qdf.string() + " > " + stripped.string(), &st);
    ASSERT_EQ(st, 0);
    auto s = extract::extract_document(stripped);
    ASSERT_TRUE(s.ok()) << s.error();
    // Each page is now listed for OCR, where the untouched PDF listed none.
    EXPECT_EQ(s.value().ocr_pages.size(), want.size());
}
