#include <gtest/gtest.h>

#include <sys/stat.h>

#include "store/reading/pdf_raster.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

class PdfView : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = th_.root();
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
        std::vector<PdfPage> pages(2);
        pages[0].texts.push_back({72, 700, 12, "Hello PDF", false});
        pages[0].texts.push_back({72, 650, 12, "营业执照", true});
        pages[1].image = true;
        pdf_ = home_ / "doc.pdf";
        write_file(pdf_, make_pdf(pages));
    }
    // Width and height of a JPEG from its SOF marker.
    static std::pair<int, int> jpeg_size(const std::vector<uint8_t>& j) {
        for (size_t i = 2; i + 9 < j.size();) {
            if (j[i] != 0xFF) return {0, 0};
            uint8_t m = j[i + 1];
            size_t len = (j[i + 2] << 8) | j[i + 3];
            if (m >= 0xC0 && m <= 0xC3) return {(j[i + 7] << 8) | j[i + 8], (j[i + 5] << 8) | j[i + 6]};
            i += 2 + len;
        }
        return {0, 0};
    }
    TempHome th_;
    fs::path home_, pdf_;
};

}  // namespace

TEST_F(PdfView, RecordsBoxesAndMissingPages) {
    auto recs = pdf_view::pdf_pages(pdf_);
    ASSERT_TRUE(recs.ok()) << recs.error();
    ASSERT_EQ(recs.value().size(), 2u);
    EXPECT_NE(recs.value()[0].text.find("Hello PDF"), std::string::npos);
    EXPECT_NE(recs.value()[0].text.find("营业执照"), std::string::npos);
    EXPECT_NEAR(recs.value()[0].widthPt, 595.28, 0.01);
    EXPECT_TRUE(recs.value()[1].text.empty());

    auto boxes = pdf_view::page_text_boxes(pdf_, 1);
    ASSERT_TRUE(boxes.ok()) << boxes.error();
    // One box per character of the record text, four numbers each, top-left origin.
    size_t chars = 0;
    for (unsigned char c : recs.value()[0].text) if ((c & 0xC0) != 0x80) ++chars;
    EXPECT_EQ(boxes.value().size(), chars * 4);
    EXPECT_NEAR(boxes.value()[0], 72, 1.5);
    EXPECT_GT(boxes.value()[1], 841.89 - 720);
    EXPECT_LT(boxes.value()[1], 841.89 - 690);
    auto none = pdf_view::page_text_boxes(pdf_, 2);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());

    for (uint32_t n : {0u, 3u}) {
        auto r = pdf_view::render_page_jpeg(pdf_, n, 800);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "第 " + std::to_string(n) + " 页不存在");
    }
    fs::path junk = home_ / "junk.pdf";
    write_file(junk, "nope");
    auto j = pdf_view::pdf_pages(junk);
    ASSERT_FALSE(j.ok());
    EXPECT_EQ(j.error().rfind("打开 PDF 失败: ", 0), 0u);
}

TEST_F(PdfView, ImageWidthsAreClamped) {
    struct Case { uint32_t asked, got; };
    for (auto c : {Case{0, 300}, Case{300, 300}, Case{1200, 1200}, Case{2400, 2400}, Case{5000, 2400}}) {
        auto r = pdf_view::render_page_jpeg(pdf_, 1, c.asked);
        ASSERT_TRUE(r.ok()) << r.error();
        auto [w, h] = jpeg_size(r.value());
        EXPECT_EQ(w, static_cast<int>(c.got)) << c.asked;
        EXPECT_NEAR(h, c.got * 841.89 / 595.28, 1.0);
    }
}

TEST_F(PdfView, ExtremePageShapeIsRefusedBeforeRendering) {
    std::vector<PdfPage> pages(1);
    pages[0].width = 1;
    pages[0].height = 14400;
    fs::path tall = home_ / "tall.pdf";
    write_file(tall, make_pdf(pages));
    auto r = pdf_view::render_page_jpeg(tall, 1, 2400);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "第 1 页尺寸过大，无法转成图片");
}

TEST_F(PdfView, RasterExportHasOnlyImages) {
    fs::path out = home_ / "raster.pdf";
    auto n = pdf_raster::rasterize_pdf(pdf_, out);
    ASSERT_TRUE(n.ok()) << n.error();
    EXPECT_EQ(n.value(), 2u);
    int st = 0;
    run_cmd("qpdf --check " + out.string() + " >/dev/null 2>&1", &st);
    EXPECT_EQ(st, 0);
    std::string text = run_cmd("pdftotext " + out.string() + " - 2>/dev/null", &st);
    EXPECT_EQ(st, 0);
    for (char c : text) EXPECT_TRUE(std::isspace(static_cast<unsigned char>(c)) || c == '\f') << text;
    std::string list = run_cmd("pdfimages -list " + out.string() + " 2>/dev/null", &st);
    EXPECT_EQ(st, 0);
    // Header (2 lines) + one image per page; A4 at 130 dpi is about 1075 x 1520.
    int rows = 0;
    size_t pos = 0;
    while ((pos = list.find("\n", pos)) != std::string::npos) { ++rows; ++pos; }
    EXPECT_EQ(rows, 4) << list;
    EXPECT_NE(list.find("1075  1520"), std::string::npos) << list;
    std::string raw = read_file(out);
    EXPECT_NE(raw.find("q 595.28 0 0 841.89 0 0 cm /Im0 Do Q"), std::string::npos);
    EXPECT_NE(raw.find("/MediaBox [0 0 595.28 841.89]"), std::string::npos);
    // No temporary file is left beside the target.
    size_t files = 0;
    for (auto& e : fs::directory_iterator(home_)) if (e.path().filename().string().rfind("raster.pdf", 0) == 0) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(PdfView, RasterExportRefusesHugePagesAndLeavesTargetAlone) {
    std::vector<PdfPage> pages(1);
    pages[0].width = 10000;
    pages[0].height = 10000;
    fs::path huge = home_ / "huge.pdf";
    write_file(huge, make_pdf(pages));
    fs::path out = home_ / "out.pdf";
    write_file(out, "old");
    auto r = pdf_raster::rasterize_pdf(huge, out);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "第 1 页尺寸过大，无法转成图片");
    EXPECT_EQ(read_file(out), "old");
    auto bad = pdf_raster::rasterize_pdf(home_ / "missing.pdf", out);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().rfind("打开 PDF 失败: ", 0), 0u);
}

TEST_F(PdfView, OfdViewFolderIsPrivate) {
    auto dir = pdf_view::view_dir();
    ASSERT_TRUE(dir.ok()) << dir.error();
    struct stat st {};
    ASSERT_EQ(::lstat(dir.value().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(pdf_view::view_pdf_path(home_ / "a.pdf", "abc").value(), home_ / "a.pdf");
    EXPECT_EQ(pdf_view::view_pdf_path(home_ / "a.ofd.pdf", "abc").value(), home_ / "a.ofd.pdf");
    EXPECT_FALSE(pdf_view::view_pdf_path(home_ / "a.OFD", "../../etc").ok());
}
