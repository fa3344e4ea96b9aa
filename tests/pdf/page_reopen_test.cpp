// Reopening the document every few pages while reading (so PDFium's kept page
// objects do not pile up) changes nothing in what is read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "json/json_write.hpp"
#include "store/reading/engine.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace page_reopen_test {

std::vector<PdfPage> tender(int n) {
    std::vector<PdfPage> pages(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& p = pages[static_cast<size_t>(i)];
        p.texts.push_back({72, 800, 10, "某县供水管网改造工程招标文件", true});
        for (int k = 0; k < 6; ++k)
            p.texts.push_back({72, 740.0 - 18 * k, 11, "第" + std::to_string(i + 1) + "页第" + std::to_string(k + 1) + "条 投标人资格要求说明", true});
        if (i % 5 == 2) add_ruled_table(p, 72, 520, 120, 24, {{"项目", "数量"}, {"管材", std::to_string(i * 3) + "米"}}, true);
        p.texts.push_back({280, 40, 10, "第 " + std::to_string(i + 1) + " 页", true});
    }
    return pages;
}

struct EnvGuard {
    const char* name;
    explicit EnvGuard(const char* n) : name(n) {}
    ~EnvGuard() { ::unsetenv(name); }
};

}  // namespace page_reopen_test

TEST(PdfPageReopen, PagesPerOpenFollowsTheSwitch) {
    page_reopen_test::EnvGuard g("VORLA_PDF_PAGES_PER_OPEN");
    struct Case {
        const char* value;
        uint32_t want;
    };
    for (const Case& c : {Case{nullptr, 250}, Case{"", 250}, Case{"0", 0}, Case{"7", 7}, Case{"12x", 250}, Case{"x", 250}}) {
        if (c.value) ::setenv("VORLA_PDF_PAGES_PER_OPEN", c.value, 1);
        else ::unsetenv("VORLA_PDF_PAGES_PER_OPEN");
        EXPECT_EQ(reading::pages_per_open(), c.want) << (c.value ? c.value : "(unset)");
    }
}

// The same document after letting go of its read pages: same page count, same
// text and characters for pages read before and after.
TEST(PdfPageReopen, DroppingReadPagesKeepsTheDocument) {
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    TempHome th;
    fs::path pdf = th.root() / "six.pdf";
    write_file(pdf, make_pdf(page_reopen_test::tender(6)));
    auto opened = pdfium::engine().open(pdf);
    ASSERT_TRUE(opened.ok()) << opened.error();
    auto& doc = *opened.value();
    auto read = [&](uint32_t i) {
        auto page = doc.page(i);
        EXPECT_TRUE(page.ok());
        if (!page.ok()) return std::string();
        std::string out = page.value()->text();
        page.value()->each_char(reading::kCharBox, [&](const reading::PageChar& c) {
            out += "|" + std::to_string(c.cp) + "@" + std::to_string(static_cast<int>(c.box.left * 100));
            return true;
        });
        return out;
    };
    std::vector<std::string> before;
    for (uint32_t i = 0; i < 6; ++i) before.push_back(read(i));
    ASSERT_NE(before[0].find("供水管网"), std::string::npos);
    for (int round = 0; round < 3; ++round) {
        doc.drop_read_pages();
        ASSERT_EQ(doc.page_count(), 6u);
        for (uint32_t i : {5u, 0u, 2u}) EXPECT_EQ(read(i), before[i]) << "round " << round << " page " << i;
    }
}

// Whole readings, in-process and with workers, layout on and off: reopening
// every page, every few pages or never gives one answer.
TEST(PdfPageReopen, ReopeningGivesTheSameAnswer) {
    page_reopen_test::EnvGuard g1("VORLA_PDF_PAGES_PER_OPEN"), g2("VORLA_PDF_WORKERS"), g3("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    TempHome th;
    fs::path pdf = th.root() / "tender.pdf";
    write_file(pdf, make_pdf(page_reopen_test::tender(41)));
    for (const char* layout_mode : {"", "off"}) {
        SCOPED_TRACE(layout_mode);
        if (*layout_mode) ::setenv("VORLA_PDF_LAYOUT", layout_mode, 1);
        else ::unsetenv("VORLA_PDF_LAYOUT");
        ::setenv("VORLA_PDF_PAGES_PER_OPEN", "0", 1);
        ::setenv("VORLA_PDF_WORKERS", "0", 1);
        auto want = extract::extract_document(pdf);
        ASSERT_TRUE(want.ok()) << want.error();
        const std::string want_text = telka_desktop_lib::ipc::json::to_text(want.value());
        ASSERT_EQ(want.value().pages.size(), 41u);
        ASSERT_TRUE(want.value().ocr_pages.empty());
        for (const char* per_open : {"1", "4", "40"}) {
            for (const char* workers : {"0", "3"}) {
                ::setenv("VORLA_PDF_PAGES_PER_OPEN", per_open, 1);
                ::setenv("VORLA_PDF_WORKERS", workers, 1);
                auto got = extract::extract_document(pdf);
                ASSERT_TRUE(got.ok()) << got.error();
                EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(got.value()), want_text)
                    << "per open " << per_open << ", workers " << workers;
            }
        }
    }
}
