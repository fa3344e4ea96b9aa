#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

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
        // Made in the bounded copy, it is the one this process would make.
        EXPECT_EQ(thumb.value(), pdf_thumb::page_thumbnail_jpeg_here(pdf, 3, 220).value());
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
        EXPECT_EQ(thumb.value(), pdf_thumb::page_thumbnail_jpeg_here(pdf, 1, 220).value());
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

TEST_F(PdfThumb, ReadAheadGivesTheSameThumbnailsInAnyOrder) {
    fs::path pdf = scan_pdf("ahead.jpg", "-size 620x877 plasma:red-blue -quality 85", 40);
    // Three loaders taking the pages in order, as the picker does, then a second pass over a few.
    std::vector<std::vector<uint8_t>> got(41);
    std::atomic<uint32_t> next{1};
    std::vector<std::string> errors;
    std::mutex mu;
    std::vector<std::thread> loaders;
    for (int w = 0; w < 3; ++w) {
        loaders.emplace_back([&] {
            for (uint32_t p = next++; p <= 40; p = next++) {
                auto r = pdf_thumb::thumbnail_read_ahead(pdf, p, 220);
                std::lock_guard<std::mutex> lk(mu);
                if (r.ok()) got[p] = r.value();
                else errors.push_back(std::to_string(p) + ": " + r.error());
            }
        });
    }
    for (auto& t : loaders) t.join();
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (uint32_t p : {1u, 2u, 17u, 40u}) {
        auto direct = pdf_thumb::page_thumbnail_jpeg(pdf, p, 220);
        ASSERT_TRUE(direct.ok()) << direct.error();
        EXPECT_EQ(got[p], direct.value()) << p;
        auto again = pdf_thumb::thumbnail_read_ahead(pdf, p, 220);
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(again.value(), direct.value()) << p;
    }
    // Pages past the end and page 0 are refused as without read-ahead.
    for (uint32_t n : {0u, 41u}) {
        auto r = pdf_thumb::thumbnail_read_ahead(pdf, n, 220);
        ASSERT_FALSE(r.ok()) << n;
        EXPECT_EQ(r.error(), pdf_thumb::page_thumbnail_jpeg(pdf, n, 220).error()) << n;
    }
    EXPECT_FALSE(pdf_thumb::thumbnail_read_ahead(dir_ / "missing.pdf", 1, 220).ok());
}

TEST_F(PdfThumb, ReadAheadStopsItsDistancePastTheFurthestPageAsked) {
    fs::path pdf = scan_pdf("far.jpg", "-size 310x438 xc:white -quality 80", 60);
    auto before = pdf_thumb::ahead_counts();
    ASSERT_TRUE(pdf_thumb::thumbnail_read_ahead(pdf, 1, 220).ok());
    // Pages 2 … 1 + kAheadPages are made, and no more.
    const uint64_t ahead = pdf_thumb::kAheadPages;
    for (int i = 0; i < 500 && pdf_thumb::ahead_counts().made - before.made < ahead; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(pdf_thumb::ahead_counts().made - before.made, ahead);
    // Those pages are found made; asking further on moves the window.
    for (uint32_t p = 2; p <= 5; ++p) ASSERT_TRUE(pdf_thumb::thumbnail_read_ahead(pdf, p, 220).ok());
    EXPECT_EQ(pdf_thumb::ahead_counts().found - before.found, 4u);
    for (int i = 0; i < 500 && pdf_thumb::ahead_counts().made - before.made < ahead + 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(pdf_thumb::ahead_counts().made - before.made, ahead + 4);
}

TEST_F(PdfThumb, ReadAheadReadsAFileWrittenAgainAfresh) {
    // Red pages under a name, then blue pages written over them: the blue thumbnails are shown.
    fs::path red = scan_pdf("red.jpg", "-size 310x438 xc:red -quality 90", 8);
    fs::path blue = scan_pdf("blue.jpg", "-size 310x438 xc:blue -quality 90", 8);
    fs::path shown = dir_ / "shown.pdf";
    auto centre = [](const std::vector<uint8_t>& jpeg) {
        auto img = decoded(jpeg);
        size_t mid = (static_cast<size_t>(img.height / 2) * img.width + img.width / 2) * 4;
        return img.rgba.size() > mid + 2 ? std::array<int, 3>{img.rgba[mid], img.rgba[mid + 1], img.rgba[mid + 2]}
                                         : std::array<int, 3>{-1, -1, -1};
    };
    fs::copy_file(red, shown);
    for (uint32_t p = 1; p <= 2; ++p) {
        auto r = pdf_thumb::thumbnail_read_ahead(shown, p, 220);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_GT(centre(r.value())[0], 200) << p;
    }
    // Let the helpers make pages 3 … 8 of the red file first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write_file(shown, read_file(blue));
    for (uint32_t p = 3; p <= 8; ++p) {
        auto r = pdf_thumb::thumbnail_read_ahead(shown, p, 220);
        ASSERT_TRUE(r.ok()) << r.error();
        auto c = centre(r.value());
        EXPECT_LT(c[0], 60) << p;
        EXPECT_GT(c[2], 200) << p;
    }
}

TEST_F(PdfThumb, ReadAheadFromTheStartMakesTheFirstPagesBeforeTheyAreAsked) {
    fs::path pdf = scan_pdf("start.jpg", "-size 310x438 plasma:green-white -quality 85", 10);
    auto before = pdf_thumb::ahead_counts();
    pdf_thumb::read_ahead_from_start(pdf, pdf_thumb::kPickerWidth, 10);
    for (int i = 0; i < 500 && pdf_thumb::ahead_counts().made - before.made < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pdf_thumb::ahead_counts().made - before.made, 10u);
    for (uint32_t p = 1; p <= 10; ++p) {
        auto r = pdf_thumb::thumbnail_read_ahead(pdf, p, pdf_thumb::kPickerWidth);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value(), pdf_thumb::page_thumbnail_jpeg(pdf, p, pdf_thumb::kPickerWidth).value()) << p;
    }
    EXPECT_EQ(pdf_thumb::ahead_counts().found - before.found, 10u);
    EXPECT_EQ(pdf_thumb::ahead_counts().made - before.made, 10u);
    // The picker opened again: the pages, handed out once, are made again for it.
    pdf_thumb::read_ahead_from_start(pdf, pdf_thumb::kPickerWidth, 10);
    for (int i = 0; i < 500 && pdf_thumb::ahead_counts().made - before.made < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(pdf_thumb::ahead_counts().made - before.made, 20u);
    auto again = pdf_thumb::thumbnail_read_ahead(pdf, 1, pdf_thumb::kPickerWidth);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(pdf_thumb::ahead_counts().found - before.found, 11u);
}
