// The escaping functions for HTML and XML text, one row per input and place.
#include <gtest/gtest.h>

#include <string>

#include "util/markup.hpp"

namespace tdl = telka_desktop_lib;

namespace markup_tests {

struct EscapeCase {
    std::string in;
    std::string text;      // escape_text
    std::string attr;      // escape_attr
    std::string attr_any;  // escape_attr_any
    std::string xml;       // escape_xml
    std::string xml_attr;  // escape_xml_attr
};

TEST(Markup, EachPlaceEscapesItsOwnSet) {
    using namespace std::string_literals;
    const EscapeCase cases[] = {
        {"", "", "", "", "", ""},
        {"plain 中文", "plain 中文", "plain 中文", "plain 中文", "plain 中文", "plain 中文"},
        {"a&<>\"'", "a&amp;&lt;&gt;\"'", "a&amp;&lt;&gt;&quot;'", "a&amp;&lt;&gt;&quot;&apos;", "a&amp;&lt;&gt;&quot;'",
         "a&amp;&lt;&gt;&quot;'"},
        // Already escaped text is escaped again: callers pass plain text.
        {"&amp;lt;", "&amp;amp;lt;", "&amp;amp;lt;", "&amp;amp;lt;", "&amp;amp;lt;", "&amp;amp;lt;"},
        {"t\tl\nc\r.", "t\tl\nc\r.", "t\tl\nc\r.", "t\tl\nc\r.", "t\tl\nc\r.", "t&#9;l&#10;c&#13;."},
        {"x\x01y\x1f\0z"s, "x\x01y\x1f\0z"s, "x\x01y\x1f\0z"s, "x\x01y\x1f\0z"s, "xyz", "xyz"},
        // U+FFFE and U+FFFF are not XML characters; a malformed byte is copied as it is.
        {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xFF", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xFF",
         "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xFF", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xFF",
         "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xFF", "abc\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tdl::util::escape_text(c.in), c.text) << c.in;
        EXPECT_EQ(tdl::util::escape_attr(c.in), c.attr) << c.in;
        EXPECT_EQ(tdl::util::escape_attr_any(c.in), c.attr_any) << c.in;
        EXPECT_EQ(tdl::util::escape_xml(c.in), c.xml) << c.in;
        EXPECT_EQ(tdl::util::escape_xml_attr(c.in), c.xml_attr) << c.in;
    }
}

}  // namespace markup_tests

TEST(Markup, FindEitherFindsTheFirstOfTwoInAnyByteOfAWord) {
    // Every place in and across eight-byte words, both characters, and none.
    const std::string base(40, 'A');
    for (size_t at = 0; at < base.size(); ++at) {
        for (char c : {'&', '<'}) {
            std::string s = base;
            s[at] = c;
            EXPECT_EQ(util::find_either(s, 0, '&', '<'), at) << at << c;
            EXPECT_EQ(util::find_either(s, at, '&', '<'), at) << at << c;
            EXPECT_EQ(util::find_either(s, at + 1, '&', '<'), std::string_view::npos) << at << c;
        }
    }
    EXPECT_EQ(util::find_either(base, 0, '&', '<'), std::string_view::npos);
    EXPECT_EQ(util::find_either("", 0, '&', '<'), std::string_view::npos);
    // Bytes next to the two (a borrow in the word test must not hide them) and high bytes.
    EXPECT_EQ(util::find_either("\x27\x25\xff\xfe\x80\x3b\x3d<&", 0, '&', '<'), 7u);
    EXPECT_EQ(util::find_either("中文中文中文&", 0, '&', '<'), 18u);
}
