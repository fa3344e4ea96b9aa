// A long OFD painted into a PDF by several painters and joined: the same pages,
// sizes, text and fonts as painted in one go, with one copy of each subset.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "ofd/ofd_maker.hpp"
#include "support/pdf_maker.hpp"
#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_pdf_join.hpp"
#include "store/reading/ofd_render.hpp"
#include "support/temp_home.hpp"

namespace ofd_pdf_par {

namespace fs = std::filesystem;
namespace render = telka_desktop_lib::store::ofd::render;
namespace doc = telka_desktop_lib::store::ofd::doc;
using ofd_test::Part;

// Exit status and output (both streams) of a shell command.
std::pair<int, std::string> run(const std::string& cmd) {
    // The redirection folds stderr into the captured text, so a failing tool's message shows up in
    // the assertion output that prints it.
    int st = 0;
    std::string out = vorla_test::run_cmd(cmd + " 2>&1", &st);
    return {st, out};
}

// Quoting lets a path with spaces reach the shell as one argument; the path itself must not
// contain a single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// long_ofd indexes this list with a literal 13, so its length and those moduli must change
// together.
const char* const kStems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸", "子", "丑", "寅"};

// The text goes into the XML unescaped, so callers must pass no markup characters such as < or &.
// The font argument is the ID of a font declared in the document's resources.
std::string text_obj(const std::string& font, const std::string& text, double y) {
    return R"(<ofd:TextObject ID="9" Boundary="0 0 180 12" Font=")" + font + R"(" Size="4"><ofd:TextCode X="2" Y=")" +
           std::to_string(y) + "\">" + text + "</ofd:TextCode></ofd:TextObject>";
}

// `pages` pages: Chinese text whose characters change from page to page (so each
// share of the pages uses glyphs the others do not), Latin text in a second
// font, a rule, and every seventh page in landscape.
fs::path long_ofd(const fs::path& dir, int pages) {
    std::string res =
        R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res"><ofd:Fonts>)"
        R"(<ofd:Font ID="50" FontName="宋体" FamilyName="宋体"/><ofd:Font ID="51" FontName="DejaVu Sans" FamilyName="DejaVu Sans"/>)"
        R"(</ofd:Fonts></ofd:Res>)";
    std::vector<Part> parts{{"OFD.xml", ofd_test::ofd_xml()},
                            {"Doc_0/Document.xml", ofd_test::document_xml(pages, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
                            {"Doc_0/PublicRes.xml", res}};
    for (int i = 0; i < pages; ++i) {
        // The two stems act as base-13 digits of the page index, so the pair does not repeat
        // within 169 pages. Index 59 gives 59 % 13 = 7 and 59 / 13 = 4, hence 第60页辛戊, which the
        // test below looks for.
        std::string cn = std::string("第") + std::to_string(i + 1) + "页" + kStems[i % 13] + kStems[(i / 13) % 13] +
                         "投标文件正文";
        // Even and odd pages end in different words, so the Latin font's glyphs vary between pages
        // too.
        std::string latin = "Page " + std::to_string(i + 1) + (i % 2 ? " Quality plan" : " Safety XYZ");
        std::string objects = text_obj("50", cn, 20) + text_obj("51", latin, 40) +
                              R"(<ofd:PathObject ID="8" Boundary="10 50 150 1" LineWidth="0.5"><ofd:AbbreviatedData>M 0 0 L 150 0</ofd:AbbreviatedData></ofd:PathObject>)";
        // Indexes 3, 10, 17 and so on carry their own 297 by 210 box; the others add no area of
        // their own.
        std::string area = i % 7 == 3 ? "<ofd:Area><ofd:PhysicalBox>0 0 297 210</ofd:PhysicalBox></ofd:Area>" : "";
        parts.push_back({"Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml", ofd_test::page_xml(objects, area)});
    }
    fs::path out = dir / "long.ofd";
    ofd_test::write_zip(out, parts);
    return out;
}

// The closure must point to a live std::string. Pieces are appended in the order they arrive, and
// the result is true for each one, so this sink never reports a failure to the writer.
bool to_string_sink(void* closure, const unsigned char* data, size_t size) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), size);
    return true;
}

// The font lines of `pdffonts`, without their object numbers.
std::vector<std::string> font_lines(const fs::path& pdf) {
    auto [rc, out] = run("pdffonts " + q(pdf));
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    for (size_t n = 0; std::getline(in, line);) {
        // The first two lines are the column titles and the dashes under them.
        if (++n <= 2) continue;
        // The last two columns are the object number and generation.
        for (int col = 0; col < 2; ++col) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            while (!line.empty() && line.back() != ' ') line.pop_back();
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // The object numbers differ between two files with equal fonts, so they are cut before
        // comparing. What remains of a line ends with the "uni" column and has no trailing space.
        lines.push_back(line);
    }
    return lines;
}

class ParallelPdf : public ::testing::Test {
protected:
    // Each test gets its own directory, removed with everything in it afterwards;
    // create_directories does no harm if it already exists.
    void SetUp() override {
        dir_ = vorla_test::make_temp_dir("vorla-parpdf");
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ParallelPdf, SharesJoinIntoTheSamePdfWithOneCopyOfEachSubset) {
    constexpr int kPages = 60;
    fs::path ofd = long_ofd(dir_, kPages);
    render::RenderLimits limits;
    // This is one fixed point in time, not an allowance per call: the single painting and all
    // three parallel ones share the same 60 seconds.
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);

    auto one = doc::load_document(ofd, doc::kMaxTenderPages);
    ASSERT_TRUE(one.ok()) << one.error();
    std::string single;
    auto a = render::write_pdf_pages(*one, to_string_sink, &single, limits);
    ASSERT_TRUE(a.ok()) << a.error();

    // 60 pages divide evenly by 2 and 4 but not by 7 (7 · 8 = 56, 4 left over), so unequal shares
    // are covered as well.
    for (uint32_t painters : {2u, 4u, 7u}) {
        SCOPED_TRACE(painters);
        auto d = doc::load_document(ofd, doc::kMaxTenderPages);
        ASSERT_TRUE(d.ok()) << d.error();
        std::string joined;
        auto b = render::write_pdf_pages_parallel(ofd, *d, to_string_sink, &joined, limits, painters);
        ASSERT_TRUE(b.ok()) << b.error();
        // Joined, not painted again in one go.
        EXPECT_EQ(b->painters, painters);
        EXPECT_EQ(a->painters, 1u);
        EXPECT_EQ(b->pages, a->pages);
        EXPECT_EQ(b->stats.glyphs, a->stats.glyphs);
        EXPECT_EQ(b->stats.paths, a->stats.paths);
        EXPECT_EQ(b->fonts, a->fonts);

        fs::path pa = dir_ / "single.pdf", pb = dir_ / ("joined" + std::to_string(painters) + ".pdf");
        ofd_test::write_file(pa, single);
        ofd_test::write_file(pb, joined);
        // qpdf exits with a nonzero status for warnings as well as errors, so a file that is
        // merely repairable fails here too.
        auto [crc, check] = run("qpdf --check " + q(pb));
        EXPECT_EQ(crc, 0) << check;
        // Pages and their sizes, in order.
        std::string sizes = "pdfinfo -f 1 -l " + std::to_string(kPages) + " ";
        // Without a page range pdfinfo reports only the first page's size; with one it prints a
        // line for each page.
        auto [ia, info_a] = run(sizes + q(pa));
        auto [ib, info_b] = run(sizes + q(pb));
        ASSERT_EQ(ib, 0) << info_b;
        std::regex page_size(R"(Page +\d+ size: [^\n]*)");
        // Keeps just the per-page size lines, since others, such as the file size, may rightly
        // differ between the two PDFs.
        auto all = [&](const std::string& s) {
            std::string out;
            for (std::sregex_iterator it(s.begin(), s.end(), page_size), end; it != end; ++it) out += it->str() + "\n";
            return out;
        };
        EXPECT_EQ(all(info_b), all(info_a));
        EXPECT_NE(info_b.find("Pages:           " + std::to_string(kPages)), std::string::npos) << info_b;
        // A landscape page in points: 297 mm · 72 / 25.4 = 841.89 and 210 mm gives 595.276.
        EXPECT_NE(all(info_b).find("841.89 x 595.276"), std::string::npos) << info_b;
        // The text, page by page.
        auto [ta, text_a] = run("pdftotext -q " + q(pa) + " -");
        auto [tb, text_b] = run("pdftotext -q " + q(pb) + " -");
        EXPECT_EQ(text_b, text_a);
        EXPECT_NE(text_b.find("第60页辛戊投标文件正文"), std::string::npos) << text_b;
        EXPECT_LT(text_b.find("第1页甲甲"), text_b.find("第31页戊丙"));
        // The same embedded subsets, each once.
        auto fa = font_lines(pa), fb = font_lines(pb);
        // The order and the subset prefixes in the names have to match too. A second copy of a
        // subset would be a font object of its own and add a line.
        EXPECT_EQ(fb, fa);
        ASSERT_GE(fb.size(), 2u);
        // The match needs a space after the second "yes", so it can only be the "emb" and "sub"
        // columns: "no yes yes" at the end of a line does not pass.
        for (const auto& f : fb) EXPECT_NE(f.find(" yes yes "), std::string::npos) << f;
        // The joined file may be at most about a tenth larger than the single one, which bounds
        // what joining may duplicate.
        EXPECT_LT(joined.size(), single.size() + single.size() / 10);
    }
}

TEST_F(ParallelPdf, SharesWhoseFontsDifferAreNotJoined) {
    // Two one-page PDFs set in different glyphs: their first pages do not
    // agree on the subsets, so nothing is written.
    std::vector<std::string> pdfs;
    // The two texts share no character, so the subsets of 宋体 embedded in the two PDFs hold
    // different glyphs.
    for (const char* text : {"甲乙丙", "丁戊己"}) {
        std::vector<Part> parts{
            {"OFD.xml", ofd_test::ofd_xml()},
            {"Doc_0/Document.xml", ofd_test::document_xml(2, "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>")},
            {"Doc_0/PublicRes.xml",
             R"(<?xml version="1.0" encoding="UTF-8"?><ofd:Res xmlns:ofd="http://www.ofdspec.org/2016" BaseLoc="Res"><ofd:Fonts><ofd:Font ID="50" FontName="宋体" FamilyName="宋体"/></ofd:Fonts></ofd:Res>)"}};
        for (int i = 0; i < 2; ++i)
            parts.push_back({"Doc_0/Pages/Page_" + std::to_string(i) + "/Content.xml",
                             ofd_test::page_xml(text_obj("50", text, 20))});
        // The count of PDFs made so far names the file: 0.ofd, then 1.ofd.
        fs::path ofd = dir_ / (std::to_string(pdfs.size()) + ".ofd");
        ofd_test::write_zip(ofd, parts);
        auto d = doc::load_document(ofd, 10);
        ASSERT_TRUE(d.ok()) << d.error();
        std::string pdf;
        ASSERT_TRUE(render::write_pdf_pages(*d, to_string_sink, &pdf, render::RenderLimits{}).ok());
        pdfs.push_back(pdf);
    }
    std::string out;
    // The same bytes twice agree on their fonts by construction, so this is the accepted case that
    // the refusals below are measured against.
    auto same = render::join_chunk_pdfs({pdfs[0], pdfs[0]}, to_string_sink, &out);
    ASSERT_TRUE(same.ok()) << same.error();
    fs::path p = dir_ / "same.pdf";
    ofd_test::write_file(p, out);
    auto [rc, info] = run("pdfinfo " + q(p));
    // Each input was made from a two-page document, yet the result has 2 pages and not 4: one page
    // of each input is not carried into the output.
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;

    std::string refused;
    auto differ = render::join_chunk_pdfs({pdfs[0], pdfs[1]}, to_string_sink, &refused);
    ASSERT_FALSE(differ.ok());
    EXPECT_NE(differ.error().find("与第一段不同"), std::string::npos) << differ.error();
    // The disagreement has to be found before the first byte reaches the sink, or a caller would
    // be left with part of a PDF.
    EXPECT_TRUE(refused.empty());
    // An empty list is an error, not an empty PDF.
    EXPECT_FALSE(render::join_chunk_pdfs({}, to_string_sink, &refused).ok());
    EXPECT_FALSE(render::join_chunk_pdfs({std::string_view("not a pdf")}, to_string_sink, &refused).ok());
    // All three refused calls share this string, so a byte written by either of the last two would
    // show here.
    EXPECT_TRUE(refused.empty());
}

}  // namespace ofd_pdf_par
