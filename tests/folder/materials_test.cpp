// A project's drawing texts: the stored columns on a real database, the CJK
// pairs, and the excerpt that picks the drawing lines a section needs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "store/records/materials.hpp"
#include "store/skills/bigrams.hpp"
#include "support/command_env.hpp"
#include "util/utf8.hpp"

namespace project_materials {

namespace materials = telka_desktop_lib::store::materials;
namespace skills = telka_desktop_lib::store::skills;
namespace util = telka_desktop_lib::util;
using Strings = std::vector<std::string>;

// Pairs come out deduplicated and in code point order. 施工组织设计 has five neighbouring pairs, but 施工
// and 组织 are stop pairs, so three remain. Characters that are not CJK are skipped rather than
// ending a run, which is why 钢结构A安装 yields 构安 across the A and 结构，结构 yields 构结 across the comma.
TEST(CjkBigrams, PairsSortedWithoutStopPairs) {
    EXPECT_EQ(skills::cjk_bigrams("施工组织设计"), (Strings{"工组", "织设", "设计"}));
    EXPECT_EQ(skills::cjk_bigrams("钢结构A安装"), (Strings{"安装", "构安", "结构", "钢结"}));
    EXPECT_EQ(skills::cjk_bigrams("结构，结构"), (Strings{"构结", "结构"}));
    EXPECT_TRUE(skills::cjk_bigrams("BIM 施").empty());
    EXPECT_TRUE(skills::cjk_bigrams("GB 50550").empty());
    EXPECT_TRUE(skills::cjk_bigrams("").empty());
    // Outside U+4E00..U+9FFF nothing pairs (U+3400 block, kana).
    EXPECT_TRUE(skills::cjk_bigrams("㐀㐁かな").empty());
}

TEST(DrawingExcerpt, QueryPointsSplitAtSeparators) {
    // The first entry splits at 与 and 、 into three points, the last at 及, 和 and the comma into
    // four. BIM has no pairs and 施工 is only a stop pair, so neither leaves an empty point behind:
    // 3 + 4 = 7.
    auto points = materials::query_points({"钢结构安装与混凝土浇筑、屋面防水", "BIM", "施工", "门窗及幕墙和栏杆，雨棚"});
    Strings want0{"安装", "构安", "结构", "钢结"};
    // The count is asserted because the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(points.size(), 7u);
    EXPECT_EQ(points[0], want0);
    EXPECT_EQ(points[1], (Strings{"凝土", "土浇", "浇筑", "混凝"}));
    EXPECT_EQ(points[2], (Strings{"屋面", "防水", "面防"}));
    EXPECT_EQ(points[3], (Strings{"门窗"}));
    EXPECT_EQ(points[4], (Strings{"幕墙"}));
    EXPECT_EQ(points[5], (Strings{"栏杆"}));
    EXPECT_EQ(points[6], (Strings{"雨棚"}));
    EXPECT_TRUE(materials::query_points({}).empty());
}

TEST(DrawingExcerpt, WhichLinesAreCandidates) {
    std::string text =
        "【结构/首层.dwg】\r\n"
        "结构形式：框架结构\r\n"          // nine characters, but a keyword
        "框架结构柱网细线\n"              // drafting noise
        "二层平面图（改造后）\n"          // a sheet title
        "地上5层，地下1层\n"              // no keyword and shorter than twelve
        "本楼地上5层，地下1层共计\n"      // twelve and more, with a comma
        "框架结构形\n"                    // five characters
        "  结构形式：框架结构　\n";       // the first candidate again
    // Each rejected line shares pairs with one of these queries, so it is missing because of what
    // kind of line it is and not for want of a match.
    auto got = materials::drawing_excerpt(text, {"框架结构形式", "地上地下层数", "二层平面改造"}, 2500);
    // The header keeps only the name after the folder, and carriage returns are gone. The last
    // line equals the first candidate once its ordinary and wide spaces are trimmed, so it appears
    // once.
    EXPECT_EQ(got, "【首层.dwg】\n结构形式：框架结构\n本楼地上5层，地下1层共计");
}

TEST(DrawingExcerpt, HeadersNameEachDrawingAndLeadingLinesHaveNone) {
    std::string text =
        "屋面防水等级为一级，做法详见说明\n"
        "【建筑/平面.dwg】\n"
        "屋面防水卷材采用改性沥青，厚度4mm\n"
        "【结构\\基础.dwg】\n"
        "基础防水混凝土抗渗等级P6，垫层100mm\n"
        "基础防水混凝土抗渗等级另详，见结构总说明\n";  // one shared pair, nothing else: too weak
    // Both foundation lines share only 防水 with the query. The digits in P6 and 100mm lift the
    // first of them, and its header comes along. Folders are cut at a backslash as well as at a
    // slash.
    EXPECT_EQ(materials::drawing_excerpt(text, {"屋面防水"}, 2500),
              "屋面防水等级为一级，做法详见说明\n【平面.dwg】\n屋面防水卷材采用改性沥青，厚度4mm\n"
              "【基础.dwg】\n基础防水混凝土抗渗等级P6，垫层100mm");
}

TEST(DrawingExcerpt, AMatchingDrawingNameOrAParameterLiftsAWeakLine) {
    std::string line = "基础垫层厚度说明，见下表所列";  // shares only 基础 with the query
    // A drawing with no chosen line leaves no header either, so the result is fully empty.
    EXPECT_EQ(materials::drawing_excerpt("【建筑/立面.dwg】\n" + line, {"基础做法"}, 2500), "");
    EXPECT_EQ(materials::drawing_excerpt("【结构/基础详图.dwg】\n" + line, {"基础做法"}, 2500),
              "【基础详图.dwg】\n" + line);
    // Unicode digits count as digits.
    std::string measured = "基础垫层厚度１００mm，见下表";
    // The drawing name is the one that failed above, so only the digits can lift this line.
    EXPECT_EQ(materials::drawing_excerpt("【建筑/立面.dwg】\n" + measured, {"基础做法"}, 2500),
              "【立面.dwg】\n" + measured);
}

TEST(DrawingExcerpt, BudgetSkipsWhatDoesNotFitButTakesLaterShorterLines) {
    // Builds a line of exactly the given number of characters, provided that is at least the six
    // of the prefix. The prefix gives every line the same match with the query.
    auto line = [](size_t chars) {
        std::string s = "混凝土强度，";
        while (util::utf8_length(s) < chars) s += "x";
        return s;
    };
    std::string a = line(1000), b = line(800), c = line(400);
    auto got = materials::drawing_excerpt(a + "\n" + b + "\n" + c + "\n", {"混凝土强度"}, 1500);
    // After the 1000 characters of a, b would reach 1800 and is passed over, while c reaches 1400
    // and fits within 1500.
    EXPECT_EQ(got, a + "\n" + c);
}

TEST(DrawingExcerpt, PointsTakeTurns) {
    std::string l1 = "框架结构形式为钢筋混凝土框架，抗震等级二级";
    std::string l2 = "框架结构形式说明：柱采用钢筋混凝土框架";
    std::string l3 = "屋面防水等级一级，做法见说明";
    // The budget is 21 + 14 = 35 characters. An exact fit is accepted and the line break joining
    // the two lines is not counted. Nothing is left for the 19 characters of l2.
    size_t budget = util::utf8_length(l1) + util::utf8_length(l3);
    auto got = materials::drawing_excerpt(l1 + "\n" + l2 + "\n" + l3, {"框架结构形式", "屋面防水"}, budget);
    EXPECT_EQ(got, l1 + "\n" + l3);
    // With room for all, the line order of the text is kept.
    EXPECT_EQ(materials::drawing_excerpt(l3 + "\n" + l2 + "\n" + l1, {"框架结构形式", "屋面防水"}, 2500),
              l3 + "\n" + l2 + "\n" + l1);
}

TEST(DrawingExcerpt, EmptyCases) {
    std::string text = "【a.dwg】\n结构形式：框架结构\n";
    EXPECT_EQ(materials::drawing_excerpt(text, {}, 2500), "");
    EXPECT_EQ(materials::drawing_excerpt(text, {"BIM 5D", "GB 50204"}, 2500), "");
    EXPECT_EQ(materials::drawing_excerpt(" \n\t　\n", {"框架结构"}, 2500), "");
    // The only candidate line has nine characters, so a budget of five takes nothing and its
    // header is not written alone.
    EXPECT_EQ(materials::drawing_excerpt(text, {"框架结构"}, 5), "");
}

class DrawingStore : public ::testing::Test {
protected:
    // Creates the project row the column tests write to and returns its id, which the command
    // gives as plain digits in its body.
    int64_t project() {
        nlohmann::json input = {{"code", "ZB-2"}, {"name", "图纸项目"}, {"category", "工程"}, {"owner", ""},
                                {"stage", ""},    {"status", "进行中"},   {"remark", ""}};
        auto o = env_.call("tender_create_project", nlohmann::json{{"input", input}});
        EXPECT_TRUE(o.ok) << o.body;
        return std::stoll(o.body);
    }
    vorla_test::CommandEnv env_;
};

TEST_F(DrawingStore, EachWriteTouchesItsOwnColumn) {
    int64_t p = project();
    auto g = env_.db().conn();
    ASSERT_TRUE(g.ok());
    // c is a reference obtained through g, so g has to stay in scope as long as c is used.
    auto& c = g->get();
    // A new project reads as empty text in both columns, not as an error.
    EXPECT_EQ(materials::get_drawing_text(c, p).value(), "");
    EXPECT_EQ(materials::get_drawing_index(c, p).value(), "");
    ASSERT_TRUE(materials::save_drawing_index(c, p, "· （根目录）：总图").ok());
    EXPECT_EQ(materials::get_drawing_text(c, p).value(), "");
    ASSERT_TRUE(materials::save_drawing_text(c, p, "【总图.dxf】\n设计说明\n").ok());
    EXPECT_EQ(materials::get_drawing_index(c, p).value(), "· （根目录）：总图");
    EXPECT_EQ(materials::get_drawing_text(c, p).value(), "【总图.dxf】\n设计说明\n");
}

TEST_F(DrawingStore, TextIsCutAtCharactersNotBytes) {
    int64_t p = project();
    auto g = env_.db().conn();
    ASSERT_TRUE(g.ok());
    auto& c = g->get();
    std::string exact;
    // Alternating one-byte and three-byte characters make 120000 characters but 240000 bytes, so a
    // limit counted in bytes would cut this text.
    for (int i = 0; i < 120000; ++i) exact += i % 2 ? "图" : "a";
    ASSERT_TRUE(materials::save_drawing_text(c, p, exact).ok());
    EXPECT_EQ(materials::get_drawing_text(c, p).value(), exact);
    std::string longer = exact;
    for (int i = 0; i < 10000; ++i) longer += "纸";
    ASSERT_TRUE(materials::save_drawing_text(c, p, longer).ok());
    auto stored = materials::get_drawing_text(c, p).value();
    EXPECT_EQ(util::utf8_length(stored), 120000u);
    // Of the 130000 characters given, the 10000 added at the end are dropped and the save still
    // succeeds.
    EXPECT_EQ(stored, exact);
    // No project has this id, so the save must report an error instead of quietly updating no row.
    auto missing = materials::save_drawing_text(c, p + 1000, "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("保存图纸文字失败: ", 0), 0u) << missing.error();
}

}  // namespace project_materials
