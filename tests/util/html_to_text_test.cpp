/*
 * Checks a table of HTML snippets against the plain text expected, with tags and whitespace gone.
 */
#include <gtest/gtest.h>

#include "misc/html_to_text.hpp"

using telka_desktop_lib::misc::html_to_text;

TEST(HtmlToText, Table) {
    struct Case { const char* in; const char* want; };
    // An entity is decoded once, not again from its own result; a tag ends at the first >, even
    // inside a comment.
    for (auto c : {Case{"<p>投标 人：</p><p>甲</p>", "投标人：甲"}, Case{"a &lt;b&gt; c", "a<b>c"},
                   Case{"&amp;lt;", "&lt;"}, Case{"x > y", "x>y"}, Case{"x < y", "x"},
                   Case{"&#20013;&copy; 1", "&#20013;&copy;1"}, Case{"", ""}, Case{"<p> \n\t</p>\u3000<br/>", ""},
                   Case{"a&nbsp;b&quot;", "ab\""}, Case{"<!-- c > d -->e", "d-->e"},
                   Case{"<script>var x=1;</script>", "varx=1;"}, Case{"一\u00a0二\u2028三\u0085", "一二三"}})
        EXPECT_EQ(html_to_text(c.in), c.want) << c.in;
}
