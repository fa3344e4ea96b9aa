// The self-check's text probes and the list cut, as tables.
#include <gtest/gtest.h>

#include "store/precheck/probes.hpp"

namespace probes_test {

namespace precheck = telka_desktop_lib::store::precheck;
using Strings = std::vector<std::string>;

TEST(Probes, VisibleCharacters) {
    struct Case {
        std::string html;
        std::uint64_t n;
    } cases[] = {
        {"<p>施工 组织</p>", 4},
        {"a > b", 2},
        {"甲乙<p class=\"x\">丙 <b>丁", 4},
        {"前文<未闭合的标签 后文", 2},
        {"\u3000甲\u00a0乙\t\n", 2},
        {"&nbsp;", 6},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(precheck::count_visible_chars(c.html), c.n) << c.html;
}

TEST(Probes, InternalScoringNumbers) {
    struct Case {
        std::string html;
        Strings want;
    } cases[] = {
        {"<p>评审打分#12后续内容</p>", {"…评审打分#12…"}},
        {"<p>第#12号</p>", {}},
        {"<p>见条款[#7]所述</p>", {"…见条款[#7]…"}},
        {"<p>甲乙丙评分点#3，甲乙丙评分点#3</p>", {"…甲乙丙评分点#3…"}},
        {"<p>评分点#3，评分点#4</p>", {"…评分点#3…", "…#3，评分点#4…"}},
        {"#12评审", {}},
        {"<p>对应评分点编号#1234567</p>", {"…应评分点编号#123456…"}},
        {"<p>评审要点说明文字较长#9</p>", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(precheck::find_internal_ids(c.html), c.want) << c.html;
}

TEST(Probes, PriceTitles) {
    struct Case {
        std::string title;
        bool price;
    } cases[] = {{"投标报价（30分）", true}, {"价 格", true}, {"评标价", true}, {"施工组织设计", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(precheck::is_price_title(c.title), c.price) << c.title;
}

TEST(Probes, MissingTenderFigures) {
    const Strings all = {"施工进度计划横道图 / 网络图", "施工总平面布置图", "项目组织机构图"};
    struct Case {
        std::string tender, body;
        Strings want;
    } cases[] = {
        {"技术标应包括施工方案。", "<p>无图</p>", {}},
        {"附横道图、总平面图和组织机构图。", "<p>无图</p>", all},
        {"附总平面图。", "<img src=\"a.png\"><p>图 施工平面布置图</p>", {}},
        {"附总平面图和网络图。", "<img alt=\"网络图\" src=\"b.png\">", {"施工总平面布置图"}},
    };
    for (const auto& c : cases) EXPECT_EQ(precheck::missing_tender_figures(c.tender, c.body), c.want) << c.tender;
}

TEST(Probes, ListsLongerThanEightAreCut) {
    auto numbered = [](std::size_t n) {
        Strings v;
        for (std::size_t i = 0; i < n; ++i) v.push_back("第" + std::to_string(i + 1) + "条");
        return v;
    };
    EXPECT_EQ(precheck::cap_lines(numbered(8)), numbered(8));
    for (auto [n, dropped] : {std::pair<std::size_t, int>{9, 1}, {30, 22}}) {
        Strings got = precheck::cap_lines(numbered(n));
        ASSERT_EQ(got.size(), 9u);
        EXPECT_EQ(Strings(got.begin(), got.begin() + 8), numbered(8));
        EXPECT_EQ(got.back(), "…还有 " + std::to_string(dropped) + " 条，去对应 Tab 查看完整清单");
    }
    EXPECT_TRUE(precheck::cap_lines({}).empty());
}

}  // namespace probes_test
