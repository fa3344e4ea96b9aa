// The glyph-metrics cache in front of PDFium's FreeType calls: the same text with
// and without it, most glyph loads answered by it on a CID TrueType tender, and
// nobody else's FreeType calls touched.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

#include "store/reading/extract.hpp"
#include "store/reading/layout.hpp"
#include "store/reading/page_workers.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/pdfium_glyphs.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;
namespace glyphs = telka_desktop_lib::store::pdfium::glyphs;

namespace glyph_cache_test {

constexpr const char* kFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

// A tender set in an embedded TrueType subset as a CID font (as Word writes CJK text).
bool make_cid_tender(const fs::path& out, int pages) {
    int st = 0;
    run_cmd("python3 " + std::string(VORLA_SOURCE_DIR) + "/bench/cid_pdf_maker.py '" + out.string() + "' " +
                std::to_string(pages) + " 2>&1",
            &st);
    return st == 0 && fs::exists(out);
}

struct EnvGuard {
    ~EnvGuard() {
        ::unsetenv("VORLA_PDF_WORKERS");
        ::unsetenv("VORLA_PDF_LAYOUT");
        glyphs::set_enabled(true);
    }
};

// Every page of `pdf` read in this process, where the counters are (the
// extraction reads PDFium's pages in worker processes): the pages in their wire
// form, and how many characters they hold.
struct Reading {
    bool ok = false;
    std::string pages;
    uint64_t chars = 0;
};
Reading read_here(const fs::path& pdf) {
    Reading out;
    auto doc = pdfium::engine().open(pdf);
    if (!doc.ok()) return out;
    const auto sw = layout::options_from_env();
    for (uint32_t i = 0; i < doc.value()->page_count(); ++i) {
        auto page = doc.value()->page(i);
        if (!page.ok()) return out;
        auto po = extract::read_page_content(*page.value(), i + 1, sw);
        extract::encode_page(po, out.pages);
        out.chars += extract::page_char_count(po.raw.text);
        if (po.layout) {
            for (const auto& block : po.layout->blocks)
                for (const auto& line : block)
                    for (const auto& seg : line.segments) out.chars += extract::page_char_count(seg.text);
        }
    }
    out.ok = true;
    return out;
}

}  // namespace glyph_cache_test

TEST(PdfGlyphCache, SameTextWithAndWithoutTheCache) {
    if (!fs::exists(glyph_cache_test::kFont)) GTEST_SKIP() << "fonts-wqy-zenhei is not installed";
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    TempHome th;
    fs::path pdf = th.root() / "cid.pdf";
    ASSERT_TRUE(glyph_cache_test::make_cid_tender(pdf, 12));
    glyph_cache_test::EnvGuard guard;
    for (const char* layout_mode : {"", "off"}) {
        SCOPED_TRACE(layout_mode);
        if (*layout_mode) ::setenv("VORLA_PDF_LAYOUT", layout_mode, 1);
        glyphs::set_enabled(false);
        auto before_off = glyphs::stats();
        auto off = glyph_cache_test::read_here(pdf);
        auto after_off = glyphs::stats();
        glyphs::set_enabled(true);
        auto on = glyph_cache_test::read_here(pdf);
        auto after_on = glyphs::stats();
        ASSERT_TRUE(off.ok && on.ok);
        EXPECT_EQ(after_off.hits, before_off.hits);  // off means untouched
        EXPECT_EQ(off.pages, on.pages);
        EXPECT_GT(on.chars, 5000u);
        // Each distinct glyph is loaded once; every further character is answered.
        uint64_t hits = after_on.hits - after_off.hits, misses = after_on.misses - after_off.misses;
        EXPECT_GT(hits, 10000u);
        EXPECT_GT(hits, 20 * misses);
        EXPECT_LE(after_on.entries, 65536u);
    }
}

// A load made by this program's own code (not PDFium's) goes to FreeType as it is,
// however it is asked.
TEST(PdfGlyphCache, OtherCallersGoStraightToFreeType) {
    if (!fs::exists(glyph_cache_test::kFont)) GTEST_SKIP() << "fonts-wqy-zenhei is not installed";
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, glyph_cache_test::kFont, 0, &face), 0);
    FT_UInt g = FT_Get_Char_Index(face, 0x6807);  // 标
    ASSERT_NE(g, 0u);
    auto before = glyphs::stats();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE), 0);
        EXPECT_GT(face->glyph->metrics.horiAdvance, 0);
        EXPECT_EQ(face->glyph->format, FT_GLYPH_FORMAT_OUTLINE);
        EXPECT_GT(face->glyph->outline.n_points, 0);  // a real load, outline and all
    }
    auto after = glyphs::stats();
    EXPECT_EQ(after.hits, before.hits);
    EXPECT_EQ(after.misses, before.misses);
    EXPECT_EQ(FT_Done_Face(face), 0);
    EXPECT_EQ(FT_Done_FreeType(lib), 0);
}

// The table behind the cache: every key found again after the table has grown,
// a second insert refused, absent keys not found.
TEST(PdfGlyphCache, GlyphTableKeepsEveryKeyThroughGrowth) {
    glyphs::GlyphTable<uint64_t> t;
    EXPECT_EQ(t.find(7), nullptr);
    const uint32_t n = 20000;
    for (uint32_t g = 0; g < n; ++g) {
        const uint32_t key = g * 2 + (g % 3 == 0);  // glyph index and flag variant, as the cache forms them
        ASSERT_TRUE(t.insert(key, uint64_t{key} * 10)) << key;
    }
    EXPECT_EQ(t.size(), n);
    for (uint32_t g = 0; g < n; ++g) {
        const uint32_t key = g * 2 + (g % 3 == 0);
        const uint64_t* v = t.find(key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(*v, uint64_t{key} * 10);
        EXPECT_FALSE(t.insert(key, 1)) << key;
        EXPECT_EQ(t.find(key ^ 1u), nullptr) << key;  // the other variant was never kept
    }
    EXPECT_EQ(t.size(), n);
    EXPECT_EQ(t.find(0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(t.insert(0xFFFFFFFFu, 1));
}
