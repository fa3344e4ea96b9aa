#include <gtest/gtest.h>

#include <cstdlib>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

class PdfiumRead : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = th_.root();
        ::unsetenv("VORLA_PDF_LAYOUT");
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound) << "libpdfium.so missing in " << build_resources_dir();
    }
    TempHome th_;
    fs::path home_;
};

// A tender-like document: a running header, a page-number footer, body lines,
// and a ruled table on page 2.
std::vector<PdfPage> tender_pages(int n) {
    std::vector<PdfPage> pages;
    for (int i = 1; i <= n; ++i) {
        PdfPage p;
        p.texts.push_back({72, 800, 10, "某某市政道路工程招标文件", true});
        for (int k = 0; k < 8; ++k) {
            p.texts.push_back({72, 700.0 - 20 * k, 12, "第" + std::to_string(i) + "页正文内容第" + std::to_string(k) + "行，投标人应当遵守。", true});
        }
        p.texts.push_back({280, 40, 10, "- " + std::to_string(i) + " -", false});
        if (i == 2) add_ruled_table(p, 72, 500, 150, 24, {{"序号", "名称", "数量"}, {"1", "水泥", "200吨"}, {"2", "钢筋", "30吨"}}, true);
        pages.push_back(std::move(p));
    }
    return pages;
}

}  // namespace

TEST_F(PdfiumRead, TenderTextHeadersFootersTables) {
    fs::path pdf = home_ / "tender.pdf";
    write_file(pdf, make_pdf(tender_pages(4)));
    auto r = extract::extract_document(pdf);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& d = r.value();
    EXPECT_EQ(d.kind, "pdf");
    ASSERT_EQ(d.page_count, 4u);
    ASSERT_EQ(d.pages.size(), 4u);
    for (const auto& p : d.pages) {
        EXPECT_EQ(p.text.find("招标文件"), std::string::npos) << p.text;
        EXPECT_EQ(p.text.find("- " + std::to_string(p.page) + " -"), std::string::npos) << p.text;
        EXPECT_NE(p.text.find("第" + std::to_string(p.page) + "页正文内容第0行，投标人应当遵守。"), std::string::npos) << p.text;
    }
    EXPECT_EQ(d.layout.dropped_count, 8u);
    EXPECT_TRUE(d.layout.enabled);
    EXPECT_GE(d.layout.tables, 1u);
    EXPECT_NE(d.pages[1].text.find("| 序号 | 名称 | 数量 |\n| --- | --- | --- |\n| 1 | 水泥 | 200吨 |"), std::string::npos)
        << d.pages[1].text;
    EXPECT_TRUE(d.ocr_pages.empty());

    ::setenv("VORLA_PDF_LAYOUT", "off", 1);
    auto off = extract::extract_document(pdf);
    ::unsetenv("VORLA_PDF_LAYOUT");
    ASSERT_TRUE(off.ok()) << off.error();
    EXPECT_EQ(off.value().layout.tables, 0u);
    EXPECT_FALSE(off.value().layout.enabled);
    EXPECT_EQ(off.value().layout.dropped_count, 0u);
    EXPECT_NE(off.value().pages[0].text.find("招标文件"), std::string::npos);
}

TEST_F(PdfiumRead, ImageOnlyAndMissingToUnicodeAreOcrPages) {
    fs::path img = home_ / "scan.pdf";
    std::vector<PdfPage> pages(3);
    for (auto& p : pages) p.image = true;
    write_file(img, make_pdf(pages));
    auto r = extract::extract_document(img);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().ocr_pages, (std::vector<uint32_t>{1, 2, 3}));

    fs::path bad = home_ / "nomap.pdf";
    write_file(bad, make_pdf(tender_pages(2), CjkMode::IdentityNoToUnicode));
    auto b = extract::extract_document(bad);
    ASSERT_TRUE(b.ok()) << b.error();
    for (const auto& p : b.value().pages) EXPECT_EQ(p.text.find("投标人"), std::string::npos);
}

TEST_F(PdfiumRead, ProgressAndCancel) {
    fs::path pdf = home_ / "t.pdf";
    write_file(pdf, make_pdf(tender_pages(3)));
    extract::Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    std::vector<job::StepProgress> seen;
    job.progress = std::make_shared<std::function<void(job::StepProgress)>>([&](job::StepProgress p) { seen.push_back(p); });
    ASSERT_TRUE(extract::extract_document_cancellable(pdf, job).ok());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].message, "正在抽取原文：第 3/3 页");
    EXPECT_EQ(seen[0].percent, 11u);
    EXPECT_EQ(seen[2].percent, 35u);
    EXPECT_EQ(seen[0].phase, "extract");
}

TEST_F(PdfiumRead, PageLimitBeforeAnyPage) {
    fs::path one = home_ / "one.pdf";
    write_file(one, make_pdf(std::vector<PdfPage>(1)));
    std::string cmd = "qpdf --empty --pages";
    for (int i = 0; i < 2001; ++i) cmd += " " + one.string();
    fs::path big = home_ / "big.pdf";
    int st = 0;
    run_cmd(cmd + " -- " + big.string() + " 2>&1", &st);
    ASSERT_EQ(st, 0);
    extract::Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    int progress = 0;
    job.progress = std::make_shared<std::function<void(job::StepProgress)>>([&](job::StepProgress) { ++progress; });
    auto r = extract::extract_document_cancellable(big, job);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "该 PDF 声明 2001 页，超过 2000 页上限，已拒绝解析（正常招标文件不会到这个量级）");
    EXPECT_EQ(progress, 0);
    job.cancel->store(true);
    auto c = extract::extract_document_cancellable(big, job);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "__VORLA_JOB_CANCELLED__");
}

TEST_F(PdfiumRead, BrokenFileFallsBackThenReportsPdfiumError) {
    fs::path junk = home_ / "junk.pdf";
    write_file(junk, "this is not a pdf at all");
    auto r = extract::extract_document(junk);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("PDF 解析失败: ", 0), 0u) << r.error();
    EXPECT_NE(r.error(), "PDF 解析失败: ");
}
