#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <regex>
#include <sstream>

#include "store/reading/ofd_document.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "store/typeset/paint.hpp"
#include "store/typeset/ts_font.hpp"
#include "store/typeset/typeset.hpp"
#include "support/word_maker.hpp"
#include "typeset/docx_fixture.hpp"

namespace {

namespace ts = telka_desktop_lib::store::typeset;
namespace od = telka_desktop_lib::store::ofd::doc;
using namespace ts_fixture;
namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/ts-driver-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string run_capture(const std::string& cmd) {
    std::string out;
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
    return out;
}

std::string footer_part() {
    return "<w:ftr xmlns:w=\"w\"><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">第 </w:t></w:r>" +
           field_runs("PAGE", "1") + "<w:r><w:t xml:space=\"preserve\"> 页  共 </w:t></w:r>" + field_runs("NUMPAGES", "1") +
           "<w:r><w:t xml:space=\"preserve\"> 页</w:t></w:r></w:p></w:ftr>";
}

std::string heading(const std::string& text, int level) {
    return "<w:p><w:pPr><w:outlineLvl w:val=\"" + std::to_string(level) + "\"/><w:keepNext/></w:pPr><w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
}

std::string long_docx(int chapters, int paras_per_chapter, bool with_toc) {
    std::string body;
    if (with_toc)
        body += "<w:p>" + field_runs("TOC \\o \"1-2\" \\h", "旧目录") + "</w:p>" +
                "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    for (int c = 1; c <= chapters; ++c) {
        body += heading("第" + std::to_string(c) + "章 技术方案", 0);
        for (int i = 0; i < paras_per_chapter; ++i)
            body += p("本项目按照招标文件要求组织实施，保证工期与质量，确保各项技术指标满足要求，服务响应及时到位。");
    }
    body += "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rF\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
            "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\"/></w:sectPr>";
    return docx(body, {{"word/_rels/document.xml.rels", rels(rel("rF", "footer1.xml"))}, {"word/footer1.xml", footer_part()}});
}

TEST(Typesetter, ErrorsPassThrough) {
    TempDir d;
    auto r = ts::typeset_docx("not a zip", d.path / "out.ofd");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "不是有效的 Word 文档（.docx 应当是一个 ZIP 包）");
    EXPECT_FALSE(fs::exists(d.path / "out.ofd"));
}

TEST(Typesetter, OnePassWithoutContents) {
    TempDir d;
    auto r = ts::typeset_docx(docx(p("你好，世界") + p("第二段")), d.path / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->pages, 1u);
    EXPECT_EQ(r->passes, 1u);
    auto doc = od::load_document(d.path / "out.ofd", 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->pages.size(), 1u);
}

// Three short sections, each starting a page; a continuous one does not.
TEST(Typesetter, SectionsStartPages) {
    auto end_section = [](const std::string& text, const std::string& type) {
        return "<w:p><w:pPr><w:sectPr><w:type w:val=\"" + type + "\"/></w:sectPr></w:pPr><w:r><w:t>" + text +
               "</w:t></w:r></w:p>";
    };
    struct Case {
        std::string type;
        uint64_t pages;
    } cases[] = {{"nextPage", 3}, {"continuous", 1}};
    for (const auto& c : cases) {
        TempDir d;
        auto r = ts::typeset_docx(docx(end_section("第一卷", c.type) + end_section("第二卷", c.type) + p("第三卷")),
                                  d.path / "out.ofd");
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->pages, c.pages) << c.type;
    }
}

TEST(Typesetter, ContentsNumbersMatchHeadingPages) {
    TempDir d;
    ts::font::TsFonts fonts;
    std::vector<ts::LineDump> dump;
    auto r = ts::typeset_with(long_docx(6, 25, true), d.path / "out.ofd", fonts, &dump);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_GE(r->passes, 1u);
    EXPECT_LE(r->passes, 5u);
    // Where each chapter heading landed, and what the contents say.
    std::map<std::string, uint32_t> heading_page, toc_page;
    std::regex entry("(第[0-9]+章技术方案)\t([0-9]+)");
    for (const auto& l : dump) {
        std::smatch m;
        if (std::regex_match(l.text, m, entry)) toc_page[m[1]] = static_cast<uint32_t>(std::stoul(m[2]));
        else if (l.text.find("技术方案") != std::string::npos && l.page > 0) heading_page.emplace(l.text, l.page + 1);
    }
    ASSERT_EQ(toc_page.size(), 6u);
    for (const auto& [t, pgno] : toc_page) EXPECT_EQ(heading_page[t], pgno) << t;
}

TEST(Typesetter, PageHundredFooterDoesNotOverprint) {
    if (!vorla_test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    TempDir d;
    auto r = ts::typeset_docx(long_docx(120, 22, false), d.path / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_GE(r->pages, 100u);
    auto pdf = telka_desktop_lib::store::ofd::to_pdf::ofd_to_pdf(d.path / "out.ofd", d.path / "out.pdf");
    ASSERT_TRUE(pdf.ok()) << pdf.error();
    EXPECT_EQ(pdf->pages, r->pages);
    std::string text = run_capture("pdftotext -f 100 -l 100 -layout " + (d.path / "out.pdf").string() + " -");
    EXPECT_NE(text.find("第 100 页"), std::string::npos) << text.substr(text.size() > 400 ? text.size() - 400 : 0);
    EXPECT_NE(text.find("共 " + std::to_string(r->pages) + " 页"), std::string::npos);
    // Word boxes of the footer line do not overlap.
    std::string bbox = run_capture("pdftotext -f 100 -l 100 -bbox " + (d.path / "out.pdf").string() + " -");
    std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<std::array<double, 4>> boxes;
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it) {
        double y0 = std::stod((*it)[2]);
        if (y0 < 760) continue;  // the footer band only
        boxes.push_back({std::stod((*it)[1]), y0, std::stod((*it)[3]), std::stod((*it)[4])});
    }
    ASSERT_GE(boxes.size(), 3u);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            bool overlap = boxes[i][0] < boxes[j][2] - 0.5 && boxes[j][0] < boxes[i][2] - 0.5 &&
                           boxes[i][1] < boxes[j][3] - 0.5 && boxes[j][1] < boxes[i][3] - 0.5;
            EXPECT_FALSE(overlap) << i << " " << j;
        }
}

TEST(Typesetter, LinksOnlyForWebAndMail) {
    struct Case {
        std::string link;
        bool want;
    } cases[] = {{"http://a.cn", true},   {"HTTPS://a.cn", true},     {"mailto:x@y.cn", true}, {"javascript:alert(1)", false},
                 {"file:///etc/passwd", false}, {"#_Toc1", false}, {"  ", false}};
    for (const auto& c : cases) EXPECT_EQ(ts::linkable_target(c.link), c.want) << c.link;
    TempDir d;
    std::string body = "<w:p><w:hyperlink r:id=\"rJ\"><w:r><w:t>点我</w:t></w:r></w:hyperlink>"
                       "<w:hyperlink r:id=\"rH\"><w:r><w:t>官网</w:t></w:r></w:hyperlink></w:p>";
    auto r = ts::typeset_docx(docx(body, {{"word/_rels/document.xml.rels",
                                           rels(rel("rJ", "javascript:alert(1)", true) + rel("rH", "https://example.cn/", true))}}),
                              d.path / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    std::string all = run_capture("unzip -p " + (d.path / "out.ofd").string() + " 2>/dev/null");
    EXPECT_EQ(all.find("javascript"), std::string::npos);
    EXPECT_NE(all.find("https://example.cn/"), std::string::npos);
}

TEST(Typesetter, BoundedInputsEnd) {
    TempDir d;
    // pgSz inf, a huge list start, many uses of one picture.
    std::string numb = numbering("<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1000000000000000000\"/>"
                                 "<w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
                                 "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>");
    std::string body = "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>项</w:t></w:r></w:p>";
    for (int i = 0; i < 200; ++i) body += "<w:p>" + drawing("rI", 127000, 127000) + "</w:p>";
    body += "<w:sectPr><w:pgSz w:w=\"inf\" w:h=\"1e400\"/></w:sectPr>";
    auto r = ts::typeset_docx(docx(body, {{"word/_rels/document.xml.rels", rels(rel("rI", "media/a.png"))},
                                          {"word/numbering.xml", numb},
                                          {"word/media/a.png", tiny_png()}}),
                              d.path / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    auto doc = od::load_document(d.path / "out.ofd", 2000);
    ASSERT_TRUE(doc.ok()) << doc.error();
    EXPECT_EQ(doc->pages.size(), r->pages);
    // The picture is stored once in the package.
    std::string list = run_capture("unzip -l " + (d.path / "out.ofd").string());
    size_t images = 0;
    for (size_t pos = 0; (pos = list.find(".png", pos)) != std::string::npos; ++pos) ++images;
    EXPECT_EQ(images, 1u);
}

}  // namespace

namespace {

struct StrokePath {
    std::string width, color;
    std::vector<std::array<std::string, 4>> segments;  // x1 y1 x2 y2 as written
};

// A plain scan, not std::regex: libstdc++'s regex recurses once per character,
// and a page's path data runs to tens of kilobytes (a stack overflow under
// AddressSanitizer's larger frames).
std::vector<StrokePath> stroke_paths(const std::string& content) {
    static const std::string open = "<ofd:PathObject", width = "LineWidth=\"",
                             color = "<ofd:StrokeColor Value=\"", data_open = "\"/><ofd:AbbreviatedData>",
                             data_close = "</ofd:AbbreviatedData>";
    std::vector<StrokePath> out;
    for (size_t at = content.find(open); at != std::string::npos; at = content.find(open, at + 1)) {
        size_t tag_end = content.find('>', at);
        if (tag_end == std::string::npos) break;
        size_t w = content.find(width, at);
        if (w == std::string::npos || w > tag_end) continue;
        w += width.size();
        size_t w_end = content.find('"', w);
        if (w_end == std::string::npos || w_end > tag_end) continue;
        size_t c = tag_end + 1;
        if (content.compare(c, color.size(), color) != 0) continue;
        c += color.size();
        size_t c_end = content.find('"', c);
        if (c_end == std::string::npos || content.compare(c_end, data_open.size(), data_open) != 0) continue;
        size_t d = c_end + data_open.size();
        size_t d_end = content.find(data_close, d);
        if (d_end == std::string::npos || content.find('<', d) < d_end) continue;
        StrokePath p{content.substr(w, w_end - w), content.substr(c, c_end - c), {}};
        std::istringstream data(content.substr(d, d_end - d));
        std::vector<std::string> tokens;
        for (std::string t; data >> t;) tokens.push_back(t);
        for (size_t i = 0; i + 5 < tokens.size(); ++i)
            if (tokens[i] == "M" && tokens[i + 3] == "L") {
                p.segments.push_back({tokens[i + 1], tokens[i + 2], tokens[i + 4], tokens[i + 5]});
                i += 5;
            }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

TEST(Typesetter, TableBordersOnePathPerStroke) {
    TempDir d;
    auto cell = [](const std::string& text, const std::string& tcpr = "") {
        return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/>" + tcpr + "</w:tcPr>" + p(text) + "</w:tc>";
    };
    std::string rows;
    for (int r = 1; r <= 90; ++r)
        rows += "<w:tr>" + cell(std::to_string(r)) +
                cell("检查记录", r == 2 ? "<w:tcBorders><w:right w:val=\"single\" w:sz=\"16\" w:color=\"FF0000\"/></w:tcBorders>" : "") +
                cell("张工") + "</w:tr>";
    std::string b = "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/>"
                    "<w:right w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/>";
    std::string body = "<w:tbl><w:tblPr><w:tblBorders>" + b + "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
                       "<w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>" + rows + "</w:tbl>";
    auto r = ts::typeset_docx(docx(body), d.path / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_GE(r->pages, 2u);
    size_t red = 0;
    for (uint64_t i = 0; i < r->pages; ++i) {
        std::string content = run_capture("unzip -p " + (d.path / "out.ofd").string() + " Doc_0/Pages/Page_" +
                                          std::to_string(i) + "/Content.xml");
        auto paths = stroke_paths(content);
        std::set<std::pair<std::string, std::string>> strokes;
        for (const auto& p : paths) {
            EXPECT_TRUE(strokes.insert({p.width, p.color}).second) << "page " << i << ": two paths of one stroke";
            if (p.color == "255 0 0") red += p.segments.size();
            if (p.color != "0 0 0") continue;
            // Every edge once: a full row of three cells has three top edges and
            // four sides, and the table's last line closes the slice.
            std::set<std::array<std::string, 4>> unique(p.segments.begin(), p.segments.end());
            EXPECT_EQ(unique.size(), p.segments.size()) << "page " << i;
            std::set<std::string> ys;
            size_t vertical = 0;
            for (const auto& s : p.segments)
                if (s[1] == s[3]) ys.insert(s[1]);
                else ++vertical;
            ASSERT_GE(ys.size(), 2u) << "page " << i;
            EXPECT_EQ(p.segments.size() - vertical, 3 * ys.size()) << "page " << i;
            EXPECT_EQ(vertical, 4 * (ys.size() - 1)) << "page " << i;
        }
    }
    // The red side is drawn by its own cell; the next cell's black left side stays.
    EXPECT_EQ(red, 1u);
}
