// The engine choice when PDFium cannot be bound: this program never records the
// resource folder, so the factory hands out the fall-back reader.
#include <gtest/gtest.h>

#include "store/reading/engine.hpp"
#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

TEST(EngineChoice, FallbackWhenPdfiumIsAbsent) {
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Unavailable);
    const auto& e = reading::pdf_engine();
    EXPECT_EQ(&e, &pdf_fallback::engine());
    EXPECT_STREQ(e.name(), "fallback");
    EXPECT_FALSE(e.can_render());

    TempHome th;
    std::vector<PdfPage> pages(2);
    pages[0].texts.push_back({72, 700, 12, "Tender notice", false});
    pages[1].texts.push_back({72, 700, 12, "投标人须知", true});
    fs::path pdf = th.root() / "t.pdf";
    write_file(pdf, make_pdf(pages));

    // The chosen engine reads; the PDFium engine refuses plainly.
    auto doc = e.open(pdf);
    ASSERT_TRUE(doc.ok()) << doc.error();
    ASSERT_EQ(doc.value()->page_count(), 2u);
    auto page = doc.value()->page(1);
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_EQ(page.value()->text(), "投标人须知");
    EXPECT_NEAR(page.value()->size().width, 595.28, 0.01);
    EXPECT_FALSE(page.value()->render(1.0, 1000000).ok());
    auto refused = pdfium::engine().open(pdf);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "PDF 渲染引擎（pdfium）未就绪");

    // Page display keeps its own refusal whatever the engine could read.
    EXPECT_EQ(pdf_view::pdf_pages(pdf).error(), pdf_view::kEngineMissing);
    EXPECT_EQ(pdf_view::page_text_boxes(pdf, 1).error(), pdf_view::kEngineMissing);
}
