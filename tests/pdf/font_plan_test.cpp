// A tender collated page by page from separately written parts (each embeds
// font subsets of its own): the font plan groups the pages that share a font
// program, the readers take the pages group by group, and every page's text is
// the one read in document order in this process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "store/reading/extract.hpp"
#include "store/reading/layout.hpp"
#include "store/reading/page_workers.hpp"
#include "store/reading/pdf_font_plan.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace font_plan_test {

constexpr int kParts = 18;
constexpr int kPagesPerPart = 3;

// kParts parts of kPagesPerPart pages, each by bench/cid_pdf_maker.py with the
// installed CJK faces in turn, collated by qpdf: page k from part k mod kParts.
bool make_collated(const fs::path& dir, const fs::path& out) {
    std::vector<std::string> faces;
    for (const char* f : {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                          "/usr/share/fonts/truetype/arphic/uming.ttc"})
        if (fs::exists(f)) faces.push_back(f);
    if (faces.empty()) return false;
    std::string jobs, list;
    for (int i = 0; i < kParts; ++i) {
        const fs::path part = dir / ("part" + std::to_string(i) + ".pdf");
        list += " '" + part.string() + "'";
        jobs += "python3 " + std::string(VORLA_SOURCE_DIR) + "/bench/cid_pdf_maker.py '" + part.string() + "' " +
                std::to_string(kPagesPerPart) + " " + faces[static_cast<size_t>(i) % faces.size()] + " & ";
    }
    int st = 0;
    run_cmd("( " + jobs + "wait ) 2>&1", &st);
    run_cmd("qpdf --empty --collate --pages" + list + " -- '" + out.string() + "' 2>&1", &st);
    return st == 0 && fs::exists(out);
}

}  // namespace font_plan_test

TEST(PdfFontPlan, CollatedPartsAreGroupedAndReadAsInDocumentOrder) {
    if (!fs::exists("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc")) GTEST_SKIP() << "fonts-wqy-zenhei is not installed";
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    TempHome th;
    const fs::path pdf = th.root() / "collated.pdf";
    ASSERT_TRUE(font_plan_test::make_collated(th.root(), pdf));
    const uint32_t pages = font_plan_test::kParts * font_plan_test::kPagesPerPart;

    ASSERT_TRUE(pdf_font_plan::worth_planning_file(pdf));
    auto plan = pdf_font_plan::plan_file(pdf, pages);
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->order.size(), pages);
    ASSERT_EQ(plan->group_at.size(), pages);
    EXPECT_EQ(plan->group_cost.size(), static_cast<size_t>(font_plan_test::kParts));
    // Group g holds the pages of part g (g, g + kParts, …), groups by their first
    // page, each group's pages in document order.
    for (uint32_t k = 0; k < pages; ++k) {
        const uint32_t g = k / font_plan_test::kPagesPerPart, j = k % font_plan_test::kPagesPerPart;
        EXPECT_EQ(plan->group_at[k], g) << k;
        EXPECT_EQ(plan->order[k], g + j * font_plan_test::kParts) << k;
    }
    for (uint64_t c : plan->group_cost) EXPECT_GT(c, 0u);
    EXPECT_LE(plan->largest_page, plan->largest_group);
    // One part alone has a single group of small fonts: no plan.
    EXPECT_FALSE(pdf_font_plan::plan_file(th.root() / "part0.pdf", font_plan_test::kPagesPerPart).has_value());
    // A page count the page tree does not give: no plan.
    EXPECT_FALSE(pdf_font_plan::plan_file(pdf, pages + 1).has_value());

    // The readers' pages, read group by group or in document order, one
    // reader or several, are those read in document order in this process.
    std::map<uint32_t, std::string> here;
    const auto sw = layout::options_from_env();
    {
        auto doc = pdfium::engine().open(pdf);
        ASSERT_TRUE(doc.ok()) << doc.error();
        for (uint32_t i = 0; i < pages; ++i) {
            auto page = doc.value()->page(i);
            ASSERT_TRUE(page.ok());
            extract::encode_page(extract::read_page_content(*page.value(), i + 1, sw), here[i + 1]);
        }
    }
    const extract::OpenDocument open = [&] { return pdfium::engine().open(pdf); };
    const extract::PlanPages planned = [&](uint32_t n) { return pdf_font_plan::plan_file(pdf, n); };
    for (bool with_plan : {true, false}) {
        for (const char* workers : {"1", "3"}) {
            SCOPED_TRACE(std::string(workers) + (with_plan ? " readers, planned" : " readers, in document order"));
            ::setenv("VORLA_PDF_WORKERS", workers, 1);
            std::map<uint32_t, std::string> got;
            extract::ForkedRead info;
            extract::Job job;
            auto st = extract::read_pages_bounded(
                open, 10000, sw, job, std::chrono::steady_clock::now() + std::chrono::seconds(120),
                [](uint32_t) -> telka_desktop_lib::Status { return {}; },
                [&](extract::PageOutcome&& po) { extract::encode_page(po, got[po.raw.page]); }, &info,
                with_plan ? planned : extract::PlanPages{});
            ::unsetenv("VORLA_PDF_WORKERS");
            ASSERT_TRUE(st.ok()) << st.error();
            EXPECT_EQ(info.pages, pages);
            EXPECT_EQ(info.reread, 0u);
            EXPECT_EQ(got, here);
        }
    }
}
