#include <gtest/gtest.h>

#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdf_thumb.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

class PdfThumb : public ::testing::Test {
protected:
    void SetUp() override {
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
        dir_ = th_.root();
    }
    // An image made by ImageMagick, wrapped as one PDF page per copy by img2pdf.
    fs::path scan_pdf(const std::string& name, const std::string& convert_args, int copies = 1) {
        fs::path img = dir_ / name;
        int st = 0;
        run_cmd("convert " + convert_args + " " + img.string(), &st);
        EXPECT_EQ(st, 0) << "convert " << convert_args;
        std::string list;
        for (int i = 0; i < copies; ++i) list += img.string() + " ";
        fs::path pdf = dir_ / (name + ".pdf");
        run_cmd("img2pdf " + list + "-o " + pdf.string(), &st);
        EXPECT_EQ(st, 0);
        return pdf;
    }
    static ofd::render::DecodedImage decoded(const std::vector<uint8_t>& jpeg) {
        auto d = ofd::render::decode_image(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()),
                                           100000000);
        EXPECT_TRUE(d.ok()) << d.error();
        return d.ok() ? d.value() : ofd::render::DecodedImage{};
    }
    TempHome th_;
    fs::path dir_;
};

}  // namespace

TEST_F(PdfThumb, ScannedPagesComeStraightFromTheirJpeg) {
    struct Case {
        const char* name;
        const char* args;
        uint32_t want_w, want_h;  // for a 220 wide thumbnail
    };
    const Case cases[] = {
        {"rgb.jpg", "-size 1240x1754 xc:red -quality 90", 220, 311},
        {"grey.jpg", "-size 1240x1754 xc:gray50 -colorspace Gray -quality 90", 220, 311},
        {"wide.jpg", "-size 1754x1240 xc:blue -quality 90", 220, 156},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path pdf = scan_pdf(c.name, c.args, 3);
        auto raw = pdf_thumb::full_page_jpeg(pdf, 2);
        ASSERT_TRUE(raw.has_value());
        // img2pdf stores the JPEG as it is.
        EXPECT_EQ(raw->jpeg, read_file(dir_ / c.name));
        auto thumb = pdf_thumb::page_thumbnail_jpeg(pdf, 3, 220);
        ASSERT_TRUE(thumb.ok()) << thumb.error();
        auto img = decoded(thumb.value());
        EXPECT_EQ(img.width, c.want_w);
        EXPECT_EQ(img.height, c.want_h);
    }
    // The colours survive the shrinking.
    auto red = decoded(pdf_thumb::page_thumbnail_jpeg(dir_ / "rgb.jpg.pdf", 1, 220).value());
    ASSERT_FALSE(red.rgba.empty());
    size_t mid = (static_cast<size_t>(red.height / 2) * red.width + red.width / 2) * 4;
    EXPECT_GT(red.rgba[mid], 230);
    EXPECT_LT(red.rgba[mid + 1], 25);
    EXPECT_LT(red.rgba[mid + 2], 25);
}

TEST_F(PdfThumb, OtherPagesAreDrawnByTheEngine) {
    std::vector<PdfPage> pages(1);
    pages[0].texts.push_back({72, 700, 12, "Hello PDF", false});
    fs::path text_pdf = dir_ / "text.pdf";
    write_file(text_pdf, make_pdf(pages));
    fs::path png_pdf = scan_pdf("flat.png", "-size 400x600 xc:green");
    for (const auto& pdf : {text_pdf, png_pdf}) {
        SCOPED_TRACE(pdf.filename().string());
        EXPECT_FALSE(pdf_thumb::full_page_jpeg(pdf, 1).has_value());
        auto thumb = pdf_thumb::page_thumbnail_jpeg(pdf, 1, 220);
        ASSERT_TRUE(thumb.ok()) << thumb.error();
        EXPECT_EQ(decoded(thumb.value()).width, 220u);
    }
}

TEST_F(PdfThumb, WidthsAreBoundedAndMissingPagesRefused) {
    fs::path pdf = scan_pdf("page.jpg", "-size 1240x1754 xc:white -quality 80", 2);
    const std::pair<uint32_t, uint32_t> widths[] = {{1, pdf_thumb::kMinThumbWidth},
                                                    {220, 220},
                                                    {5000, pdf_thumb::kMaxThumbWidth}};
    for (auto [asked, got] : widths) {
        auto thumb = pdf_thumb::page_thumbnail_jpeg(pdf, 1, asked);
        ASSERT_TRUE(thumb.ok()) << thumb.error();
        EXPECT_EQ(decoded(thumb.value()).width, got) << asked;
    }
    for (uint32_t n : {0u, 3u}) {
        EXPECT_FALSE(pdf_thumb::full_page_jpeg(pdf, n).has_value()) << n;
        EXPECT_FALSE(pdf_thumb::page_thumbnail_jpeg(pdf, n, 220).ok()) << n;
    }
    EXPECT_FALSE(pdf_thumb::page_thumbnail_jpeg(dir_ / "missing.pdf", 1, 220).ok());
}

TEST(PdfThumbShrink, AveragesTheCoveredPixels) {
    // 4 × 2 grey pixels: the left half black but one at 100, the right half white.
    const uint8_t grey[8] = {0, 0, 255, 255, 0, 100, 255, 255};
    std::vector<uint8_t> src;
    for (uint8_t g : grey) src.insert(src.end(), {g, g, g, 255});
    auto half = pdf_thumb::shrink_rgba(src, 4, 2, 2, 1);
    ASSERT_EQ(half.size(), 8u);
    EXPECT_EQ(half[0], 25);   // (0 + 0 + 100 + 0) / 4, rounded
    EXPECT_EQ(half[4], 255);  // all white
    EXPECT_EQ(half[3], 255);
    auto same = pdf_thumb::shrink_rgba(src, 4, 2, 4, 2);
    EXPECT_EQ(same, src);
    // A target larger than the source, or a short buffer, gives blank pixels rather than reading past the end.
    EXPECT_EQ(pdf_thumb::shrink_rgba(src, 4, 2, 8, 4), std::vector<uint8_t>(8 * 4 * 4, 0));
    EXPECT_EQ(pdf_thumb::shrink_rgba({1, 2, 3}, 4, 2, 2, 1), std::vector<uint8_t>(2 * 1 * 4, 0));
}
