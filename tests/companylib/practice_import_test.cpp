// Importing a past bid: chapter splitting, kinds, and the same text from Word,
// Markdown, GBK and UTF-16 files giving the same chapters.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "store/practice/practice_split.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace {

using nlohmann::json;
namespace practice = telka_desktop_lib::store::practice;
namespace fs = std::filesystem;

const std::vector<std::string> kBidTitles{"第一章 工程概况", "第二章 施工部署", "第三章 施工进度计划",
                                          "第四章 质量保证措施", "第五章 安全生产措施", "第六章 文明施工",
                                          "第七章 季节性施工", "第八章 主要施工方案"};

std::vector<std::string> bid_lines() {
    std::vector<std::string> out{"某某中学教学楼工程", "技术标", "目录"};
    for (size_t i = 0; i < kBidTitles.size(); ++i) out.push_back(kBidTitles[i] + "……" + std::to_string(3 + i * 2));
    for (const auto& t : kBidTitles) {
        out.push_back(t);
        out.push_back("一、总体要求");
        out.push_back("本章说明" + t.substr(t.find(' ') + 1) +
                      "的做法，项目部按照规范和设计要求组织实施，确保各项工作有序推进，达到合同约定的全部目标。");
        out.push_back("二、具体措施");
        out.push_back("施工中落实岗位责任制，每道工序完成后自检、互检和交接检，监理验收合格后方可进入下一道工序施工。");
    }
    return out;
}

std::string join_bid(const std::vector<std::string>& lines, const char* nl) {
    std::string s;
    for (const auto& l : lines) s += l + nl;
    return s;
}

void write_bytes(const fs::path& p, const std::string& b) {
    std::ofstream(p, std::ios::binary) << b;
}

TEST(PracticeSplit, EightChaptersInBodyOrderPastTheContents) {
    auto chapters = practice::split_chapters(join_bid(bid_lines(), "\n"), 0);
    ASSERT_EQ(chapters.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(chapters[i].title, kBidTitles[i]);
    EXPECT_EQ(chapters[0].category, "overview");
    EXPECT_EQ(chapters[1].category, "deployment");
    EXPECT_EQ(chapters[2].category, "schedule");
    EXPECT_EQ(chapters[3].category, "quality");
    EXPECT_EQ(chapters[4].category, "safety");
    EXPECT_EQ(chapters[5].category, "civil");
    EXPECT_EQ(chapters[6].category, "emergency");
    EXPECT_EQ(chapters[7].category, "method");
    EXPECT_NE(chapters[0].text.find("一、总体要求"), std::string::npos);
}

TEST(PracticeSplit, LongChapterBecomesItsSections) {
    std::string filler;
    while (filler.size() < 8500 * 3) filler += "混凝土浇筑前检查模板支撑和钢筋隐蔽验收记录。";
    std::string text = "第一章 工程概况\n" + filler.substr(0, 300) + "\n第二章 质量保证措施\n";
    for (const char* s : {"第一节 一般规定", "第二节 质量目标", "第三节 质量控制"}) text += std::string(s) + "\n" + filler + "\n";
    text += "第三章 安全生产措施\n" + filler.substr(0, 300) + "\n";
    auto chapters = practice::split_chapters(text, 0);
    ASSERT_EQ(chapters.size(), 5u);
    EXPECT_EQ(chapters[1].title, "第一节 一般规定");
    EXPECT_EQ(chapters[1].category, "quality");  // its own title says nothing: the parent's
    EXPECT_EQ(chapters[3].title, "第三节 质量控制");
    EXPECT_EQ(chapters[4].title, "第三章 安全生产措施");
}

// A chapter title given twice stands once, in its first place, with the longer of its texts.
TEST(PracticeSplit, RepeatedTitleKeepsItsPlaceAndTheLongerText) {
    std::string body = "这里是一段足够长的正文内容，用来让每个章节都超过八十个非空白字符的下限，" + std::string(60, 'x');
    std::string text = "第一章 工程概况\n" + body + "\n第二章 施工方案\n" + body + "\n第三章 质量保证\n" + body +
                       "\n第二章 施工方案\n" + body + "更长的一段补充说明。\n";
    auto chapters = practice::split_chapters(text, 0);
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].title, "第一章 工程概况");
    EXPECT_EQ(chapters[1].title, "第二章 施工方案");
    EXPECT_EQ(chapters[2].title, "第三章 质量保证");
    EXPECT_NE(chapters[1].text.find("更长的一段补充说明"), std::string::npos);
}

TEST(PracticeSplit, LevelsHeadingLimitsAndKinds) {
    std::string body(60, 'x');
    body = "这里是一段足够长的正文内容，用来让每个章节都超过八十个非空白字符的下限，" + body;
    std::string two = "第一章 甲方案\n" + body + "\n第二章 乙方案\n" + body + "\n";
    for (const char* item : {"一、进度计划", "二、质量保证", "三、安全生产"}) two += std::string(item) + "\n" + body + "\n";
    auto items = practice::split_chapters(two, 0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "一、进度计划");
    EXPECT_TRUE(practice::split_chapters("没有标题的一段话。", 0).empty());

    EXPECT_EQ(practice::detect_kind("道路路面沥青道路路面"), "市政道路");
    EXPECT_EQ(practice::detect_kind("道路路面沥青道路"), "新建房建");
    EXPECT_EQ(practice::detect_kind("改造改造改造改造改造道路道路道路道路道路"), "市政道路");
}

struct PracticeImportFixture : ::testing::Test {
    vorla_test::CommandEnv env;

    json import_ok(const fs::path& p) {
        auto o = env.call("practice_import", json{{"filePath", p.string()}});
        EXPECT_TRUE(o.ok) << p << ": " << o.body;
        return o.ok ? json::parse(o.body) : json();
    }
    std::vector<std::string> titles_of(const json& doc) {
        auto o = env.call("practice_sections", json{{"docId", doc["id"]}});
        std::vector<std::string> out;
        for (const auto& s : json::parse(o.body)) out.push_back(s["title"]);
        return out;
    }
};

TEST_F(PracticeImportFixture, SameChaptersFromEveryTextForm) {
    fs::path dir = env.root() / "bids";
    fs::create_directories(dir);
    const std::string utf8 = join_bid(bid_lines(), "\n");
    write_bytes(dir / "bid.md", utf8);
    write_bytes(dir / "plain.txt", utf8);
    int st = 0;
    vorla_test::run_cmd("iconv -f UTF-8 -t GBK " + (dir / "plain.txt").string() + " > " + (dir / "gbk.txt").string(), &st);
    ASSERT_EQ(st, 0);
    vorla_test::run_cmd("iconv -f UTF-8 -t UTF-16 " + (dir / "plain.txt").string() + " > " + (dir / "u16.txt").string(), &st);
    ASSERT_EQ(st, 0);

    auto md = import_ok(dir / "bid.md");
    EXPECT_EQ(md["sectionCount"], 8);
    EXPECT_EQ(md["name"], "bid");
    EXPECT_TRUE(md["companyId"].is_null());
    EXPECT_EQ(md["won"], false);
    auto want = titles_of(md);
    ASSERT_EQ(want, kBidTitles);
    EXPECT_EQ(titles_of(import_ok(dir / "gbk.txt")), want);
    EXPECT_EQ(titles_of(import_ok(dir / "u16.txt")), want);

    // The same bid written by LibreOffice as a Word file.
    vorla_test::run_cmd("command -v soffice >/dev/null 2>&1", &st);
    if (st != 0) GTEST_SKIP() << "LibreOffice is not installed";
    std::string fodt =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>";
    for (const auto& l : bid_lines()) fodt += "<text:p>" + l + "</text:p>";
    fodt += "</office:text></office:body></office:document>";
    write_bytes(dir / "word.fodt", fodt);
    vorla_test::run_cmd("soffice -env:UserInstallation=file://" + (dir / "lo").string() +
                            " --headless --convert-to docx --outdir " + dir.string() + " " +
                            (dir / "word.fodt").string() + " >/dev/null 2>&1",
                        &st);
    ASSERT_TRUE(fs::exists(dir / "word.docx"));
    EXPECT_EQ(titles_of(import_ok(dir / "word.docx")), want);
}

TEST_F(PracticeImportFixture, RefusalsStoreNothing) {
    fs::path dir = env.root() / "bad";
    fs::create_directories(dir);
    write_bytes(dir / "flat.txt", "只有一段话，没有任何章标题。");
    auto o = env.call("practice_import", json{{"filePath", (dir / "flat.txt").string()}});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body.rfind("没能按章节切开", 0), 0u) << o.body;
    write_bytes(dir / "blank.md", "  \n\n ");
    o = env.call("practice_import", json{{"filePath", (dir / "blank.md").string()}});
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body.rfind("没有读出文字", 0), 0u) << o.body;
    write_bytes(dir / "x.exe", "MZ");
    EXPECT_FALSE(env.call("practice_import", json{{"filePath", (dir / "x.exe").string()}}).ok);
    EXPECT_EQ(env.call("practice_list", json::object()).body, "[]");
}

}  // namespace

namespace {

TEST(PracticeSensitive, GathersNamesInPatternOrder) {
    auto names = practice::gather_sensitive(
        "工程名称：某某市第一中学教学楼改造工程，建设地点：某某市北区学府路8号。项目经理：张明，"
        "技术负责人：负责人，安全员：王组长，本工程由某某建设集团承建，监理为某某监理咨询有限公司。项目经理：张明。");
    EXPECT_EQ(names, (std::vector<std::string>{"某某市第一中学教学楼改造工程", "某某市北区学府路8号", "张明",
                                               "某某建设集团", "某某监理咨询有限公司"}));
}

}  // namespace
