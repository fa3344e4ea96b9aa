#include <gtest/gtest.h>

#include <string>

#include "store/precheck/placeholders.hpp"

namespace placeholder_scan_test {

namespace precheck = telka_desktop_lib::store::precheck;

struct ScanCase {
    const char* name;
    std::string text;
    std::string token;
    std::uint64_t count;
    std::string snippet;
};

TEST(PlaceholderScan, CountsAndSnippetsInCodePoints) {
    const std::string t = "★需人工填写";
    const std::string ten = "一二三四五六七八九十";
    const ScanCase cases[] = {
        {"at the very start", t + "后文", t, 1, t + "后文"},
        {"twenty characters either side", "开头" + ten + ten + t + ten + ten + "结尾", t, 1, ten + ten + t + ten + ten},
        {"counted without overlap", t + t + "，" + t, t, 3, t + t + "，" + t},
        {"mixed ascii and wide", std::string(30, 'x') + t + "<p>ok</p>", t,
         1, std::string(20, 'x') + t + "<p>ok</p>"},
        {"other token", "甲（请确认承诺档位）乙", "（请确认承诺档位）", 1, "甲（请确认承诺档位）乙"},
        // A malformed byte counts as one character of the window.
        {"malformed byte before", std::string("\xFF") + ten + ten + t, t, 1, ten + ten + t},
        {"malformed byte inside the window", std::string("\xFF") + t, t, 1, "\xEF\xBF\xBD" + t},
    };
    for (const auto& c : cases) {
        auto hits = precheck::find_placeholders(c.text, "正文");
        ASSERT_EQ(hits.size(), 1u) << c.name;
        EXPECT_EQ(hits[0].token, c.token) << c.name;
        EXPECT_EQ(hits[0].location, "正文") << c.name;
        EXPECT_EQ(hits[0].count, c.count) << c.name;
        EXPECT_EQ(hits[0].snippet, c.snippet) << c.name;
    }
}

TEST(PlaceholderScan, TokensComeInTheirFixedOrderAndAbsentOnesAreLeftOut) {
    auto hits = precheck::find_placeholders("（请确认承诺档位）和★需人工填写", "偏离说明表");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].token, "★需人工填写");
    EXPECT_EQ(hits[1].token, "（请确认承诺档位）");
    EXPECT_TRUE(precheck::find_placeholders("需人工填写（请在企业信息库维护", "正文").empty());
    EXPECT_TRUE(precheck::find_placeholders("", "正文").empty());
}

// The blanks a form copied from the tender still draws: each a place to fill, unless it is
// signed, sealed or dated by hand on the printed copy.
TEST(PlaceholderScan, DrawnBlanksArePlacesToFillUnlessWrittenByHand) {
    struct BlankCase {
        const char* name;
        std::string html;
        std::uint64_t to_fill;  // drawn blanks still to fill
        std::size_t drawn;      // drawn blanks of any kind
    };
    const BlankCase cases[] = {
        {"a price and a term", "<p>投标总报价：人民币（大写）______元（¥______）</p><p>工期______日历天</p>", 3, 3},
        {"a person's details", "<p>性别：__________　　年龄：__________　　职务：__________</p>", 3, 3},
        {"full-width underscores", "<p>联系人：＿＿＿＿＿＿，电话：＿＿＿</p>", 2, 2},
        {"signatures and seals", "<p>法定代表人（签字）：__________</p><p>委托代理人：__________（签字）</p>"
                                 "<p>投标人：__________（盖章）</p>",
         0, 3},
        {"dates by hand", "<p>日期：__________</p><p>______年______月______日</p><p>2026年____月____日</p>", 0, 6},
        {"a term in days is no date", "<p>交货期：合同签订后______日内</p>", 1, 1},
        {"two underscores are no blank", "<p>编号 A__1</p>", 0, 0},
        {"markup holds no blank", "<p data-x=\"___\">正文</p>", 0, 0},
    };
    for (const auto& c : cases) {
        const auto blanks = precheck::drawn_blanks(c.html);
        EXPECT_EQ(blanks.size(), c.drawn) << c.name;
        std::uint64_t fill = 0;
        for (const auto& b : blanks) fill += !b.by_hand;
        EXPECT_EQ(fill, c.to_fill) << c.name;
        // The check counts the same places, under the drawn blank's own token.
        const auto hits = precheck::find_placeholders(c.html, "正文");
        std::uint64_t counted = 0;
        for (const auto& h : hits)
            if (h.token == precheck::kDrawnBlankToken) counted += h.count;
        EXPECT_EQ(counted, c.to_fill) << c.name;
        // The draft marks each place to fill and leaves the hand's blanks as drawn.
        const std::string marked = precheck::mark_placeholders(c.html);
        std::uint64_t marks = 0;
        for (std::size_t at = marked.find("<mark>"); at != std::string::npos; at = marked.find("<mark>", at + 1)) ++marks;
        EXPECT_EQ(marks, c.to_fill) << c.name << "\n" << marked;
    }
    const auto hits = precheck::find_placeholders("<p>投标总报价：人民币（大写）______元</p>", "正文");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].snippet, "<p>投标总报价：人民币（大写）______元</p>");
}

}  // namespace placeholder_scan_test
