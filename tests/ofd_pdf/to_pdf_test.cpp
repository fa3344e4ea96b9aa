/*
 * Checks the OFD to PDF conversion from two sides: through the command, where a file is first
 * registered and then addressed by id, and through direct calls to ofd_to_pdf. Input is either a
 * stored fixture or a small package that a test assembles from XML parts and zips. The result is
 * judged by the returned report and by outside programs run in a shell, namely qpdf and the
 * poppler tools, which therefore have to be on the PATH. Tests that need ImageMagick or a
 * Liberation Sans file skip themselves when it is absent.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "support/command_env.hpp"
#include "util/utf8.hpp"
#include "support/temp_home.hpp"

#include <zlib.h>

using namespace vorla_test;
using nlohmann::json;

namespace ofd_pdf_t {

namespace to_pdf = telka_desktop_lib::store::ofd::to_pdf;
using ofd_test::Part;

// Parses whatever follows the last line break once trailing breaks are stripped, so
// "note\n{...}\n" yields the object. Empty output or a last line that is not JSON makes
// json::parse throw, which gtest reports as a failure of the running test.
json last_line_json(const std::string& out) {
    std::string t = out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    auto nl = t.rfind('\n');
    return json::parse(nl == std::string::npos ? t : t.substr(nl + 1));
}

fs::path fixture(const std::string& name) { return fs::path(VORLA_FIXTURES_DIR) / "ofd" / name; }

// Output and exit status of a shell command.
std::pair<int, std::string> run(const std::string& cmd) {
    std::string out;
    // The redirection is glued to the end of the string, so in a chain joined by && it covers the
    // last command only.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return {-1, ""};
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    // The pipe is drained to its end before this call, so the child cannot block on a full pipe.
    // The value is a wait status and not a plain exit code (exit 1 arrives as 256 on Linux), which
    // is why callers compare it with 0 and nothing else.
    int rc = ::pclose(p);
    return {rc, out};
}

// Single quotes keep blanks and dollar signs in a path literal for the shell; the path itself must
// contain no single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Both arguments are spliced in unescaped, so `objects` has to be well-formed XML for the page to
// be readable. `area` is x, y, width and height in millimetres, the unit of OFD pages.
std::string page_of(const std::string& objects, const std::string& area = "0 0 100 60") {
    return R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Page xmlns:ofd="http://www.ofdspec.org/2016"><ofd:Area><ofd:PhysicalBox>)" +
           area + R"(</ofd:PhysicalBox></ofd:Area><ofd:Content><ofd:Layer ID="2">)" + objects +
           "</ofd:Layer></ofd:Content></ofd:Page>";
}

// Builds a package with a single page. `res` becomes the body of PublicRes.xml, so IDs defined
// there are what the objects in `page` may refer to.
fs::path write_doc(const fs::path& dir, const std::string& name, const std::string& page, const std::string& res) {
    std::vector<Part> parts{{"OFD.xml", ofd_test::ofd_xml()},
                            {"Doc_0/Document.xml", ofd_test::document_xml(1, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
                            {"Doc_0/PublicRes.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res">)" +
                                 res + "</ofd:Res>"},
                            {"Doc_0/Pages/Page_0/Content.xml", page}};
    fs::path out = dir / name;
    ofd_test::write_zip(out, parts);
    return out;
}

// There is no FontFile element, so the package brings no glyphs for this font and an installed
// face has to serve. ID 50 has to match the Font attribute of the text object that uses it.
const char* kSongFont = R"(<ofd:Fonts><ofd:Font ID="50" FontName="宋体" FamilyName="宋体"/></ofd:Fonts>)";

// gtest constructs a new fixture object for each test, so ids handed out by one test's environment
// mean nothing in another test.
class OfdToPdf : public ::testing::Test {
protected:
    CommandEnv env_;
};

}  // namespace ofd_pdf_t

using namespace ofd_pdf_t;

TEST_F(OfdToPdf, EveryFixtureConvertsThroughTheCliToACheckedPdf) {
    for (const auto& entry : fs::directory_iterator(fs::path(VORLA_FIXTURES_DIR) / "ofd")) {
        if (entry.path().extension() != ".ofd") continue;
        SCOPED_TRACE(entry.path().filename().string());
        int64_t id = env_.add_tender_file(entry.path());
        fs::path out = env_.root() / "out" / (entry.path().stem().string() + ".pdf");
        // Output goes to one shared folder; from the second fixture on it already exists, which
        // create_directories accepts.
        fs::create_directories(out.parent_path());
        auto r = env_.cli("tender_ofd_to_pdf", json{{"id", id}, {"savePath", out.string()}}.dump());
        ASSERT_EQ(r.code, 0) << r.err << r.out;
        json a = last_line_json(r.out);
        ASSERT_TRUE(a.is_object()) << r.out;
        // Keys in their order: pages, bytes, fonts, skipped.
        std::string line = r.out.substr(r.out.rfind("{\"pages\":"));
        // The order is read from the raw text because nlohmann::json keeps object keys sorted and
        // would put bytes before pages whatever was printed. A missing "fonts" gives npos and
        // fails kf < ks; a missing "skipped" gets past this line but fails the is_array check
        // further down.
        size_t kb = line.find("\"bytes\":"), kf = line.find("\"fonts\":"), ks = line.find("\"skipped\":");
        EXPECT_TRUE(kb != std::string::npos && kb < kf && kf < ks) << line;
        EXPECT_GE(a["pages"].get<int>(), 1);
        // The reported size must be that of the finished file on disk.
        EXPECT_EQ(a["bytes"].get<uint64_t>(), fs::file_size(out));
        // A subset tag is six letters and a plus sign, as in "ABCDEF+Song", so the loop below
        // looks for '+' at index 6 of names longer than seven bytes.
        EXPECT_TRUE(a["fonts"].is_array());
        // Font names are shown without a subset tag.
        for (const auto& f : a["fonts"]) EXPECT_FALSE(f.get<std::string>().size() > 7 && f.get<std::string>()[6] == '+') << f;
        EXPECT_TRUE(a["skipped"].is_array());
        // qpdf exits with 0 only when it has neither errors nor warnings, so a file that merely
        // needs repair fails here too.
        auto [rc, text] = run("qpdf --check " + q(out));
        EXPECT_EQ(rc, 0) << text;
        auto [irc, info] = run("pdfinfo " + q(out));
        EXPECT_NE(info.find("墨衡文枢 OFD 转 PDF"), std::string::npos) << info;
        size_t at = info.find("Pages:");
        ASSERT_NE(at, std::string::npos) << info;
        // "Pages:" is six characters long and stoi skips the padding after it, so "Pages:   5"
        // reads as 5.
        EXPECT_EQ(std::stoi(info.substr(at + 6)), a["pages"].get<int>()) << info;
        // No temporary file is left beside the target.
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
    }
}

TEST_F(OfdToPdf, TextStaysTextInEmbeddedSubsets) {
    int64_t id = env_.add_tender_file(fixture("reader-helloworld.ofd"));
    // The upper-case suffix is deliberate input: savePath must be accepted whatever the case of
    // its extension.
    fs::path out = env_.root() / "hello.PDF";
    auto r = env_.cli("tender_ofd_to_pdf", json{{"id", id}, {"savePath", out.string()}}.dump());
    ASSERT_EQ(r.code, 0) << r.err;
    auto [trc, text] = run("pdftotext -q " + q(out) + " -");
    ASSERT_EQ(trc, 0);
    // Finding these strings shows that glyph codes map back to Unicode; text drawn as outlines or
    // as a picture would give pdftotext nothing to print.
    EXPECT_NE(text.find("你好呀"), std::string::npos) << text;
    EXPECT_NE(text.find("OFD Reader"), std::string::npos) << text;
    auto [frc, fonts] = run("pdffonts " + q(out));
    ASSERT_EQ(frc, 0) << fonts;
    // Every font listed is embedded as a subset.
    size_t lines = 0;
    std::istringstream in(fonts);
    std::string line;
    while (std::getline(in, line)) {
        // The first two lines of pdffonts are the column titles and a rule. In the rows after
        // them, neighbouring "yes" values stand under the emb and sub columns.
        if (++lines <= 2) continue;
        EXPECT_NE(line.find(" yes yes "), std::string::npos) << line;
    }
    // Without a third line the loop has checked no font at all, and the test would pass on a PDF
    // that has none.
    EXPECT_GT(lines, 2u) << fonts;
}

TEST_F(OfdToPdf, EmbeddedFontsAreNamedByTheirPlace) {
    int64_t id = env_.add_tender_file(fixture("converter-1.ofd"));
    fs::path out = env_.root() / "names.pdf";
    auto r = env_.cli("tender_ofd_to_pdf", json{{"id", id}, {"savePath", out.string()}}.dump());
    ASSERT_EQ(r.code, 0) << r.err;
    auto [frc, fonts] = run("pdffonts " + q(out));
    ASSERT_EQ(frc, 0) << fonts;
    std::vector<std::string> names;
    std::istringstream in(fonts);
    std::string line;
    // The counter is raised in the body, again to step over the two title lines, and the font name
    // is the text up to the first blank.
    for (size_t n = 0; std::getline(in, line);)
        if (++n > 2) names.push_back(line.substr(0, line.find(' ')));
    // With at least two fonts the numbering is really put to the test, not just the name of the
    // first one.
    ASSERT_GE(names.size(), 2u) << fonts;
    for (size_t i = 0; i < names.size(); ++i) {
        // The letter repeats after 26 fonts while the number goes on: 0 gives VORLAA+F0, 25 gives
        // VORLAZ+F25 and 26 gives VORLAA+F26. The number is what keeps names unique, and the
        // comparison also fixes the order in which pdffonts lists them.
        std::string want = std::string("VORLA") + static_cast<char>('A' + i % 26) + "+F" + std::to_string(i);
        EXPECT_EQ(names[i], want) << fonts;
    }
    auto [crc, check] = run("qpdf --check " + q(out));
    EXPECT_EQ(crc, 0) << check;
}

TEST_F(OfdToPdf, RefusalsOfTheCommand) {
    fs::path pdf = env_.root() / "t.pdf";
    ofd_test::write_file(pdf, "%PDF-1.4\n%%EOF\n");
    int64_t pdf_id = env_.add_tender_file(pdf);
    auto notofd = env_.call("tender_ofd_to_pdf", json{{"id", pdf_id}, {"savePath", (env_.root() / "o.pdf").string()}});
    ASSERT_FALSE(notofd.ok);
    EXPECT_EQ(notofd.body, "只有 OFD 文件需要转 PDF");

    // This id was not handed out by the environment, so the lookup finds no row.
    auto missing = env_.call("tender_ofd_to_pdf", json{{"id", 987654}, {"savePath", (env_.root() / "o.pdf").string()}});
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "文件不存在: Query returned no rows");  // one message, not the cause twice
    auto cli_missing = env_.cli("tender_ofd_to_pdf", json{{"id", 987654}, {"savePath", (env_.root() / "o.pdf").string()}}.dump());
    EXPECT_GT(cli_missing.code, 0);
    EXPECT_NE(cli_missing.err.find("文件不存在: Query returned no rows"), std::string::npos) << cli_missing.err;
    // The exact comparison above covers the direct call; the command line may add text around the
    // message, so the doubled prefix is searched for separately.
    EXPECT_EQ(cli_missing.err.find("文件不存在: 文件不存在"), std::string::npos) << cli_missing.err;

    int64_t id = env_.add_tender_file(fixture("reader-helloworld.ofd"));
    auto wrong = env_.call("tender_ofd_to_pdf", json{{"id", id}, {"savePath", (env_.root() / "o.ofd").string()}});
    ASSERT_FALSE(wrong.ok);
    // rfind with position 0 can match only at the start, which makes this a prefix test that
    // leaves the rest of the message free.
    EXPECT_EQ(wrong.body.rfind("OFD 转 PDF", 0), 0u) << wrong.body;
    EXPECT_FALSE(fs::exists(env_.root() / "o.ofd"));
}

TEST(OfdToPdfConvert, NoPagesAndBadInputLeaveTheTargetAlone) {
    auto dir = vorla_test::make_temp_dir("vorla-topdf");
    fs::create_directories(dir);
    std::vector<Part> parts{{"OFD.xml", ofd_test::ofd_xml()}, {"Doc_0/Document.xml", ofd_test::document_xml(0)}};
    ofd_test::write_zip(dir / "empty.ofd", parts);
    // The content "old" is a marker. Two failing conversions aim at this file, and reading it back
    // near the end shows that neither truncated nor replaced it.
    ofd_test::write_file(dir / "keep.pdf", "old");
    auto r = to_pdf::ofd_to_pdf(dir / "empty.ofd", dir / "keep.pdf");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "该 OFD 没有任何页面");
    ofd_test::write_file(dir / "junk.ofd", "not a zip");
    EXPECT_FALSE(to_pdf::ofd_to_pdf(dir / "junk.ofd", dir / "keep.pdf").ok());
    // A target folder that does not exist gives the write failure.
    auto nodir = to_pdf::ofd_to_pdf(fixture("reader-helloworld.ofd"), dir / "no" / "x.pdf");
    ASSERT_FALSE(nodir.ok());
    EXPECT_EQ(nodir.error().rfind("写 PDF 失败：", 0), 0u) << nodir.error();
    EXPECT_EQ(ofd_test::read_file(dir / "keep.pdf"), "old");
    size_t files = 0;
    // Each comparison adds 0 or 1. Testing the extension instead of one fixed name catches a
    // leftover whatever its stem is.
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".part";
    EXPECT_EQ(files, 0u);
    fs::remove_all(dir);
}

TEST(OfdToPdfConvert, SelfUsingCompositeAndHugeSealEndAtOnce) {
    auto dir = vorla_test::make_temp_dir("vorla-topdf-bomb");
    fs::create_directories(dir);
    // Unit 60 contains itself twice next to a single path. Followed blindly, each level doubles
    // the work, and thirty levels would already mean over a billion units.
    std::string res =
        R"(<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID="60" Width="10" Height="10"><ofd:Content>)"
        R"(<ofd:CompositeObject ResourceID="60" Boundary="0 0 10 10"/><ofd:CompositeObject ResourceID="60" Boundary="0 0 10 10"/>)"
        R"(<ofd:PathObject Boundary="0 0 1 1" Fill="true"/></ofd:Content></ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>)";
    auto bomb = write_doc(dir, "bomb.ofd", page_of(R"(<ofd:CompositeObject ResourceID="60" Boundary="0 0 10 10"/>)"), res);
    auto t0 = std::chrono::steady_clock::now();
    auto r = to_pdf::ofd_to_pdf(bomb, dir / "bomb.pdf");
    ASSERT_TRUE(r.ok()) << r.error();
    // One path is the exact expectation: the unit is drawn once for the page, and both references
    // to itself inside it add nothing.
    EXPECT_EQ(r->paths, 1u);
    // The limit is generous, so a slow machine passes while unchecked expansion does not.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    auto [rc, text] = run("qpdf --check " + q(dir / "bomb.pdf"));
    EXPECT_EQ(rc, 0) << text;
    fs::remove_all(dir);
}

// A PNG whose header claims `w` × `h` pixels and that holds no pixel data.
std::string png_claiming(uint32_t w, uint32_t h) {
    // Writes four bytes with the highest first, as PNG requires; 60000 is 0xEA60 and becomes 00 00
    // EA 60.
    auto be = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // After width and height come bit depth 8 and colour type 6 (RGBA), then zeros for
    // compression, filter and interlace.
    std::string ihdr = "IHDR" + be(w) + be(h) + std::string{8, 6, 0, 0, 0};
    // A PNG checksum covers the chunk type and its data but not the length field. It has to be
    // right so that a reader which verifies it still gets as far as the claimed size.
    uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(ihdr.data()), static_cast<uInt>(ihdr.size())));
    std::string iend = "IEND";
    uint32_t crc2 = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(iend.data()), 4));
    // The 13 is the length of the IHDR data: 4 + 4 + 5 bytes, without the four type letters. IEND
    // follows at once with length 0, so there is no IDAT chunk.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(crc) + be(0) + iend + be(crc2);
}

TEST(OfdToPdfConvert, AnImageClaimingBillionsOfPixelsIsRefusedFromItsHeader) {
    auto dir = vorla_test::make_temp_dir("vorla-topdf-big");
    fs::create_directories(dir);
    std::vector<Part> parts{{"OFD.xml", ofd_test::ofd_xml()},
                            {"Doc_0/Document.xml", ofd_test::document_xml(1, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
                            {"Doc_0/PublicRes.xml",
                             R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res"><ofd:MultiMedias><ofd:MultiMedia ID="40" Type="Image"><ofd:MediaFile>big.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>)"},
                            {"Doc_0/Res/big.png", png_claiming(60000, 60000)},
                            {"Doc_0/Pages/Page_0/Content.xml",
                             page_of(R"(<ofd:ImageObject ID="6" ResourceID="40" Boundary="10 10 40 40" CTM="40 0 0 40 0 0"/>)")}};
    ofd_test::write_zip(dir / "big.ofd", parts);
    auto t0 = std::chrono::steady_clock::now();
    auto r = to_pdf::ofd_to_pdf(dir / "big.ofd", dir / "big.pdf");
    // A picture that cannot be used must not fail the conversion; it is left out, not counted in
    // `images`, and mentioned in `skipped`.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(r->images, 0u);
    ASSERT_FALSE(r->skipped.empty());
    EXPECT_EQ(r->skipped.back(), "1 张图片格式无法解码（或超过像素上限），未绘制");
    fs::remove_all(dir);
}

TEST(OfdToPdfConvert, TwoConversionsToOneTargetBothSucceed) {
    auto dir = vorla_test::make_temp_dir("vorla-topdf-two");
    fs::create_directories(dir);
    // Both results start as errors, so a thread that never assigned its own would fail the test
    // with "not run".
    telka_desktop_lib::Result<to_pdf::OfdToPdfReport> a = telka_desktop_lib::err(std::string("not run"));
    telka_desktop_lib::Result<to_pdf::OfdToPdfReport> b = telka_desktop_lib::err(std::string("not run"));
    std::thread t1([&] { a = to_pdf::ofd_to_pdf(fixture("converter-zsbk.ofd"), dir / "same.pdf"); });
    std::thread t2([&] { b = to_pdf::ofd_to_pdf(fixture("converter-zsbk.ofd"), dir / "same.pdf"); });
    // Each thread writes only its own variable, and the joins come before the first read, so no
    // lock is needed.
    t1.join();
    t2.join();
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    // Whichever conversion finishes last, the target must be one complete PDF and not a mix of the
    // two writers.
    auto [rc, text] = run("qpdf --check " + q(dir / "same.pdf"));
    EXPECT_EQ(rc, 0) << text;
    fs::remove_all(dir);
}

TEST(OfdToPdfConvert, SealsDrawAndMissingCharactersAreNoted) {
    // The process id keeps test runs that share the temporary folder from overwriting each other's
    // file.
    auto sealed = fs::temp_directory_path() / ("vorla-topdf-seal-" + std::to_string(::getpid()) + ".pdf");
    auto r = to_pdf::ofd_to_pdf(fixture("reader-SESV4SignDoc.ofd"), sealed);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_GE(r->seals, 1u);
    fs::remove(sealed);

    auto dir = vorla_test::make_temp_dir("vorla-topdf-miss");
    fs::create_directories(dir);
    // Private-use characters no installed face draws.
    std::string chars;
    for (char32_t c = 0xE000; c < 0xE000 + 30; ++c) {
        std::string one;
        telka_desktop_lib::util::utf8_append(one, c);
        // Each of the 30 characters goes in twice, which lets the note tell apart what it counts
        // and what it lists.
        chars += one + one;
    }
    auto doc = write_doc(dir, "miss.ofd",
                         page_of(R"(<ofd:TextObject ID="9" Boundary="0 0 100 12" Font="50" Size="4"><ofd:TextCode X="2" Y="8">)" +
                                 chars + "</ofd:TextCode></ofd:TextObject>"),
                         kSongFont);
    auto m = to_pdf::ofd_to_pdf(doc, dir / "miss.pdf");
    ASSERT_TRUE(m.ok()) << m.error();
    ASSERT_FALSE(m->skipped.empty());
    // The count is of occurrences, 30 × 2 = 60, while the examples are distinct characters and
    // stop after twelve, U+E000 to U+E00B.
    EXPECT_EQ(m->skipped.back(),
              "60 个字找不到可用字体，未绘制（如：U+E000 U+E001 U+E002 U+E003 U+E004 U+E005 U+E006 U+E007 U+E008 "
              "U+E009 U+E00A U+E00B）");
    fs::remove_all(dir);
}

TEST(OfdToPdfConvert, MissingCharacterNoteForms) {
    struct Case {
        uint64_t count;
        std::vector<char32_t> chars;
        std::string want;
    };
    // Private-use U+F8FF is shown by its code, whereas U+10000, outside that range, is shown as
    // itself. The last case passes 13 characters and expects 12, so 'm' is dropped while the count
    // stays 13.
    const std::vector<Case> cases{
        {1, {U'字'}, "1 个字找不到可用字体，未绘制（如：字）"},
        {3, {U'a', 0xF8FF, 0x10000}, "3 个字找不到可用字体，未绘制（如：a U+F8FF \U00010000）"},
        {13, {U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm'},
         "13 个字找不到可用字体，未绘制（如：a b c d e f g h i j k l）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_pdf::missing_chars_note(c.count, c.chars), c.want);
    }
}

// A page whose description cannot be read comes out blank and is named in
// `skipped`; a font the package carries is named by its display name.
TEST(OfdToPdfConvert, UnreadablePagesAreNotedAndPackageFontsNamed) {
    // The format prints the bare path without a line break, so the output can be used as a file
    // name as it is.
    auto [frc, font_file] = run("fc-match -f '%{file}' 'Liberation Sans'");
    if (frc != 0 || font_file.size() < 4 || font_file.compare(font_file.size() - 4, 4, ".ttf") != 0)
        GTEST_SKIP() << "Liberation Sans is not installed";
    std::string font = ofd_test::read_file(font_file);
    ASSERT_GT(font.size(), 10000u);
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<ofd:PageBlock>";
    struct PageCase {
        const char* what;
        // With no value the page keeps its place in the document's page count but its Content.xml
        // is not written.
        std::optional<std::string> content;  // none: the part is not in the package
        bool noted;
    };
    const std::vector<PageCase> cases{
        {"readable", page_of(R"(<ofd:TextObject ID="9" Boundary="0 0 100 12" Font="51" Size="4"><ofd:TextCode X="2" Y="8">Tender 2026</ofd:TextCode></ofd:TextObject>)"), false},
        {"missing", std::nullopt, true},
        {"not XML", std::string("this page was cut off by a broken copy"), true},
        {"nested too deep", page_of(deep), true},
        {"readable again", page_of(""), false},
    };
    std::vector<Part> parts{
        {"OFD.xml", ofd_test::ofd_xml()},
        {"Doc_0/Document.xml",
         ofd_test::document_xml(static_cast<int>(cases.size()), "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
        {"Doc_0/PublicRes.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res">)"
         R"(<ofd:Fonts><ofd:Font ID="51" FontName="LiberationSans" FamilyName="GHIJKL+报价正文"><ofd:FontFile>font_51.ttf</ofd:FontFile></ofd:Font></ofd:Fonts></ofd:Res>)"},
        {"Doc_0/Res/font_51.ttf", font}};
    for (size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].content) parts.push_back({"Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml", *cases[i].content});
    }
    auto dir = vorla_test::make_temp_dir("vorla-topdf-blank");
    fs::create_directories(dir);
    ofd_test::write_zip(dir / "in.ofd", parts);
    auto r = to_pdf::ofd_to_pdf(dir / "in.ofd", dir / "out.pdf");
    ASSERT_TRUE(r.ok()) << r.error();
    // Unreadable pages still count as pages, so the pages after them keep their numbers.
    EXPECT_EQ(r->pages, cases.size());
    std::vector<std::string> want;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Notes count pages from 1 and the vector from 0, so the cases at index 1, 2 and 3 are
        // expected as pages 2, 3 and 4.
        if (cases[i].noted) want.push_back("第 " + std::to_string(i + 1) + " 页：页面描述缺失或损坏，按空白页输出");
    }
    // Full equality also proves the reverse: the last page has an empty layer, which is valid and
    // must not be noted as damaged.
    EXPECT_EQ(r->skipped, want);
    // The package gives the family as "GHIJKL+报价正文"; the report drops the six-letter tag and adds
    // a suffix saying the font came with the OFD.
    EXPECT_EQ(r->fonts, std::vector<std::string>{"报价正文（OFD 自带）"});
    auto [trc, text] = run("pdftotext -q " + q(dir / "out.pdf") + " -");
    EXPECT_NE(text.find("Tender 2026"), std::string::npos) << text;
    auto [prc, info] = run("pdfinfo " + q(dir / "out.pdf"));
    // The padding is part of pdfinfo's layout and the 5 is the number of cases, so adding a case
    // means changing this string as well.
    EXPECT_NE(info.find("Pages:           5"), std::string::npos) << info;
    fs::remove_all(dir);
}

// Pictures reach the PDF at print grade: a grey or colour JPEG as stored
// (DCTDecode, the same bytes), anything else at 200 pixels an inch or more.
// A background picture on every page, each page naming its own copy of the
// same PNG, and one JPEG every page names, painted by several painters: the PDF
// holds each picture once (keyed by its bytes), shared by every page.
TEST(OfdToPdfConvert, APictureOnEveryPageIsWrittenOnce) {
    if (run("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
    auto dir = fs::temp_directory_path() / ("vorla-topdf-shared-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier aborted run may still be there.
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto [prc, pout] = run("convert -size 600x840 plasma:fractal -seed 7 -quality 90 " + q(dir / "bg.png"));
    ASSERT_EQ(prc, 0) << pout;
    auto [jrc, jout] = run("convert -size 300x200 gradient:red-blue -quality 85 " + q(dir / "logo.jpg"));
    ASSERT_EQ(jrc, 0) << jout;
    const std::string png = ofd_test::read_file(dir / "bg.png"), jpg = ofd_test::read_file(dir / "logo.jpg");
    constexpr int kPages = 96;
    std::vector<Part> parts{{"OFD.xml", ofd_test::ofd_xml()}, {"Doc_0/Res/logo.jpg", jpg}};
    std::string media = R"(<ofd:MultiMedia ID="40" Type="Image"><ofd:MediaFile>logo.jpg</ofd:MediaFile></ofd:MultiMedia>)";
    for (int i = 0; i < kPages; ++i) {
        // Background ids run from 100 to 195 and stay clear of 40, the logo. Every page has its
        // own id and file name for equal bytes, so sharing by name or id would not be enough to
        // pass.
        const std::string id = std::to_string(100 + i), file = "bg" + std::to_string(i) + ".png";
        media += "<ofd:MultiMedia ID=\"" + id + "\" Type=\"Image\"><ofd:MediaFile>" + file + "</ofd:MediaFile></ofd:MultiMedia>";
        parts.push_back({"Doc_0/Res/" + file, png});
        parts.push_back({"Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml",
                         page_of("<ofd:ImageObject ID=\"80\" Boundary=\"0 0 210 297\" CTM=\"210 0 0 297 0 0\" ResourceID=\"" + id +
                                     "\"/><ofd:ImageObject ID=\"81\" Boundary=\"20 20 30 20\" CTM=\"30 0 0 20 0 0\" ResourceID=\"40\"/>",
                                 "0 0 210 297")});
    }
    parts.push_back({"Doc_0/Document.xml", ofd_test::document_xml(kPages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")});
    parts.push_back({"Doc_0/PublicRes.xml",
                     R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res"><ofd:MultiMedias>)" +
                         media + "</ofd:MultiMedias></ofd:Res>"});
    ofd_test::write_zip(dir / "in.ofd", parts);
    for (const char* painters : {"1", "4"}) {
        SCOPED_TRACE(painters);
        ::setenv("VORLA_OFD_PDF_PAINTERS", painters, 1);
        auto r = to_pdf::ofd_to_pdf(dir / "in.ofd", dir / "out.pdf");
        ::unsetenv("VORLA_OFD_PDF_PAINTERS");
        // The variable is unset before this assertion because a failing ASSERT leaves the test at
        // once and would otherwise pass the setting on to later tests.
        ASSERT_TRUE(r.ok()) << r.error();
        // `images` counts drawings and not stored pictures: two on each of 96 pages make 192.
        EXPECT_EQ(r->images, 2u * kPages);
        auto [lrc, list] = run("pdfimages -list " + q(dir / "out.pdf"));
        ASSERT_EQ(lrc, 0) << list;
        // page num type width height color comp bpc enc interp object ID ...
        std::istringstream rows(list);
        std::string line;
        std::set<std::string> objects;
        std::set<std::string> pages;
        size_t uses = 0;
        for (size_t k = 0; std::getline(rows, line);) {
            if (++k <= 2) continue;
            std::istringstream cols(line);
            std::vector<std::string> v;
            for (std::string c; cols >> c;) v.push_back(c);
            // Columns 10 and 11 are read below, so shorter rows have to be dropped first.
            if (v.size() < 12) continue;
            ++uses;
            pages.insert(v[0]);
            // Object number and generation together identify a stored picture, so the set shrinks
            // to one entry per picture however many pages use it.
            objects.insert(v[10] + " " + v[11]);
        }
        EXPECT_EQ(pages.size(), static_cast<size_t>(kPages)) << list;
        EXPECT_EQ(uses, 2u * kPages) << list;
        EXPECT_EQ(objects.size(), 2u) << list;
        // Leaves room for the two pictures in another encoding plus page overhead, but is meant to
        // be far below 96 separate backgrounds.
        EXPECT_LT(fs::file_size(dir / "out.pdf"), 3 * png.size() + 2 * jpg.size() + 400000);
        auto [qrc, check] = run("qpdf --check " + q(dir / "out.pdf"));
        EXPECT_EQ(qrc, 0) << check;
        // The folder serves both rounds, so old extracts are deleted first. Page 50 yields x-000
        // for the background and x-001 for the logo, in drawing order.
        auto [xrc, xout] = run("cd " + q(dir) + " && rm -f x-* && pdfimages -f 50 -l 50 -all out.pdf x && ls x-*");
        ASSERT_EQ(xrc, 0) << xout;
        EXPECT_NE(xout.find("x-001.jpg"), std::string::npos) << xout;
        // A plain comparison inside EXPECT_TRUE keeps gtest from printing the binary contents on a
        // mismatch.
        EXPECT_TRUE(ofd_test::read_file(dir / "x-001.jpg") == jpg);
    }
    fs::remove_all(dir);
}

TEST(OfdToPdfConvert, JpegsPassThroughAndOtherPicturesKeepPrintResolution) {
    if (run("command -v convert").first != 0) GTEST_SKIP() << "ImageMagick is not installed";
    auto dir = fs::temp_directory_path() / ("vorla-topdf-pictures-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The size in millimetres sets the resolution on the page, `enc` is the expected encoding
    // column, and `same_bytes` asks for the extracted file to equal the source. The CMYK JPEG is
    // the one JPEG that is expected to be re-encoded.
    struct Case {
        const char* file;
        const char* make;  // ImageMagick arguments
        double w_mm, h_mm;
        const char* enc;   // pdfimages' encoding column
        bool same_bytes;
    };
    // A photo, a grey scan and a CMYK scan of a licence at 200 ppi (A4).
    const Case cases[] = {
        {"photo.jpg", "-size 1600x1200 gradient:red-blue -quality 85", 80, 60, "jpeg", true},
        {"grey.jpg", "-size 1240x1754 gradient:white-black -colorspace Gray -quality 85", 105, 148.5, "jpeg", true},
        {"licence.jpg", "-size 1654x2339 gradient:white-black -colorspace CMYK -quality 85", 210, 297, "image", false},
        {"seal.png", "-size 1654x1169 gradient:white-red", 210, 148.5, "image", false},
    };
    std::string objects, media;
    std::vector<Part> parts{{"OFD.xml", ofd_test::ofd_xml()}};
    std::string pages_xml;
    int n = 0;
    for (const auto& c : cases) {
        auto [rc, out] = run("convert " + std::string(c.make) + " " + q(dir / c.file));
        ASSERT_EQ(rc, 0) << out;
        std::string id = std::to_string(60 + n);
        media += "<ofd:MultiMedia ID=\"" + id + "\" Type=\"Image\"><ofd:MediaFile>" + c.file + "</ofd:MediaFile></ofd:MultiMedia>";
        parts.push_back({std::string("Doc_0/Res/") + c.file, ofd_test::read_file(dir / c.file)});
        std::string box = std::to_string(c.w_mm) + " " + std::to_string(c.h_mm);
        parts.push_back({"Doc_0/Pages/Page_" + std::to_string(n) + "/Content.xml",
                         page_of("<ofd:ImageObject ID=\"" + std::to_string(80 + n) + "\" Boundary=\"0 0 " + box + "\" CTM=\"" +
                                     std::to_string(c.w_mm) + " 0 0 " + std::to_string(c.h_mm) + " 0 0\" ResourceID=\"" + id + "\"/>",
                                 "0 0 210 297")});
        ++n;
    }
    parts.push_back({"Doc_0/Document.xml", ofd_test::document_xml(n, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")});
    parts.push_back({"Doc_0/PublicRes.xml",
                     R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res"><ofd:MultiMedias>)" +
                         media + "</ofd:MultiMedias></ofd:Res>"});
    ofd_test::write_zip(dir / "in.ofd", parts);
    auto r = to_pdf::ofd_to_pdf(dir / "in.ofd", dir / "out.pdf");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->images, static_cast<uint64_t>(n));
    auto [lrc, list] = run("pdfimages -list " + q(dir / "out.pdf"));
    ASSERT_EQ(lrc, 0) << list;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
    std::istringstream rows(list);
    std::string line;
    std::vector<std::vector<std::string>> seen;
    for (size_t k = 0; std::getline(rows, line);) {
        if (++k <= 2) continue;
        std::istringstream cols(line);
        std::vector<std::string> v;
        for (std::string c; cols >> c;) v.push_back(c);
        // Mask rows carry another type and would shift the rows against the cases, so only "image"
        // rows are kept; 14 columns are needed because index 13 is read later.
        if (v.size() >= 14 && v[2] == "image") seen.push_back(v);
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(n)) << list;
    auto [xrc, xout] = run("cd " + q(dir) + " && pdfimages -all out.pdf x");
    ASSERT_EQ(xrc, 0) << xout;
    for (int i = 0; i < n; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file);
        // There is one picture per page and rows come in page order, so row i belongs to case i.
        const auto& v = seen[static_cast<size_t>(i)];
        EXPECT_EQ(v[8], c.enc) << list;
        // The bound is 199 and not 200 because of rounding: the seal's 1169 pixels over 148.5 mm
        // (5.846 inches) come to about 199.95 ppi.
        EXPECT_GE(std::stod(v[12]), 199.0) << list;
        EXPECT_GE(std::stod(v[13]), 199.0) << list;
        if (c.same_bytes) {
            char name[32];
            // pdfimages numbers its files across the whole document, so i fits only while no
            // earlier picture yields an extra file. The two byte-for-byte cases come first in the
            // table.
            std::snprintf(name, sizeof name, "x-%03d.jpg", i);
            std::string got = ofd_test::read_file(dir / name), want = ofd_test::read_file(dir / c.file);
            EXPECT_TRUE(got == want) << name << ": " << got.size() << " bytes against " << want.size();
        }
    }
    auto [qrc, check] = run("qpdf --check " + q(dir / "out.pdf"));
    EXPECT_EQ(qrc, 0) << check;
    fs::remove_all(dir);
}
