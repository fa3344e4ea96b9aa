// The office job's result file, the page comparison and the checks of a
// produced PDF or OFD, on real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/ofd/write.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace pdfexport_checks {

namespace fs = std::filesystem;
namespace pdfconv = telka_desktop_lib::store::pdfconv;

// Key order is free, and a nested value under `method` does not disturb the reading of the other
// keys. A missing `tocUpdated` reads as 0, while -1 and the largest 64-bit value pass through
// unchanged.
TEST(PsResultReader, AcceptsTheScriptsObject) {
    struct Case {
        const char* text;
        bool ok;
        const char* error;
        int64_t pages;
        int64_t toc;
    };
    const Case cases[] = {
        {R"({"ok":true,"error":"","wordPages":12,"method":"uno","tocUpdated":1})", true, "", 12, 1},
        {R"({"ok":true,"error":"","wordPages":12,"method":"uno"})", true, "", 12, 0},
        {" \t\r\n{\"method\":{\"a\":[1,2,{\"b\":null}]},\"wordPages\":0,\"error\":\"Word 未响应\",\"ok\":false}\n ",
         false, "Word 未响应", 0, 0},
        {R"({"ok":true,"error":"","wordPages":-1,"tocUpdated":9223372036854775807})", true, "", -1, INT64_MAX},
    };
    for (const auto& c : cases) {
        auto r = pdfconv::read_ps_result(c.text);
        // Two different answers are checked here: r.ok() says the text could be read, r->ok is
        // what the script reported. The third case reads well and still carries ok=false with its
        // error text.
        ASSERT_TRUE(r.ok()) << c.text << " -> " << r.error();
        EXPECT_EQ(r->ok, c.ok) << c.text;
        EXPECT_EQ(r->error, c.error) << c.text;
        EXPECT_EQ(r->word_pages, c.pages) << c.text;
        EXPECT_EQ(r->toc_updated, c.toc) << c.text;
    }
}

// The reader is strict about types, repeated keys and anything that follows the object except
// whitespace. `ok`, `error` and `wordPages` are required, and key names are case-sensitive, so
// "OK" leaves `ok` missing.
TEST(PsResultReader, RefusesWhatTheScriptNeverWrites) {
    struct Case {
        std::string text;
        const char* names;  // a piece of the message
    };
    // Only integer notation counts as a page number: 12.0 and 1e3 are refused although their
    // values are whole. 9223372036854775808 is one more than the INT64_MAX accepted in the test
    // above, so it is refused and not wrapped or clamped.
    const std::vector<Case> cases = {
        {R"({"ok":true,"error":"","method":"uno","tocUpdated":1})", "missing field `wordPages`"},
        {R"({"error":"","wordPages":3})", "missing field `ok`"},
        {R"({"ok":true,"wordPages":3})", "missing field `error`"},
        {R"({"ok":true,"error":"","wordPages":"12"})", "invalid type"},
        {R"({"ok":true,"ok":true,"error":"","wordPages":12})", "duplicate field `ok`"},
        {R"({"ok":true,"error":"","wordPages":12,"wordPages":12})", "duplicate field `wordPages`"},
        {R"({"ok":true,"error":"","wordPages":12}x)", "trailing characters"},
        {R"({"ok":true,"error":"","wordPages":12} {})", "trailing characters"},
        {R"({"ok":true,"error":"","wordPages":12.0})", "invalid value"},
        {R"({"ok":true,"error":"","wordPages":1e3})", "invalid value"},
        {R"({"ok":true,"error":"","wordPages":9223372036854775808})", "invalid value"},
        {R"({"ok":true,"error":"","wordPages":12,"tocUpdated":true})", "invalid type"},
        {R"({"ok":1,"error":"","wordPages":12})", "invalid type"},
        {R"({"OK":true,"error":"","wordPages":12})", "missing field `ok`"},
        {"\xEF\xBB\xBF{\"ok\":true,\"error\":\"\",\"wordPages\":12}", ""},
        {R"([true,"",12])", "invalid type"},
        {"", "EOF"},
    };
    for (const auto& c : cases) {
        auto r = pdfconv::read_ps_result(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // The messages are matched by a piece, so the text around it, such as a position, may
        // change.
        EXPECT_NE(r.error().find(c.names), std::string::npos) << c.text << " -> " << r.error();
    }
}

// A count of 0 or below means that side has no page count, and the result is then empty instead of
// false. That is why -1 against -1 gives no verdict although the two are equal.
TEST(PagesAgree, AbsentUnlessBothCounted) {
    EXPECT_EQ(pdfconv::pages_agree(12, 12), std::optional<bool>(true));
    // An optional that holds false differs from an empty one, so callers must test for a value
    // before they read the verdict.
    EXPECT_EQ(pdfconv::pages_agree(12, 11), std::optional<bool>(false));
    EXPECT_EQ(pdfconv::pages_agree(12, 0), std::nullopt);
    EXPECT_EQ(pdfconv::pages_agree(0, 12), std::nullopt);
    EXPECT_EQ(pdfconv::pages_agree(-1, -1), std::nullopt);
}

// Gives each test its own folder in dir_, where it builds real files for the checks, and points
// pdfium at the resources of the build before the test runs.
class OutputChecks : public ::testing::Test {
protected:
    void SetUp() override {
        telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        dir_ = vorla_test::make_temp_dir("pdfexport-checks");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    // An OFD package whose document lists `pages` pages, written by Python's zipfile.
    fs::path many_page_ofd(int pages) {
        // The count is part of the name, so the 2000-page and 2001-page packages can stand side by
        // side in one test.
        fs::path out = dir_ / ("pages-" + std::to_string(pages) + ".ofd");
        // The script takes the output path as argv[1] and the page count as argv[2]. Each page
        // listed in Document.xml also gets its own empty Content.xml, so the package has no
        // dangling page references.
        std::string script =
            "import sys, zipfile\n"
            "n = int(sys.argv[2])\n"
            "ns = 'xmlns:ofd=\"http://www.ofdspec.org/2016\"'\n"
            "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
            "z.writestr('OFD.xml', '<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD %s Version=\"1.0\" "
            "DocType=\"OFD\"><ofd:DocBody><ofd:DocInfo><ofd:DocID>x</ofd:DocID></ofd:DocInfo>"
            "<ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>' % ns)\n"
            "pages = ''.join('<ofd:Page ID=\"%d\" BaseLoc=\"Pages/P%d/Content.xml\"/>' % (i + 10, i) for i in "
            "range(n))\n"
            "z.writestr('Doc_0/Document.xml', '<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Document %s>"
            "<ofd:CommonData><ofd:MaxUnitID>1</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297"
            "</ofd:PhysicalBox></ofd:PageArea></ofd:CommonData><ofd:Pages>%s</ofd:Pages></ofd:Document>' % (ns, "
            "pages))\n"
            "for i in range(n):\n"
            "    z.writestr('Doc_0/Pages/P%d/Content.xml' % i, '<ofd:Page %s><ofd:Content/></ofd:Page>' % ns)\n"
            "z.close()\n";
        vorla_test::write_file(dir_ / "mk.py", script);
        auto [rc, out_text] = vorla_test::run_capture("python3 " + vorla_test::shell_quote((dir_ / "mk.py").string()) +
                                                      " " + vorla_test::shell_quote(out.string()) + " " +
                                                      std::to_string(pages) + " 2>&1");
        // ASSERT_EQ cannot be used here because it returns without a value, and this helper
        // returns a path. A failed script is recorded and the caller goes on to check the file.
        EXPECT_EQ(rc, 0) << out_text;
        return out;
    }
    fs::path dir_;
};

TEST_F(OutputChecks, OfdMissingEmptyUnreadableAndTooLong) {
    auto missing = pdfconv::check_ofd_output(dir_ / "none.ofd", "WPS 文字");
    ASSERT_FALSE(missing.ok());
    // rfind with position 0 finds only a match at the very start, so this tests a prefix; the path
    // that follows is left open.
    EXPECT_EQ(missing.error().rfind("转换后找不到 OFD: ", 0), 0u) << missing.error();

    vorla_test::write_file(dir_ / "empty.ofd", "");
    auto empty = pdfconv::check_ofd_output(dir_ / "empty.ofd", "WPS 文字");
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "转换生成了空 OFD，请重试");

    vorla_test::write_file(dir_ / "junk.ofd", "not a package");
    auto junk = pdfconv::check_ofd_output(dir_ / "junk.ofd", "内置排版");
    ASSERT_FALSE(junk.ok());
    // The second argument names the converter and opens the message, so the user can tell which
    // route produced the unreadable file. The reason stands in the brackets and is not compared.
    EXPECT_EQ(junk.error().rfind("内置排版 生成的 OFD 无法读取（", 0), 0u) << junk.error();
    EXPECT_NE(junk.error().find("），已视为导出失败，请重试或改导 PDF"), std::string::npos) << junk.error();

    // The page limit is inclusive: 2000 pages pass and are reported in full, and 2001 are refused
    // as unreadable, not cut down to 2000.
    auto at_limit = pdfconv::check_ofd_output(many_page_ofd(2000), "LibreOffice（经内置 PDF→OFD 转换）");
    ASSERT_TRUE(at_limit.ok()) << at_limit.error();
    EXPECT_EQ(at_limit->pages, 2000u);

    auto over = pdfconv::check_ofd_output(many_page_ofd(2001), "LibreOffice（经内置 PDF→OFD 转换）");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().rfind("LibreOffice（经内置 PDF→OFD 转换） 生成的 OFD 无法读取（", 0), 0u) << over.error();
}

TEST_F(OutputChecks, OfdFromTheFixtureCountsItsPages) {
    fs::path hello = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd";
    auto r = pdfconv::check_ofd_output(hello, "WPS 文字");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->pages, 1u);
    EXPECT_EQ(r->bytes, fs::file_size(hello));
}

TEST_F(OutputChecks, PdfPageCountReadsPagesAndNeverFails) {
    if (vorla_test::run_capture("command -v qpdf").first != 0) GTEST_SKIP() << "qpdf is not installed";
    // A three-page PDF built by qpdf from an empty one page at a time.
    fs::path pdf = dir_ / "three.pdf";
    // This PDF has no cross-reference table, so qpdf has to rebuild one when it reads the file.
    std::string one =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    vorla_test::write_file(dir_ / "one.pdf", one);
    // The semicolon before `test -s` makes the exit code depend on whether three.pdf exists and is
    // not empty. A non-zero code from qpdf for a mere warning about the repaired input therefore
    // does not fail the test.
    auto [rc, out] = vorla_test::run_capture(
        "cd " + vorla_test::shell_quote(dir_.string()) +
        " && qpdf --empty --pages one.pdf one.pdf one.pdf -- three.pdf 2>&1; test -s three.pdf");
    ASSERT_EQ(rc, 0) << out;
    uint64_t pages = pdfconv::pdf_page_count(pdf);
    // 0 is also the answer when the engine cannot be used. The skip has to come before the two
    // checks for 0 below, which would otherwise pass without reading anything.
    if (pages == 0) GTEST_SKIP() << "the PDF engine is not available here";
    EXPECT_EQ(pages, 3u);
    vorla_test::write_file(dir_ / "bad.pdf", "%PDF-1.4 nothing else");
    EXPECT_EQ(pdfconv::pdf_page_count(dir_ / "bad.pdf"), 0u);
    EXPECT_EQ(pdfconv::pdf_page_count(dir_ / "missing.pdf"), 0u);
}

TEST_F(OutputChecks, PlaceFileReplacesOnlyWithAFinishedFile) {
    fs::path target = dir_ / "bid.pdf";
    vorla_test::write_file(target, "old");
    // Nothing to place: the old file stays.
    auto missing = pdfconv::place_file(dir_ / "nothing.pdf", target);
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(vorla_test::read_file(target), "old");
    // Same volume: one rename.
    vorla_test::write_file(dir_ / "new.pdf", "new");
    ASSERT_TRUE(pdfconv::place_file(dir_ / "new.pdf", target).ok());
    EXPECT_EQ(vorla_test::read_file(target), "new");
    // The source is moved, not copied, so its old name is gone after a successful call.
    EXPECT_FALSE(fs::exists(dir_ / "new.pdf"));
    // Another volume (tmpfs): copied through an unnamed file.
    if (fs::is_directory("/dev/shm")) {
        // /dev/shm is shared by the whole machine, and the process id keeps parallel runs from
        // using the same name.
        fs::path shm = fs::path("/dev/shm") / ("pdfexport-" + std::to_string(::getpid()) + ".pdf");
        vorla_test::write_file(shm, std::string(3 << 20, 'x'));
        auto st = pdfconv::place_file(shm, target);
        ASSERT_TRUE(st.ok()) << st.error();
        // 3 << 20 is 3145728 bytes; the full size shows that the copy across volumes was not cut
        // short.
        EXPECT_EQ(fs::file_size(target), 3u << 20);
        std::error_code ec;
        fs::remove(shm, ec);
        // The target's folder must hold no entry with ".tmp" in its name once the copy has ended.
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST_F(OutputChecks, PrivateWorkFoldersAreOwnerOnly) {
    auto a = pdfconv::make_private_dir("vorla-pdf-");
    auto b = pdfconv::make_private_dir("vorla-pdf-");
    ASSERT_TRUE(a.ok() && b.ok());
    // The same prefix is asked for twice, so the part after it has to differ for each call.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->filename().string().rfind("vorla-pdf-", 0), 0u);
    // The mask keeps only the nine permission bits, and owner_all (0700) leaves group and others
    // nothing.
    EXPECT_EQ(fs::status(*a).permissions() & fs::perms::all, fs::perms::owner_all);
    {
        // The removers delete the folders when this block ends. One folder holds a file by then,
        // so removal has to work on a folder that is not empty.
        pdfconv::DirRemover ra(*a), rb(*b);
        vorla_test::write_file(*a / "bid.docx", "x");
    }
    EXPECT_FALSE(fs::exists(*a));
    EXPECT_FALSE(fs::exists(*b));
}

TEST(LinkRegions, OnlyWebAndMailTargetsBecomeLive) {
    namespace w = telka_desktop_lib::store::ofd::write;
    struct Case {
        const char* uri;
        bool live;
    };
    // The scheme is compared without regard to case, but it must stand at the very start: leading
    // spaces make an https address inert, and "http:/" lacks the second slash.
    const Case cases[] = {
        {"https://example.com/a?b=1&c=2", true}, {"HTTP://example.com", true}, {"mailto:bid@example.com", true},
        {"javascript:alert(1)", false},           {"file:///etc/passwd", false}, {"ftp://example.com", false},
        {"  https://example.com", false},          {"data:text/html,x", false},   {"http:/", false},
    };
    for (const auto& c : cases) {
        // An empty result means that the target yields no action at all, so a refused address
        // never reaches the XML.
        auto x = w::action_xml(w::UriTarget{c.uri}, {});
        EXPECT_EQ(x.has_value(), c.live) << c.uri;
        if (x) {
            EXPECT_NE(x->find("<ofd:URI URI="), std::string::npos);
        }
    }
}

}  // namespace pdfexport_checks
