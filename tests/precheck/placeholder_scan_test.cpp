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

}  // namespace placeholder_scan_test
