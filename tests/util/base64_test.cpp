#include <gtest/gtest.h>

#include <string>

#include "util/base64.hpp"

namespace util = telka_desktop_lib::util;

TEST(Base64, RoundTripsEveryTailLength) {
    struct Case { std::string bytes, text; };
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::base64_encode(c.bytes), c.text);
        auto d = util::base64_decode(c.text);
        ASSERT_TRUE(d.ok()) << c.text << ": " << d.error();
        EXPECT_EQ(*d, c.bytes);
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(*util::base64_decode(util::base64_encode(all)), all);
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
    // Short, misplaced or excess padding, symbols outside the alphabet, white
    // space, and non-zero bits under the padding.
    for (std::string bad : {"YWI", "YW=I", "Y=Jj", "YWJ=", "QR==", "Y!I=", "YWI==", "a", "YW I=", "YWI=\n", "===="}) {
        auto r = util::base64_decode(bad);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().rfind("base64 解码失败: ", 0), 0u) << r.error();
    }
}
