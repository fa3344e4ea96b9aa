#include <gtest/gtest.h>

#include <optional>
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
    for (std::string bad : {"YWI", "YW=I", "Y=Jj", "YWJ=", "QR==", "aGl=", "a=Gk", "Y!I=", "YWI==", "a", "YW I=", "YWI=\n", "===="}) {
        auto r = util::base64_decode(bad);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().rfind("base64 解码失败: ", 0), 0u) << r.error();
    }
}

TEST(Base64, LongInputsRoundTripAndNameTheFirstBadSymbol) {
    // A long input in every tail length, and its text spoilt at one place: the
    // message names that symbol and its offset, whichever block it is in. (Kept
    // under the allocator's mmap threshold: a larger one would change how later
    // tests of this program allocate.)
    std::string bytes;
    uint32_t x = 12345;
    for (int i = 0; i < 60000; ++i) {
        x = x * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(x >> 24));
    }
    for (size_t cut : {size_t{0}, size_t{1}, size_t{2}}) {
        std::string b = bytes.substr(cut);
        std::string text = util::base64_encode(b);
        ASSERT_EQ(text.size(), (b.size() + 2) / 3 * 4);
        auto d = util::base64_decode(text);
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_TRUE(*d == b) << "tail " << cut;
    }
    std::string text = util::base64_encode(bytes);
    struct Spoil { size_t at; char with; std::string error; };
    const Spoil spoils[] = {
        {50001, '!', "base64 解码失败: Invalid symbol 33, offset 50001."},
        {0, '=', "base64 解码失败: Invalid symbol 61, offset 0."},
        {text.size() - 3, '\n', "base64 解码失败: Invalid symbol 10, offset " + std::to_string(text.size() - 3) + "."},
    };
    for (const auto& s : spoils) {
        std::string t = text;
        t[s.at] = s.with;
        auto r = util::base64_decode(t);
        ASSERT_FALSE(r.ok()) << s.at;
        EXPECT_EQ(r.error(), s.error);
    }
    // The texts of the other faults.
    EXPECT_EQ(util::base64_decode("QR==").error(), "base64 解码失败: Invalid last symbol 82, offset 1.");
    EXPECT_EQ(util::base64_decode("YWJ").error(), "base64 解码失败: Invalid padding");
    EXPECT_EQ(util::base64_decode("YWJjZ").error(), "base64 解码失败: Invalid input length.");
    EXPECT_EQ(util::base64_decode("YW!jZ").error(), "base64 解码失败: Invalid symbol 33, offset 2.");
}

TEST(Base64, HtmlSpacedPayloadSkipsTheBlanksHtmlAllowsOnly) {
    struct Case { std::string text; std::optional<std::string> bytes; };
    const Case cases[] = {
        {"aGk=", "hi"},
        {"  aG\r\nk=\n", "hi"},
        {"\tYW\fJj ZA==\n\n", "abcd"},
        {"", ""},
        {" \n ", ""},
        {"aG\vk=", std::nullopt},  // a vertical tab is no HTML blank
        {"aG k", std::nullopt},     // the blanks go, the padding must still be there
        {"aGl =", std::nullopt},    // nor may the spare bits be set
    };
    // Long lines, a blank in every place of an eight-symbol word.
    const std::string line = util::base64_encode(std::string(48, 'x'));  // 64 symbols
    for (size_t at = 1; at < 63; ++at) {
        std::string t = line;
        t.insert(at, at % 2 ? "\r\n" : " ");
        auto d = util::base64_decode_html_spaced(t + "\n" + line);
        ASSERT_TRUE(d.ok()) << at << d.error();
        EXPECT_EQ(*d, std::string(96, 'x')) << at;
    }
    for (const auto& c : cases) {
        auto d = util::base64_decode_html_spaced(c.text);
        ASSERT_EQ(d.ok(), c.bytes.has_value()) << c.text << (d.ok() ? "" : d.error());
        if (c.bytes) EXPECT_EQ(*d, *c.bytes) << c.text;
    }
}
