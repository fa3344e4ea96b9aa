// The contents of a Word export: the suite's entries written into the
// export's own document part (links to bookmarked headings, the field around
// them), and through bid_export_word with LibreOffice, page numbers that are
// the pages LibreOffice lays the written file out on.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/reading/toc_refresh.hpp"
#include "support/command_env.hpp"
#include "support/seed.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace word_contents_test {

namespace fs = std::filesystem;
namespace pdfconv = telka_desktop_lib::store::pdfconv;
using nlohmann::json;

std::size_t count_of(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// The builder's markup: the cover, the empty contents field, the page break,
// two headings and a paragraph.
const std::string kField =
    "<w:p><w:r><w:fldChar w:fldCharType=\"begin\" w:dirty=\"true\"/></w:r><w:r><w:instrText "
    "xml:space=\"preserve\"> TOC \\o \"1-2\" \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
    "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
std::string heading(int level, const std::string& text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"Heading" + std::to_string(level) + "\"/><w:outlineLvl w:val=\"" +
           std::to_string(level - 1) + "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}
std::string document(const std::string& body) {
    return "<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>封面</w:t></w:r></w:p>" + kField +
           "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" + body +
           "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

TEST(FillContents, EntriesLinksAndTheFieldAroundThem) {
    const std::string body = heading(2, "第一章 技术方案") + "<w:p><w:r><w:t>正文 &amp; 说明</w:t></w:r></w:p>" +
                             heading(3, "1.1 工艺 流程") + heading(2, "第二章 售后");
    struct Case {
        const char* name;
        std::vector<pdfconv::ContentsEntry> entries;
        std::vector<bool> linked;  // per entry
    };
    const std::vector<Case> cases = {
        {"every entry names a heading, a number put in front by the suite",
         {{1, "第一章 技术方案", "3"}, {2, "1.1 工艺流程", "4"}, {1, "第二章 售后", "12"}},
         {true, true, true}},
        {"an entry without a heading keeps its number, the next still links",
         {{1, "第一章 技术方案", "3"}, {2, "附录 A & B", "9"}, {1, "第二章 售后", "12"}},
         {true, false, true}},
        {"one entry holds both ends of the field", {{1, "第二章 售后", "12"}}, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = pdfconv::fill_contents(document(body), c.entries, 9026);
        ASSERT_TRUE(out.ok()) << out.error();
        const std::string& x = *out;
        // One field: begun in the first entry, ended in the last, not marked for an update.
        EXPECT_EQ(count_of(x, "fldCharType=\"begin\""), 1u);
        EXPECT_EQ(count_of(x, "fldCharType=\"end\""), 1u);
        EXPECT_EQ(x.find("w:dirty"), std::string::npos);
        EXPECT_NE(x.find("> TOC \\o \"1-2\" \\h </w:instrText>"), std::string::npos);
        std::size_t first = x.find("<w:pStyle w:val=\"TOC");
        ASSERT_NE(first, std::string::npos);
        EXPECT_LT(first, x.find("fldCharType=\"begin\""));
        EXPECT_GT(x.find("fldCharType=\"end\""), x.rfind("<w:pStyle w:val=\"TOC"));
        EXPECT_LT(x.find("fldCharType=\"end\""), x.find("<w:br w:type=\"page\"/>"));
        EXPECT_EQ(count_of(x, "<w:pStyle w:val=\"TOC"), c.entries.size());
        std::size_t links = 0;
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const auto& e = c.entries[i];
            std::string style = "<w:pStyle w:val=\"TOC" + std::to_string(e.level) + "\"/>";
            std::string shown = e.text == "附录 A & B" ? "附录 A &amp; B" : e.text;
            auto at = x.find(">" + shown + "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>" + e.page + "</w:t>");
            ASSERT_NE(at, std::string::npos) << e.text;
            auto para = x.rfind("<w:p>", at);
            EXPECT_NE(x.substr(para, at - para).find(style), std::string::npos) << e.text;
            EXPECT_NE(x.substr(para, at - para).find("w:leader=\"dot\" w:pos=\"9026\""), std::string::npos);
            auto link = x.rfind("<w:hyperlink w:anchor=\"", at);
            bool linked = link != std::string::npos && link > para;
            EXPECT_EQ(linked, c.linked[i]) << e.text;
            if (!linked) continue;
            ++links;
            std::string name = x.substr(link + 23, x.find('"', link + 23) - link - 23);
            // The bookmark of that name sits in the heading the entry names.
            auto mark = x.find("w:name=\"" + name + "\"");
            ASSERT_NE(mark, std::string::npos) << name;
            auto heading_at = x.rfind("<w:p>", mark);
            std::string heading_xml = x.substr(heading_at, x.find("</w:p>", mark) - heading_at);
            EXPECT_NE(heading_xml.find("Heading"), std::string::npos) << heading_xml;
            EXPECT_NE(heading_xml.find("<w:bookmarkEnd"), std::string::npos) << heading_xml;
        }
        EXPECT_EQ(count_of(x, "<w:bookmarkStart "), links);
        // The body is otherwise as it was.
        EXPECT_NE(x.find("<w:t>正文 &amp; 说明</w:t>"), std::string::npos);
    }
}

TEST(FillContents, NoEntriesKeepTheFieldAndNoFieldIsAnError) {
    std::string doc = document(heading(2, "第一章"));
    auto same = pdfconv::fill_contents(doc, {}, 9026);
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(*same, doc);
    auto none = pdfconv::fill_contents("<w:document><w:body>" + heading(2, "第一章") + "</w:body></w:document>",
                                       {{1, "第一章", "1"}}, 9026);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "导出文件里没有目录域");
}

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// One entry of the written contents: its text and page number.
struct Written {
    std::string text;
    int page = 0;
};
std::vector<Written> written_entries(const std::string& xml) {
    std::vector<Written> out;
    const std::string open = "<w:t xml:space=\"preserve\">";
    const std::string tail = "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>";
    for (auto at = xml.find("<w:pStyle w:val=\"TOC"); at != std::string::npos;
         at = xml.find("<w:pStyle w:val=\"TOC", at + 1)) {
        auto t = xml.find(open, at);
        auto mid = xml.find(tail, t);
        if (t == std::string::npos || mid == std::string::npos) break;
        auto end = xml.find("</w:t>", mid + tail.size());
        Written w;
        w.text = xml.substr(t + open.size(), mid - t - open.size());
        w.page = std::stoi(xml.substr(mid + tail.size(), end - mid - tail.size()));
        out.push_back(w);
    }
    return out;
}

std::string without_spaces(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

// Names of this user's processes whose command line mentions `needle`.
std::vector<std::string> processes_naming(const std::string& needle) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmd = read_all(e.path() / "cmdline");
        if (cmd.find(needle) != std::string::npos) out.push_back(pid);
    }
    return out;
}

// A run started beside an export that then fails: the suite it started is
// gone with it, and so is its work folder.
TEST(TocRefreshRunAlone, ARunNeverHandedAFileLeavesNothingBehind) {
    if (vorla_test::run_capture("command -v soffice").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    fs::path tmp = vorla_test::make_temp_dir("toc-run");
    const char* old = std::getenv("TMPDIR");
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", tmp.c_str(), 1);
    {
        pdfconv::TocRefreshRun run;
        ASSERT_TRUE(run.available());
        // Let the suite come up before the run is dropped.
        for (int i = 0; i < 200 && processes_naming(tmp.string()).size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(processes_naming(tmp.string()).empty());
    }
    EXPECT_TRUE(processes_naming(tmp.string()).empty());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
    // A run takes one file only.
    {
        pdfconv::TocRefreshRun run;
        fs::path docx = tmp / "not-a-bid.docx";
        vorla_test::write_file(docx, "not a package");
        auto first = run.finish(docx);
        (void)first;  // whatever the suite makes of it
        auto second = run.finish(docx);
        ASSERT_FALSE(second.ok());
        EXPECT_EQ(second.error(), "目录刷新已经交过文件");
    }
    if (saved) ::setenv("TMPDIR", saved->c_str(), 1);
    else ::unsetenv("TMPDIR");
    std::error_code ec;
    fs::remove_all(tmp, ec);
}

class ContentsThroughLibreOffice : public ::testing::Test {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("command -v soffice && command -v pdftotext && command -v unzip").first != 0)
            GTEST_SKIP() << "LibreOffice, pdftotext or unzip is not installed";
        env_ = std::make_unique<vorla_test::CommandEnv>();
        dir_ = env_->root() / "out";
        fs::create_directories(dir_);
        fs::create_directories(env_->root() / "bare-bin");
        project_ = vorla_test::create_project(*env_, "城南污水厂改造", "ZB-2026-01");
        vorla_test::set_bidder(*env_, project_, vorla_test::create_company(*env_, "城南水务工程有限公司"));
    }
    std::unique_ptr<vorla_test::CommandEnv> env_;
    fs::path dir_;
    int64_t project_ = 0;
};

// Sixteen chapters of four sections, each section long enough to end on
// another page than it began: with sections listed the contents take more
// than the one page the empty field stands on, so the body moves after the
// first update; with chapters only they fit on it.
TEST_F(ContentsThroughLibreOffice, PageNumbersAreThePagesLibreOfficeLaysTheExportOutOn) {
    std::string html;
    for (int ch = 1; ch <= 16; ++ch) {
        html += "<h2>第" + std::to_string(ch) + "章 技术方案第" + std::to_string(ch) + "部分</h2>";
        for (int sec = 1; sec <= 4; ++sec) {
            // Texts that are no part of one another ("1.1" is inside "11.1").
            html += "<h3>第" + std::to_string(ch) + "章第" + std::to_string(sec) + "节 实施要点</h3>";
            for (int p = 0; p < 6; ++p)
                html += "<p>" + std::string(40, 'x') +
                        "投标人应按照招标文件要求提供完整的技术方案设备参数施工组织质量保证措施与售后服务承诺，"
                        "并对每一项技术要求逐条响应，说明响应的方式、程度与证明材料所在的页码。</p>";
        }
    }
    vorla_test::create_bid(*env_, project_, "technical", html);
    auto layout_reply = env_->call("doc_layout_get", json::object());
    ASSERT_TRUE(layout_reply.ok) << layout_reply.body;
    json layout = json::parse(layout_reply.body);
    // The suite lays the file out with the family aliases every office run uses.
    fs::path fonts = env_->root() / "fonts.conf";
    {
        std::ofstream f(fonts, std::ios::binary);
        f << pdfconv::alias_fontconfig();
    }
    struct Case {
        int levels;
        std::size_t entries;
    };
    for (const Case c : {Case{1, 0}, Case{2, 16}, Case{3, 80}}) {
        SCOPED_TRACE("contents levels 1-" + std::to_string(c.levels));
        layout["tocLevels"] = c.levels;
        ASSERT_TRUE(env_->call("doc_layout_set", json{{"layout", layout}}).ok);
        std::string name = "bid" + std::to_string(c.levels);
        fs::path docx = dir_ / (name + ".docx");
        auto r = env_->call("bid_export_word",
                            json{{"projectId", project_}, {"docType", "technical"}, {"savePath", docx.string()}});
        ASSERT_TRUE(r.ok) << r.body;
        EXPECT_FALSE(json::parse(r.body).contains("tocNote")) << r.body;
        auto [xrc, xml] = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(docx.string()) +
                                                  " word/document.xml");
        ASSERT_EQ(xrc, 0);
        auto entries = written_entries(xml);
        EXPECT_EQ(entries.size(), c.entries);
        // Every link names a bookmark of the file.
        for (auto at = xml.find("<w:hyperlink w:anchor=\""); at != std::string::npos;
             at = xml.find("<w:hyperlink w:anchor=\"", at + 1)) {
            std::string anchor = xml.substr(at + 23, xml.find('"', at + 23) - at - 23);
            EXPECT_NE(xml.find("<w:bookmarkStart w:id=\"", 0), std::string::npos);
            EXPECT_NE(xml.find("w:name=\"" + anchor + "\""), std::string::npos) << anchor;
        }

        // The same export without an office program: the refresh changed the
        // document part only, the rest of the package is the export's own.
        auto env = vorla_test::home_env(env_->home());
        env.push_back("PATH=" + (env_->root() / "bare-bin").string());
        fs::path bare = dir_ / (name + "-bare.docx");
        auto plain = env_->cli("bid_export_word",
                               json{{"projectId", project_}, {"docType", "technical"}, {"savePath", bare.string()}}.dump(),
                               env);
        ASSERT_EQ(plain.code, 0) << plain.err;
        for (const char* part : {"word/styles.xml", "word/settings.xml", "docProps/core.xml", "docProps/app.xml",
                                 "word/footer1.xml", "word/numbering.xml"}) {
            auto a = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(docx.string()) + " '" + part + "'");
            auto b = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote(bare.string()) + " '" + part + "'");
            EXPECT_EQ(a.second, b.second) << part;
        }
        if (c.entries == 0) continue;

        // LibreOffice's own PDF of the written file: each heading on the page its entry names.
        auto [rc, out] = vorla_test::run_capture(
            "cd " + vorla_test::shell_quote(dir_.string()) + " && FONTCONFIG_FILE=" +
            vorla_test::shell_quote(fonts.string()) + " timeout 300 soffice -env:UserInstallation=file://" +
            (env_->root() / "lo-profile").string() + " --headless --convert-to pdf " + name +
            ".docx >/dev/null 2>&1 && pdftotext " + name + ".pdf " + name + ".txt 2>&1");
        ASSERT_EQ(rc, 0) << out;
        std::string text = read_all(dir_ / (name + ".txt"));
        std::vector<std::string> pages;
        std::size_t from = 0;
        for (std::size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
            pages.push_back(without_spaces(text.substr(from, ff - from)));
        ASSERT_GT(pages.size(), 40u);
        // The contents begin on page 2; the body begins after them.
        std::size_t body_start = 2;
        while (body_start < pages.size() && pages[body_start].find("实施要点") != std::string::npos &&
               pages[body_start].find("投标人应按照") == std::string::npos)
            ++body_start;
        if (c.levels == 3) EXPECT_GT(body_start, 2u) << "the contents should take more than one page";
        for (const auto& e : entries) {
            ASSERT_GE(e.page, 1) << e.text;
            ASSERT_LE(static_cast<std::size_t>(e.page), pages.size()) << e.text;
            std::string want = without_spaces(e.text);
            EXPECT_NE(pages[static_cast<std::size_t>(e.page) - 1].find(want), std::string::npos)
                << e.text << " is not on page " << e.page;
            // Not on the page before: the number is where the heading is, not after it.
            if (e.page - 2 >= static_cast<int>(body_start))
                EXPECT_EQ(pages[static_cast<std::size_t>(e.page) - 2].find(want), std::string::npos)
                    << e.text << " already on page " << e.page - 1;
        }
    }
}

}  // namespace word_contents_test
