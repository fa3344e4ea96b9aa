// PDF files made here, converted to OFD through the PDF engine and read back:
// drawing order, text, clips, opacity, images, links, bookmarks and notes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "store/ofd/from_pdf.hpp"
#include "store/reading/ofd_reader.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/pdfium.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"
#include "support/scoped_env.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

namespace fp = telka_desktop_lib::store::ofd::from_pdf;
namespace pdfium = telka_desktop_lib::store::pdfium;
namespace ofd = telka_desktop_lib::store::ofd;
namespace fs = std::filesystem;

// PDF objects numbered from 1, written out with a cross-reference table.
struct PdfObjects {
    // The body of object n is at index n - 1. Bodies are never removed, so an id stays valid once
    // add has returned it.
    std::vector<std::string> objs;
    // The size after the push is the new object's number, so the first call returns 1. An empty
    // body can be added to reserve a number and filled in later with set.
    size_t add(std::string s) {
        objs.push_back(std::move(s));
        return objs.size();
    }
    // The id must come from add. Filling in bodies late is what lets objects refer to each other
    // in both directions, such as a page and its parent.
    void set(size_t id, std::string s) { objs[id - 1] = std::move(s); }
    // /Length counts the data bytes alone; the newline written before endstream is not part of it.
    static std::string stream(const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }
    static std::string ref(size_t id) { return std::to_string(id) + " 0 R"; }
    // Notes the byte offset of each object just before appending it, then writes those offsets as
    // the cross-reference table. The header takes 9 + 6 = 15 bytes, so object 1 starts at offset
    // 15. The bytes above 0x7F in the second line mark the file as binary.
    std::string build(size_t root) const {
        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<size_t> offs;
        for (size_t i = 0; i < objs.size(); ++i) {
            offs.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
        }
        size_t xref = out.size();
        // The table has one entry more than there are objects, because entry 0 is the head of the
        // free list.
        out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
        for (size_t o : offs) {
            // A table entry must be exactly 20 bytes: ten digits, a space, five digits, a space,
            // the letter, a space and a newline. Readers may seek by that size, so the trailing
            // space matters.
            char b[32];
            std::snprintf(b, sizeof b, "%010zu 00000 n \n", o);
            out += b;
        }
        out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root " + ref(root) + " >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
        return out;
    }
};

// A document of pages (content, extra page keys) sharing one resource dictionary.
struct PdfPlan {
    // Has to be declared before pages_id and font_id, whose initialisers call it. Members are
    // initialised in declaration order, which makes the page tree object 1 and the font object 2.
    PdfObjects o;
    // Reserved empty so that pages can name their parent; build fills it in once the list of pages
    // is known.
    size_t pages_id = o.add("");
    size_t font_id = o.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // Copied into a page's dictionary when page is called, so it must be set before the pages that
    // need it are added. catalog_extra is read in build and can be set later.
    std::string resources_extra;
    std::vector<size_t> kids;
    std::string catalog_extra;
    // Applies to pages added after it is changed; earlier pages keep their height. It is cut to
    // whole points when written.
    double height = 842;

    // Adds the content stream, then the page that refers to it, and returns the page's object
    // number, not its position in the document. The body always ends in ">>", and tests rely on
    // this to insert /Annots two characters before the end.
    size_t page(const std::string& content, const std::string& extra = "") {
        size_t c = o.add(PdfObjects::stream("", content));
        size_t id = o.add("");
        o.set(id, "<< /Type /Page /Parent " + PdfObjects::ref(pages_id) + " /MediaBox [0 0 595 " +
                      std::to_string(static_cast<int>(height)) + "] /Contents " + PdfObjects::ref(c) +
                      " /Resources << /Font << /F1 " + PdfObjects::ref(font_id) + " >> " + resources_extra + " >> " +
                      extra + " >>");
        kids.push_back(id);
        return id;
    }
    // Writes the page tree and the catalog, then the file. A non-empty kids_override replaces the
    // list of pages, and a count_override of 0 or more replaces the number of them, so a test can
    // describe a tree with a kid that is not a page. Every call adds another catalog object, so
    // one call per plan is intended.
    std::string build(const std::string& kids_override = "", int count_override = -1) {
        std::string k;
        for (size_t id : kids) k += PdfObjects::ref(id) + " ";
        if (!kids_override.empty()) k = kids_override;
        int count = count_override >= 0 ? count_override : static_cast<int>(kids.size());
        o.set(pages_id, "<< /Type /Pages /Kids [" + k + "] /Count " + std::to_string(count) + " >>");
        size_t cat = o.add("<< /Type /Catalog /Pages " + PdfObjects::ref(pages_id) + " " + catalog_extra + " >>");
        return o.build(cat);
    }
};

// Error output is dropped, so an entry that does not exist gives an empty string instead of a
// message. The path and the name are put in single quotes and must not contain one themselves.
std::string zip_entry(const fs::path& zip, const std::string& name) {
    return vorla_test::run_cmd("unzip -p '" + zip.string() + "' '" + name + "' 2>/dev/null");
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The needle must not be empty,
// because the search position would then never advance.
size_t count_of(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + needle.size())) ++n;
    return n;
}

// Fills the picture with a fixed repeating pattern, so the same size gives the same bytes in each
// call and tests can compare what was stored with what went in.
std::string jpeg_bytes(int w, int h) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>((i * 7) % 251);
    std::string out;
    // The encoder delivers its output in several pieces, so the callback appends. It captures
    // nothing, as it has to convert to a plain function pointer, and gets the string through the
    // context argument.
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int n) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), n); },
        &out, w, h, 3, px.data(), 90);
    return out;
}

// `jpg` (a 32 x 24 RGB JPEG) as an image object passed through as it is.
size_t add_jpeg_image(PdfPlan& plan, const std::string& jpg) {
    // With /DCTDecode the stream is the JPEG file itself. The width and height are fixed in the
    // dictionary, so the caller must pass a picture of that size.
    return plan.o.add(PdfObjects::stream("/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace "
                                         "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                         jpg));
}

// An 8 x 4 grey ramp as an image object (written out as PNG).
size_t add_grey_ramp(PdfPlan& plan) {
    // 32 samples with the values 0, 8, 16 up to 248. At 8 bits a sample and 8 samples a row, the
    // rows need no padding and the string can serve as the stream without a filter.
    std::string grey(8 * 4, '\0');
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<char>(i * 8);
    return plan.o.add(PdfObjects::stream(
        "/Type /XObject /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8", grey));
}

// Gives each test a folder of its own. A test writes a PDF there, convert turns it into out.ofd in
// the same folder, and the other helpers read that file back, either as raw XML through unzip or
// as text through the OFD reader.
class PdfToOfd : public ::testing::Test {
protected:
    void SetUp() override {
        pdfium::set_resource_dir(vorla_test::build_resources_dir());
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the PDF engine.
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
        // The process id and the test's name keep test processes running side by side apart.
        // Whatever an earlier run with the same id left behind is removed before the folder is
        // created.
        dir_ = fs::temp_directory_path() / ("ofd-from-pdf-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code a failed removal is ignored instead of throwing after the test has
        // finished.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path write_pdf(const std::string& bytes, const std::string& name = "in.pdf") {
        fs::path p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Passes the empty font index, so results do not depend on the fonts installed on the machine.
    // Each call uses the same target, so a test that converts twice has to read the first result
    // before the second call.
    telka_desktop_lib::Result<fp::PdfToOfdReport> convert(const fs::path& pdf) {
        return fp::pdf_to_ofd(pdf, dir_ / "out.ofd", &no_fonts_);
    }
    // The name of the output's first picture entry, empty when it has none.
    std::string first_image_entry() {
        std::string list = vorla_test::run_cmd("unzip -Z1 '" + (dir_ / "out.ofd").string() + "'");
        size_t at = list.find("Doc_0/Res/image_");
        if (at == std::string::npos) return {};
        // The listing has one name per line, so the name runs up to the next newline.
        return list.substr(at, list.find('\n', at) - at);
    }
    // Counts pages from 0, as the entry names in the package do.
    std::string page_xml(size_t i) { return zip_entry(dir_ / "out.ofd", "Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml"); }
    // An error is returned as text instead of ending the test, so it shows up in the message of
    // the comparison that then fails.
    std::string page_text(size_t i) {
        auto doc = ofd::engine().open(dir_ / "out.ofd");
        if (!doc.ok()) return "open failed: " + doc.error();
        auto page = (*doc)->page(static_cast<uint32_t>(i));
        if (!page.ok()) return "page failed: " + page.error();
        return (*page)->text();
    }
    fs::path dir_;
    // Left as constructed, with no fonts in it. It is a member so that the pointer passed to the
    // converter stays valid during the call.
    ofd::fontembed::SystemFontIndex no_fonts_;
};

// The rectangle is drawn between two texts. A converter that gathered all texts first and paths
// afterwards would get the counts right but fail the comparisons of positions.
TEST_F(PdfToOfd, TextAndPathsKeepTheirDrawingOrder) {
    PdfPlan plan;
    plan.page("BT /F1 12 Tf 72 700 Td (Hello) Tj ET\n"
              "0.2 0.4 0.6 rg 72 650 200 20 re f\n"
              "BT /F1 24 Tf 72 600 Td (World) Tj ET\n");
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->page_count, 1u);
    EXPECT_EQ(r->path_count, 1u);
    EXPECT_EQ(r->text_run_count, 2u);
    // "Hello" and "World" have five characters each.
    EXPECT_EQ(r->text_char_count, 10u);
    std::string xml = page_xml(0);
    // The second search starts one character after the first hit, as it would otherwise find the
    // same text object again.
    size_t t1 = xml.find("<ofd:TextObject"), p = xml.find("<ofd:PathObject"),
           t2 = xml.find("<ofd:TextObject", t1 + 1);
    ASSERT_NE(t1, std::string::npos) << xml;
    ASSERT_NE(p, std::string::npos);
    ASSERT_NE(t2, std::string::npos);
    EXPECT_LT(t1, p);
    EXPECT_LT(p, t2);
    EXPECT_NE(xml.find(">Hello<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Font=\""), std::string::npos);
    std::string text = page_text(0);
    EXPECT_NE(text.find("Hello"), std::string::npos) << text;
    // White space is removed because the two words lie on different lines, and the separator
    // between them is not what is tested.
    EXPECT_NE(vorla_test::no_ws(text).find("HelloWorld"), std::string::npos) << text;
    // The page is 595 × 842 points.
    std::string doc = zip_entry(dir_ / "out.ofd", "Doc_0/Document.xml");
    // The page box in millimetres: 595 * 25.4 / 72 = 209.9028 and 842 * 25.4 / 72 = 297.0389.
    EXPECT_NE(doc.find("0 0 209.9028 297.0389"), std::string::npos) << doc;
    // No font could be embedded from an empty index: the writer's notes say so.
    EXPECT_FALSE(r->notes.empty());
}

TEST_F(PdfToOfd, ChineseTextReadsBack) {
    vorla_test::PdfPage page;
    page.texts.push_back({72, 700, 14, "投标文件正文", true});
    page.texts.push_back({72, 650, 12, "Bid 2026", false});
    auto r = convert(write_pdf(vorla_test::make_pdf({page})));
    ASSERT_TRUE(r.ok()) << r.error();
    std::string text = page_text(0);
    EXPECT_NE(text.find("投标文件正文"), std::string::npos) << text;
    EXPECT_NE(text.find("Bid 2026"), std::string::npos) << text;
    // Six Chinese characters, and seven for "Bid 2026", whose space is not counted.
    EXPECT_EQ(r->text_char_count, 6u + 7u);
    EXPECT_EQ(r->font_outcomes.size(), 2u);  // 华文宋体 (from STSong-Light) and Helvetica
    std::string res = zip_entry(dir_ / "out.ofd", "Doc_0/PublicRes.xml");
    EXPECT_NE(res.find("华文宋体"), std::string::npos) << res;
}

TEST_F(PdfToOfd, ShadingsCurvedClipsAndHugeImagesGiveNotes) {
    PdfPlan plan;
    size_t fn = plan.o.add("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>");
    size_t sh = plan.o.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function " +
                           PdfObjects::ref(fn) + " >>");
    // 8000 * 6000 is 48 million pixels, over the limit of 40 million that the note names. The
    // stream holds just 16 bytes, so the picture has to be recognised by its declared size.
    size_t huge = plan.o.add(PdfObjects::stream(
        "/Type /XObject /Subtype /Image /Width 8000 /Height 6000 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(16, '\x80')));
    plan.resources_extra = "/Shading << /Sh1 " + PdfObjects::ref(sh) + " >> /XObject << /Big " +
                           PdfObjects::ref(huge) + " >>";
    // Five drawings, in order: a shading inside a rectangle, a shading without a clip, a fill
    // behind a curved clip, a fill behind two nested rectangles and the huge picture. The two
    // fills are the ones that survive, hence two paths and no image.
    plan.page("q 0 0 100 100 re W n /Sh1 sh Q\n"
              "q /Sh1 sh Q\n"
              "q 100 100 m 200 300 300 300 400 100 c h W n 0 0 1 rg 0 0 500 500 re f Q\n"
              "q 10 10 100 100 re W n 50 50 100 100 re W n 1 0 0 rg 0 0 600 600 re f Q\n"
              "q 80 0 0 60 300 300 cm /Big Do Q\n");
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->path_count, 2u);
    EXPECT_EQ(r->image_count, 0u);
    // The three notes are read by index below, so there must be at least three.
    ASSERT_GE(r->notes.size(), 3u);
    // Both shadings of the page are merged into one note with a count instead of giving two notes.
    EXPECT_EQ(r->notes[0], "第 1 页：2 个渐变 / 底纹对象未转换");
    EXPECT_EQ(r->notes[1], "第 1 页：1 个对象的非矩形裁剪未处理（按完整内容显示）");
    EXPECT_EQ(r->notes[2], "第 1 页：1 张 8000×6000 的超大图片未转换（超过 4000 万像素上限）");
    // The second path is clipped to the two rectangles' overlap: 50..110 points.
    std::string xml = page_xml(0);
    // The curved clip is left out and its path shown whole, so the rectangular one gives the
    // single clip in the page.
    ASSERT_EQ(count_of(xml, "<ofd:Clip>"), 1u) << xml;
    const double k = fp::MM_PER_PT;
    std::string clip = xml.substr(xml.find("<ofd:Clip>"));
    clip = clip.substr(0, clip.find("</ofd:Clip>"));
    // Points are written relative to the object's boundary, which the writer
    // starts 0.01 mm before the path.
    EXPECT_NE(clip.find("M " + ofd::write::fmt_mm(50 * k + 0.01) + " "), std::string::npos) << clip;
    // The clip starts at 50 because the second rectangle does, and ends at 110 because the first
    // one does: 10 + 100.
    EXPECT_NE(clip.find("L " + ofd::write::fmt_mm(110 * k + 0.01) + " "), std::string::npos) << clip;
}

TEST_F(PdfToOfd, FormOpacityMultiplies) {
    PdfPlan plan;
    // Each form sets its own content opaque: what remains is the opacity the
    // form object itself is drawn with (128 of 255), once per level.
    size_t gs = plan.o.add("<< /Type /ExtGState /ca 0.502 >>");
    // Used at the start of both forms, so that an opacity taken over from outside cannot be
    // mistaken for the one the form object itself is drawn with.
    size_t opaque = plan.o.add("<< /Type /ExtGState /ca 1 >>");
    size_t inner = plan.o.add(PdfObjects::stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /ExtGState << /O " +
            PdfObjects::ref(opaque) + " >> >>",
        "/O gs 0 1 0 rg 300 300 50 50 re f"));
    size_t outer = plan.o.add(PdfObjects::stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources << /ExtGState << /G " + PdfObjects::ref(gs) +
            " /O " + PdfObjects::ref(opaque) + " >> /XObject << /In " + PdfObjects::ref(inner) + " >> >>",
        "/O gs 1 0 0 rg 100 100 50 50 re f /G gs /In Do"));
    plan.resources_extra = "/ExtGState << /G " + PdfObjects::ref(gs) + " >> /XObject << /Out " + PdfObjects::ref(outer) +
                           " >>";
    plan.page("q /G gs /Out Do Q\n0 0 1 rg 10 10 5 5 re f\n");
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    // The red square of the outer form, the green one of the inner form and the blue one on the
    // page itself.
    EXPECT_EQ(r->path_count, 3u);
    std::string xml = page_xml(0);
    // 0.502 * 255 is about 128, the red square's opacity. The green one is inside two such levels:
    // 128 * 128 / 255 is about 64. The blue one is drawn after Q has restored the state, so it has
    // neither value.
    EXPECT_EQ(count_of(xml, "Alpha=\"128\""), 1u) << xml;
    EXPECT_EQ(count_of(xml, "Alpha=\"64\""), 1u) << xml;
}

// Office programs clip each picture a hair inside its own edges: a clip that
// hides no whole pixel keeps the JPEG as stored; one that hides pixels cuts.
TEST_F(PdfToOfd, ClipsThatHideNoWholePixelKeepTheJpeg) {
    struct Case {
        const char* what;
        std::string clip;  // PDF points; the picture is 64 x 48 pt (2 pt a pixel) at (100, 200)
        const char* ext;
        uint32_t width;  // of the stored picture, in pixels
    };
    // At 2 points a pixel, 0.05 points hide 0.025 of a pixel and 1.9 points hide 0.95, so no whole
    // pixel is lost and the JPEG stays. 3 points hide 1.5 pixels, so one column goes and 31 of 32
    // remain. The right half keeps 32 / 2 = 16 columns.
    const Case cases[] = {
        {"0.05 pt inside every edge", "100.05 200.05 63.9 47.9 re W n", "jpg", 32},
        {"1.9 pt inside the left edge", "101.9 200 62.1 48 re W n", "jpg", 32},
        {"3 pt inside the left edge (1.5 pixels)", "103 200 61 48 re W n", "png", 31},
        {"the right half", "132 200 32 48 re W n", "png", 16},
    };
    std::string jpg = jpeg_bytes(32, 24);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PdfPlan plan;
        size_t j = add_jpeg_image(plan, jpg);
        plan.resources_extra = "/XObject << /J " + PdfObjects::ref(j) + " >>";
        // The clip is set before the inner matrix, so its numbers are in page points and are not
        // scaled with the picture.
        plan.page("q " + c.clip + "\nq 64 0 0 48 100 200 cm /J Do Q\nQ\n");
        auto r = convert(write_pdf(plan.build()));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->image_count, 1u);
        std::string name = first_image_entry();
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(name.substr(name.size() - 3), c.ext);
        std::string stored = zip_entry(dir_ / "out.ofd", name);
        // A cut picture is encoded again as PNG, so a comparison of bytes makes sense for the
        // untouched ones alone.
        if (std::string(c.ext) == "jpg") EXPECT_EQ(stored, jpg);
        auto size = telka_desktop_lib::store::ofd::render::image_info(stored);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, c.width);
        // None of the clips hides a whole row, so the height stays at 24 in all four cases.
        EXPECT_EQ(size->height, 24u);
    }
}

// Puts three pictures on one page: a plain JPEG, a grey picture without compression and the same
// JPEG with a soft mask.
TEST_F(PdfToOfd, JpegStreamsPassThroughAndOtherImagesBecomePng) {
    PdfPlan plan;
    std::string jpg = jpeg_bytes(32, 24);
    ASSERT_GT(jpg.size(), 100u);
    size_t j = add_jpeg_image(plan, jpg);
    size_t g = add_grey_ramp(plan);
    size_t mask = plan.o.add(PdfObjects::stream(
        "/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(32 * 24, '\x40')));
    // The picture data is the plain JPEG's, but the soft mask gives it transparency, which a JPEG
    // file cannot hold, so it must come out as PNG.
    size_t jm = plan.o.add(PdfObjects::stream("/Type /XObject /Subtype /Image /Width 32 /Height 24 /ColorSpace "
                                              "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /SMask " +
                                                  PdfObjects::ref(mask),
                                              jpg));
    plan.resources_extra = "/XObject << /J " + PdfObjects::ref(j) + " /G " + PdfObjects::ref(g) + " /M " +
                           PdfObjects::ref(jm) + " >>";
    plan.page("q 50 0 0 80 100 200 cm /J Do Q\nq 16 0 0 8 300 300 cm /G Do Q\nq 64 0 0 48 300 500 cm /M Do Q\n");
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->image_count, 3u);
    std::string list = vorla_test::run_cmd("unzip -Z1 '" + (dir_ / "out.ofd").string() + "'");
    // The plain JPEG is the one that keeps its format; the grey ramp and the masked picture make
    // the two PNG files.
    EXPECT_EQ(count_of(list, ".jpg"), 1u) << list;
    EXPECT_EQ(count_of(list, ".png"), 2u) << list;
    for (size_t p = list.find("Doc_0/Res/image_"); p != std::string::npos; p = list.find("Doc_0/Res/image_", p + 1)) {
        std::string n = list.substr(p, list.find('\n', p) - p);
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".jpg") == 0) {
            // Compares the whole entry, so a JPEG that was decoded and encoded again would fail
            // even if it looked the same.
            EXPECT_EQ(zip_entry(dir_ / "out.ofd", n), jpg);
        }
    }
    // The upright JPEG is placed at (100, 200) points, 50 × 80 points, on a page 842 points high.
    const double k = fp::MM_PER_PT;
    std::string xml = page_xml(0);
    // PDF measures from the bottom of the page and OFD from the top, so the upper edge is 842 -
    // 200 - 80 = 562 points.
    std::string box = ofd::write::fmt_box(100 * k, 562 * k, 50 * k, 80 * k);
    EXPECT_NE(xml.find("Boundary=\"" + box + "\""), std::string::npos) << box << "\n" << xml;
}

TEST_F(PdfToOfd, LinksAndBookmarksResolve) {
    PdfPlan plan;
    // Pages first (ids known), annotations refer to page 3.
    size_t p1 = plan.page("BT /F1 12 Tf 72 700 Td (One) Tj ET");
    size_t p2 = plan.page("BT /F1 12 Tf 72 700 Td (Two) Tj ET");
    size_t p3 = plan.page("BT /F1 12 Tf 72 700 Td (Three) Tj ET");
    size_t l1 = plan.o.add("<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /Dest [" + PdfObjects::ref(p3) +
                           " /XYZ 50 700 0] >>");
    // The four links are one to a page, one to the web, one whose address is blank, and one whose
    // region is just 0.01 points wide.
    size_t l2 = plan.o.add("<< /Type /Annot /Subtype /Link /Rect [100 200 200 220] /A << /S /URI /URI "
                           "(https://example.com/bid) >> >>");
    size_t l3 = plan.o.add("<< /Type /Annot /Subtype /Link /Rect [100 300 200 320] /A << /S /URI /URI (   ) >> >>");
    size_t l4 = plan.o.add("<< /Type /Annot /Subtype /Link /Rect [100 400 100.01 420] /Dest [" +
                           PdfObjects::ref(p2) + " /Fit] >>");
    std::string page1 = plan.o.objs[p1 - 1];
    // The page's body ends in ">>", so two characters before the end is still inside its
    // dictionary.
    page1.insert(page1.size() - 2, "/Annots [" + PdfObjects::ref(l1) + " " + PdfObjects::ref(l2) + " " +
                                       PdfObjects::ref(l3) + " " + PdfObjects::ref(l4) + "] ");
    plan.o.set(p1, page1);
    // Outline: 第一章 (page 2, FitH 500) with a child, an empty entry, an empty
    // entry with a child.
    size_t root = plan.o.add("");
    // All numbers are reserved before any body is written, because outline entries name their
    // parent, their neighbours and their children in both directions.
    size_t a = plan.o.add(""), a1 = plan.o.add(""), b = plan.o.add(""), c = plan.o.add(""), c1 = plan.o.add("");
    auto R = PdfObjects::ref;
    plan.o.set(root, "<< /Type /Outlines /First " + R(a) + " /Last " + R(c) + " /Count 3 >>");
    // The title is UTF-16 in hex with a byte order mark: 7B2C, 4E00 and 7AE0 are the three
    // characters of 第一章.
    plan.o.set(a, "<< /Title <FEFF7B2C4E007AE0> /Parent " + R(root) + " /Next " + R(b) + " /First " + R(a1) +
                      " /Last " + R(a1) + " /Count 1 /Dest [" + R(p2) + " /FitH 500] >>");
    plan.o.set(a1, "<< /Title (1.1 Scope) /Parent " + R(a) + " /Dest [" + R(p3) + " /XYZ null 842 0] >>");
    plan.o.set(b, "<< /Title ( ) /Parent " + R(root) + " /Prev " + R(a) + " /Next " + R(c) + " >>");
    plan.o.set(c, "<< /Title () /Parent " + R(root) + " /Prev " + R(b) + " /First " + R(c1) + " /Last " + R(c1) +
                      " /Count 1 >>");
    plan.o.set(c1, "<< /Title (Tail) /Parent " + R(c) + " /A << /S /URI /URI (https://example.com/t) >> >>");
    plan.catalog_extra = "/Outlines " + R(root);
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->page_count, 3u);
    EXPECT_EQ(r->link_count, 3u);  // the blank URI is not counted, the tiny region is
    // All five entries are counted, including the blank one that is not written to the document
    // below.
    EXPECT_EQ(r->bookmark_count, 5u);
    const double k = fp::MM_PER_PT;
    std::string xml = page_xml(0);
    // The link to page 3 and the one to the web. The link with the tiny region is in the count
    // above but gets no action in the page.
    EXPECT_EQ(count_of(xml, "<ofd:Action "), 2u) << xml;
    EXPECT_NE(xml.find("Left=\"" + ofd::write::fmt_mm(50 * k) + "\""), std::string::npos) << xml;
    // The target is at 700 points on a page 842 points high: 142 * 25.4 / 72 = 50.0944 mm from the
    // top.
    EXPECT_NE(xml.find("Top=\"50.0944\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("https://example.com/bid"), std::string::npos);
    std::string doc = zip_entry(dir_ / "out.ofd", "Doc_0/Document.xml");
    // Four of the five entries remain: the blank one without children is dropped, while the blank
    // one with a child is kept with an empty title, so that its child keeps its place.
    EXPECT_EQ(count_of(doc, "<ofd:OutlineElem "), 4u) << doc;
    EXPECT_NE(doc.find("Title=\"第一章\""), std::string::npos) << doc;
    EXPECT_NE(doc.find("Title=\"1.1 Scope\""), std::string::npos);
    EXPECT_NE(doc.find("Title=\"\""), std::string::npos);
    // /FitH 500 names a height alone, which gives 842 - 500 = 342 points, or 120.65 mm, from the
    // top.
    EXPECT_NE(doc.find("Top=\"" + ofd::write::fmt_mm((842 - 500) * k) + "\""), std::string::npos) << doc;
    // Every XML part of the package is well-formed.
    std::string list = vorla_test::run_cmd("unzip -Z1 '" + (dir_ / "out.ofd").string() + "'");
    size_t parts = 0;
    // Takes the listing apart line by line; a last line without a newline ends the loop as well.
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\n', at);
        std::string name = list.substr(at, end - at);
        at = end == std::string::npos ? list.size() : end + 1;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
        ++parts;
        // Starts at -1 so that a status that was never set cannot pass as success.
        int st = -1;
        // The status of a pipeline is that of its last command, so the number checked below is the
        // result of xmllint.
        std::string out = vorla_test::run_cmd("unzip -p '" + (dir_ / "out.ofd").string() + "' '" + name +
                                                  "' | xmllint --noout - 2>&1",
                                              &st);
        EXPECT_EQ(st, 0) << name << ": " << out;
    }
    EXPECT_EQ(parts, 4u + 3u);  // OFD.xml, Document.xml, two resource files, three pages
}

// A link's top is measured on the page it points at, whose height is its own:
// a shorter page, and a turned one (shown as wide as its height was).
TEST_F(PdfToOfd, LinkTargetsTakeTheirOwnPagesHeight) {
    PdfPlan plan;
    size_t p1 = plan.page("BT /F1 12 Tf 72 700 Td (One) Tj ET");
    // Affects the next page alone, as the height is written when a page is added and is set back
    // right after.
    plan.height = 600;
    size_t p2 = plan.page("BT /F1 12 Tf 72 500 Td (Short) Tj ET");
    plan.height = 842;
    // The page is 595 points wide and 842 high before turning, so it is shown 595 points high.
    size_t p3 = plan.page("BT /F1 12 Tf 72 500 Td (Turned) Tj ET", "/Rotate 90");
    auto R = PdfObjects::ref;
    size_t to2 = plan.o.add("<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /Dest [" + R(p2) + " /XYZ 0 500 0] >>");
    size_t to3 = plan.o.add("<< /Type /Annot /Subtype /Link /Rect [100 200 200 220] /Dest [" + R(p3) + " /XYZ 0 500 0] >>");
    std::string page1 = plan.o.objs[p1 - 1];
    page1.insert(page1.size() - 2, "/Annots [" + R(to2) + " " + R(to3) + "] ");
    plan.o.set(p1, page1);
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->link_count, 2u);
    const std::string xml = page_xml(0);
    const double k = fp::MM_PER_PT;
    // 600 - 500 = 100 points on the short page and 595 - 500 = 95 on the turned one. Measuring on
    // the page that holds the links, 842 points high, would give 342 for the short page.
    for (double top : {600.0 - 500, 595.0 - 500}) {
        EXPECT_NE(xml.find("Top=\"" + ofd::write::fmt_mm(top * k) + "\""), std::string::npos) << top << "\n" << xml;
    }
}

TEST_F(PdfToOfd, BookmarkBudgetAndDepthAreBounded) {
    PdfPlan plan;
    size_t p1 = plan.page("BT /F1 12 Tf 72 700 Td (Many) Tj ET");
    auto R = PdfObjects::ref;
    // 12,000 bookmarks in one level, then a chain nested 40 deep after them.
    size_t root = plan.o.add("");
    // Predicts the number the next add will return, so an entry can name its successor before that
    // exists. It holds as long as the loop adds one object per round and nothing else is added in
    // between. Here five objects exist, so the first entry is number 6.
    size_t first = plan.o.objs.size() + 1;
    const size_t flat = 12000;
    for (size_t i = 0; i < flat; ++i) {
        size_t id = first + i;
        std::string s = "<< /Title (B" + std::to_string(i) + ") /Parent " + R(root) + " /Dest [" + R(p1) + " /Fit]";
        // The last entry has no /Next, which ends the chain.
        if (i + 1 < flat) s += " /Next " + R(id + 1);
        plan.o.add(s + " >>");
    }
    plan.o.set(root, "<< /Type /Outlines /First " + R(first) + " /Last " + R(first + flat - 1) + " >>");
    plan.catalog_extra = "/Outlines " + R(root);
    auto r = convert(write_pdf(plan.build()));
    ASSERT_TRUE(r.ok()) << r.error();
    // The level is cut after 10,000 of its 12,000 entries, and the conversion still succeeds.
    EXPECT_EQ(r->bookmark_count, 10000u);

    // The nested chain is in a document of its own, so the limit on the number of entries plays no
    // part and the depth alone is tested.
    PdfPlan deep;
    size_t q1 = deep.page("BT /F1 12 Tf 72 700 Td (Deep) Tj ET");
    size_t droot = deep.o.add("");
    size_t d0 = deep.o.objs.size() + 1;
    for (size_t i = 0; i < 40; ++i) {
        // The first entry hangs from the outline root, and each later one from the entry before
        // it, whose number is one lower.
        std::string s = "<< /Title (L" + std::to_string(i) + ") /Parent " + R(i ? d0 + i - 1 : droot) + " /Dest [" +
                        R(q1) + " /Fit]";
        if (i + 1 < 40) s += " /First " + R(d0 + i + 1) + " /Last " + R(d0 + i + 1);
        deep.o.add(s + " >>");
    }
    deep.o.set(droot, "<< /Type /Outlines /First " + R(d0) + " /Last " + R(d0) + " >>");
    deep.catalog_extra = "/Outlines " + R(droot);
    auto r2 = convert(write_pdf(deep.build(), "deep.pdf"));
    ASSERT_TRUE(r2.ok()) << r2.error();
    // Of the levels L0 to L39, the 32 outermost remain, so L31 is the last title written and L32
    // the first one missing.
    EXPECT_EQ(r2->bookmark_count, 32u);
    std::string doc = zip_entry(dir_ / "out.ofd", "Doc_0/Document.xml");
    EXPECT_EQ(count_of(doc, "<ofd:OutlineElem "), 32u);
    EXPECT_NE(doc.find("Title=\"L31\""), std::string::npos);
    EXPECT_EQ(doc.find("Title=\"L32\""), std::string::npos);
}

TEST_F(PdfToOfd, RefusalsLeaveNoFile) {
    auto bad = convert(write_pdf("this is not a PDF at all", "bad.pdf"));
    ASSERT_FALSE(bad.ok());
    // rfind with position 0 can match at the start alone, so this tests the beginning of the
    // message and leaves the engine's own detail after it open.
    EXPECT_EQ(bad.error().rfind("打开 PDF 失败: ", 0), 0u) << bad.error();
    auto missing = convert(dir_ / "missing.pdf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("打开 PDF 失败: ", 0), 0u) << missing.error();
    // A plan without pages still builds a readable file, with an empty list of kids and a count of
    // 0, so it gets past opening and is refused for having no pages.
    PdfPlan empty;
    auto none = convert(write_pdf(empty.build(), "empty.pdf"));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "PDF 没有任何页面");
    // Checked after three refused conversions to the same target, so none of them may have created
    // it.
    EXPECT_FALSE(fs::exists(dir_ / "out.ofd"));
    // The byte 0xFF never occurs in UTF-8. No such file is created, and the expected message is
    // about the path, not about a file that cannot be opened.
    std::string bad_name = std::string("bad\xFF") + ".pdf";
    auto odd = fp::pdf_to_ofd(dir_ / bad_name, dir_ / "out.ofd", &no_fonts_);
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.error(), "PDF 路径含无法处理的字符");
    // Nothing but the inputs is left in the folder (no part files).
    for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().extension(), ".pdf") << e.path();
}

TEST_F(PdfToOfd, AnUnloadablePageEndsTheDocument) {
    PdfPlan plan;
    size_t p1 = plan.page("BT /F1 12 Tf 72 700 Td (First) Tj ET");
    size_t p3 = plan.page("BT /F1 12 Tf 72 700 Td (Third) Tj ET");
    // The second kid is not a page dictionary.
    size_t junk = plan.o.add("42");
    // The list and the count are given by hand, because the object in the middle is not among the
    // plan's pages.
    auto r = convert(write_pdf(plan.build(PdfObjects::ref(p1) + " " + PdfObjects::ref(junk) + " " +
                                              PdfObjects::ref(p3), 3)));
    ASSERT_TRUE(r.ok()) << r.error();
    // The third kid is a good page, but conversion stops at the first one that cannot be loaded,
    // so it is not in the result either.
    EXPECT_EQ(r->page_count, 1u);
    EXPECT_NE(page_text(0).find("First"), std::string::npos);
    ASSERT_EQ(r->notes.size(), 2u);  // the missing font, the shortened document
    EXPECT_EQ(r->notes[0], "第 2 页无法读取，OFD 只含前 1 页（原 PDF 共 3 页）");
}

// Uses text extracted by pdftotext as an independent reference, page by page, for a document laid
// out by LibreOffice.
TEST_F(PdfToOfd, LibreOfficeTextMatchesPdftotext) {
    fs::path pdf = vorla_test::make_libreoffice_tender(dir_);
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto r = fp::pdf_to_ofd(pdf, dir_ / "out.ofd");  // installed fonts, embedded
    ASSERT_TRUE(r.ok()) << r.error();
    auto want = vorla_test::pdftotext_raw_pages(pdf);
    // Has to hold before the loop, which uses the same index for both lists of pages.
    ASSERT_EQ(r->page_count, want.size());
    auto doc = ofd::engine().open(dir_ / "out.ofd");
    ASSERT_TRUE(doc.ok()) << doc.error();
    for (uint32_t i = 0; i < want.size(); ++i) {
        auto page = (*doc)->page(i);
        ASSERT_TRUE(page.ok()) << page.error();
        // White space is removed on both sides, so the characters and their order are compared but
        // not how either tool separates words and lines.
        EXPECT_EQ(vorla_test::no_ws((*page)->text()), vorla_test::no_ws(want[i])) << "page " << i + 1;
    }
    EXPECT_GT(r->path_count, 0u);  // the ruled table
    // LibreOffice names its fonts after the faces' PostScript names
    // ("NotoSerifCJKjp-Regular-VKana"): each is found installed and embedded.
    ASSERT_FALSE(r->font_outcomes.empty());
    for (const auto& o : r->font_outcomes) EXPECT_TRUE(o.embedded) << o.label << ": " << o.detail;
    // Looks for notes starting with 字体未嵌入, "font not embedded", so that the notes and the outcomes
    // above cannot disagree.
    EXPECT_FALSE(std::any_of(r->notes.begin(), r->notes.end(),
                             [](const std::string& n) { return n.rfind("字体未嵌入", 0) == 0; }));
}

}  // namespace

namespace {

// Takes a PDF made by another program, so passing the JPEG through is not tested on the
// hand-written objects alone.
TEST_F(PdfToOfd, Img2pdfJpegKeepsItsBytes) {
    std::string jpg = jpeg_bytes(120, 80);
    fs::path img = dir_ / "photo.jpg";
    std::ofstream(img, std::ios::binary) << jpg;
    int st = -1;
    vorla_test::run_cmd("img2pdf '" + img.string() + "' -o '" + (dir_ / "photo.pdf").string() + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << "img2pdf is needed: scripts/install-deps.sh --test";
    auto r = convert(dir_ / "photo.pdf");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->image_count, 1u);
    std::string name = first_image_entry();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.substr(name.size() - 4), ".jpg");
    // The entry must be the original photo file byte for byte.
    EXPECT_EQ(zip_entry(dir_ / "out.ofd", name), jpg);
}

}  // namespace

namespace {

TEST_F(PdfToOfd, TwoConversionsToOneTargetBothSucceed) {
    // The two sources differ in their number of pages, one and two, which is how the finished file
    // is recognised below.
    PdfPlan a, b;
    a.page("BT /F1 12 Tf 72 700 Td (Alpha) Tj ET");
    b.page("BT /F1 12 Tf 72 700 Td (Beta) Tj ET");
    b.page("BT /F1 12 Tf 72 700 Td (Beta two) Tj ET");
    fs::path pa = write_pdf(a.build(), "a.pdf"), pb = write_pdf(b.build(), "b.pdf");
    // Both results start as an error, so a conversion that never assigned its result would show up
    // as "not run".
    telka_desktop_lib::Result<fp::PdfToOfdReport> ra = telka_desktop_lib::err("not run"), rb = ra;
    // Each thread writes to its own result, and these are read after both joins, so the target
    // file is the one thing the threads compete for.
    std::thread t1([&] { ra = fp::pdf_to_ofd(pa, dir_ / "out.ofd", &no_fonts_); });
    std::thread t2([&] { rb = fp::pdf_to_ofd(pb, dir_ / "out.ofd", &no_fonts_); });
    t1.join();
    t2.join();
    ASSERT_TRUE(ra.ok()) << ra.error();
    ASSERT_TRUE(rb.ok()) << rb.error();
    // The target is one whole package of either source, and no part file is left.
    auto doc = ofd::engine().open(dir_ / "out.ofd");
    ASSERT_TRUE(doc.ok()) << doc.error();
    uint32_t pages = (*doc)->page_count();
    // Either conversion may finish last, so both page counts are right; what matters is that the
    // file opens as one complete package.
    EXPECT_TRUE(pages == 1 || pages == 2) << pages;
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
    }
}

}  // namespace

namespace {

TEST_F(PdfToOfd, LibreOfficeHeadingsLinksTablesAndImagesCarryOver) {
    int st = -1;
    vorla_test::run_cmd("command -v soffice >/dev/null 2>&1", &st);
    ASSERT_EQ(st, 0) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    // 40 * 30 pixels of four bytes. Every fourth byte is the alpha value and is set to 255, which
    // makes the picture opaque.
    std::vector<uint8_t> px(40 * 30 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 5);
    std::ofstream(dir_ / "pic.png", std::ios::binary) << *fp::encode_png(px.data(), 40, 30);
    std::ofstream(dir_ / "doc.html", std::ios::binary)
        << "<html><head><meta charset=\"utf-8\"></head><body>"
           "<h1>第一章 项目概况</h1><p>本项目为政务云平台建设，详见<a href=\"https://example.com/notice\">招标公告</a>。</p>"
           "<h2>1.1 技术要求</h2><table border=\"1\"><tr><td>序号</td><td>名称</td></tr><tr><td>1</td><td>服务器</td></tr>"
           "</table><p><img src=\"pic.png\" width=\"120\" height=\"90\"></p>"
           "<h1>第二章 商务条款</h1><p>Payment within 30 days.</p></body></html>";
    // The profile folder lies inside the test's own folder, so the run neither uses nor changes
    // the user's LibreOffice settings. Changing into the folder first lets the page find pic.png
    // by its relative name. ExportBookmarks turns the headings into the outline tested below.
    vorla_test::run_cmd("cd '" + dir_.string() + "' && soffice -env:UserInstallation=file://" +
                            (dir_ / "lo-profile").string() +
                            " --headless --convert-to "
                            "'pdf:writer_pdf_Export:{\"ExportBookmarks\":{\"type\":\"boolean\",\"value\":\"true\"}}' "
                            "--outdir . doc.html >/dev/null 2>&1",
                        &st);
    fs::path pdf = dir_ / "doc.pdf";
    ASSERT_TRUE(st == 0 && fs::exists(pdf)) << "LibreOffice could not write the PDF";
    auto r = fp::pdf_to_ofd(pdf, dir_ / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    auto want = vorla_test::pdftotext_raw_pages(pdf);
    ASSERT_EQ(r->page_count, want.size());
    auto doc = ofd::engine().open(dir_ / "out.ofd");
    ASSERT_TRUE(doc.ok()) << doc.error();
    for (uint32_t i = 0; i < want.size(); ++i) {
        auto page = (*doc)->page(i);
        ASSERT_TRUE(page.ok()) << page.error();
        EXPECT_EQ(vorla_test::no_ws((*page)->text()), vorla_test::no_ws(want[i])) << "page " << i + 1;
    }
    EXPECT_EQ(r->link_count, 1u);
    EXPECT_GE(r->image_count, 1u);
    EXPECT_GT(r->path_count, 0u);  // the table's rules
    // Where LibreOffice breaks the pages is not fixed, so the link is searched for in all of them
    // together.
    std::string all_pages;
    for (size_t i = 0; i < r->page_count; ++i) all_pages += page_xml(i);
    EXPECT_EQ(count_of(all_pages, "<ofd:URI URI=\"https://example.com/notice\"/>"), 1u);
    // The bookmarks are the ones mutool lists, in its order.
    std::string outline = vorla_test::run_cmd("mutool show '" + pdf.string() + "' outline 2>/dev/null", &st);
    ASSERT_EQ(st, 0) << "mutool (mupdf-tools) is needed";
    std::vector<std::string> titles;
    // In mutool's listing a title stands between a tab with a quote and a quote with a tab. Adding
    // 2 skips the opening pair, and subtracting it again gives the length of the title.
    for (size_t q = outline.find("\t\""); q != std::string::npos; q = outline.find("\t\"", q + 1)) {
        size_t end = outline.find("\"\t", q + 2);
        if (end == std::string::npos) break;
        titles.push_back(outline.substr(q + 2, end - q - 2));
    }
    ASSERT_FALSE(titles.empty()) << outline;
    EXPECT_EQ(r->bookmark_count, titles.size());
    std::string docxml = zip_entry(dir_ / "out.ofd", "Doc_0/Document.xml");
    size_t from = 0;
    // Each search starts at the previous title's position, so a title that comes too early in the
    // document is not found and the order is tested as well.
    for (const auto& t : titles) {
        size_t at = docxml.find("Title=\"" + t + "\"", from);
        EXPECT_NE(at, std::string::npos) << t << "\n" << docxml;
        if (at != std::string::npos) from = at;
    }
}

}  // namespace

namespace {

// One line whose words change font three times (LibreOffice embeds a regular,
// a bold and an italic face for the Latin words and two CJK faces): every
// word keeps its own weight and slant, whichever font came before it.
TEST_F(PdfToOfd, WordsOfOneLineKeepTheirOwnFontsStyle) {
    // A flat ODF file is a single XML text, so the styled line can be written here without
    // building a package. The bold style sets the weight for Asian text separately, as
    // fo:font-weight covers the Latin words alone.
    std::ofstream(dir_ / "styles.fodt", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
           "<style:style style:name=\"B\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\" "
           "style:font-weight-asian=\"bold\"/></style:style>"
           "<style:style style:name=\"I\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/>"
           "</style:style></office:automatic-styles><office:body><office:text><text:p>常规开头 Plain "
           "<text:span text:style-name=\"B\">加粗文字 Heavy</text:span> 中间常规 <text:span text:style-name=\"I\">"
           "Slanted</text:span> 结尾常规</text:p></office:text></office:body></office:document>";
    int st = -1;
    vorla_test::run_cmd("cd '" + dir_.string() + "' && soffice -env:UserInstallation=file://" +
                            (dir_ / "lo-profile").string() + " --headless --convert-to pdf --outdir . styles.fodt >/dev/null 2>&1",
                        &st);
    fs::path pdf = dir_ / "styles.pdf";
    ASSERT_TRUE(st == 0 && fs::exists(pdf)) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto r = fp::pdf_to_ofd(pdf, dir_ / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string res = zip_entry(dir_ / "out.ofd", "Doc_0/PublicRes.xml");
    const std::string xml = page_xml(0);
    // The space before the name keeps a longer attribute with the same ending from matching. The 3
    // added to the name's length are that space, the equals sign and the opening quote. A missing
    // attribute gives an empty string.
    auto attr = [](const std::string& tag, const std::string& name) {
        size_t at = tag.find(" " + name + "=\"");
        if (at == std::string::npos) return std::string();
        at += name.size() + 3;
        return tag.substr(at, tag.find('"', at) - at);
    };
    // A word's weight and slant: on its text object, or on the font it names.
    struct Style {
        // Tells a word that is not on the page apart from one that is there in a plain style;
        // without it, a lost word would pass the checks for "not bold".
        bool found = false, bold = false, italic = false;
    };
    // Finds the word, goes back to the start of the text object that holds it, and follows its
    // Font number to the entry in the resource file. Both places have to be looked at, since the
    // converter may note a style on either.
    auto style_of = [&](const std::string& word) {
        Style s;
        size_t at = xml.find(word);
        if (at == std::string::npos) return s;
        size_t open = xml.rfind("<ofd:TextObject ", at);
        if (open == std::string::npos) return s;
        const std::string tag = xml.substr(open, xml.find('>', open) - open);
        size_t font = res.find("ID=\"" + attr(tag, "Font") + "\"");
        std::string font_tag;
        if (font != std::string::npos) {
            // The number is somewhere inside the font's tag, so the start of the tag is searched
            // for backwards.
            size_t fo = res.rfind('<', font);
            font_tag = res.substr(fo, res.find('>', font) - fo);
        }
        s.found = true;
        s.bold = attr(tag, "Weight") == "700" || attr(font_tag, "Bold") == "true";
        s.italic = attr(tag, "Italic") == "true" || attr(font_tag, "Italic") == "true";
        return s;
    };
    // 中间常规 follows the bold words and 结尾常规 the italic one, so a style that was carried over from
    // the font before would show here.
    for (const char* w : {"常规开头", "Plain", "中间常规", "结尾常规"}) {
        Style s = style_of(w);
        ASSERT_TRUE(s.found) << w << "\n" << xml;
        EXPECT_FALSE(s.bold) << w << "\n" << xml << "\n" << res;
        EXPECT_FALSE(s.italic) << w << "\n" << xml << "\n" << res;
    }
    // One Chinese and one Latin word, which use different fonts although they share one style.
    for (const char* w : {"加粗文字", "Heavy"}) {
        Style s = style_of(w);
        ASSERT_TRUE(s.found) << w << "\n" << xml;
        EXPECT_TRUE(s.bold) << w << "\n" << xml << "\n" << res;
    }
    Style slanted = style_of("Slanted");
    ASSERT_TRUE(slanted.found) << xml;
    EXPECT_TRUE(slanted.italic) << xml << "\n" << res;
    // The italic word comes after the bold ones, so it must not have kept their weight.
    EXPECT_FALSE(slanted.bold) << xml << "\n" << res;
}

}  // namespace

namespace {

// A long document of text, rules, pictures, links across the whole file and
// pages with notes; `junk_at` (from 1, 0: none) puts a kid that is not a page there.
std::string long_plan_pdf(int pages, int junk_at) {
    PdfPlan plan;
    std::string jpg = jpeg_bytes(32, 24);
    size_t j = add_jpeg_image(plan, jpg);
    size_t g = add_grey_ramp(plan);
    size_t fn = plan.o.add("<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>");
    size_t sh = plan.o.add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function " +
                           PdfObjects::ref(fn) + " >>");
    // Set before the loop because a page copies the resources when it is added.
    plan.resources_extra = "/XObject << /J " + PdfObjects::ref(j) + " /G " + PdfObjects::ref(g) +
                           " >> /Shading << /Sh1 " + PdfObjects::ref(sh) + " >>";
    std::vector<size_t> ids;
    for (int i = 1; i <= pages; ++i) {
        std::string c = "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i) + " of the bid) Tj ET\n" +
                        "0 0 1 RG 2 w 72 650 m 500 650 l S\n";
        // The remainders decide what a page gets besides its text and its rule. The test that uses
        // this works out its expected totals from the same 7, 5 and 11.
        if (i % 7 == 0) c += "q 50 0 0 80 100 200 cm /J Do Q\n";
        if (i % 5 == 0) c += "q 16 0 0 8 300 300 cm /G Do Q\n";
        if (i % 11 == 0) c += "q /Sh1 sh Q\n";
        ids.push_back(plan.page(c));
    }
    // Links from early pages to late ones and back, and one to the web.
    auto link_on = [&](size_t page, const std::string& annot) {
        // Should be called once per page at most, since a second call would add another /Annots
        // key to the same dictionary. With 60 pages the three calls go to pages 1, 60 and 31.
        size_t l = plan.o.add(annot);
        std::string d = plan.o.objs[page - 1];
        d.insert(d.size() - 2, "/Annots [" + PdfObjects::ref(l) + "] ");
        plan.o.set(page, d);
    };
    link_on(ids[0], "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /Dest [" +
                        PdfObjects::ref(ids[static_cast<size_t>(pages) - 2]) + " /XYZ 50 700 0] >>");
    link_on(ids[static_cast<size_t>(pages) - 1], "<< /Type /Annot /Subtype /Link /Rect [100 100 200 120] /Dest [" +
                                                     PdfObjects::ref(ids[1]) + " /Fit] >>");
    link_on(ids[static_cast<size_t>(pages) / 2], "<< /Type /Annot /Subtype /Link /Rect [100 200 200 220] /A << /S "
                                                   "/URI /URI (https://example.com/bid) >> >>");
    std::string kids;
    for (int i = 1; i <= pages; ++i) {
        // The extra object goes in front of page junk_at and so takes that position itself; with
        // 47, there are 46 readable pages before it.
        if (i == junk_at) kids += PdfObjects::ref(plan.o.add("42")) + " ";
        kids += PdfObjects::ref(ids[static_cast<size_t>(i) - 1]) + " ";
    }
    // The count includes the extra kid, so the file claims one page more than it has.
    return plan.build(kids, pages + (junk_at > 0 ? 1 : 0));
}

// Every entry of an OFD package by name, with the document's identifier and
// creation date (new in every conversion) taken out.
std::map<std::string, std::string> package_entries(const fs::path& ofd) {
    std::map<std::string, std::string> out;
    std::string list = vorla_test::run_cmd("unzip -Z1 '" + ofd.string() + "'");
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\n', at);
        std::string name = list.substr(at, end - at);
        at = end == std::string::npos ? list.size() : end + 1;
        if (name.empty()) continue;
        std::string body = zip_entry(ofd, name);
        for (const char* tag : {"ofd:DocID", "ofd:CreationDate"}) {
            const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
            size_t a = body.find(open), b = body.find(close);
            // Takes out the tags along with the value. An entry that has no such pair, in that
            // order, is left as it is.
            if (a != std::string::npos && b != std::string::npos && b > a) body.erase(a, b + close.size() - a);
        }
        out[name] = body;
    }
    return out;
}

// Converts the same file with 1, 2 and 3 copies and requires equal reports and equal packages, so
// splitting the work must not show in the result.
TEST_F(PdfToOfd, PagesConvertedInCopiesComeOutAsOnOneThread) {
    // want_pages is the number of pages in the output, and in_copies tells whether the work is
    // expected to stay split or to fall back to one thread.
    struct Case {
        const char* what;
        int pages, junk_at;
        uint64_t want_pages;
        bool in_copies;
    } cases[] = {
        {"60 pages", 60, 0, 60, true},
        // A copy meets the page that cannot be read: the file is converted on one thread, with its note.
        {"an unreadable page in the third copy's range", 60, 47, 46, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path pdf = write_pdf(long_plan_pdf(c.pages, c.junk_at), "long.pdf");
        std::map<std::string, telka_desktop_lib::Result<fp::PdfToOfdReport>> reports;
        std::map<std::string, std::map<std::string, std::string>> packages;
        for (const char* copies : {"1", "2", "3"}) {
            // Lives for one round of the loop, so the setting is in place during the conversion
            // and does not carry over to the next.
            vorla_test::ScopedEnv env("VORLA_OFD_COPIES", copies);
            fs::path out = dir_ / (std::string("out-") + copies + ".ofd");
            reports.emplace(copies, fp::pdf_to_ofd(pdf, out, &no_fonts_));
            ASSERT_TRUE(reports.at(copies).ok()) << copies << ": " << reports.at(copies).error();
            packages[copies] = package_entries(out);
        }
        const auto& one = *reports.at("1");
        // A conversion on one thread reports 0 copies, not 1, although the setting is 1.
        EXPECT_EQ(one.copies, 0u);
        EXPECT_EQ(one.page_count, c.want_pages);
        // Whole-number division counts the multiples: 60 / 7 + 60 / 5 = 8 + 12 = 20 pictures for
        // 60 pages, and 6 + 9 = 15 for 46.
        EXPECT_EQ(one.image_count, c.want_pages / 7 + c.want_pages / 5);
        // Every page has one ruled line, and the shadings are not counted as paths.
        EXPECT_EQ(one.path_count, c.want_pages);
        // One note for each page with a shading, 5 for 60 pages and 4 for 46. It is a lower bound
        // because other notes, such as those about fonts, may be added.
        EXPECT_GE(one.notes.size(), c.want_pages / 11);
        if (c.junk_at) {
            const std::string note = "第 " + std::to_string(c.junk_at) + " 页无法读取，OFD 只含前 " +
                                     std::to_string(c.want_pages) + " 页（原 PDF 共 " + std::to_string(c.pages + 1) +
                                     " 页）";
            EXPECT_NE(std::find(one.notes.begin(), one.notes.end(), note), one.notes.end()) << note;
        } else {
            // Checked for the complete document alone, since the shortened one lacks some of the
            // pages that links start from or lead to.
            EXPECT_EQ(one.link_count, 3u);
        }
        for (const char* copies : {"2", "3"}) {
            SCOPED_TRACE(std::string(copies) + " copies");
            const auto& r = *reports.at(copies);
            // After the fall-back to one thread the report says 0, whatever number was asked for.
            EXPECT_EQ(r.copies, c.in_copies ? static_cast<uint32_t>(std::atoi(copies)) : 0u);
            EXPECT_EQ(r.page_count, one.page_count);
            EXPECT_EQ(r.text_run_count, one.text_run_count);
            EXPECT_EQ(r.text_char_count, one.text_char_count);
            EXPECT_EQ(r.path_count, one.path_count);
            EXPECT_EQ(r.image_count, one.image_count);
            EXPECT_EQ(r.link_count, one.link_count);
            // Compares the lists in order, so notes from different copies have to be joined in the
            // order of the pages.
            EXPECT_EQ(r.notes, one.notes);
            // With equal sizes, finding each entry of the first package in the other one also
            // rules out extra entries. It must come before the loop, because indexing the map adds
            // names that are missing.
            ASSERT_EQ(packages[copies].size(), packages["1"].size());
            // EXPECT_TRUE on the comparison keeps whole files, some of them binary, out of the
            // failure message; the entry's name is enough to find the difference.
            for (const auto& [name, body] : packages["1"]) EXPECT_TRUE(packages[copies][name] == body) << name;
        }
    }
}

}  // namespace
