// The qualification vocabulary: grades, numerals, classes, demand cores and
// the year arithmetic of date texts.
#include <gtest/gtest.h>

#include "store/qualmatch/qualmatch.hpp"

namespace qm = telka_desktop_lib::store::qualmatch;

namespace {

// Group 1 is the number, either a run of digits or one Chinese numeral. 近十二年 has two numerals
// before 年, so the pattern doesn't match and no number comes back.
constexpr const char* kRecent = R"(近\s*(\d+|[一二两三四五六七八九十])\s*年)";

TEST(QualVocab, Grades) {
    // A smaller rank is a better grade, and 特 at the top is 0. Zero is thus a real answer, so
    // callers must test whether a value is present, not whether it is non-zero. The function takes
    // the bare grade character: 甲级 has no rank.
    EXPECT_EQ(qm::grade_rank("甲"), 1);
    EXPECT_EQ(qm::grade_rank("叁"), 3);
    EXPECT_EQ(qm::grade_rank("特"), 0);
    EXPECT_FALSE(qm::grade_rank("甲级"));
    EXPECT_FALSE(qm::grade_rank(""));
    // When a text names two grades the first counts, as in 二级及以上，一级优先, which gives 2. 高级工程师
    // contains 级 but no ranked grade, so there is no value.
    const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
        {"具有市政公用工程施工总承包贰级及以上资质", 2},
        {"特级资质", 0},
        {"一级建造师", 1},
        {"高级工程师", std::nullopt},
        {"二级及以上，一级优先", 2},
    };
    for (auto [text, want] : cases) EXPECT_EQ(qm::grade_in_text(text), want) << text;
}

TEST(QualVocab, CapturedNumbers) {
    // 近0年 gives 0, which differs from no value. Eleven nines exceed a 32-bit number and yield no
    // value instead of a wrapped one, and the full-width ３ is not taken as a digit.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"近 三 年", 3}, {"近5年", 5}, {"近两年", 2}, {"近十年", 10}, {"近十二年", std::nullopt},
        {"近３年", std::nullopt}, {"近0年", 0}, {"近99999999999年", std::nullopt}, {"无", std::nullopt},
    };
    for (auto [text, want] : cases) EXPECT_EQ(qm::captured_number(kRecent, text), want) << text;
    // A pattern that doesn't compile gives no value, the same as a text without a match.
    EXPECT_FALSE(qm::captured_number("(unclosed", "近3年"));
}

TEST(QualVocab, CoreClassesAndProjectKinds) {
    // The core is what remains once the opening phrase, the issuing authority and the grade are
    // gone. Where nothing specific is left it is empty, which fits the manual finding for a demand
    // that names no particular 资质.
    EXPECT_EQ(qm::requirement_core("投标人须具备建设行政主管部门颁发的建筑工程施工总承包二级及以上资质"), "建筑工程施工总承包");
    EXPECT_EQ(qm::requirement_core("投标人须具有有效的资质证书"), "");
    EXPECT_EQ(qm::qualification_class("钢结构工程专业承包"), "钢结构");
    EXPECT_EQ(qm::qualification_class("建筑幕墙工程专业承包"), "建筑幕墙");
    EXPECT_EQ(qm::qualification_class("石油化工工程"), "石油化工");
    // Two classes are named and one is returned, and it isn't the one that stands first in the
    // text.
    EXPECT_EQ(qm::qualification_class("市政公用与建筑工程"), "建筑工程");
    EXPECT_FALSE(qm::qualification_class("房建"));
    using Hits = std::vector<std::pair<std::string, std::uint32_t>>;
    // Each hit pairs a class with its count. The order isn't by count: 房屋建筑 has the highest and
    // comes last.
    EXPECT_EQ(qm::project_class_hits("某小区住宅楼装修改造工程"),
              (Hits{{"加固改造", 1}, {"装饰装修", 1}, {"房屋建筑", 2}}));
    EXPECT_EQ(qm::project_class_hits("新建办公楼"), (Hits{{"房屋建筑", 2}}));
    EXPECT_TRUE(qm::project_class_hits("").empty());
}

TEST(QualVocab, ShiftYearAndCheckDate) {
    EXPECT_EQ(qm::shift_year("2024", 1), "2023");
    EXPECT_EQ(qm::shift_year("2024-06-30", 3), "2021-06-30");
    // Just the year changes, so the result can be a day the calendar lacks. It still works as a
    // bound, since dates are compared as text and 2023-02-29 sorts between 2023-02-28 and
    // 2023-03-01.
    EXPECT_EQ(qm::shift_year("2024-02-29", 1), "2023-02-29");
    EXPECT_EQ(qm::shift_year("2024-06-30", 0), "2024-06-30");
    // No year can be read, so it counts as 0, and 0 minus 3 is printed four characters wide.
    EXPECT_EQ(qm::shift_year("abc", 3), "-003");
    // A character across byte 4: year 0, and the rest starts at the next boundary.
    EXPECT_EQ(qm::shift_year("截止2024", 1), "-0012024");
    // 截 takes bytes 2 to 4, so byte 4 falls inside it. The leading 12 is not used as a year, and
    // the rest resumes at 止.
    EXPECT_EQ(qm::shift_year("12截止", 1), "-001止");
    // The text must open with an ASCII date in year-month-day form, and what follows it is cut.
    // Anything else gives the second argument, which stands for today.
    EXPECT_EQ(qm::check_date(std::string("2024-06-30 09:30"), "2099-01-01"), "2024-06-30");
    EXPECT_EQ(qm::check_date(std::string("2025-03-18T09:30:00+08:00"), "2099-01-01"), "2025-03-18");
    EXPECT_EQ(qm::check_date(std::string("截止2024-06-30"), "2099-01-01"), "2099-01-01");
    EXPECT_EQ(qm::check_date(std::string("2024年6月30日"), "2099-01-01"), "2099-01-01");
    EXPECT_EQ(qm::check_date(std::string("２０２４-06-30"), "2099-01-01"), "2099-01-01");
    EXPECT_EQ(qm::check_date(std::nullopt, "2099-01-01"), "2099-01-01");
}

TEST(QualVocab, SimilarDefinition) {
    // The defining line is found among the others, and `source` records that the tender itself
    // gave the definition. That wording is repeated in the messages checked further down.
    auto d = qm::similar_definition_of("某项目", {"说明", "类似工程是指：近三年完成的市政道路工程"});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->classes, (std::vector<std::string>{"市政道路桥梁"}));
    EXPECT_EQ(d->source, "招标文件对类似工程的定义");
    EXPECT_TRUE(qm::similar_definition_of("x", {"类似项目业绩系指园林绿化工程"}));
    // No 指 within four characters: not a definition line; the name decides.
    auto by_name = qm::similar_definition_of("某小学教学楼改造工程", {"类似工程的定义为市政道路"});
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name->classes, (std::vector<std::string>{"房屋建筑"}));
    EXPECT_EQ(by_name->source, "项目名称和招标范围");
    // Neither a defining line nor a class in the project name: there is no definition to hold
    // records against, so no value.
    EXPECT_FALSE(qm::similar_definition_of("某项目", {}));

    telka_desktop_lib::store::company::Performance fits, vague, other;
    fits.name = "某某市政道路改造工程";
    fits.category = "市政";
    vague.name = "某某花园";
    other.name = "某办公楼";
    // No value means no objection. The other two records show the two objections: a name that
    // reveals no class, and a name of a different class.
    EXPECT_FALSE(qm::similar_record_issue(*d, fits));
    EXPECT_EQ(qm::similar_record_issue(*d, vague),
              "「某某花园」名称看不出工程类别（本项目按招标文件对类似工程的定义属「市政道路桥梁」类）");
    EXPECT_EQ(qm::similar_record_issue(*d, other),
              "「某办公楼」看名称是「房屋建筑」类，本项目按招标文件对类似工程的定义属「市政道路桥梁」类");
}

}  // namespace
