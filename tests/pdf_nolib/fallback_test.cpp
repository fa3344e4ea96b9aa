// These tests never record the resource folder, so PDFium is not found and the
// fall-back reader does all the reading.
#include <gtest/gtest.h>

#include <chrono>

#include "store/reading/extract.hpp"
#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdf_raster.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

class Fallback : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = th_.root();
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Unavailable);
    }
    TempHome th_;
    fs::path home_;
};

std::vector<PdfPage> three_pages() {
    std::vector<PdfPage> pages(3);
    for (int i = 0; i < 3; ++i) {
        pages[i].texts.push_back({72, 760, 12, "Chapter " + std::to_string(i + 1), false});
        pages[i].texts.push_back({72, 700, 12, "投标人须知第" + std::to_string(i + 1) + "条", true});
        pages[i].texts.push_back({72, 680, 12, "(a) price & terms", false});
    }
    return pages;
}

std::string strip_ws(const std::string& s) {
    std::string o;
    for (char c : s) if (!std::isspace(static_cast<unsigned char>(c))) o.push_back(c);
    return o;
}

}  // namespace

TEST_F(Fallback, DispatcherReadsPlainTextWithoutLayout) {
    fs::path pdf = home_ / "t.pdf";
    write_file(pdf, make_pdf(three_pages()));
    auto r = extract::extract_document(pdf);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& d = r.value();
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_TRUE(d.ocr_pages.empty());
    EXPECT_FALSE(d.layout.enabled);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.pages[i].page, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(d.pages[i].text,
                  "Chapter " + std::to_string(i + 1) + "\n投标人须知第" + std::to_string(i + 1) + "条\n(a) price & terms");
    }
}

TEST_F(Fallback, CjkEncodings) {
    struct Case { CjkMode mode; bool readable; };
    for (auto c : {Case{CjkMode::IdentityToUnicode, true}, Case{CjkMode::Ucs2, true}, Case{CjkMode::Gbk, true},
                   Case{CjkMode::IdentityNoToUnicode, false}}) {
        std::vector<PdfPage> pages(1);
        pages[0].texts.push_back({72, 700, 12, "招标公告：工程名称为某某大楼，预算金额伍佰万元整。", true});
        auto rd = pdf_fallback::Reader::from_bytes(make_pdf(pages, c.mode), "x.pdf");
        ASSERT_TRUE(rd.ok()) << rd.error();
        auto t = rd.value()->page_text(0);
        ASSERT_TRUE(t.ok()) << t.error();
        if (c.readable) EXPECT_EQ(t.value(), "招标公告：工程名称为某某大楼，预算金额伍佰万元整。") << static_cast<int>(c.mode);
        else EXPECT_TRUE(strip_ws(t.value()).empty()) << t.value();
    }
}

TEST_F(Fallback, UnmappableFontsAndScansAreOcrPages) {
    fs::path nomap = home_ / "nomap.pdf";
    std::vector<PdfPage> pages(2);
    for (auto& p : pages) p.texts.push_back({72, 700, 12, "无法映射的中文文字", true});
    write_file(nomap, make_pdf(pages, CjkMode::IdentityNoToUnicode));
    auto r = extract::extract_document(nomap);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().ocr_pages, (std::vector<uint32_t>{1, 2}));

    fs::path scan = home_ / "scan.pdf";
    std::vector<PdfPage> imgs(2);
    for (auto& p : imgs) p.image = true;
    write_file(scan, make_pdf(imgs));
    auto s = extract::extract_document(scan);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s.value().ocr_pages, (std::vector<uint32_t>{1, 2}));
}

TEST_F(Fallback, DifferencesEncoding) {
    // A simple font whose Differences remap codes 1..3 to glyph names.
    std::string pdf =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
        "4 0 obj << /Length 44 >> stream\nBT /F1 12 Tf 10 100 Td (\\001\\002\\003A) Tj ET\nendstream endobj\n"
        "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
        "/BaseEncoding /WinAnsiEncoding /Differences [1 /Euro /uni4E2D /germandbls] >> >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    auto rd = pdf_fallback::Reader::from_bytes(pdf, "d.pdf");
    ASSERT_TRUE(rd.ok()) << rd.error();
    auto t = rd.value()->page_text(0);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_EQ(t.value(), "€中ßA");
}

TEST_F(Fallback, ErrorsAndPageCommandsRefuse) {
    fs::path junk = home_ / "junk.pdf";
    write_file(junk, "not a pdf");
    auto r = extract::extract_document(junk);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("PDF 解析失败: ", 0), 0u) << r.error();
    EXPECT_GT(r.error().size(), std::string("PDF 解析失败: ").size());

    fs::path pdf = home_ / "t.pdf";
    write_file(pdf, make_pdf(three_pages()));
    EXPECT_EQ(pdf_view::pdf_pages(pdf).error(), pdf_view::kEngineMissing);
    EXPECT_EQ(pdf_view::render_page_jpeg(pdf, 1, 800).error(), pdf_view::kEngineMissing);
    EXPECT_EQ(pdf_view::page_text_boxes(pdf, 1).error(), pdf_view::kEngineMissing);
    fs::path out = home_ / "raster.pdf";
    EXPECT_EQ(pdf_raster::rasterize_pdf(pdf, out).error(),
              "本机缺少 PDF 渲染组件（pdfium），无法生成防复制版；可改用普通水印导出");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(Fallback, PageLimitAndCancel) {
    fs::path one = home_ / "one.pdf";
    write_file(one, make_pdf(std::vector<PdfPage>(1)));
    std::string cmd = "qpdf --empty --pages";
    for (int i = 0; i < 2001; ++i) cmd += " " + one.string();
    fs::path big = home_ / "big.pdf";
    int st = 0;
    run_cmd(cmd + " -- " + big.string() + " 2>&1", &st);
    ASSERT_EQ(st, 0);
    auto r = extract::extract_document(big);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "该 PDF 声明 2001 页，超过 2000 页上限，已拒绝解析（正常招标文件不会到这个量级）");
    extract::Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(true);
    EXPECT_EQ(extract::read_pdf_fallback(one, job).error(), "__VORLA_JOB_CANCELLED__");
}

TEST_F(Fallback, RepeatedHugeCMapRangesAreBounded) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <0000> <FFFF> "
        "endcodespacerange 3 beginbfrange <0000> <FFFF> <0041> <0000> <FFFF> <0041> <0000> <FFFF> <0041> endbfrange "
        "1 beginbfchar <0001> <4E2D> endbfchar endcmap end end";
    std::string content = "BT /F1 12 Tf 10 100 Td <0001> Tj ET";
    std::string pdf =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
        "4 0 obj << /Length " + std::to_string(content.size()) + " >> stream\n" + content + "\nendstream endobj\n"
        "5 0 obj << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [6 0 R] /ToUnicode 7 0 R >> endobj\n"
        "6 0 obj << /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >> endobj\n"
        "7 0 obj << /Length " + std::to_string(cmap.size()) + " >> stream\n" + cmap + "\nendstream endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    auto rd = pdf_fallback::Reader::from_bytes(pdf, "c.pdf");
    ASSERT_TRUE(rd.ok()) << rd.error();
    auto t0 = std::chrono::steady_clock::now();
    auto t = rd.value()->page_text(0);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value(), "中");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}
