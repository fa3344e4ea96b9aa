// Both reading engines through the one interface, on the same small files.
#include <gtest/gtest.h>

#include "store/reading/engine.hpp"
#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace engine_test {

// What one engine reports of one page: the size and the characters that are
// not white space, with their count.
struct PageView {
    reading::PageSize size;
    std::string ink;
    size_t chars = 0;
    bool boxes_inside = true;
};

std::vector<PageView> read_all(reading::Document& doc) {
    std::vector<PageView> out;
    for (uint32_t i = 0; i < doc.page_count(); ++i) {
        auto page = doc.page(i);
        EXPECT_TRUE(page.ok()) << page.error();
        if (!page.ok()) break;
        PageView v;
        v.size = page.value()->size();
        page.value()->each_char(reading::kCharBox, [&](const reading::PageChar& c) {
            if (!reading::is_scalar_value(c.cp) || !c.has_box ||
                telka_desktop_lib::util::is_white_space(c.cp))
                return true;
            telka_desktop_lib::util::utf8_append(v.ink, c.cp);
            ++v.chars;
            const auto& b = c.box;
            if (b.left < -1 || b.right > v.size.width + 1 || b.bottom < -1 || b.top > v.size.height + 1 ||
                b.left > b.right || b.bottom > b.top)
                v.boxes_inside = false;
            return true;
        });
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<PdfPage> two_pages() {
    std::vector<PdfPage> pages(2);
    pages[0].texts.push_back({72, 700, 12, "Hello PDF", false});
    pages[0].texts.push_back({72, 650, 12, "投标人须知", true});
    pages[1].width = 300;
    pages[1].height = 500;
    pages[1].texts.push_back({40, 400, 10, "Page 2 (a) & b", false});
    pages[1].texts.push_back({40, 380, 10, "第二页正文", true});
    return pages;
}

class ReadingEngines : public ::testing::Test {
protected:
    void SetUp() override {
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    }
    TempHome th_;
};

}  // namespace engine_test

using engine_test::ReadingEngines;

TEST_F(ReadingEngines, SameFileSameAnswers) {
    std::string bytes = make_pdf(engine_test::two_pages());
    fs::path path = th_.root() / "two.pdf";
    write_file(path, bytes);
    std::vector<std::vector<engine_test::PageView>> seen;
    for (const reading::Engine* e : {&pdfium::engine(), &pdf_fallback::engine()}) {
        auto from_file = e->open(path);
        ASSERT_TRUE(from_file.ok()) << e->name() << ": " << from_file.error();
        EXPECT_EQ(from_file.value()->page_count(), 2u) << e->name();
        auto file_view = engine_test::read_all(*from_file.value());
        from_file.value().reset();  // one open document at a time
        auto from_bytes = e->open_bytes(bytes, "two.pdf");
        ASSERT_TRUE(from_bytes.ok()) << e->name() << ": " << from_bytes.error();
        auto view = engine_test::read_all(*from_bytes.value());
        ASSERT_EQ(view.size(), 2u) << e->name();
        for (size_t i = 0; i < view.size(); ++i) {
            EXPECT_EQ(view[i].ink, file_view[i].ink) << e->name();
            EXPECT_TRUE(view[i].boxes_inside) << e->name() << " page " << i + 1;
        }
        seen.push_back(std::move(view));
    }
    const auto& pdfium_pages = seen[0];
    const auto& fallback_pages = seen[1];
    EXPECT_EQ(pdfium_pages[0].ink, "HelloPDF投标人须知");
    EXPECT_EQ(pdfium_pages[1].ink, "Page2(a)&b第二页正文");
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(pdfium_pages[i].size.width, fallback_pages[i].size.width, 0.01) << i;
        EXPECT_NEAR(pdfium_pages[i].size.height, fallback_pages[i].size.height, 0.01) << i;
        EXPECT_EQ(pdfium_pages[i].size.rotation, 0);
        EXPECT_EQ(fallback_pages[i].size.rotation, 0);
        EXPECT_EQ(pdfium_pages[i].chars, fallback_pages[i].chars) << i;
        EXPECT_EQ(pdfium_pages[i].ink, fallback_pages[i].ink) << i;
    }
    EXPECT_NEAR(pdfium_pages[1].size.width, 300, 0.01);
    EXPECT_NEAR(pdfium_pages[1].size.height, 500, 0.01);
}

TEST_F(ReadingEngines, RotatedAndCroppedPagesAgree) {
    // Page 1 turned a quarter (sides swap), page 2 cropped inside its media box.
    std::string pdf =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate 90 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >> endobj\n"
        "4 0 obj << /Type /Page /Parent 2 0 R /Rotate 0 /MediaBox [0 0 400 500] /CropBox [50 50 350 450] >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF\n";
    struct Want { float w, h; int rot; };
    const Want want[] = {{300, 200, 1}, {300, 400, 0}};
    for (const reading::Engine* e : {&pdfium::engine(), &pdf_fallback::engine()}) {
        auto doc = e->open_bytes(pdf, "rot.pdf");
        ASSERT_TRUE(doc.ok()) << e->name() << ": " << doc.error();
        ASSERT_EQ(doc.value()->page_count(), 2u) << e->name();
        for (uint32_t i = 0; i < 2; ++i) {
            auto page = doc.value()->page(i);
            ASSERT_TRUE(page.ok()) << page.error();
            auto s = page.value()->size();
            EXPECT_NEAR(s.width, want[i].w, 0.01) << e->name() << " page " << i + 1;
            EXPECT_NEAR(s.height, want[i].h, 0.01) << e->name() << " page " << i + 1;
            EXPECT_EQ(s.rotation, want[i].rot) << e->name() << " page " << i + 1;
        }
    }
}

TEST_F(ReadingEngines, MissingPagesRenderingAndBadInput) {
    std::string bytes = make_pdf(engine_test::two_pages());
    for (const reading::Engine* e : {&pdfium::engine(), &pdf_fallback::engine()}) {
        auto doc = e->open_bytes(bytes, "two.pdf");
        ASSERT_TRUE(doc.ok()) << doc.error();
        auto none = doc.value()->page(2);
        ASSERT_FALSE(none.ok());
        EXPECT_EQ(none.error(), "第 3 页不存在");
        auto page = doc.value()->page(1);
        ASSERT_TRUE(page.ok());
        auto img = page.value()->render(2.0, 10000000);
        if (e->can_render()) {
            ASSERT_TRUE(img.ok()) << img.error();
            EXPECT_EQ(img.value().width, 600u);
            EXPECT_EQ(img.value().height, 1000u);
            EXPECT_EQ(img.value().pixels.size(), 600u * 1000u * 4u);
            auto small = page.value()->render(2.0, 1000);
            ASSERT_FALSE(small.ok());
            EXPECT_EQ(small.error(), "第 2 页尺寸过大，无法转成图片");
        } else {
            EXPECT_FALSE(img.ok());
        }
        page.value().reset();
        doc.value().reset();
        auto junk = e->open_bytes("not a pdf", "junk.pdf");
        EXPECT_FALSE(junk.ok()) << e->name();
        if (!junk.ok()) {
            EXPECT_FALSE(junk.error().empty());
        }
    }
    EXPECT_TRUE(pdfium::engine().can_render());
    EXPECT_FALSE(pdf_fallback::engine().can_render());
}

TEST_F(ReadingEngines, FactoryPicksPdfiumWhenItBinds) {
    EXPECT_EQ(&reading::pdf_engine(), &pdfium::engine());
    EXPECT_STREQ(reading::pdf_engine().name(), "pdfium");
}
