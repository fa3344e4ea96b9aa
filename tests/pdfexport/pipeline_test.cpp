// The PDF and OFD pipelines: route choice, the office routes with a stand-in
// or the real LibreOffice, the built-in routes with a stand-in typesetter, and
// the rule that the earlier target survives every failure.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "commands/pdf_export.hpp"
#include "store/ofd/fontembed.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace pdfexport_pipeline {

namespace fs = std::filesystem;
namespace pdfconv = telka_desktop_lib::store::pdfconv;
namespace typeset = telka_desktop_lib::store::typeset;
using telka_desktop_lib::Err;
using telka_desktop_lib::Result;

fs::path fixture(const char* name) { return fs::path(VORLA_FIXTURES_DIR) / "ofd" / name; }

pdfconv::ConverterProbe probe_with(bool available, bool ofd) {
    pdfconv::ConverterProbe p;
    p.available = available;
    if (available) {
        p.prog_id = ofd ? "KWPS.Application" : "Word.Application";
        p.name = ofd ? "WPS 文字" : "Microsoft Word";
    }
    if (ofd) p.ofd_prog_id = "KWPS.Application";
    p.hint = available ? "" : "本机没有可用的 LibreOffice";
    return p;
}

// Names in the temporary folder that a pipeline leaves behind.
std::vector<std::string> leftovers(const fs::path& tmp) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(tmp))
        for (const char* prefix : {"vorla-pdf-", "vorla-ofd-", "vorla-typeset-", "vorla-pdfconv-"})
                if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().filename().string());
    return out;
}

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        dir_ = vorla_test::make_temp_dir("pdfexport-pipe");
        tmp_ = dir_ / "tmp";
        fs::create_directories(tmp_);
        if (const char* t = std::getenv("TMPDIR")) old_tmp_ = t;
        ::setenv("TMPDIR", tmp_.c_str(), 1);
        docx_ = dir_ / "bid.docx";
        auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " +
                                                 vorla_test::shell_quote(std::string(VORLA_SOURCE_DIR) +
                                                                         "/tests/pdfexport/tools/make_docx.py") +
                                                 " " + vorla_test::shell_quote(docx_.string()) + " 2 2>&1");
        if (rc != 0) GTEST_SKIP() << "python-docx is not available: " << out;
    }
    void TearDown() override {
        pdfconv::reset_conv_services();
        if (old_tmp_) ::setenv("TMPDIR", old_tmp_->c_str(), 1);
        else ::unsetenv("TMPDIR");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The office job stand-in: copies `source_file` to the job's target.
    void fake_office(const pdfconv::ConverterProbe& probe, fs::path source_file, int64_t pages) {
        pdfconv::conv_services().probe = [probe] { return probe; };
        pdfconv::conv_services().office_job = [this, probe, source_file, pages](
                                                  const std::string& mode, const fs::path& src, const fs::path& target,
                                                  uint64_t) -> Result<pdfconv::OfficeJobOutcome> {
            modes_.push_back(mode);
            EXPECT_TRUE(fs::exists(src));
            // The job writes inside a private work folder, never onto the user's target.
            EXPECT_EQ(target.string().rfind(tmp_.string(), 0), 0u) << target;
            fs::copy_file(source_file, target, fs::copy_options::overwrite_existing);
            return pdfconv::OfficeJobOutcome{*probe.name, *probe.prog_id, pages, 0};
        };
    }
    // The typesetter stand-in: copies an OFD and reports the given notes.
    void fake_typesetter(fs::path ofd, std::vector<std::string> notes) {
        pdfconv::conv_services().typeset = [ofd, notes](std::string_view docx,
                                                        const fs::path& out) -> Result<typeset::TypesetReport> {
            EXPECT_EQ(docx.substr(0, 2), "PK");
            fs::copy_file(ofd, out, fs::copy_options::overwrite_existing);
            typeset::TypesetReport r;
            r.notes = notes;
            r.pages = 1;
            r.passes = 2;
            return r;
        };
    }
    bool has_libreoffice() { return vorla_test::run_capture("command -v soffice").first == 0; }

    fs::path dir_, tmp_, docx_;
    std::optional<std::string> old_tmp_;
    std::vector<std::string> modes_;
};

TEST_F(Pipeline, RouteAEmbedsTheFontsOfTheOfficeOfd) {
    fake_office(probe_with(true, true), fixture("reader-helloworld.ofd"), 1);
    fs::path target = dir_ / "out.ofd";
    auto r = pdfconv::docx_to_ofd(docx_, target);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(modes_, std::vector<std::string>{"ofd"});
    EXPECT_EQ(r->converter, "WPS 文字");
    EXPECT_EQ(r->prog_id, "KWPS.Application");
    EXPECT_FALSE(r->builtin);
    EXPECT_EQ(r->word_pages, 1);
    EXPECT_EQ(r->pages, 1);
    EXPECT_EQ(r->pages_match, std::optional<bool>(true));
    EXPECT_EQ(r->bytes, fs::file_size(target));
    auto [rc, res] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(target.string()) +
                                             " Doc_0/PublicRes.xml");
    ASSERT_EQ(rc, 0);
    bool embedded = res.find("FontFile") != std::string::npos;
    auto face = telka_desktop_lib::store::ofd::fontembed::find_system_font({"宋体"}, false, false);
    if (std::holds_alternative<telka_desktop_lib::store::ofd::fontembed::FontFace>(face)) {
        EXPECT_TRUE(embedded) << res;
        EXPECT_TRUE(r->notes.empty()) << r->notes.front();
    } else {
        EXPECT_FALSE(embedded);
        ASSERT_EQ(r->notes.size(), 1u);
    }
    EXPECT_TRUE(leftovers(tmp_).empty());
}

TEST_F(Pipeline, RouteALeavesASignedOfdByteForByte) {
    fake_office(probe_with(true, true), fixture("sign-v4signed.ofd"), 0);
    fs::path target = dir_ / "signed.ofd";
    auto r = pdfconv::docx_to_ofd(docx_, target);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(vorla_test::read_file(target), vorla_test::read_file(fixture("sign-v4signed.ofd")));
    EXPECT_TRUE(r->notes.empty());
    EXPECT_EQ(r->pages_match, std::nullopt);  // no page count from the job
}

TEST_F(Pipeline, RouteAWithANonUtf8ResourceKeepsTheFileAndNotesOnce) {
    // The hello-world package with its resource file re-encoded as GBK.
    fs::path gbk = dir_ / "gbk.ofd";
    std::string script =
        "import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w')\n"
        "for n in src.namelist():\n"
        "    b = src.read(n)\n"
        "    if n == 'Doc_0/PublicRes.xml':\n"
        "        b = b.decode('utf-8').replace('UTF-8', 'GBK').encode('gbk')\n"
        "    dst.writestr(n, b)\n"
        "dst.close()\n";
    vorla_test::write_file(dir_ / "gbk.py", script);
    auto [rc, out] = vorla_test::run_capture("python3 " + vorla_test::shell_quote((dir_ / "gbk.py").string()) + " " +
                                             vorla_test::shell_quote(fixture("reader-helloworld.ofd").string()) + " " +
                                             vorla_test::shell_quote(gbk.string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;
    fake_office(probe_with(true, true), gbk, 1);
    fs::path target = dir_ / "gbk-out.ofd";
    auto r = pdfconv::docx_to_ofd(docx_, target);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->notes.size(), 1u);
    EXPECT_EQ(r->notes[0], pdfconv::font_pass_failure_note(
                               telka_desktop_lib::store::ofd::fontembed::not_utf8_note("Doc_0/PublicRes.xml")));
    EXPECT_EQ(r->notes[0].rfind("字体未嵌入（", 0), 0u);
    EXPECT_EQ(vorla_test::read_file(target), vorla_test::read_file(gbk));
}

TEST_F(Pipeline, AFailingOfficeJobIsTheAnswerAndTheOldFileStays) {
    struct Case {
        bool ofd;
        bool want_pdf;
    };
    for (Case c : {Case{true, false}, Case{false, false}, Case{false, true}}) {
        pdfconv::conv_services().probe = [c] { return probe_with(true, c.ofd); };
        pdfconv::conv_services().pdf_engine_ready = [] { return true; };
        pdfconv::conv_services().office_job = [](const std::string&, const fs::path&, const fs::path& target,
                                                 uint64_t) -> Result<pdfconv::OfficeJobOutcome> {
            vorla_test::write_file(target, "half");  // a partial result in the work folder
            return Err(std::string("WPS 文字 转换超时（180 秒）"));
        };
        bool typeset_called = false;
        pdfconv::conv_services().typeset = [&](std::string_view, const fs::path&) -> Result<typeset::TypesetReport> {
            typeset_called = true;
            return Err(std::string("not expected"));
        };
        fs::path target = dir_ / (c.want_pdf ? "old.pdf" : "old.ofd");
        vorla_test::write_file(target, "earlier export");
        auto r = c.want_pdf ? pdfconv::docx_to_pdf(docx_, target) : pdfconv::docx_to_ofd(docx_, target);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "WPS 文字 转换超时（180 秒）");
        EXPECT_FALSE(typeset_called) << "a failing office program never falls back";
        EXPECT_EQ(vorla_test::read_file(target), "earlier export");
        EXPECT_TRUE(leftovers(tmp_).empty());
    }
}

TEST_F(Pipeline, WithoutAnOfficeProgramTheTypesetterMakesTheFile) {
    pdfconv::conv_services().probe = [] { return probe_with(false, false); };
    fake_typesetter(fixture("reader-helloworld.ofd"), {"嵌套表格（按文字排）：1 处"});
    fs::path ofd = dir_ / "c.ofd";
    auto r = pdfconv::docx_to_ofd(docx_, ofd);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->converter, "内置排版");
    EXPECT_TRUE(r->prog_id.empty());
    EXPECT_TRUE(r->builtin);
    EXPECT_EQ(r->word_pages, 0);
    EXPECT_EQ(r->pages, 1);
    EXPECT_EQ(r->pages_match, std::nullopt);
    EXPECT_EQ(r->notes, std::vector<std::string>{"嵌套表格（按文字排）：1 处"});
    EXPECT_EQ(r->bytes, fs::file_size(ofd));

    fs::path pdf = dir_ / "c.pdf";
    auto p = pdfconv::docx_to_pdf(docx_, pdf);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->converter, "内置排版");
    EXPECT_TRUE(p->builtin);
    EXPECT_EQ(p->pages_match, std::nullopt);
    EXPECT_EQ(p->bytes, fs::file_size(pdf));
    EXPECT_EQ(vorla_test::read_file(pdf).substr(0, 5), "%PDF-");
    EXPECT_TRUE(p->pages == 1 || p->pages == 0) << p->pages;  // 0 only without the PDF engine
    EXPECT_TRUE(leftovers(tmp_).empty());
}

TEST_F(Pipeline, TheTypesettersFailureIsPrefixedAndLeavesNothing) {
    pdfconv::conv_services().probe = [] { return probe_with(false, false); };
    pdfconv::conv_services().typeset = [](std::string_view, const fs::path& out) -> Result<typeset::TypesetReport> {
        vorla_test::write_file(out, "partial");
        return Err(std::string("word/document.xml 不是有效的 XML"));
    };
    for (const char* name : {"old.pdf", "old.ofd"}) {
        fs::path target = dir_ / name;
        vorla_test::write_file(target, "earlier export");
        bool pdf = std::string(name).ends_with(".pdf");
        auto r = pdf ? pdfconv::docx_to_pdf(docx_, target) : pdfconv::docx_to_ofd(docx_, target);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "内置排版失败：word/document.xml 不是有效的 XML");
        EXPECT_EQ(vorla_test::read_file(target), "earlier export");
        EXPECT_TRUE(leftovers(tmp_).empty());
    }
    auto missing = pdfconv::docx_to_pdf(dir_ / "none.docx", dir_ / "x.pdf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("读取待排版的 Word 失败: ", 0), 0u) << missing.error();
}

TEST_F(Pipeline, TheRealTypesetterWritesACheckedOfd) {
    pdfconv::conv_services().probe = [] { return probe_with(false, false); };
    fs::path target = dir_ / "real.ofd";
    vorla_test::write_file(target, "earlier export");
    auto r = pdfconv::docx_to_ofd(docx_, target);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->converter, "内置排版");
    EXPECT_TRUE(r->builtin);
    EXPECT_GE(r->pages, 1);
    EXPECT_TRUE(pdfconv::check_ofd_output(target, "内置排版").ok());
    EXPECT_TRUE(leftovers(tmp_).empty());
}

TEST_F(Pipeline, ABuiltInShowcaseWithoutItsWatermarkIsRefused) {
    pdfconv::conv_services().probe = [] { return probe_with(false, false); };
    fake_typesetter(fixture("reader-helloworld.ofd"), {"水印无法绘制（没有可用字体）：1 处"});
    fs::path target = dir_ / "show.pdf";
    vorla_test::write_file(target, "earlier export");
    auto work = pdfconv::make_private_dir("vorla-pdf-");
    ASSERT_TRUE(work.ok());
    auto r = telka_desktop_lib::commands::pdf_export_conversion(docx_, target, *work / "bid.pdf", false, true);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("水印"), std::string::npos) << r.error();
    EXPECT_EQ(vorla_test::read_file(target), "earlier export");
    // The same document as an ordinary export goes through.
    auto plain = telka_desktop_lib::commands::pdf_export_conversion(docx_, target, *work / "bid.pdf", false, false);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(vorla_test::read_file(target).substr(0, 5), "%PDF-");
    fs::remove_all(*work);
}

TEST_F(Pipeline, LibreOfficeMakesThePdfAndRouteB) {
    if (!has_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed";
    auto real = pdfconv::probe_converters(true);
    ASSERT_TRUE(real.available) << real.hint;
    pdfconv::conv_services().probe = [real] { return real; };
    fs::path pdf = dir_ / "lo.pdf";
    vorla_test::write_file(pdf, "earlier export");
    auto r = pdfconv::docx_to_pdf(docx_, pdf);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->converter, "LibreOffice");
    EXPECT_EQ(r->prog_id, "soffice");
    EXPECT_FALSE(r->builtin);
    EXPECT_GE(r->word_pages, 2);
    EXPECT_EQ(r->bytes, fs::file_size(pdf));
    auto [rc, info] = vorla_test::run_capture("pdfinfo " + vorla_test::shell_quote(pdf.string()) +
                                              " | sed -n 's/^Pages: *//p'");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(std::stoll(info), r->word_pages);
    if (r->pages > 0) {
        EXPECT_EQ(r->pages, r->word_pages);
        EXPECT_EQ(r->pages_match, std::optional<bool>(true));
    }

    if (!pdfconv::conv_services().pdf_engine_ready()) GTEST_SKIP() << "the PDF engine is not available here";
    fs::path ofd = dir_ / "lo.ofd";
    auto o = pdfconv::docx_to_ofd(docx_, ofd);
    ASSERT_TRUE(o.ok()) << o.error();
    EXPECT_EQ(o->converter, "LibreOffice（经内置 PDF→OFD 转换）");
    EXPECT_EQ(o->prog_id, "soffice");
    EXPECT_EQ(o->pages, o->word_pages);
    EXPECT_EQ(o->pages_match, std::optional<bool>(true));
    auto check = pdfconv::check_ofd_output(ofd, "x");
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ(static_cast<int64_t>(check->pages), o->pages);
    EXPECT_TRUE(leftovers(tmp_).empty());
}

TEST_F(Pipeline, RasterShowcaseHoldsOnlyImages) {
    if (!has_libreoffice()) GTEST_SKIP() << "LibreOffice is not installed";
    if (!pdfconv::conv_services().pdf_engine_ready()) GTEST_SKIP() << "the PDF engine is not available here";
    auto real = pdfconv::probe_converters(false);
    pdfconv::conv_services().probe = [real] { return real; };
    auto work = pdfconv::make_private_dir("vorla-pdf-");
    ASSERT_TRUE(work.ok());
    fs::path target = dir_ / "raster.pdf";
    auto r = telka_desktop_lib::commands::pdf_export_conversion(docx_, target, *work / "bid.pdf", true, true);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->bytes, fs::file_size(target));
    auto [rc, fonts] = vorla_test::run_capture("pdffonts " + vorla_test::shell_quote(target.string()) + " | tail -n +3");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(fonts.empty()) << fonts;
    auto [rc2, images] = vorla_test::run_capture("pdfimages -list " + vorla_test::shell_quote(target.string()) +
                                                 " | tail -n +3 | wc -l");
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(std::stoll(images), r->pages);
    fs::remove_all(*work);
}

}  // namespace pdfexport_pipeline
