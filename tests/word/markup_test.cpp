// Markup repair: entities, void elements, stray "<" and "&", attributes in
// XML form, implied closes and the mismatch count; and that the repaired text is well-formed XML that
// keeps every character of the text.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

#include "store/word/markup.hpp"

namespace word_markup_test {

namespace word = telka_desktop_lib::store::word;

TEST(MarkupRepair, Cases) {
    struct Case {
        const char* in;
        const char* out;
        std::size_t count;
    } cases[] = {
        {"AT&T", "AT&amp;T", 0},
        {"&copy; &nbsp;x", "\u00A9 \u00A0x", 0},
        {"&foo;", "&amp;foo;", 0},
        {"&#x4E2D;&lt;", "&#x4E2D;&lt;", 0},
        {"&#1234567890;", "&#1234567890;", 0},      // 11 bytes: left for the reader
        {"&#12345678901;", "&amp;#12345678901;", 0},  // 12 bytes: escaped
        {"a < b", "a &lt; b", 0},
        {"温度<5℃，湿度>80%", "温度&lt;5℃，湿度>80%", 0},
        {"<br>", "<br/>", 0},
        {"<img src=\"x.png\" >", "<img src=\"x.png\"/>", 0},
        {"<br/>", "<br/>", 0},
        {"<BR>", "<BR/>", 0},
        {"<span title=\"a>b\">t</span>", "<span title=\"a>b\">t</span>", 0},
        {"<ul><li>一<li>二</ul>", "<ul><li>一</li><li>二</li></ul>", 2},
        {"<table><tr><td>1<td>2<tr><td>3</table>",
         "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", 5},
        {"x</div>", "x", 1},
        {"</br>", "", 1},
        {"<p>a<p>b", "<p>a<p>b</p></p>", 2},
        {"<!-- x <p> -->", "<!-- x <p> -->", 0},
        {"<!-- open <p>", "<!-- open <p>", 0},
        {"纯文本，没有标签", "纯文本，没有标签", 0},
        // Attributes as pasted HTML writes them, put in XML form.
        {"<table><tr><td nowrap>1</td></tr></table>", "<table><tr><td nowrap=\"\">1</td></tr></table>", 0},
        {"<hr data-page-break>", "<hr data-page-break=\"\"/>", 0},
        {"<input checked/>", "<input checked=\"\"/>", 0},
        {"<td colspan=2 align=center>x</td>", "<td colspan=\"2\" align=\"center\">x</td>", 0},
        {"<img src=pic.png/>", "<img src=\"pic.png\"/>", 0},
        {"<p title='say \"hi\"'>x</p>", "<p title=\"say &quot;hi&quot;\">x</p>", 0},
        {"<p title=\"a<b\">x</p>", "<p title=\"a&lt;b\">x</p>", 0},
        {"<p class=\"a\"class=\"b\">x</p>", "<p class=\"a\">x</p>", 0},
        {"<p @click=\"go\" data-x 1a=\"z\">x</p>", "<p data-x=\"\">x</p>", 0},
        {"<P ALIGN = \"center\" >x</P>", "<P ALIGN=\"center\">x</P>", 0},
    };
    for (const auto& c : cases) {
        auto r = word::repair_markup(c.in);
        EXPECT_EQ(r.text, c.out) << c.in;
        EXPECT_EQ(r.mismatches, c.count) << c.in;
    }
}

TEST(MarkupRepair, FindTagEnd) {
    EXPECT_EQ(word::find_tag_end("<a href='x>y'>z"), 14u);
    EXPECT_EQ(word::find_tag_end("<a title=\"it's\">"), 16u);
    EXPECT_FALSE(word::find_tag_end("<a title=\"x>").has_value());
}

// Whatever the model writes, the repaired body parses and keeps its text.
TEST(MarkupRepair, RepairedBodiesParseAndKeepTheirText) {
    const char* bodies[] = {
        "<h2>技术方案</h2><p>温度<5℃，湿度>80%，持续运行</p><p>下一段</p>",
        "<table><tr><th>序号<th>内容<tr><td>1<td>A&B 公司<br>第二行</table><p>后文",
        "<ol><li>第一<li>第二<ul><li>子项</ol><hr><p>结束 &mdash; &hellip;",
        "<div><p>甲<span>乙</div></p>丙",
        "<table><tr><td nowrap>序号<td colspan=2 class=x>内容</table><hr data-page-break><p title='a<b'>后文",
    };
    for (const char* b : bodies) {
        auto r = word::repair_markup(b);
        std::string doc = "<body>" + r.text + "</body>";
        pugi::xml_document x;
        auto res = x.load_buffer(doc.data(), doc.size(), pugi::parse_default, pugi::encoding_utf8);
        ASSERT_TRUE(res) << b << " -> " << r.text << ": " << res.description();
        std::string text;
        for (auto n : x.select_nodes("//text()")) text += n.node().value();
        // Every character of text that is not an entity survives.
        for (const char* piece : {"温度<5℃，湿度>80%", "A&B", "后文", "子项", "结束", "丙", "乙"}) {
            if (std::string(b).find(piece) != std::string::npos) {
                EXPECT_NE(text.find(piece), std::string::npos) << piece << " lost from " << b;
            }
        }
    }
}

}  // namespace word_markup_test
