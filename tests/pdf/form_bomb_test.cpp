// Forms drawn inside forms: a few KB that PDFium would expand to gigabytes are
// refused before PDFium opens the file. The text is read by the fall-back reader
// (the page becomes an OCR page); the page display refuses with the message.
#include <gtest/gtest.h>

#include "store/reading/pdf_forms.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/hostile_pdf.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// `levels` forms, each drawing the next `fan` times (the last shows a letter);
// `self` makes the innermost draw itself as well.
std::string chain(int levels, int fan, bool self = false) {
    using hostile_pdf::stream;
    std::vector<std::string> b;
    b.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    b.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
                ">> /XObject << /X 6 0 R >> >> >>");
    b.push_back(stream("", "BT /F1 12 Tf 72 760 Td (Cover) Tj ET /X Do"));
    b.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int k = 0; k < levels; ++k) {  // objects 6 ..
        const bool last = k + 1 == levels;
        std::string body, res;
        if (!last) {
            for (int i = 0; i < fan; ++i) body += "/X Do ";
            res = "/Resources << /XObject << /X " + std::to_string(7 + k) + " 0 R >> >>";
        } else {
            body = "BT /F1 12 Tf 72 700 Td (A) Tj ET" + std::string(self ? " /S Do" : "");
            res = "/Resources << /Font << /F1 5 0 R >>" +
                  (self ? " /XObject << /S " + std::to_string(6 + k) + " 0 R >>" : std::string()) + " >>";
        }
        b.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 600 800] " + res, body));
    }
    return hostile_pdf::raw_pdf(b);
}

}  // namespace

TEST(PdfForms, ExpansionIsCountedBeforePdfiumSeesTheFile) {
    struct Case {
        const char* name;
        std::string pdf;
        std::string error;  // "" = passes
    };
    const std::string bomb_text = "PDF 第 1 页的表单对象层层嵌套（展开超过 100000 次），疑似恶意构造，已拒绝读取";
    const Case cases[] = {
        {"the 3.7 KB bomb", hostile_pdf::form_bomb(), "PDF 第 1 页的表单对象层层嵌套（展开超过 100000 次），疑似恶意构造，已拒绝读取"},
        {"eight levels of two", hostile_pdf::form_bomb(1, 2), ""},
        {"five levels of ten", chain(5, 10), ""},  // 11,111 drawings
        {"six levels of ten", chain(6, 10), "PDF 第 1 页的表单对象层层嵌套（展开超过 100000 次），疑似恶意构造，已拒绝读取"},
        {"32 levels of one", chain(32, 1), ""},
        {"33 levels of one", chain(33, 1), "PDF 第 1 页的表单对象嵌套超过 32 层，疑似恶意构造，已拒绝读取"},
        {"a form drawing itself", chain(3, 2, true), ""},
        {"not a PDF", "plain text", ""},
        // Entered from elsewhere than the page's content.
        {"the bomb in an annotation's appearance", hostile_pdf::form_bomb_via("annotation"), bomb_text},
        {"the bomb in a tiling pattern", hostile_pdf::form_bomb_via("pattern"), bomb_text},
        {"the bomb in a Type3 glyph", hostile_pdf::form_bomb_via("type3"), bomb_text},
        {"the bomb in a soft mask's group", hostile_pdf::form_bomb_via("smask"), bomb_text},
        {"two levels from an annotation", hostile_pdf::form_bomb_via("annotation", 2), ""},
        {"two levels from a tiling pattern", hostile_pdf::form_bomb_via("pattern", 2), ""},
        {"two levels from a Type3 glyph", hostile_pdf::form_bomb_via("type3", 2), ""},
        {"two levels from a soft mask's group", hostile_pdf::form_bomb_via("smask", 2), ""},
    };
    for (const auto& c : cases) {
        auto s = pdf_forms::check_bytes(c.pdf);
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error) << c.name;
    }
    // The bomb is found on a later page too, and read from a file the same way.
    CommandEnv env;
    fs::path many = env.root() / "bombs.pdf";
    write_file(many, hostile_pdf::form_bomb(3));
    auto f = pdf_forms::check_file(many);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().rfind("PDF 第 1 页的表单对象层层嵌套", 0), 0u) << f.error();
}

// Files whose bytes can hold no form skip QPDF; a bomb is looked at however
// its forms' /Subtype is written (escaped names, a reference, a string).
TEST(PdfForms, OnlyFilesThatMayDrawFormsAreLookedAt) {
    auto with = [](std::string pdf, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = pdf.find(from, at)) != std::string::npos; at += to.size()) pdf.replace(at, from.size(), to);
        return pdf;
    };
    const std::string bomb = hostile_pdf::form_bomb();
    const std::string refused = "PDF 第 1 页的表单对象层层嵌套（展开超过 100000 次），疑似恶意构造，已拒绝读取";
    struct Case {
        const char* name;
        std::string pdf;
        bool may;
        std::string error;
    };
    std::vector<PdfPage> pages(2);
    pages[0].texts.push_back({72, 700, 12, "正文第一页", true});
    pages[1].texts.push_back({72, 700, 12, "Plain page", false});
    const Case cases[] = {
        {"text and fonts only", make_pdf(pages), false, ""},
        {"the bomb", bomb, true, refused},
        {"its names escaped", with(with(bomb, "/Subtype /Form", "/Sub#74ype /F#6frm"), "/XObject", "/X#4fbject"), true,
         refused},
        {"its subtype written without a space", with(bomb, "/Subtype /Form", "/Subtype/Form"), true, refused},
        {"its subtype a reference", with(with(bomb, "/Subtype /Form", "/Subtype 13 0 R"), "<< >>", "/Form"), true,
         refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pdf_forms::may_draw_forms(c.pdf), c.may);
        auto s = pdf_forms::check_bytes(c.pdf);
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error);
    }
    // A /Subtype that is no name could say Form from anywhere: such a file is looked at.
    EXPECT_TRUE(pdf_forms::may_draw_forms(with(bomb, "/Subtype /Form", "/Subtype (Form)")));
    // A tender exported by Word (object streams, embedded CJK subsets, pictures) draws none.
    const fs::path t01 = fs::path(VORLA_FIXTURES_DIR) / "tenders" / "t01.pdf";
    ASSERT_TRUE(fs::exists(t01)) << t01;
    EXPECT_FALSE(pdf_forms::may_draw_forms(read_file(t01)));
}

TEST(PdfForms, EveryCommandEndsWithinMemoryAndTheStoreHolds) {
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    CommandEnv env;
    fs::path pdf = env.root() / "bomb.pdf";
    std::string bytes = hostile_pdf::form_bomb();
    ASSERT_LT(bytes.size(), 6000u);
    write_file(pdf, bytes);
    const int64_t id = env.add_tender_file(pdf);
    const std::string refused = "疑似恶意构造，已拒绝读取";
    struct Case {
        const char* command;
        json args;
        bool answers;  // true: an answer on stdout; false: the refusal
    };
    const Case cases[] = {
        {"tender_extract_text", {{"fileId", id}}, true},
        {"tender_pdf_outline", {{"fileId", id}}, false},
        {"tender_pdf_page_boxes", {{"fileId", id}, {"page", 1}}, false},
        {"tender_pdf_page_image", {{"fileId", id}, {"page", 1}, {"width", 600}}, false},
    };
    for (const auto& c : cases) {
        auto r = env.cli_bounded(3ULL << 30, c.command, c.args.dump());
        EXPECT_GE(r.code, 0) << c.command << " ended by a signal: " << r.err;
        EXPECT_LT(r.seconds, time_bound(20.0)) << c.command;
        EXPECT_LT(r.peak_rss, rss_bound(400ULL << 20)) << c.command;
        if (c.answers) {
            ASSERT_EQ(r.code, 0) << c.command << ": " << r.err;
            auto j = json::parse(r.out);
            EXPECT_EQ(j["doc"]["ocrPages"], json::array({1})) << r.out.substr(0, 400);
        } else {
            EXPECT_NE(r.code, 0) << c.command;
            EXPECT_NE((r.out + r.err).find(refused), std::string::npos) << c.command << ": " << r.out << r.err;
        }
    }
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// The bomb entered from an annotation, a pattern, a Type3 glyph or a soft mask
// is refused by the look before any picture is drawn, and fast: the reading
// copy's own memory limit is never what stops it.
TEST(PdfForms, BombsEnteredOutsideThePageContentAreRefusedByTheLook) {
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    CommandEnv env;
    for (const char* entry : {"annotation", "pattern", "type3", "smask"}) {
        SCOPED_TRACE(entry);
        fs::path pdf = env.root() / (std::string(entry) + ".pdf");
        write_file(pdf, hostile_pdf::form_bomb_via(entry));
        const int64_t id = env.add_tender_file(pdf);
        for (const char* command : {"tender_pdf_page_image", "tender_pdf_page_boxes"}) {
            json args = {{"fileId", id}, {"page", 1}};
            if (std::string(command) == "tender_pdf_page_image") args["width"] = 600;
            auto r = env.cli_bounded(3ULL << 30, command, args.dump());
            EXPECT_GT(r.code, 0) << command << ": " << r.err;
            EXPECT_NE((r.out + r.err).find("表单对象层层嵌套"), std::string::npos) << command << ": " << r.out << r.err;
            EXPECT_LT(r.seconds, time_bound(3.0)) << command;
            EXPECT_LT(r.peak_rss, rss_bound(300ULL << 20)) << command;
        }
    }
}
