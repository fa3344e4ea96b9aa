// PDFs that the form pre-scan lets through but that make PDFium ask for
// gigabytes (a path of a hundred million segments, a form bomb drawn by an
// annotation or a tiling pattern) or draw for minutes (a mesh shading of
// 200,000 page-sized triangles). Every PDFium command on such a file ends with
// the reader's message inside its memory bound and time cap; the process that
// asked lives on and its next call works.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>

#include "store/proofbook/proofbook.hpp"
#include "store/reading/pdf_forms.hpp"
#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/hostile_pdf.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"
#include "support/sanitizer_bounds.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// `head`, `unit` × `times` and `tail`, deflated as one stream (never held whole).
std::string deflated(const std::string& head, const std::string& unit, uint64_t times, const std::string& tail) {
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    char buf[1 << 16];
    auto feed = [&](const std::string& s, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
        z.avail_in = static_cast<uInt>(s.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    std::string block;
    for (int i = 0; i < 100000; ++i) block += unit;
    for (uint64_t k = 0; k < times / 100000; ++k) feed(block, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

using hostile_pdf::stream;
const char* kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// One line of text, then one path of 100 million segments (600 MB of content
// in under a MB): PDFium holds every point when it loads the page.
std::string deep_path() {
    std::string content = deflated("BT /F1 12 Tf 72 760 Td (Deep path) Tj ET 0 0 m ", "1 1 l ", 100000000, "S");
    return hostile_pdf::raw_pdf({kCatalog, kPages,
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
                                 "/Font << /F1 5 0 R >> >> >>",
                                 stream("/Filter /FlateDecode", content), kFont});
}

// Four nested forms drawing the next one 40 times (objects 7 to 10), the
// innermost a thousand filled squares, reached not from the page's content but
// from object 6: an annotation's appearance or a tiling pattern the page fills
// with. The forms are drawn 65,641 times, under the look's count, so PDFium
// meets them and asks for gigabytes of path objects: the copy's own bounds stop it.
// Without `text` the page draws no text (a scan, as far as the extraction
// can tell), so the recognition commands draw it.
std::string bomb_behind(bool annotation, bool text = true) {
    std::vector<std::string> b = {kCatalog, kPages};
    if (annotation) {
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
                    ">> >> /Annots [6 0 R] >>");
        b.push_back(stream("", text ? "BT /F1 12 Tf 72 760 Td (Annotation) Tj ET" : "q Q"));
        b.push_back(kFont);
        b.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 595 842] /F 4 /AP << /N 7 0 R >> >>");
    } else {
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
                    ">> /Pattern << /P 6 0 R >> >> >>");
        b.push_back(stream("", std::string(text ? "BT /F1 12 Tf 72 760 Td (Pattern) Tj ET " : "") +
                                   "/Pattern cs /P scn 0 0 595 842 re f"));
        b.push_back(kFont);
        b.push_back(stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 600 800] /XStep 600 "
                           "/YStep 800 /Resources << /XObject << /X 7 0 R >> >>",
                           "/X Do"));
    }
    for (int k = 0; k < 4; ++k) {
        std::string body, res;
        if (k < 3) {
            for (int i = 0; i < 40; ++i) body += "/X Do ";
            res = "/Resources << /XObject << /X " + std::to_string(8 + k) + " 0 R >> >>";
        } else {
            body = "0 0 1 rg";
            for (int i = 0; i < 1000; ++i) body += " 0 0 10 10 re f";
            res = "/Resources << >>";
        }
        b.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] " + res, body));
    }
    return hostile_pdf::raw_pdf(b);
}

// `pages` pages, each drawing bomb_behind's annotation (one shared object):
// every page asks PDFium for gigabytes.
std::string bomb_pages(int pages) {
    const int first = 3, content = first + pages, font = content + 1, annot = font + 1, forms = annot + 1;
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(first + i) + " 0 R ";
    std::vector<std::string> b = {kCatalog, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
    for (int i = 0; i < pages; ++i)
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(content) +
                    " 0 R /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Annots [" +
                    std::to_string(annot) + " 0 R] >>");
    b.push_back(stream("", "BT /F1 12 Tf 72 760 Td (Annotation) Tj ET"));
    b.push_back(kFont);
    b.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 595 842] /F 4 /AP << /N " + std::to_string(forms) +
                " 0 R >> >>");
    for (int k = 0; k < 4; ++k) {
        std::string body, res;
        if (k < 3) {
            for (int i = 0; i < 40; ++i) body += "/X Do ";
            res = "/Resources << /XObject << /X " + std::to_string(forms + k + 1) + " 0 R >> >>";
        } else {
            body = "0 0 1 rg";
            for (int i = 0; i < 1000; ++i) body += " 0 0 10 10 re f";
            res = "/Resources << >>";
        }
        b.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] " + res, body));
    }
    return hostile_pdf::raw_pdf(b);
}

// An image that declares 60000 × 60000 RGB pixels (10.8 GB) behind 1 KB of Flate.
std::string huge_image() {
    return hostile_pdf::raw_pdf({kCatalog, kPages,
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
                                 "/Font << /F1 5 0 R >> /XObject << /Im 6 0 R >> >> >>",
                                 stream("", "BT /F1 12 Tf 72 760 Td (Huge image) Tj ET q 595 0 0 842 0 0 cm /Im Do Q"),
                                 kFont,
                                 stream("/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /ColorSpace /DeviceRGB "
                                        "/BitsPerComponent 8 /Filter /FlateDecode",
                                        deflated("", std::string(10, '\0'), 100000, ""))});
}

// A free-form mesh shading of 200,000 triangles, each covering the page.
std::string slow_shading(bool text = true) {
    std::string tri;
    for (auto [x, y] : {std::pair{0, 0}, {65535, 0}, {0, 65535}}) {
        const unsigned char v[] = {0, static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x),
                                   static_cast<unsigned char>(y >> 8), static_cast<unsigned char>(y), 255, 0, 0};
        tri.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    return hostile_pdf::raw_pdf({kCatalog, kPages,
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
                                 "/Font << /F1 5 0 R >> /Shading << /S 6 0 R >> >> >>",
                                 stream("", text ? "BT /F1 12 Tf 72 760 Td (Shading) Tj ET /S sh" : "/S sh"), kFont,
                                 stream("/ShadingType 4 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 "
                                        "/BitsPerFlag 8 /Decode [0 595 0 842 0 1 0 1 0 1] /Filter /FlateDecode",
                                        deflated("", tri, 200000, ""))});
}

// A scanned A4 page: one 827 × 1169 JPEG (a black bar on white) over the page.
std::string scanned_page() {
    const uint32_t w = 827, h = 1169;
    std::vector<uint8_t> rgba(size_t{w} * h * 4, 255);
    for (uint32_t y = 100; y < 140; ++y)
        for (uint32_t x = 100; x < 700; ++x)
            for (int c = 0; c < 3; ++c) rgba[(size_t{y} * w + x) * 4 + c] = 0;
    auto jpeg = pdf_jpeg::rgba_to_jpeg(rgba, w, h, 90);
    EXPECT_TRUE(jpeg.ok());
    std::string bytes = jpeg.ok() ? std::string(jpeg->begin(), jpeg->end()) : std::string();
    return hostile_pdf::raw_pdf({kCatalog, kPages,
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << "
                                 "/XObject << /Im 5 0 R >> >> >>",
                                 stream("", "q 595 0 0 842 0 0 cm /Im Do Q"),
                                 stream("/Type /XObject /Subtype /Image /Width 827 /Height 1169 /ColorSpace /DeviceRGB "
                                        "/BitsPerComponent 8 /Filter /DCTDecode",
                                        bytes)});
}

std::string recognised_reply() {
    std::string s;
    while (s.size() < 300) s += "投标人须知前附表第一章招标公告";
    return s;
}

constexpr const char* kAborted = "PDF 页面读取中止：";
constexpr const char* kHostile = "文件可能已损坏或被刻意构造";

class PdfHostilePages : public ::testing::Test {
protected:
    void SetUp() override {
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
        std::vector<PdfPage> pages(3);
        for (int i = 0; i < 3; ++i) pages[i].texts.push_back({72, 700, 12, "第" + std::to_string(i + 1) + "页正文内容", true});
        normal_ = env_.add_tender_file(write_pdf("normal.pdf", make_pdf(pages)));
    }
    fs::path write_pdf(const std::string& name, const std::string& bytes) {
        fs::path p = env_.root() / name;
        write_file(p, bytes);
        return p;
    }
    // The normal file still gives its text, outline, boxes and image.
    void normal_still_reads() {
        auto t = env_.call("tender_extract_text", {{"fileId", normal_}});
        ASSERT_TRUE(t.ok) << t.body.substr(0, 300);
        EXPECT_NE(t.body.find("第2页正文内容"), std::string::npos);
        auto o = env_.call("tender_pdf_outline", {{"fileId", normal_}});
        ASSERT_TRUE(o.ok) << o.body;
        ASSERT_EQ(json::parse(o.body).size(), 3u);
        EXPECT_EQ(json::parse(o.body)[2]["text"], "第3页正文内容");
        auto b = env_.call("tender_pdf_page_boxes", {{"fileId", normal_}, {"page", 1}});
        ASSERT_TRUE(b.ok) << b.body;
        EXPECT_EQ(json::parse(b.body).size(), 7u * 4);
        auto i = env_.call("tender_pdf_page_image", {{"fileId", normal_}, {"page", 1}, {"width", 600}});
        ASSERT_TRUE(i.ok) << i.body.substr(0, 300);
        auto jpeg = json::parse(i.body).get<std::vector<uint8_t>>();
        ASSERT_GT(jpeg.size(), 1000u);
        EXPECT_EQ(jpeg[0], 0xFF);
        EXPECT_EQ(jpeg[1], 0xD8);
    }
    CommandEnv env_;
    int64_t normal_ = 0;
};

}  // namespace

TEST_F(PdfHostilePages, EveryCommandEndsWithTheMessageWithinItsBounds) {
    struct File {
        const char* name;
        std::string pdf;
        // Whether each command answers (true) or ends with the reader's
        // message: extract_text, outline, page_boxes, page_image.
        bool answers[4];
        const char* text;  // what the extraction finds, or null: the page is left to OCR
    };
    const File files[] = {
        // PDFium's workers fail, the fall-back reader then finds no text it
        // can use either: the page goes to OCR.
        {"deep path", deep_path(), {true, false, false, false}, nullptr},
        {"form bomb in an annotation", bomb_behind(true), {true, true, true, false}, "Annotation"},
        {"form bomb in a tiling pattern", bomb_behind(false), {true, true, true, false}, "Pattern"},
        {"a huge image PDFium declines", huge_image(), {true, true, true, true}, "Huge image"},
        {"slow shading", slow_shading(), {true, true, true, false}, "Shading"},
    };
    const char* commands[] = {"tender_extract_text", "tender_pdf_outline", "tender_pdf_page_boxes",
                              "tender_pdf_page_image"};
    // The display's deadline is lowered for the slow page; memory is bounded
    // by the reader itself: the outer limit is far above its budget.
    const std::vector<std::string> env = {"VORLA_PDF_PAGE_SECONDS=4"};
    for (const auto& f : files) {
        ASSERT_LT(f.pdf.size(), 1u << 20) << f.name;
        ASSERT_TRUE(pdf_forms::check_bytes(f.pdf).ok()) << f.name << ": the pre-scan would refuse it";
        const int64_t id = env_.add_tender_file(write_pdf(std::string(f.name) + ".pdf", f.pdf));
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(std::string(f.name) + " / " + commands[c]);
            json args = {{"fileId", id}};
            if (c >= 2) args["page"] = 1;
            if (c == 3) args["width"] = 1200;
            auto r = env_.cli_bounded(16ULL << 30, commands[c], args.dump(), env);
            EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
            EXPECT_LT(r.seconds, time_bound(40.0));
            // The reader's 1 GiB budget beyond the tool's own mapping (about 100 MB).
            EXPECT_LT(r.peak_rss, rss_bound(1250ULL << 20));
            if (f.answers[c]) {
                EXPECT_EQ(r.code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
                if (c == 0 && f.text) EXPECT_NE(r.out.find(f.text), std::string::npos) << r.out.substr(0, 300);
                if (c == 0 && !f.text) EXPECT_EQ(json::parse(r.out)["doc"]["ocrPages"], json::array({1})) << r.out;
            } else {
                EXPECT_NE(r.code, 0);
                EXPECT_NE(r.err.find(kAborted), std::string::npos) << r.out << r.err.substr(0, 300);
                EXPECT_NE(r.err.find(kHostile), std::string::npos) << r.err.substr(0, 300);
                EXPECT_EQ((r.out + r.err).find("bad_alloc"), std::string::npos) << r.err;
            }
        }
    }
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
}

namespace {

// Pages 1..3 of which page `deep` (from 1) is the deep path and the others show
// "正文第 N 页" (the font is Helvetica: the text is ASCII-safe in the outline).
std::string pages_around_a_deep_path(int deep, int pages = 3) {
    std::string content = deflated("BT /F1 12 Tf 72 760 Td (Deep path) Tj ET 0 0 m ", "1 1 l ", 100000000, "S");
    std::vector<std::string> b = {kCatalog, "", kFont, stream("/Filter /FlateDecode", content)};
    std::string kids;
    for (int p = 1; p <= pages; ++p) {
        const int page_obj = static_cast<int>(b.size()) + 1;
        kids += std::to_string(page_obj) + " 0 R ";
        const std::string contents = p == deep ? "4 0 R" : std::to_string(page_obj + 1) + " 0 R";
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + contents +
                    " /Resources << /Font << /F1 3 0 R >> >> >>");
        b.push_back(stream("", "BT /F1 12 Tf 72 760 Td (Page " + std::to_string(p) + " text) Tj ET"));
    }
    b[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return hostile_pdf::raw_pdf(b);
}

}  // namespace

// One page too complex for its copy no longer takes the outline of the whole
// file: the other pages list with their text and draw, that page keeps its size.
TEST_F(PdfHostilePages, OnePageTooComplexLeavesTheOtherPagesListed) {
    const int64_t id = env_.add_tender_file(write_pdf("deep second page.pdf", pages_around_a_deep_path(2)));
    const std::vector<std::string> env = {"VORLA_PDF_PAGE_SECONDS=4"};
    auto r = env_.cli_bounded(16ULL << 30, "tender_pdf_outline", json({{"fileId", id}}).dump(), env);
    EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
    EXPECT_LT(r.seconds, time_bound(40.0));
    EXPECT_LT(r.peak_rss, rss_bound(1250ULL << 20));
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
    auto pages = json::parse(r.out);
    ASSERT_EQ(pages.size(), 3u) << r.out;
    EXPECT_EQ(no_ws(pages[0]["text"]), "Page1text");
    EXPECT_EQ(pages[1]["text"], "");
    EXPECT_EQ(no_ws(pages[2]["text"]), "Page3text");
    for (const auto& p : pages) {
        EXPECT_EQ(p["widthPt"], 595) << p;
        EXPECT_EQ(p["heightPt"], 842) << p;
    }
    for (int page : {1, 2, 3}) {
        SCOPED_TRACE(page);
        auto img = env_.cli_bounded(16ULL << 30, "tender_pdf_page_image",
                                    json({{"fileId", id}, {"page", page}, {"width", 400}}).dump(), env);
        EXPECT_LT(img.peak_rss, rss_bound(1250ULL << 20));
        if (page == 2) {
            EXPECT_NE(img.code, 0);
            EXPECT_NE(img.err.find(kAborted), std::string::npos) << img.err.substr(0, 300);
        } else {
            EXPECT_EQ(img.code, 0) << img.err.substr(0, 300);
        }
    }
    // The extraction reads pages 1 and 3; the fall-back reader's note names the path's operators.
    auto t = env_.cli_bounded(16ULL << 30, "tender_extract_text", json({{"fileId", id}}).dump(), env);
    ASSERT_EQ(t.code, 0) << t.err.substr(0, 300);
    EXPECT_LT(t.seconds, time_bound(40.0));
    EXPECT_LT(t.peak_rss, rss_bound(1250ULL << 20));
    EXPECT_EQ(json::parse(t.out)["doc"]["ocrPages"], json::array({2})) << t.out.substr(0, 300);
    EXPECT_NE(t.err.find("第 2 页内容过于复杂（本页的内容操作超过"), std::string::npos) << t.err.substr(0, 600);
    EXPECT_EQ(t.err.find("表单"), std::string::npos) << t.err.substr(0, 600);
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
}

// Streams whose predictor declares terabyte rows, 200 pages of them: PDFium
// reads their text; after a PDFium failure (a deep path first) the fall-back
// reader reads them in its bounded copies and refuses the parameters.
TEST_F(PdfHostilePages, PredictorPagesReadWithinTheBoundsWithEitherReader) {
    const int64_t plain = env_.add_tender_file(write_pdf("predictor.pdf", hostile_pdf::predictor_pages(200)));
    auto r = env_.cli_bounded(16ULL << 30, "tender_extract_text", json({{"fileId", plain}}).dump());
    ASSERT_EQ(r.code, 0) << r.err.substr(0, 300);
    EXPECT_LT(r.seconds, time_bound(30.0));
    EXPECT_LT(r.peak_rss, rss_bound(1250ULL << 20));
    EXPECT_NE(r.out.find("Predictor page 200"), std::string::npos) << r.out.substr(0, 300);

    // The deep path fails PDFium's reading; the fall-back reader takes every page.
    std::vector<std::string> b = {kCatalog, "", kFont,
                                  stream("/Filter /FlateDecode", deflated("0 0 m ", "1 1 l ", 100000000, "S")),
                                  stream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 2147483647 "
                                         "/Colors 255 /BitsPerComponent 16 >>",
                                         deflated("", std::string(64, '\0'), 0, ""))};
    std::string kids;
    for (int p = 1; p <= 200; ++p) {
        const int page_obj = static_cast<int>(b.size()) + 1;
        kids += std::to_string(page_obj) + " 0 R ";
        const std::string contents = p == 1 ? "4 0 R" : "[" + std::to_string(page_obj + 1) + " 0 R 5 0 R]";
        b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + contents +
                    " /Resources << /Font << /F1 3 0 R >> >> >>");
        b.push_back(stream("", "BT /F1 12 Tf 72 760 Td (Predictor page " + std::to_string(p) + ") Tj ET"));
    }
    b[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 200 >>";
    const int64_t mixed = env_.add_tender_file(write_pdf("deep then predictor.pdf", hostile_pdf::raw_pdf(b)));
    auto m = env_.cli_bounded(16ULL << 30, "tender_extract_text", json({{"fileId", mixed}}).dump());
    EXPECT_GE(m.code, 0) << "ended by a signal: " << m.err.substr(0, 300);
    ASSERT_EQ(m.code, 0) << m.err.substr(0, 300);
    EXPECT_LT(m.seconds, time_bound(40.0));
    EXPECT_LT(m.peak_rss, rss_bound(1250ULL << 20));
    EXPECT_NE(m.err.find("改用备用读取器"), std::string::npos) << m.err.substr(0, 300);
    EXPECT_EQ(json::parse(m.out)["doc"]["ocrPages"].size(), 200u) << m.out.substr(0, 300);
    EXPECT_NE(m.err.find("第 200 页内容过于复杂（内容流的解码参数"), std::string::npos) << m.err.substr(0, 600);
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
}

// In one long-lived process (the window's case): the copy that meets the bomb
// ends, the message comes back, and the next calls draw the normal file.
TEST_F(PdfHostilePages, TheAskingProcessLivesOnAndTheNextCallWorks) {
    const int64_t annot = env_.add_tender_file(write_pdf("annot.pdf", bomb_behind(true)));
    const int64_t path = env_.add_tender_file(write_pdf("path.pdf", deep_path()));
    for (int round = 0; round < 2; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        auto img = env_.call("tender_pdf_page_image", {{"fileId", annot}, {"page", 1}, {"width", 1200}});
        ASSERT_FALSE(img.ok);
        EXPECT_EQ(img.body.rfind(kAborted, 0), 0u) << img.body;
        EXPECT_NE(img.body.find(kHostile), std::string::npos) << img.body;
        auto outline = env_.call("tender_pdf_outline", {{"fileId", path}});
        ASSERT_FALSE(outline.ok);
        EXPECT_EQ(outline.body.rfind(kAborted, 0), 0u) << outline.body;
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), time_bound(60.0));
        normal_still_reads();
    }
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
}

// The company page picker reads outside PDFs through PDFium too: its page list
// and thumbnails end with the same message, within the same bounds.
TEST_F(PdfHostilePages, CompanyPickerEndsWithTheMessageToo) {
    struct Case {
        const char* name;
        std::string pdf;
        bool list_answers;  // company_pdf_pages (text only); the thumbnail always ends with the message
    };
    const Case cases[] = {
        {"deep path", deep_path(), false},
        {"form bomb in an annotation", bomb_behind(true), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = write_pdf(std::string("company ") + c.name + ".pdf", c.pdf);
        auto list = env_.cli_bounded(16ULL << 30, "company_pdf_pages", json({{"path", pdf.string()}}).dump());
        auto thumb = env_.cli_bounded(16ULL << 30, "company_pdf_page_image",
                                      json({{"path", pdf.string()}, {"page", 1}, {"width", 220}}).dump());
        for (const auto* r : {&list, &thumb}) {
            EXPECT_GE(r->code, 0) << "ended by a signal: " << r->err;
            EXPECT_LT(r->seconds, time_bound(40.0));
            EXPECT_LT(r->peak_rss, rss_bound(1250ULL << 20));
        }
        EXPECT_EQ(list.code == 0, c.list_answers) << list.out.substr(0, 300) << list.err.substr(0, 300);
        ASSERT_NE(thumb.code, 0) << thumb.out.substr(0, 300);
        EXPECT_NE(thumb.err.find(kAborted), std::string::npos) << thumb.err.substr(0, 300);
        if (!c.list_answers) EXPECT_NE(list.err.find(kAborted), std::string::npos) << list.err.substr(0, 300);
    }
}

// Recognition draws the scanned pages of outside PDFs through PDFium too: a
// hostile page fails that page with the reader's message within the same
// bounds (the model is never asked), and a real scan is still recognised, in a
// fresh vorla-cli and in one long-lived process alike.
TEST_F(PdfHostilePages, RecognitionDrawsScannedPagesWithinTheBounds) {
    test_support::FakeModelServer srv;
    json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-vl"},
               {"apiKey", "sk-test"}, {"proxyMode", "off"}};
    auto cfg = env_.call("byok_set_config", json{{"input", input}});
    ASSERT_TRUE(cfg.ok) << cfg.body;
    auto ocr_args = [](int64_t id) {
        return json{{"fileId", id}, {"pages", nullptr}, {"engine", "vision"}, {"onProgress", "__CHANNEL__:1"}};
    };
    struct Case {
        const char* name;
        std::string pdf;
    };
    const Case cases[] = {
        {"deep path", deep_path()},
        {"scan with a form bomb in an annotation", bomb_behind(true, false)},
        {"scan with a form bomb in a tiling pattern", bomb_behind(false, false)},
        {"scan with a slow shading", slow_shading(false)},
    };
    const std::vector<std::string> env = {"VORLA_PDF_PAGE_SECONDS=4"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pdf_forms::check_bytes(c.pdf).ok()) << "the pre-scan would refuse it";
        const int64_t id = env_.add_tender_file(write_pdf(std::string(c.name) + ".pdf", c.pdf));
        auto r = env_.cli_bounded(16ULL << 30, "tender_ocr_run", ocr_args(id).dump(), env);
        EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
        EXPECT_LT(r.seconds, time_bound(40.0));
        EXPECT_LT(r.peak_rss, rss_bound(1250ULL << 20));
        ASSERT_EQ(r.code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
        auto out = json::parse(r.out);
        const auto& res = out["outcome"]["results"];
        ASSERT_EQ(res.size(), 1u) << r.out.substr(0, 300);
        const std::string error = res[0]["error"];
        EXPECT_EQ(error.rfind(kAborted, 0), 0u) << error;
        EXPECT_NE(error.find(kHostile), std::string::npos) << error;
        EXPECT_EQ(out["outcome"]["succeeded"], 0);
        EXPECT_EQ((r.out + r.err).find("bad_alloc"), std::string::npos) << r.err.substr(0, 300);
    }
    EXPECT_EQ(srv.requests("chat/completions").size(), 0u) << "a page that was not drawn went to the model";

    const int64_t scan = env_.add_tender_file(write_pdf("scan.pdf", scanned_page()));
    const std::string good = recognised_reply();
    srv.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body(good)));
    auto r = env_.cli_bounded(16ULL << 30, "tender_ocr_run", ocr_args(scan).dump(), env);
    ASSERT_EQ(r.code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
    auto out = json::parse(r.out);
    ASSERT_EQ(out["outcome"]["results"].size(), 1u) << r.out.substr(0, 300);
    EXPECT_EQ(out["outcome"]["results"][0]["error"], "") << r.out.substr(0, 300);
    EXPECT_EQ(out["outcome"]["results"][0]["text"], good);
    EXPECT_EQ(out["outcome"]["succeeded"], 1);
    ASSERT_EQ(srv.requests("chat/completions").size(), 1u);

    // In the asking process: the copy that met the bomb ends, the scan after it is recognised.
    const int64_t bomb = env_.add_tender_file(write_pdf("bomb scan.pdf", bomb_behind(true, false)));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A recognised page is no longer offered: each round brings its own scan.
        const int64_t scan2 =
            env_.add_tender_file(write_pdf("scan round " + std::to_string(round) + ".pdf", scanned_page()));
        auto b = env_.call("tender_ocr_run", ocr_args(bomb), CommandEnv::progress());
        ASSERT_TRUE(b.ok) << b.body.substr(0, 300);
        const std::string error = json::parse(b.body)["outcome"]["results"][0]["error"];
        EXPECT_EQ(error.rfind(kAborted, 0), 0u) << error;
        srv.push("chat/completions", test_support::Reply::json(200, test_support::openai_chat_body(good)));
        auto g = env_.call("tender_ocr_run", ocr_args(scan2), CommandEnv::progress());
        ASSERT_TRUE(g.ok) << g.body.substr(0, 300);
        EXPECT_EQ(json::parse(g.body)["outcome"]["results"][0]["text"], good) << g.body.substr(0, 300);
    }
    EXPECT_EQ(srv.requests("chat/completions").size(), 3u);
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
}

// Opening a document parses its page tree before any page is read: a /Kids
// array of 40 million entries (80 MB) took the picker's page count 15 GB and
// two minutes in-process. The open and the page count run in a bounded copy
// too, for the extraction and for the picker.
TEST_F(PdfHostilePages, AHugePageTreeIsOpenedInTheCopyToo) {
    std::string kids = "<< /Type /Pages /Kids [3 0 R ";
    kids.reserve(kids.size() + 80000000 + 16);
    for (int i = 0; i < 40000000; ++i) kids += "0 ";
    kids += "] /Count 1 >>";
    const fs::path pdf = write_pdf("huge page tree.pdf",
                                   hostile_pdf::raw_pdf({kCatalog, kids, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
    const int64_t id = env_.add_tender_file(pdf);
    struct Call {
        const char* command;
        json args;
    };
    const Call calls[] = {
        {"tender_extract_text", {{"fileId", id}}},
        {"tender_pdf_outline", {{"fileId", id}}},
        {"company_pdf_pages", {{"path", pdf.string()}}},
        {"company_pdf_page_image", {{"path", pdf.string()}, {"page", 1}, {"width", 220}}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.command);
        auto r = env_.cli_bounded(16ULL << 30, c.command, c.args.dump());
        EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
        EXPECT_LT(r.seconds, time_bound(60.0));
        EXPECT_LT(r.peak_rss, rss_bound(1250ULL << 20));
        EXPECT_NE(r.code, 0) << r.out.substr(0, 300);
        EXPECT_NE(r.err.find(kAborted), std::string::npos) << r.err.substr(0, 300);
        EXPECT_EQ((r.out + r.err).find("bad_alloc"), std::string::npos) << r.err.substr(0, 300);
    }
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
    normal_still_reads();
}

// A page tree of 8 million broken entries (16 MB) opens within the copy's
// budget, but the look for nested forms read it through QPDF in the program,
// which keeps a warning for every bad entry: the extraction took 13 GB and 70 s.
// That look runs in a bounded copy too, so the extraction stays within bounds.
TEST_F(PdfHostilePages, TheFormLookAtABrokenPageTreeStaysWithinTheBounds) {
    std::string kids = "<< /Type /Pages /Kids [3 0 R ";
    kids.reserve(kids.size() + 16000000 + 16);
    for (int i = 0; i < 8000000; ++i) kids += "0 ";
    kids += "] /Count 1 >>";
    const fs::path pdf = write_pdf("broken page tree.pdf",
                                   hostile_pdf::raw_pdf({kCatalog, kids, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"}));
    const int64_t id = env_.add_tender_file(pdf);
    auto r = env_.cli_bounded(16ULL << 30, "tender_extract_text", json({{"fileId", id}}).dump());
    EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
    EXPECT_LT(r.seconds, time_bound(60.0));
    EXPECT_LT(r.peak_rss, rss_bound(1250ULL << 20));
    EXPECT_EQ((r.out + r.err).find("bad_alloc"), std::string::npos) << r.err.substr(0, 300);
    // Its one page has no text: read as a page to recognise, or refused with the reader's message.
    if (r.code == 0) EXPECT_NE(r.out.find("\"ocrPages\":[1]"), std::string::npos) << r.out.substr(0, 300);
    else EXPECT_NE(r.err.find(kAborted), std::string::npos) << r.err.substr(0, 300);
    EXPECT_EQ(env_.one("PRAGMA integrity_check"), "ok");
    normal_still_reads();
}

// Proof materials are outside PDFs drawn page by page into the bid: a page that
// makes PDFium ask for gigabytes fails that material with the reader's message
// (in this process, which lives on), and a normal file still gives every page.
TEST_F(PdfHostilePages, ProofMaterialPagesAreDrawnInTheCopyToo) {
    const fs::path bomb = write_pdf("proof bomb.pdf", bomb_behind(true));
    const fs::path path = write_pdf("proof path.pdf", deep_path());
    std::vector<PdfPage> pages(2);
    for (int i = 0; i < 2; ++i) pages[i].texts.push_back({72, 700, 12, "证明材料第" + std::to_string(i + 1) + "页", true});
    const fs::path normal = write_pdf("proof normal.pdf", make_pdf(pages));
    for (const auto& p : {bomb, path}) {
        SCOPED_TRACE(p.filename().string());
        auto r = proofbook::proof_file_images(p.string(), 5);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().rfind(kAborted, 0), 0u) << r.error();
        EXPECT_NE(r.error().find(kHostile), std::string::npos) << r.error();
        auto ok = proofbook::proof_file_images(normal.string(), 5);
        ASSERT_TRUE(ok.ok()) << ok.error();
        ASSERT_EQ(ok->images.size(), 2u);
        EXPECT_GT(ok->images[0].width, 100u);
        EXPECT_GT(ok->images[0].bytes.size(), 1000u);
    }
}

// The page picker's pictures share one memory budget: on a 6-page file whose
// every page asks PDFium for gigabytes, the first page's call and the pages
// read ahead with it hold about one budget together (the copies their shares,
// a page asked again with the whole budget alone), never one budget a copy.
TEST_F(PdfHostilePages, ThePickersPicturesShareOneBudget) {
    if (kSanitized) GTEST_SKIP() << "the sanitizer build's copies hold its shadow memory besides";
    const fs::path pdf = write_pdf("bomb pages.pdf", bomb_pages(6));
    ASSERT_TRUE(pdf_forms::check_bytes(read_file(pdf)).ok()) << "the look would refuse it";
    auto r = run_program_tree({"/usr/bin/prlimit", "--as=" + std::to_string(16ULL << 30), VORLA_CLI_PATH,
                               "company_pdf_page_image",
                               json({{"path", pdf.string()}, {"page", 1}, {"width", 220}}).dump()},
                              env_.bounded_env({}));
    std::cerr << "picker on 6 hostile pages: " << r.seconds << " s, the copies together " << (r.tree_peak >> 20)
              << " MiB\n";
    EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
    EXPECT_NE(r.code, 0) << r.out.substr(0, 300);
    EXPECT_NE(r.err.find(kAborted), std::string::npos) << r.err.substr(0, 300);
    EXPECT_LT(r.seconds, time_bound(60.0));
    EXPECT_GT(r.tree_peak, 0u);
    EXPECT_LT(r.tree_peak, rss_bound(1600ULL << 20));  // the one budget and the program itself
}
